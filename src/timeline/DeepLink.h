#pragma once
// Links that open an exact view: a query such as "?at=-20,-70,1500&flat=1&layers=slab&days=30&minmag=4.5"
// given as the program's first argument, as a "vellora:" address, by a guide page or by the headset.
// Malformed values are ignored key by key, each with a line in the developer log. A key given
// more than once: `layers` names are joined, any other key takes its last value (each repetition
// with a line in the log).

#include <QString>
#include <QStringList>

#include <optional>

namespace timeline {

inline constexpr double DEEP_LINK_DEFAULT_KM = 1500;
inline constexpr int DEEP_LINK_MAX_DAYS = 365;
inline constexpr char DEEP_LINK_SCHEME[] = "vellora";
// The developer-log lines one link may write; the rest are counted in one last line. A link typed
// or shared by hand has a slip or two; one of thousands of names (pasted, or made to flood the log
// of the running instance it is handed to) must not write a line for each.
inline constexpr int DEEP_LINK_MAX_LOG_LINES = 8;
// The fragment that opens the legal notice.
inline constexpr char DEEP_LINK_LICENSE_FRAGMENT[] = "license";

// A trailing range of `days` calendar days up to today, with a magnitude floor for the services.
struct DeepLinkRange
{
    int days = 0;
    double minMag = 0;
};

struct DeepLinkArea
{
    double lat = 0;
    double lon = 0;
    double km = DEEP_LINK_DEFAULT_KM;
};

struct DeepLink
{
    std::optional<DeepLinkRange> range;
    int atParts = 0;                // how many comma-separated parts `at` had
    std::optional<DeepLinkArea> at; // only when latitude and longitude are valid
    QStringList layerSwitches;      // the switch ids of the known layer names, in order
    bool flat = false;
    bool malformed = false; // a value was ignored (the user is told once, the log says which)

    // Whether the link asks for anything (an `at` of two parts counts even when out of range).
    bool asksAnything() const { return atParts >= 2 || !layerSwitches.isEmpty() || flat || range; }
};

// Parses a query text, with or without its leading '?'; a fragment after '#' is not read.
DeepLink parseDeepLink(const QString& query);
std::optional<DeepLinkRange> deepLinkRange(const QString& query);

// The switch a layer name turns on: slab, plates, volcanoes, heatflow, grace; empty otherwise.
QString layerSwitchForName(const QString& name);

// A start argument taken apart: the query it carries and whether its fragment asks for the legal
// notice ("#license").
struct LinkArgument
{
    QString query; // "?days=30", or empty
    bool license = false;
};

// A start argument: "?days=30", "vellora:?days=30" or "vellora://open?days=30" (any path after the
// scheme is ignored), each with an optional fragment, or a fragment alone ("#license"). The
// fragment is taken off before the query is read. Nothing when the argument is none of these.
std::optional<LinkArgument> readLinkArgument(const QString& argument);
// The query of such an argument, without its fragment.
std::optional<QString> queryFromLinkArgument(const QString& argument);
// The argument as text again (what a later start hands to the running one); reads back the same.
QString linkArgumentText(const LinkArgument& link);

// The text of the range's period: "Last 30 days", then " · M4.5+" when the floor is above 0.
QString deepLinkFloorSuffix(double minMag);

} // namespace timeline
