/*
 * Parses semantic version text into numeric parts and a dotted pre-release list, prints it back
 * and orders two versions by precedence. parse runs one regular expression whose captures fill the
 * fields. Build metadata is matched but dropped, so toString never writes it and comparison never
 * sees it. Comparison goes through major, minor and patch, then the pre-release identifiers via
 * compareIdentifiers.
 */
#include "host/update/SemVer.h"

#include <QRegularExpression>

#include <algorithm>

namespace host::update {

namespace {

bool isNumeric(const QString& id)
{
    // An empty identifier is not numeric, though the pattern never yields one.
    return !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) { return c.isDigit(); });
}

std::strong_ordering compareIdentifiers(const QString& a, const QString& b)
{
    const bool an = isNumeric(a), bn = isNumeric(b);
    if (an && bn) {
        // The pattern rejects leading zeros on numeric identifiers, so digit count decides first
        // and equal lengths compare as text: "9" < "10" by size, "12" < "19" by text.
        if (a.size() != b.size()) return a.size() <=> b.size(); // no leading zeros, so longer is larger
        return a.compare(b) <=> 0;
    }
    // Numeric identifiers rank below alphanumeric ones: "1" < "alpha".
    if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

} // namespace

std::optional<SemVer> SemVer::parse(const QString& text)
{
    // Each core number has at most 18 digits, below 2^64, so toULongLong cannot overflow.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^v?(0|[1-9]\d{0,17})\.(0|[1-9]\d{0,17})\.(0|[1-9]\d{0,17}))"
        R"((?:-((?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*)(?:\.(?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*))*))?)"
        R"((?:\+[0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*)?$)"));
    // Over-long text is refused before the pattern runs.
    if (text.size() > 256) return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    SemVer version;
    version.major = match.captured(1).toULongLong();
    version.minor = match.captured(2).toULongLong();
    version.patch = match.captured(3).toULongLong();
    // Capture 4 is absent without a hyphen; "rc.1" splits into {"rc", "1"}.
    if (match.hasCaptured(4) && !match.captured(4).isEmpty())
        version.preRelease = match.captured(4).split(QLatin1Char('.'));
    return version;
}

QString SemVer::toString() const
{
    QString text = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    if (!preRelease.isEmpty()) text += QLatin1Char('-') + preRelease.join(QLatin1Char('.'));
    return text;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b)
{
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // Here false < true, so a side with no pre-release is greater: 1.0.0 vs 1.0.0-rc.1 is true <=>
    // false, which is greater; both empty is equal.
    if (a.preRelease.isEmpty() || b.preRelease.isEmpty())
        return a.preRelease.isEmpty() <=> b.preRelease.isEmpty(); // a release outranks a pre-release
    for (qsizetype i = 0; i < std::min(a.preRelease.size(), b.preRelease.size()); ++i)
        if (auto c = compareIdentifiers(a.preRelease[i], b.preRelease[i]); c != 0) return c;
    // When all shared identifiers are equal, the longer list wins: 1.0.0-alpha < 1.0.0-alpha.1.
    return a.preRelease.size() <=> b.preRelease.size();
}

} // namespace host::update
