/*
 * Reads and writes earthquake catalogues as CSV. parseCatalogueCsv pulls rows from RowReader,
 * skips leading blank rows, and maps header names to columns through the COLUMNS table. It then
 * turns each data row into a QuakeRecord, counting rows it cannot use, and collects texts in a
 * TextStoreWriter that is finished after the last row. Any failure clears the records and the
 * skipped count, so only the error is returned. writeCatalogueCsv emits the ComCat header and one
 * row per record, leaving other columns empty and quoting id and place through appendField.
 */
#include "quakes/CsvCatalogue.h"

#include "quakes/CatalogueText.h"

#include <QString>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quakes {

namespace {

using namespace catalogue;

constexpr std::string_view COMCAT_HEADER =
    "time,latitude,longitude,depth,mag,magType,nst,gap,dmin,rms,net,id,"
    "updated,place,type,horizontalError,depthError,magError,magNst,"
    "status,locationSource,magSource";

enum Column { TIME, LATITUDE, LONGITUDE, DEPTH, MAGNITUDE, ID, PLACE, UPDATED, COLUMN_COUNT };
// The check below relies on TIME through MAGNITUDE being the first five enumerators, ahead of ID,
// PLACE and UPDATED.
constexpr int REQUIRED_COLUMNS = 5; // TIME to MAGNITUDE

struct ColumnNames
{
    const char* shown; // in messages
    // Lists shorter than six leave empty views, which the header matching skips.
    std::array<std::string_view, 6> names;
};

// Each column's accepted header names, compared without case; the first match wins.
constexpr std::array<ColumnNames, COLUMN_COUNT> COLUMNS{{
    {"time", {"time", "origintime", "origin_time", "datetime", "date_time", "eventtime"}},
    {"latitude", {"latitude", "lat"}},
    {"longitude", {"longitude", "lon", "long", "lng"}},
    {"depth", {"depth", "depth_km", "depthkm", "depth/km", "depth (km)"}},
    {"magnitude", {"mag", "magnitude"}},
    {"id", {"id", "eventid", "event_id"}},
    {"place", {"place", "location", "region", "eventlocationname"}},
    {"updated", {"updated"}},
}};

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Lowering is ASCII only; bytes outside A-Z must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Reads one record (row) of fields at a time. A quoted field is unquoted into `scratch`, so the
// fields of a row stay valid until the next row is read.
class RowReader
{
  public:
    explicit RowReader(std::string_view text) : m_text(text)
    {
        // Skips a UTF-8 byte order mark so that it does not become part of the first header name.
        if (m_text.starts_with("\xEF\xBB\xBF")) m_pos = 3;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype line() const { return m_line; }           // where the row read last starts
    qsizetype unclosedAt() const { return m_unclosed; } // the line of a quote never closed; 0: none

    // The next row's fields; false at the end or at a quoted field that is never closed.
    bool next(std::vector<std::string_view>& fields)
    {
        fields.clear();
        m_scratch.clear();
        m_line = m_nextLine;
        if (atEnd()) return false;
        // Offsets are stored instead of views because m_scratch may reallocate as later quoted
        // fields of the same row are appended; the views are built once the row is complete.
        std::vector<std::pair<std::size_t, std::size_t>> quoted; // (field, offset in scratch)
        while (true) {
            if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                const std::size_t begin = m_scratch.size();
                // Recorded so that the error names the line where the quote opened, not the end of
                // the text.
                const qsizetype openedOn = m_nextLine;
                ++m_pos;
                while (true) {
                    if (m_pos >= m_text.size()) {
                        m_unclosed = openedOn;
                        return false;
                    }
                    const char c = m_text[m_pos++];
                    if (c == '"') {
                        // A doubled quote inside a quoted field is one literal quote.
                        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                            m_scratch.push_back('"');
                            ++m_pos;
                            continue;
                        }
                        break;
                    }
                    // Line breaks inside quotes stay in the field but are counted, so line() stays
                    // right for later rows.
                    if (c == '\n') ++m_nextLine;
                    m_scratch.push_back(c);
                }
                quoted.emplace_back(fields.size(), begin);
                fields.emplace_back(); // filled in below: scratch may still move
                m_lengths.push_back(m_scratch.size() - begin);
                // Anything between the closing quote and the separator is ignored.
                while (m_pos < m_text.size() && m_text[m_pos] != ',' && m_text[m_pos] != '\n')
                    ++m_pos;
            } else {
                const std::size_t begin = m_pos;
                while (m_pos < m_text.size() && m_text[m_pos] != ',' && m_text[m_pos] != '\n')
                    ++m_pos;
                // Unquoted fields are trimmed, which also drops the CR of CRLF line ends. Quoted
                // fields keep their blanks.
                fields.push_back(trimmed(m_text.substr(begin, m_pos - begin)));
            }
            // A last row without a final newline ends here. After a final newline, the next call
            // sees atEnd and returns false.
            if (m_pos >= m_text.size()) break;
            const char separator = m_text[m_pos++];
            if (separator == '\n') {
                ++m_nextLine;
                break;
            }
        }
        for (std::size_t i = 0; i < quoted.size(); ++i)
            fields[quoted[i].first] = std::string_view(m_scratch.data() + quoted[i].second, m_lengths[i]);
        m_lengths.clear();
        return true;
    }

  private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    qsizetype m_line = 1;
    qsizetype m_nextLine = 1;
    qsizetype m_unclosed = 0;
    std::string m_scratch;
    std::vector<std::size_t> m_lengths;
};

bool isBlankRow(const std::vector<std::string_view>& fields)
{
    // An empty or all-blank line gives exactly one empty field. A line holding only "," gives two
    // fields and is not blank.
    return fields.size() == 1 && fields.front().empty();
}

// A CSV field: quoted when it holds a separator, a quote or a line break, or blanks at its ends.
void appendField(QByteArray& out, std::string_view text)
{
    // Blanks at the ends force quoting because the reader trims unquoted fields and would
    // otherwise lose them.
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (trimmed(text).size() != text.size()));
    if (!quote) {
        out.append(text.data(), qsizetype(text.size()));
        return;
    }
    out.append('"');
    std::size_t plain = 0;
    // Each quote is copied along with the text before it, then one more quote is appended, so a"b
    // is written as "a""b".
    for (std::size_t at = text.find('"'); at != std::string_view::npos; at = text.find('"', at + 1)) {
        out.append(text.data() + plain, qsizetype(at + 1 - plain)).append('"'); // doubled
        plain = at + 1;
    }
    out.append(text.data() + plain, qsizetype(text.size() - plain)).append('"');
}

} // namespace

ParseResult parseCatalogueCsv(QByteArrayView text)
{
    ParseResult result;
    RowReader rows(std::string_view(text.data(), std::size_t(text.size())));
    std::vector<std::string_view> fields;
    const auto fail = [&result](QString error) {
        result.records.clear();
        result.skipped = 0;
        result.error = std::move(error);
        return std::move(result);
    };
    // Leading blank rows are skipped. The loop stops with `fields` holding the header, or empty
    // when the text runs out.
    while (rows.next(fields) && isBlankRow(fields)) {
    }
    // Checked first because a row cut off by an unclosed quote may leave partial fields that would
    // look like a header.
    if (rows.unclosedAt() > 0)
        return fail(QStringLiteral("CSV line %1: a quoted field is never closed").arg(rows.unclosedAt()));
    if (fields.empty() || isBlankRow(fields)) return fail(QStringLiteral("CSV: no header line"));

    std::array<int, COLUMN_COUNT> at;
    at.fill(-1);
    for (int column = 0; column < COLUMN_COUNT; ++column)
        for (std::size_t i = 0; i < fields.size() && at[column] < 0; ++i)
            for (const std::string_view name : COLUMNS[column].names)
                if (!name.empty() && sameName(fields[i], name)) {
                    at[column] = int(i);
                    break;
                }
    for (int column = 0; column < REQUIRED_COLUMNS; ++column)
        if (at[column] < 0)
            return fail(QStringLiteral("CSV line %1: the header names no %2 column")
                            .arg(rows.line())
                            .arg(QLatin1String(COLUMNS[column].shown)));
    // Every data row must have exactly as many fields as the header; a row with any other count is
    // skipped.
    const std::size_t columns = fields.size();
    // An absent optional column reads as empty text: no updated time, and an empty id or place.
    const auto field = [&at, &fields](Column column) {
        return at[column] < 0 ? std::string_view() : fields[std::size_t(at[column])];
    };

    TextStoreWriter texts;
    while (rows.next(fields)) {
        if (isBlankRow(fields)) continue;
        if (fields.size() != columns) {
            ++result.skipped;
            continue;
        }
        QuakeRecord record;
        const auto lat = readNumber(field(LATITUDE));
        const auto lon = readNumber(field(LONGITUDE));
        record.timeMs = readTimeMs(field(TIME));
        // Evaluated left to right, so a row that fails early never has its depth or magnitude
        // read.
        if (!isPosition(lon, lat) || !record.timeMs || !readOptionalNumber(field(DEPTH), record.depthKm) ||
            !readOptionalNumber(field(MAGNITUDE), record.mag)) {
            ++result.skipped;
            continue;
        }
        record.lon = *lon;
        record.lat = *lat;
        record.updatedMs = readTimeMs(field(UPDATED));
        const TextSpan id = addText(texts, field(ID));
        record.setTexts(texts.texts(id, addText(texts, field(PLACE)), {}));
        result.records.push_back(std::move(record));
    }
    // An unclosed quote in any data row fails the whole parse and discards the rows already read.
    if (rows.unclosedAt() > 0)
        return fail(QStringLiteral("CSV line %1: a quoted field is never closed").arg(rows.unclosedAt()));
    texts.finish();
    return result;
}

QByteArray writeCatalogueCsv(std::span<const QuakeRecord> records)
{
    QByteArray out;
    out.reserve(qsizetype(records.size()) * 150 + 256);
    out.append(COMCAT_HEADER.data(), qsizetype(COMCAT_HEADER.size())).append('\n');
    for (const QuakeRecord& r : records) {
        // A record without a time gets an empty time field, and the reader skips such a row.
        if (r.timeMs) appendTimeMs(out, *r.timeMs);
        out.append(',');
        appendNumber(out, r.lat);
        out.append(',');
        appendNumber(out, r.lon);
        out.append(',');
        if (r.depthKm) appendNumber(out, *r.depthKm);
        out.append(',');
        if (r.mag) appendNumber(out, *r.mag);
        // The comma ending mag, then six empty columns from magType to net, so the id lands in the
        // twelfth column.
        out.append(",,,,,,,"); // magType to net
        appendField(out, r.id().utf8());
        out.append(',');
        if (r.updatedMs) appendTimeMs(out, *r.updatedMs);
        out.append(',');
        appendField(out, r.place().utf8());
        // The type column, then seven empty columns from horizontalError to magSource, for 22
        // columns in all.
        out.append(",earthquake,,,,,,,\n");
    }
    return out;
}

} // namespace quakes
