/*
 * Turns the program's arguments into a CommandLine record, and renders the matching help text. One
 * private function declares every option, so parsing and the help screen come from the same list.
 * parseCommandLine runs Qt's parser, then checks the single optional positional link and each
 * valued option in turn, storing what it reads in the record. Problems go into the record's error
 * field and never end the process. Some checks return at once on failure; the others record a
 * message and let parsing go on, so a later failure replaces it.
 */
#include "app/CommandLine.h"

#include "geo/LayerNames.h"
#include "timeline/DeepLink.h"
#include "ui/I18n.h"
#include "ui/LayersModel.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <algorithm>

#include <algorithm>

namespace app {

namespace {

// Declares the description, the positional link and every option on the given parser; both
// parseCommandLine and helpText call it, so the two cannot disagree.
void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Vellora — the world's earthquakes on a 3D globe at their true depth."));
    parser.addPositionalArgument(
        QStringLiteral("link"),
        QStringLiteral(
            "A view to open, e.g. \"?days=30&layers=plates\" or \"vellora:?at=-20,-70,1500&flat=1\"; "
            "ending in \"#license\", it opens the legal notice too. "
            "A running Vellora receives it and this start ends."),
        QStringLiteral("[link]"));
    // In this mode a single-dash word such as -flat is read as the long option --flat, not as the
    // letters f, l, a and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Help is declared by hand, with h as its short name, so showHelp is read like any other flag.
    parser.addOption(
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")});
    parser.addOption({QStringLiteral("version"), QStringLiteral("Print the version and exit.")});
    parser.addOption(
        {QStringLiteral("reduced-motion"), QStringLiteral("Use reduced motion whatever the desktop says.")});
    parser.addOption(
        {QStringLiteral("flat"), QStringLiteral("Start on the flat map, as the F key would switch to it.")});
    parser.addOption(
        {QStringLiteral("headset"),
         QStringLiteral("Start a headset session once start-up has settled (needs an OpenXR runtime).")});
    parser.addOption({QStringLiteral("lang"),
                      QStringLiteral("Interface language: tr, en, es, zh, hi, ru, pt or fr."),
                      QStringLiteral("code")});
    parser.addOption({QStringLiteral("size"),
                      QStringLiteral("Initial window size in logical pixels, e.g. 390x844."),
                      QStringLiteral("WxH")});
    parser.addOption(
        {QStringLiteral("screenshot"),
         QStringLiteral("Once start-up has settled and a frame is drawn, save the window as a PNG and exit."),
         QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("screenshot-delay"),
         QStringLiteral("Wait this long after start-up has settled before the screenshot (the start-up "
                        "console has faded away after 1600 ms)."),
         QStringLiteral("ms")});
    parser.addOption({QStringLiteral("layers"),
                      QStringLiteral("Switch these layers on at start, comma-separated: slab, %1, grace, "
                                     "volcanoes, quakes, pulses, depthLines, plates, continents, graticule.")
                          .arg(QLatin1String(geo::HEAT_FLOW_KEY)),
                      QStringLiteral("list")});
    parser.addOption({QStringLiteral("usgs-url"),
                      QStringLiteral("Base address of the USGS earthquake service."), QStringLiteral("url")});
    parser.addOption({QStringLiteral("emsc-url"), QStringLiteral("Base address of the EMSC seismic portal."),
                      QStringLiteral("url")});
    parser.addOption({QStringLiteral("eonet-url"), QStringLiteral("Base address of the NASA EONET service."),
                      QStringLiteral("url")});
    parser.addOption({QStringLiteral("update-url"),
                      QStringLiteral("Address of the release manifest the updater reads (https)."),
                      QStringLiteral("url")});
}

} // namespace

// QCommandLineParser treats the first entry of the list as the program name and does not parse it.
CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    // The full list is kept unchanged for the service endpoint options, whatever parsing finds.
    line.serviceArgs = arguments;
    QCommandLineParser parser;
    addOptions(parser);
    // An unknown option or a missing option value stops here, with Qt's own message.
    if (!parser.parse(arguments)) {
        line.error = parser.errorText();
        return line;
    }
    const QStringList positional = parser.positionalArguments();
    // Only one link is allowed; the error names the second positional argument.
    if (positional.size() > 1) {
        line.error = QStringLiteral("Unexpected argument '") + positional[1] + QLatin1Char('\'');
        return line;
    }
    if (!positional.isEmpty()) {
        // A value that readLinkArgument rejects becomes an error; for an accepted one, its query
        // and the #license flag are kept.
        const auto link = timeline::readLinkArgument(positional.first());
        if (!link) {
            line.error = QStringLiteral("Unexpected argument '") + positional.first() +
                         QStringLiteral("' (a link is \"?days=30\" or \"vellora:?days=30\").");
            return line;
        }
        line.link = link->query;
        line.license = link->license;
    }
    line.showHelp = parser.isSet(QStringLiteral("help"));
    line.showVersion = parser.isSet(QStringLiteral("version"));
    line.reducedMotion = parser.isSet(QStringLiteral("reduced-motion"));
    line.flat = parser.isSet(QStringLiteral("flat"));
    line.headset = parser.isSet(QStringLiteral("headset"));
    // value() gives an empty string when --lang is absent, so the membership test runs only when
    // the option was given.
    line.lang = parser.value(QStringLiteral("lang"));
    if (parser.isSet(QStringLiteral("lang")) &&
        std::none_of(ui::SUPPORTED_LANGS.begin(), ui::SUPPORTED_LANGS.end(),
                     [&](QStringView code) { return code == line.lang; })) {
        line.error = QStringLiteral("--lang needs one of tr, en, es, zh, hi, ru, pt, fr.");
        return line;
    }
    if (parser.isSet(QStringLiteral("size"))) {
        // The pattern admits 2 to 5 digits per side, and the numeric range is checked below. For
        // example, 390x844 gives w 390 and h 844 and is taken, and 50x50 matches but fails the 200
        // minimum. 390X844 does not match, so both sides stay 0.
        static const QRegularExpression pattern(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
        const QRegularExpressionMatch match = pattern.match(parser.value(QStringLiteral("size")));
        const int w = match.hasMatch() ? match.captured(1).toInt() : 0;
        const int h = match.hasMatch() ? match.captured(2).toInt() : 0;
        // This check and the ones after it set the error without returning, so a later failing
        // option replaces this message.
        if (w < 200 || h < 200 || w > 10000 || h > 10000)
            line.error = QStringLiteral("--size needs a width and a height from 200 to 10000, e.g. 390x844.");
        else
            line.windowSize = QSize(w, h);
    }
    line.screenshotPath = parser.value(QStringLiteral("screenshot"));
    // Given with an empty value, as in --screenshot=, the option is set but names no file.
    if (parser.isSet(QStringLiteral("screenshot")) && line.screenshotPath.isEmpty())
        line.error = QStringLiteral("--screenshot needs a file name.");
    if (parser.isSet(QStringLiteral("screenshot-delay"))) {
        bool ok = false;
        const int delay = parser.value(QStringLiteral("screenshot-delay")).toInt(&ok);
        // toInt fails on anything that is not an integer; 600000 ms is ten minutes.
        if (!ok || delay < 0 || delay > 600000)
            line.error =
                QStringLiteral("--screenshot-delay needs a number of milliseconds from 0 to 600000.");
        else
            line.screenshotDelayMs = delay;
    }
    // Without --layers the value is empty and SkipEmptyParts yields no keys; a stray comma, as in
    // plates,,grace, is skipped too.
    const QStringList keys =
        parser.value(QStringLiteral("layers")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& key : keys) {
        // Each key is trimmed, so "plates, grace" finds both rows. The lookup goes by layer key,
        // but the row's switch id is what gets stored.
        const geo::LayerRow* row = geo::layerRowWhere(&geo::LayerRow::layerKey, key.trimmed());
        if (!row) {
            line.error = QStringLiteral("--layers does not know the layer '%1'.").arg(key.trimmed());
            // The first unknown key ends the loop; the switch ids already appended stay in the
            // record.
            break;
        }
        line.switchesOn.append(QString::fromLatin1(row->switchId));
    }
    return line;
}

// Builds a parser with the same options and parses nothing, only to get Qt's formatted help.
QString helpText()
{
    QCommandLineParser parser;
    addOptions(parser);
    return parser.helpText();
}

} // namespace app
