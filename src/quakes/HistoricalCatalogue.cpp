/*
 * Reads the built-in catalogue with the simdjson on-demand parser. parseHistoricalCatalogue walks
 * the root object for `v` and hands each row to readRow, which fills one QuakeRecord. Broken JSON
 * ends the whole parse as a failure, while unusable rows are only counted. packTexts runs once
 * over the kept records before they are returned.
 */
#include "quakes/HistoricalCatalogue.h"

#include "net/JsonRead.h"

#include <simdjson.h>

#include <cmath>

namespace quakes {

namespace od = simdjson::ondemand;

namespace {

using net::json::errorText;
using net::json::finiteNumber;

// Values read per row; further values are walked over but ignored.
constexpr int ROW_VALUES = 6;
// Times beyond this (about year 33658) are not origin times of anything.
constexpr double MAX_ABS_TIME_MS = 1e15;

base::Failure failed(QString reason)
{
    return base::fail(std::move(reason));
}

// A value whose type cannot be read counts as not null.
bool isNull(od::value& v)
{
    od::json_type type;
    return !v.type().get(type) && type == od::json_type::null;
}

// One row into `record`; false when a value is missing or unusable. A broken document sets `code`.
bool readRow(od::value& item, QuakeRecord& record, simdjson::error_code& code)
{
    od::array values;
    // A row that is not an array is unusable, not a broken document: `code` stays SUCCESS.
    if (item.get_array().get(values)) return false;
    bool usable = true;
    int k = 0;
    for (auto element : values) {
        od::value v;
        // An element that cannot be read marks the document broken, and the caller aborts the
        // parse.
        if ((code = element.get(v))) return false;
        // After a bad value, or past six, elements are still walked, so a broken element later in
        // the row still sets `code`.
        if (!usable || k >= ROW_VALUES) {
            ++k;
            continue;
        }
        switch (k++) {
        case 0:
            // The bound keeps llround and qint64 in range; 1900-01-01 is -2208988800000, well
            // inside it.
            if (const auto ms = finiteNumber(v); ms && std::abs(*ms) <= MAX_ABS_TIME_MS)
                record.timeMs = qint64(std::llround(*ms));
            else
                usable = false;
            break;
        case 1:
            // Both ends inclusive; the same holds for longitude below.
            if (const auto lat = finiteNumber(v); lat && std::abs(*lat) <= 90.0)
                record.lat = *lat;
            else
                usable = false;
            break;
        case 2:
            if (const auto lon = finiteNumber(v); lon && std::abs(*lon) <= 180.0)
                record.lon = *lon;
            else
                usable = false;
            break;
        case 3:
            // Any finite depth is taken without a range check; null leaves depthKm empty, and any
            // other type makes the row unusable.
            if (const auto depth = finiteNumber(v))
                record.depthKm = *depth;
            else
                usable = isNull(v); // unknown depth: drawn at the surface
            break;
        case 4:
            // The magnitude is required: a null or non-number drops the row.
            record.mag = finiteNumber(v);
            usable = record.mag.has_value();
            break;
        default:
            // Reached only for the sixth value (k == 5), since k is at most 5 here.
            if (const auto place = net::json::text(v))
                record.setPlace(QUtf8StringView(place->data(), qsizetype(place->size())));
            else
                usable = false;
            break;
        }
    }
    // A short row fails even when every value was good: [t, lat, lon, null, 7.1] ends with k == 5
    // and is skipped.
    return usable && k >= ROW_VALUES;
}

} // namespace

HistoricalCatalogue parseHistoricalCatalogue(QByteArrayView json)
{
    // simdjson needs padding past the input's end, so the input is copied into a padded buffer.
    const simdjson::padded_string padded(json.data(), std::size_t(json.size()));
    od::parser parser;
    od::document doc;
    if (auto code = parser.iterate(padded).get(doc)) return failed(errorText(code));
    od::object root;
    if (auto code = doc.get_object().get(root)) return failed(errorText(code));

    HistoricalQuakes catalogue;
    for (auto member : root) {
        std::string_view key;
        od::value value;
        if (auto code = member.unescaped_key().get(key)) return failed(errorText(code));
        if (auto code = member.value().get(value)) return failed(errorText(code));
        // Members other than `v` are skipped.
        if (key != "v") continue;
        od::array rows;
        if (value.get_array().get(rows)) return failed(QStringLiteral("`v` is not an array"));
        for (auto element : rows) {
            od::value item;
            if (auto code = element.get(item)) return failed(errorText(code));
            QuakeRecord record;
            simdjson::error_code code = simdjson::SUCCESS;
            const bool usable = readRow(item, record, code);
            // A broken document is checked before usability, so it fails the whole parse rather
            // than counting as a skipped row.
            if (code) return failed(errorText(code));
            if (usable)
                catalogue.records.push_back(std::move(record));
            else
                ++catalogue.skipped;
        }
    }
    // Runs once, after every row has been read.
    packTexts(catalogue.records);
    return catalogue;
}

} // namespace quakes
