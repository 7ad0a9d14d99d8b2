#pragma once
// Command-line options of the application.

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

struct CommandLine
{
    bool showHelp = false;
    bool showVersion = false;
    bool reducedMotion = false;
    bool flat = false;    // start on the flat map
    bool headset = false; // start a headset session once start-up has settled
    QString lang;         // interface language to apply, as a language button would
    std::optional<QSize> windowSize;
    QString screenshotPath;    // empty: no screenshot
    int screenshotDelayMs = 0; // extra wait after start-up has settled
    QStringList serviceArgs;   // the arguments, for the service endpoints
    QString link;              // the query of a start link ("?days=30" or "vellora:?days=30")
    bool license = false;      // the start link ended in "#license": open the legal notice
    QStringList switchesOn;    // --layers: the layer switches to turn on at start (slabToggle, ...)
    QString error;             // set when the arguments cannot be understood
};

// Parses the arguments (the first one is the program). Never exits the process.
CommandLine parseCommandLine(const QStringList& arguments);

QString helpText();

} // namespace app
