/*
 * Writes records as GeoJSON text, assembled by hand into one QByteArray. writeGeoJson emits each
 * feature's members in a fixed order, appendString escapes texts, and the appendOptional overloads
 * write a number or null.
 */
#include "quakes/GeoJsonWrite.h"

#include "quakes/CatalogueText.h"

#include <string_view>

namespace quakes {

namespace {

using catalogue::appendNumber;

// A JSON string: quotes, backslashes and control characters escaped (the texts are valid UTF-8).
// Runs of plain bytes are appended whole.
void appendString(QByteArray& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    out.append('"');
    // Start of the pending run of unescaped bytes, flushed before each escape and at the end.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x20 up, except quote and backslash, are copied as they are, including every
        // byte of a multi-byte UTF-8 sequence.
        if (c != '"' && c != '\\' && u >= 0x20) continue;
        out.append(text.data() + plain, qsizetype(i - plain));
        plain = i + 1;
        if (u < 0x20) {
            const char escape[] = {'\\', 'u', '0', '0', HEX[u >> 4], HEX[u & 15]};
            out.append(escape, 6);
        } else {
            const char escape[] = {'\\', c};
            out.append(escape, 2);
        }
    }
    // Flushes the rest; an empty text gives "".
    out.append(text.data() + plain, qsizetype(text.size() - plain)).append('"');
}

void appendOptional(QByteArray& out, const OptionalNumber<double>& v)
{
    if (v)
        appendNumber(out, *v);
    else
        out.append("null");
}

// Times are written as exact integers rather than through the double formatter.
void appendOptional(QByteArray& out, const OptionalNumber<qint64>& v)
{
    if (v)
        out.append(QByteArray::number(*v));
    else
        out.append("null");
}

} // namespace

QByteArray writeGeoJson(std::span<const QuakeRecord> records)
{
    QByteArray out;
    // A capacity hint of about 330 bytes a feature; output is correct without it.
    out.reserve(qsizetype(records.size()) * 330 + 128);
    out.append(R"({"type":"FeatureCollection","metadata":{"count":)")
        .append(QByteArray::number(qsizetype(records.size())))
        .append(R"(},"features":[)");
    bool first = true;
    for (const QuakeRecord& r : records) {
        // A newline before each feature and a comma only between features; no records gives
        // "features":[ followed by a newline and ]}.
        out.append(first ? "\n" : ",\n");
        first = false;
        out.append(R"({"type":"Feature","properties":{"mag":)");
        appendOptional(out, r.mag);
        out.append(R"(,"place":)");
        appendString(out, r.place().utf8());
        out.append(R"(,"time":)");
        appendOptional(out, r.timeMs);
        out.append(R"(,"updated":)");
        appendOptional(out, r.updatedMs);
        out.append(R"(,"url":)");
        const PageAddress url = r.url();
        // An empty address is written as null, not as "".
        if (url.isEmpty())
            out.append("null");
        else
            appendString(out, url.utf8());
        // Every feature gets type "earthquake", whatever the record holds.
        out.append(R"(,"type":"earthquake"},"geometry":{"type":"Point","coordinates":[)");
        // GeoJSON order: longitude first, then latitude.
        appendNumber(out, r.lon);
        out.append(',');
        appendNumber(out, r.lat);
        if (r.depthKm) {
            out.append(',');
            appendNumber(out, *r.depthKm);
        }
        out.append(R"(]},"id":)");
        appendString(out, r.id().utf8());
        out.append('}');
    }
    out.append("\n]}\n");
    return out;
}

} // namespace quakes
