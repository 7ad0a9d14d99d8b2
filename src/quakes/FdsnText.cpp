/*
 * Reads and writes the pipe-separated event text. parseFdsnText walks the input line by line, and
 * splitFields cuts each line into trimmed views into the input. The first header line goes to
 * headerLayout, which builds a Layout mapping each read column to a field index; field() then
 * looks values up through that layout. The id and place of each kept record go into one
 * TextStoreWriter, finished once after the loop. writeFdsnText always writes the standard
 * 13-column order, and appendField keeps text from breaking that layout.
 */
#include "quakes/FdsnText.h"

#include "quakes/CatalogueText.h"

#include <QString>

#include <array>
#include <string_view>
#include <vector>

namespace quakes {

namespace {

using namespace catalogue;

// Thirteen names, matching Layout's default width and indexes, so a file written by writeFdsnText
// reads back through the header path.
constexpr std::string_view STANDARD_HEADER = "#EventID|Time|Latitude|Longitude|Depth/km|Author|Catalog|"
                                             "Contributor|ContributorID|MagType|Magnitude|MagAuthor|"
                                             "EventLocationName";

// Only the columns the reader uses; COLUMN_COUNT sizes Layout::at and NAMES, whose rows must
// follow this order.
enum Column { ID, TIME, LATITUDE, LONGITUDE, DEPTH, MAGNITUDE, PLACE, COLUMN_COUNT };

// Where each read column lies; -1: not in the file.
struct Layout
{
    // Indexes into the 13 standard fields: Magnitude is the 11th (10) and EventLocationName the
    // 13th (12).
    std::array<int, COLUMN_COUNT> at{0, 1, 2, 3, 4, 10, 12}; // the standard order
    // The number of fields every data line must have: the header's count once a header was read.
    std::size_t fields = 13;
};

// n bars give n+1 fields, so "a||b" yields three with an empty middle and a line without bars
// yields one. The vector is cleared and reused across lines.
void splitFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    std::size_t start = 0;
    while (true) {
        // With no further bar the last piece runs to the end of the line, and the loop ends after
        // pushing it.
        const std::size_t bar = line.find('|', start);
        fields.push_back(
            trimmed(line.substr(start, bar == std::string_view::npos ? line.npos : bar - start)));
        if (bar == std::string_view::npos) return;
        start = bar + 1;
    }
}

// Case-insensitive for ASCII letters only, so "eventid" matches "EventID"; any other byte must
// match exactly.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    // In ASCII, adding 32 turns 'A'..'Z' into 'a'..'z'.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The layout a header line names; the first missing required column's name otherwise.
std::optional<Layout> headerLayout(const std::vector<std::string_view>& names, QString& missing)
{
    // Two accepted spellings per column; only depth differs ("Depth/km" or "Depth"). The first
    // spelling is the one named in the error.
    static constexpr std::array<std::array<std::string_view, 2>, COLUMN_COUNT> NAMES{{
        {"EventID", "EventID"},
        {"Time", "Time"},
        {"Latitude", "Latitude"},
        {"Longitude", "Longitude"},
        {"Depth/km", "Depth"},
        {"Magnitude", "Magnitude"},
        {"EventLocationName", "EventLocationName"},
    }};
    Layout layout;
    // Starts every column as absent, replacing the standard positions, so a column the header
    // lacks reads as empty text.
    layout.at.fill(-1);
    // Data lines must then have exactly as many fields as the header names, e.g. 14 when a
    // provider adds EventType.
    layout.fields = names.size();
    // The first header field matching a column wins; the inner loop stops once the column is
    // found, so a repeated name later is ignored.
    for (int column = 0; column < COLUMN_COUNT; ++column)
        for (std::size_t i = 0; i < names.size() && layout.at[column] < 0; ++i) {
            std::string_view name = names[i];
            // The '#' is stripped from the first name only, so "#EventID" and "# EventID" both
            // match.
            if (i == 0 && name.starts_with('#')) name = trimmed(name.substr(1));
            if (sameName(name, NAMES[column][0]) || sameName(name, NAMES[column][1]))
                layout.at[column] = int(i);
        }
    // Only time and position are required; a missing id, depth, magnitude or place column just
    // gives empty values.
    for (const int required : {TIME, LATITUDE, LONGITUDE})
        if (layout.at[required] < 0) {
            missing = QString::fromLatin1(NAMES[required][0].data(), qsizetype(NAMES[required][0].size()));
            return std::nullopt;
        }
    return layout;
}

// Empty text for a column the layout lacks. The index is in range because parseFdsnText only calls
// this for lines whose field count equals layout.fields.
std::string_view field(const std::vector<std::string_view>& fields, const Layout& layout, Column column)
{
    return layout.at[column] < 0 ? std::string_view() : fields[std::size_t(layout.at[column])];
}

// Only the bytes just appended are scanned, from start onwards, so earlier output and its
// separators stay untouched.
void appendField(QByteArray& out, std::string_view text)
{
    const qsizetype start = out.size();
    out.append(text.data(), qsizetype(text.size()));
    for (qsizetype i = start; i < out.size(); ++i)
        if (out[i] == '|' || out[i] == '\n' || out[i] == '\r') out[i] = ' ';
}

} // namespace

ParseResult parseFdsnText(QByteArrayView text)
{
    ParseResult result;
    TextStoreWriter texts;
    std::optional<Layout> layout;
    std::vector<std::string_view> fields;
    // All fields are views into this text, valid while the input lives; id and place are copied
    // into the text store.
    const std::string_view all(text.data(), std::size_t(text.size()));
    std::size_t start = 0;
    qsizetype lineNumber = 0;
    // Skips a UTF-8 byte order mark at the very start.
    if (all.starts_with("\xEF\xBB\xBF")) start = 3;
    while (start < all.size()) {
        // No further newline gives npos, clamped to the end, so a last line without a newline is
        // still read.
        const std::size_t end = std::min(all.find('\n', start), all.size());
        const std::string_view line = trimmed(all.substr(start, end - start));
        start = end + 1;
        // Counts blank and comment lines too, so the error names the physical line, starting at 1.
        ++lineNumber;
        if (line.empty()) continue;
        splitFields(line, fields);
        // A header is only recognised before any layout exists and needs at least one bar. For
        // example "# generated" (one field) is a comment, while "EventID|Time|..." without '#' is
        // a header.
        const bool header =
            !layout && fields.size() > 1 && (line.front() == '#' || sameName(fields.front(), "EventID"));
        // Once a layout is set, a later '#' line, even a second header, is skipped as a comment.
        if (line.front() == '#' && !header) continue; // a comment
        if (header) {
            QString missing;
            layout = headerLayout(fields, missing);
            // A header without time, latitude or longitude ends parsing: the result carries the
            // error and no records.
            if (!layout) {
                result.error = QStringLiteral("FDSN text line %1: the header has no %2 column")
                                   .arg(lineNumber)
                                   .arg(missing);
                result.records.clear();
                return result;
            }
            continue;
        }
        // No header before the first data line: the standard 13-column layout holds for the rest
        // of the file.
        if (!layout) layout = Layout();
        // Width mismatches are counted, not read; under the standard layout a 14-field line is
        // skipped.
        if (fields.size() != layout->fields) {
            ++result.skipped;
            continue;
        }
        QuakeRecord record;
        // All three values are read before one combined check decides whether the line is kept.
        const auto lat = readNumber(field(fields, *layout, LATITUDE));
        const auto lon = readNumber(field(fields, *layout, LONGITUDE));
        record.timeMs = readTimeMs(field(fields, *layout, TIME));
        // Depth and magnitude may be empty, but text that is not a number there skips the whole
        // line.
        if (!isPosition(lon, lat) || !record.timeMs ||
            !readOptionalNumber(field(fields, *layout, DEPTH), record.depthKm) ||
            !readOptionalNumber(field(fields, *layout, MAGNITUDE), record.mag)) {
            ++result.skipped;
            continue;
        }
        // Set only after the check above has passed.
        record.lon = *lon;
        record.lat = *lat;
        // Id and place go into the shared store; the third text is left empty.
        const TextSpan id = addText(texts, field(fields, *layout, ID));
        record.setTexts(texts.texts(id, addText(texts, field(fields, *layout, PLACE)), {}));
        result.records.push_back(std::move(record));
    }
    // Runs once, after the last addText of the loop.
    texts.finish();
    return result;
}

QByteArray writeFdsnText(std::span<const QuakeRecord> records)
{
    QByteArray out;
    // A capacity hint of about 120 bytes a line plus the header; output is correct without it.
    out.reserve(qsizetype(records.size()) * 120 + 256);
    // Written even for no records, so an empty set gives one header line, which reads back as zero
    // records.
    out.append(STANDARD_HEADER.data(), qsizetype(STANDARD_HEADER.size())).append('\n');
    for (const QuakeRecord& r : records) {
        // The id goes through appendField as well, so a '|' in it also becomes a blank.
        appendField(out, r.id().utf8());
        out.append('|');
        if (r.timeMs) appendTimeMs(out, *r.timeMs, false);
        out.append('|');
        appendNumber(out, r.lat);
        out.append('|');
        appendNumber(out, r.lon);
        out.append('|');
        if (r.depthKm) appendNumber(out, *r.depthKm);
        // Six bars step from Depth over the empty Author, Catalog, Contributor, ContributorID and
        // MagType to Magnitude.
        out.append("||||||");
        if (r.mag) appendNumber(out, *r.mag);
        // Two bars leave MagAuthor empty before EventLocationName.
        out.append("||");
        appendField(out, r.place().utf8());
        out.append('\n');
    }
    return out;
}

} // namespace quakes
