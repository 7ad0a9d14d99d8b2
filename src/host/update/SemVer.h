#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-pre-release][+build]) and their precedence: numbers
// compare as numbers, a pre-release is older than its release, pre-release identifiers compare
// one by one (numeric below alphanumeric), build metadata plays no part.

#include <QString>
#include <QStringList>

#include <compare>
#include <cstdint>
#include <optional>

namespace host::update {

struct SemVer
{
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    QStringList preRelease; // empty for a release

    // Nothing for text that is not a semantic version; a leading "v" is allowed.
    static std::optional<SemVer> parse(const QString& text);
    QString toString() const;
};

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
inline bool operator==(const SemVer& a, const SemVer& b)
{
    return (a <=> b) == std::strong_ordering::equal;
}

} // namespace host::update
