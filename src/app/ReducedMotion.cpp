/*
 * Reads whether the desktop asks for reduced motion, and answers false whenever the setting cannot
 * be read.
 */
#include "app/ReducedMotion.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace app {

bool systemPrefersReducedMotion()
{
#ifdef Q_OS_WIN
    BOOL animate = TRUE;
    // SPI_GETCLIENTAREAANIMATION reports whether client-area animations are on, so reduced motion
    // is its inverse. A failed call counts as no preference.
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0)) return !animate;
    return false;
#else
    // GNOME and desktops that follow its interface settings.
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) return false;
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                              QStringLiteral("enable-animations")});
    // The query gets at most 500 ms, and a process that has not finished by then is killed. Only
    // the exact output false means animations are off.
    if (!process.waitForFinished(500) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        return false;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed() == QLatin1String("false");
#endif
}

} // namespace app
