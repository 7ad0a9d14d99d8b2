// Vellora: the world's earthquakes on a 3D globe at their true depth.

#include "app/App.h"
#include "app/CommandLine.h"
#include "gfx/DriverWarmUp.h"
#include "gfx/SurfaceFormat.h"
#include "host/HostConfig.h"
#include "host/SingleInstance.h"
#include "timeline/DeepLink.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

#ifdef Q_OS_WIN
// Asks hybrid-graphics laptops for the high-performance GPU.
extern "C" {
__declspec(dllexport) unsigned long NvOptimusEnablement = 1;
__declspec(dllexport) int AmdPowerXpressRequestHighPerformance = 1;
}
#endif

Q_IMPORT_QML_PLUGIN(VelloraPlugin)
Q_IMPORT_QML_PLUGIN(Vellora_UiPlugin)

namespace {

// A later start's link is shown in this window, brought to the front even from the task bar.
void bringToFront(QQuickWindow* window)
{
    if (!window) return;
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->raise();
    window->requestActivate();
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const app::CommandLine options = app::parseCommandLine(arguments);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "vellora: %s\nTry 'vellora --help'.\n", qPrintable(options.error));
        return 2;
    }
    if (options.showHelp) {
        std::fputs(qPrintable(app::helpText()), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("%s\n", host::VERSION);
        return 0;
    }

    // One thread runs the interface, the scene and all logic; the scene needs OpenGL 3.3 core.
    qputenv("QSG_RENDER_LOOP", "basic");
    // With the render loop fixed, Qt's probe of whether this driver may render from a second
    // thread (a throwaway context made on the UI thread) decides nothing.
    qputenv("QT_OPENGL_NO_SANITY_CHECK", "1");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QSurfaceFormat::setDefaultFormat(gfx::openGL33CoreFormat());

    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(host::PRODUCT_NAME));
    QApplication::setOrganizationName(QString::fromLatin1(host::PRODUCT_NAME));
    QApplication::setOrganizationDomain(QString::fromLatin1(host::ORGANIZATION_DOMAIN));
    QApplication::setApplicationVersion(QString::fromLatin1(host::VERSION));
    // The desktop entry's name, so the desktop matches the window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.vellora.Vellora"));
    // Read as PNG only: left to guess, the reader loads every image plugin to ask each of them.
    QIcon icon;
    for (const char* size : {"32x32", "64x64", "256x256"}) {
        QImageReader reader(
            QStringLiteral(":/icons/%1/apps/app.vellora.Vellora.png").arg(QLatin1String(size)), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    QApplication::setWindowIcon(icon);

    // One Vellora per settings store: a later start hands its link to the running one and ends.
    // A screenshot run is a batch job and always runs on its own.
    host::SingleInstance instance(host::SingleInstance::defaultServerName());
    const bool alone = !options.screenshotPath.isEmpty();
    if (!alone && instance.handOff(timeline::linkArgumentText({options.link, options.license}))) return 0;

    // The OpenGL driver loads on a worker while the interface is built.
    const gfx::DriverWarmUp driverWarmUp;
    app::App vellora(options);
    QObject::connect(&vellora, &app::App::fatalError, &application, [](const QString& message) {
        std::fprintf(stderr, "vellora: %s\n", qPrintable(message));
        QCoreApplication::exit(3);
    });
    if (!vellora.start()) return 1;
    if (!alone && instance.listen())
        QObject::connect(&instance, &host::SingleInstance::linkReceived, &vellora,
                         [&vellora](const QString& query) {
                             vellora.openLink(query);
                             bringToFront(vellora.window());
                         });
    return application.exec();
}
