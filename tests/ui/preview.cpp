// vellora_ui_preview: the interface shell alone over a dark background, with a few sample quakes,
// for looking at the layouts and languages.
//   --lang CODE  --size WxH  --open-settings  --loading  --screenshot FILE
#include "geo/NarrowBreakpoint.h"
#include "ui/I18n.h"
#include "ui/Shell.h"
#include "ui/StatusLine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

// Registers the statically linked QML plugin, so the module's types are available when the view
// loads UiShell.qml below.
Q_IMPORT_QML_PLUGIN(Vellora_UiPlugin)

namespace {

// Eight records with mixed magnitudes, depths and places, including one with an empty place. The
// timeMs values are small numbers.
quakes::FeatureList sampleQuakes()
{
    auto quake = [](double mag, double depthKm, const char* place, qint64 timeMs) {
        quakes::QuakeRecord r;
        r.mag = mag;
        r.depthKm = depthKm;
        r.setPlace(QString::fromUtf8(place));
        r.timeMs = timeMs;
        return r;
    };
    return quakes::makeFeatureList({
        quake(6.1, 35, "98 km SSW of Lata, Solomon Islands", 5),
        quake(5.4, 560, "Fiji region", 4),
        quake(4.8, 12, "Central Mid-Atlantic Ridge", 3),
        quake(4.6, 120, "38 km E of Hualien City, Taiwan", 8),
        quake(3.9, 8, "12 km NW of Ridgecrest, CA", 2),
        quake(3.4, 310, "Sea of Okhotsk", 1),
        quake(3.1, 2, "", 9),
        quake(2.2, 5, "7 km N of Anza, CA", 1),
    });
}

} // namespace

// Builds the shell over a throwaway settings file and fills it with the sample quakes. It then
// loads the QML shell into a QQuickView sized from --size and applies the optional flags. With
// --screenshot it saves a grab and quits, and otherwise it runs until the window is closed.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"lang", "Interface language.", "code"});
    parser.addOption({"size", "Window size.", "WxH", "1440x900"});
    parser.addOption({"open-settings", "Open the settings panel."});
    parser.addOption({"loading", "Show the loading row."});
    parser.addOption({"screenshot", "Save a screenshot and quit.", "file"});
    parser.process(app);

    // Width and height must each be 2 to 5 digits, such as "1440x900". Anything else exits with
    // code 2 before a window opens.
    const auto size = QRegularExpression("^(\\d{2,5})x(\\d{2,5})$").match(parser.value("size"));
    if (!size.hasMatch()) {
        std::fprintf(stderr, "vellora_ui_preview: --size takes WxH\n");
        return 2;
    }

    // A private store, so looking at the interface never changes the user's settings.
    QTemporaryDir storeDir;
    ui::I18n i18n;
    ui::StatusLine status(&i18n);
    // The store file lives in storeDir, which is removed when main returns.
    ui::Shell shell(i18n, status, false, ui::SettingsStore::openFile(storeDir.filePath("preview.ini")));
    // applyLanguage runs only with --lang; without it the shell keeps the language it starts with.
    if (parser.isSet("lang")) shell.applyLanguage(parser.value("lang"));
    shell.updateStats(sampleQuakes());
    shell.stats()->setPeriodLabel(i18n.t("last_n_days", {{"days", 7}}));
    if (parser.isSet("loading")) status.beginLoad();

    QQuickView view;
    view.setColor(QColor("#05070d"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // The shell reaches the root QML object as its models property, set before the source is
    // loaded.
    view.setInitialProperties({{"models", QVariant::fromValue(&shell)}});
    view.resize(size.captured(1).toInt(), size.captured(2).toInt());
    view.setSource(QUrl("qrc:/qt/qml/Vellora/Ui/UiShell.qml"));
    // If the QML fails to load, the program exits with 1 and no window is shown.
    if (view.status() != QQuickView::Ready) return 1;
    view.setTitle(i18n.t("title"));
    view.show();

    if (parser.isSet("open-settings")) {
        // The width decides which toggle is used, so a narrow window opens the panel in its narrow
        // form.
        const bool narrow = geo::isNarrowWidth(view.width());
        if (narrow)
            shell.panels()->toggleNarrowPanel("settingsPanel");
        else
            shell.panels()->togglePanel("settingsPanel");
    }
    if (parser.isSet("screenshot")) {
        const QString file = parser.value("screenshot");
        // The grab runs from the event loop 1200 ms after it starts, and the exit code is 0 only
        // if the save succeeds. file is captured by value because the lambda runs after this block
        // ends.
        QTimer::singleShot(1200, &view, [&view, file] {
            const bool ok = view.grabWindow().save(file);
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
