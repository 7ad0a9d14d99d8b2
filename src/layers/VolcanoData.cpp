/*
 * Reads two volcano sources. The first is a compact embedded catalogue of volcano rows, eruption
 * rows and type names. The second is an events feed fetched over HTTP. Both parsers walk the JSON
 * once with simdjson's on-demand API. A broken document fails the whole parse, while an individual
 * row or event with missing or wrongly typed values is counted as skipped. The catalogue is parsed
 * once on first use and cached, failure included. Event links and catalogue numbers are pulled
 * from the first usable source URLs.
 */
#include "layers/VolcanoData.h"

#include "host/EmbeddedFiles.h"
#include "net/Endpoints.h"
#include "net/JsonRead.h"

#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QUrlQuery>

#include <simdjson.h>

#include <cmath>

namespace layers {

namespace od = simdjson::ondemand;
using net::json::finiteNumber;
using net::json::text;
constexpr auto jsonError = net::json::errorText;

namespace {

// A value that is not a string yields an empty QString.
QString qtext(od::value& v)
{
    const auto s = text(v);
    return s ? QString::fromUtf8(s->data(), qsizetype(s->size())) : QString();
}

std::optional<qint64> integer(od::value& v)
{
    simdjson::ondemand::json_type type;
    // The type check keeps strings such as "12" from being read as numbers. A number that
    // get_int64 rejects also gives nullopt.
    if (v.type().get(type) || type != od::json_type::number) return std::nullopt;
    std::int64_t n = 0;
    if (v.get_int64().get(n)) return std::nullopt;
    return qint64(n);
}

// False for NaN too.
bool validPosition(double lat, double lon)
{
    // The bounds are inclusive, and any comparison with NaN is false, so a missing coordinate
    // fails.
    return std::abs(lat) <= 90 && std::abs(lon) <= 180;
}

// Keeps a row unresolved until all of `t` has been read. The type index is looked up afterwards,
// and eruptions refer to rows by their position in `v`.
struct RawRow
{
    CatalogueVolcano volcano;
    std::optional<qint64> typeIndex;
    bool usable = true;
};

// One catalogue row; a value of the wrong type marks the row unusable, a broken document is an error.
simdjson::error_code readRow(od::value& v, RawRow& row)
{
    od::array fields;
    // A non-array row is still pushed by the caller, so later rows keep their indices for the
    // eruption references.
    if (v.get_array().get(fields)) {
        row.usable = false;
        return simdjson::SUCCESS;
    }
    int k = 0;
    double lat = std::nan(""), lon = std::nan("");
    std::optional<qint64> number;
    for (auto element : fields) {
        od::value field;
        if (auto code = element.get(field)) return code;
        // Fields are positional: number, name, country, type index, last eruption year, latitude,
        // longitude. Further fields are ignored.
        switch (k++) {
        case 0:
            number = integer(field);
            break;
        case 1:
            row.volcano.name = qtext(field);
            break;
        case 2:
            row.volcano.country = qtext(field);
            break;
        case 3:
            row.typeIndex = integer(field);
            break;
        case 4:
            // Years with a magnitude of 100000 or more leave lastEruption at its default.
            if (const auto year = integer(field); year && std::abs(*year) < 100000)
                row.volcano.lastEruption = int(*year);
            break;
        case 5:
            lat = finiteNumber(field).value_or(std::nan(""));
            break;
        case 6:
            lon = finiteNumber(field).value_or(std::nan(""));
            break;
        default:
            break;
        }
    }
    // A row without an integer number or with a missing or out-of-range position is kept as
    // unusable rather than failing the catalogue.
    if (!number || !validPosition(lat, lon)) {
        row.usable = false;
        return simdjson::SUCCESS;
    }
    row.volcano.number = *number;
    row.volcano.lat = lat;
    row.volcano.lon = lon;
    return simdjson::SUCCESS;
}

struct RawEruption
{
    std::optional<qint64> year;
    std::optional<qint64> volcanoRow;
    std::optional<qint64> vei;
    std::optional<qint64> deaths;
};

// One eruption row; values of the wrong type stay empty, a broken document is an error.
simdjson::error_code readEruption(od::value& v, RawEruption& row)
{
    od::array fields;
    if (v.get_array().get(fields)) return simdjson::SUCCESS;
    int k = 0;
    for (auto element : fields) {
        od::value field;
        if (auto code = element.get(field)) return code;
        // Fields are positional: year, volcano row index in `v`, VEI, deaths. Fields that are
        // absent stay nullopt.
        switch (k++) {
        case 0:
            row.year = integer(field);
            break;
        case 1:
            row.volcanoRow = integer(field);
            break;
        case 2:
            row.vei = integer(field);
            break;
        case 3:
            row.deaths = integer(field);
            break;
        default:
            break;
        }
    }
    return simdjson::SUCCESS;
}

base::Failure failedCatalogue(QString reason)
{
    return base::fail(std::move(reason));
}

} // namespace

base::Result<VolcanoCatalogue> parseVolcanoCatalogue(QByteArrayView json)
{
    const simdjson::padded_string padded(json.data(), std::size_t(json.size()));
    od::parser parser;
    od::document doc;
    if (auto code = parser.iterate(padded).get(doc)) return failedCatalogue(jsonError(code));
    od::object root;
    if (auto code = doc.get_object().get(root)) return failedCatalogue(jsonError(code));

    QStringList types;
    std::vector<RawRow> rows;
    std::vector<RawEruption> eruptions;
    bool sawRows = false;
    for (auto member : root) {
        std::string_view key;
        od::value value;
        if (auto code = member.unescaped_key().get(key)) return failedCatalogue(jsonError(code));
        if (auto code = member.value().get(value)) return failedCatalogue(jsonError(code));
        // Only `t`, `v` and `e` are read, in any order. A repeated key appends to what was already
        // collected.
        if (key != "t" && key != "v" && key != "e") continue;
        od::array array;
        if (value.get_array().get(array))
            return failedCatalogue(
                QStringLiteral("`%1` is not an array").arg(QString::fromLatin1(key.data(), 1)));
        for (auto element : array) {
            od::value item;
            if (auto code = element.get(item)) return failedCatalogue(jsonError(code));
            if (key == "t") {
                types.append(qtext(item));
                continue;
            }
            if (key == "e") {
                RawEruption eruption;
                if (auto code = readEruption(item, eruption)) return failedCatalogue(jsonError(code));
                eruptions.push_back(eruption);
                continue;
            }
            RawRow row;
            if (auto code = readRow(item, row)) return failedCatalogue(jsonError(code));
            rows.push_back(std::move(row));
        }
        if (key == "v") sawRows = true;
    }
    if (!sawRows) return failedCatalogue(QStringLiteral("no volcano rows (`v`)"));

    VolcanoCatalogue catalogue;
    // Eruption rows name volcano rows by their place in `v`, skipped rows included.
    std::vector<std::optional<std::size_t>> kept(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        RawRow& row = rows[i];
        if (!row.usable) {
            ++catalogue.skippedRows;
            continue;
        }
        kept[i] = catalogue.volcanoes.size();
        // The type name is used only when the index falls inside `t` and names a non-empty entry.
        // Otherwise the volcano keeps its default type.
        if (row.typeIndex && *row.typeIndex >= 0 && *row.typeIndex < types.size() &&
            !types[qsizetype(*row.typeIndex)].isEmpty())
            row.volcano.type = types[qsizetype(*row.typeIndex)];
        catalogue.volcanoes.push_back(std::move(row.volcano));
    }
    for (const RawEruption& e : eruptions) {
        const bool named = e.volcanoRow && *e.volcanoRow >= 0 && std::size_t(*e.volcanoRow) < kept.size() &&
                           kept[std::size_t(*e.volcanoRow)];
        // An eruption needs a year of plausible magnitude and a reference to a kept row. VEI
        // outside 0–8 and deaths of zero or less are left at their defaults below.
        if (!e.year || std::abs(*e.year) >= 100000 || !named) {
            ++catalogue.skippedEruptions;
            continue;
        }
        CatalogueEruption eruption;
        eruption.year = int(*e.year);
        eruption.volcano = *kept[std::size_t(*e.volcanoRow)];
        if (e.vei && *e.vei >= 0 && *e.vei <= 8) eruption.vei = int(*e.vei);
        if (e.deaths && *e.deaths > 0) eruption.deaths = *e.deaths;
        catalogue.eruptions.push_back(eruption);
    }
    return catalogue;
}

const base::Result<VolcanoCatalogue>& embeddedVolcanoCatalogue()
{
    // The function-local static is initialised once on first call, so the file is read and any
    // parse failure is logged only once.
    static const base::Result<VolcanoCatalogue> catalogue = []() -> base::Result<VolcanoCatalogue> {
        const std::optional<QByteArray> bytes = host::readEmbeddedFile(VOLCANO_CATALOGUE_PATH);
        if (!bytes) return failedCatalogue(QStringLiteral("not embedded"));
        base::Result<VolcanoCatalogue> parsed = parseVolcanoCatalogue(*bytes);
        if (!parsed.ok())
            qWarning().noquote()
                << QStringLiteral("Holocene volcano catalogue failed to parse: %1").arg(parsed.error());
        return parsed;
    }();
    return catalogue;
}

const VolcanoCatalogue& volcanoCatalogue()
{
    static const VolcanoCatalogue none;
    const base::Result<VolcanoCatalogue>& read = embeddedVolcanoCatalogue();
    // Callers that only want the data get an empty catalogue when the embedded one could not be
    // read.
    return read ? *read : none;
}

std::optional<qint64> gvpNumberFromSources(std::span<const QString> sourceUrls)
{
    // Limiting the match to 15 digits keeps toLongLong within the range of qint64. A query such as
    // ?a=1&vn=42 gives 42, and the first URL that matches wins.
    static const QRegularExpression VN(QStringLiteral("[?&]vn=([0-9]{1,15})"));
    for (const QString& url : sourceUrls) {
        const QRegularExpressionMatch match = VN.match(url);
        if (match.hasMatch()) return match.captured(1).toLongLong();
    }
    return std::nullopt;
}

namespace {

// Writes each accepted event into `out` and counts every rejected one there as skipped.
struct EventReader
{
    VolcanoEvents& out;

    // The [longitude, latitude] of one geometry entry and its date.
    // A coordinate that is missing stays NaN.
    simdjson::error_code readGeometry(od::value& v, double& lon, double& lat, std::optional<qint64>& dateMs)
    {
        // Every entry starts from NaN and no date. readEvent passes the same variables for each
        // entry, so the last geometry entry decides the event's position and date.
        lon = lat = std::nan("");
        dateMs.reset();
        od::object entry;
        if (v.get_object().get(entry)) return simdjson::SUCCESS;
        for (auto member : entry) {
            std::string_view key;
            od::value value;
            if (auto code = member.unescaped_key().get(key)) return code;
            if (auto code = member.value().get(value)) return code;
            if (key == "date") {
                const QDateTime when = QDateTime::fromString(qtext(value), Qt::ISODate);
                if (when.isValid()) dateMs = when.toMSecsSinceEpoch();
            } else if (key == "coordinates") {
                od::array coordinates;
                if (value.get_array().get(coordinates)) continue;
                int k = 0;
                for (auto element : coordinates) {
                    od::value number;
                    if (auto code = element.get(number)) return code;
                    // The first coordinate is longitude and the second latitude; a non-finite or
                    // non-number value becomes NaN.
                    if (k < 2) (k == 0 ? lon : lat) = finiteNumber(number).value_or(std::nan(""));
                    ++k;
                }
            }
        }
        return simdjson::SUCCESS;
    }

    simdjson::error_code readEvent(od::value& v)
    {
        od::object object;
        // A non-object event is counted as skipped instead of failing the whole feed.
        if (v.get_object().get(object)) {
            ++out.skipped;
            return simdjson::SUCCESS;
        }
        VolcanoEvent event;
        std::vector<QString> sources;
        double lon = std::nan(""), lat = std::nan("");
        std::optional<qint64> dateMs;
        int geometries = 0;
        for (auto member : object) {
            std::string_view key;
            od::value value;
            if (auto code = member.unescaped_key().get(key)) return code;
            if (auto code = member.value().get(value)) return code;
            if (key == "title") {
                event.title = qtext(value);
            } else if (key == "sources") {
                od::array array;
                if (value.get_array().get(array)) continue;
                for (auto element : array) {
                    od::value source;
                    if (auto code = element.get(source)) return code;
                    od::object fields;
                    QString url;
                    if (!source.get_object().get(fields)) {
                        for (auto field : fields) {
                            std::string_view name;
                            od::value fieldValue;
                            if (auto code = field.unescaped_key().get(name)) return code;
                            if (auto code = field.value().get(fieldValue)) return code;
                            if (name == "url") url = qtext(fieldValue);
                        }
                    }
                    // Sources without a usable url still push an empty string, so front() is
                    // always the event's first listed source.
                    sources.push_back(url);
                }
            } else if (key == "geometry") {
                od::array array;
                if (value.get_array().get(array)) continue;
                for (auto element : array) {
                    od::value entry;
                    if (auto code = element.get(entry)) return code;
                    if (auto code = readGeometry(entry, lon, lat, dateMs)) return code;
                    ++geometries;
                }
            }
        }
        // An event needs at least one geometry entry, and the last entry's position must be valid.
        if (geometries == 0 || !validPosition(lat, lon)) {
            ++out.skipped;
            return simdjson::SUCCESS;
        }
        event.lat = lat;
        event.lon = lon;
        event.dateMs = dateMs;
        if (!sources.empty()) {
            const QUrl link(sources.front(), QUrl::StrictMode);
            const QString scheme = link.scheme().toLower();
            // Only an absolute http or https URL with a host, parsed in strict mode, becomes the
            // event's link.
            if (link.isValid() && !link.host().isEmpty() &&
                (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
                event.link = link.toString();
        }
        event.gvpNumber = gvpNumberFromSources(sources);
        out.events.push_back(std::move(event));
        return simdjson::SUCCESS;
    }
};

} // namespace

VolcanoEventsResult parseVolcanoEvents(QByteArrayView json)
{
    VolcanoEvents result;
    const auto fail = [](QString reason) { return base::fail(std::move(reason)); };
    const simdjson::padded_string padded(json.data(), std::size_t(json.size()));
    od::parser parser;
    od::document doc;
    if (auto code = parser.iterate(padded).get(doc)) return fail(jsonError(code));
    od::object root;
    if (auto code = doc.get_object().get(root)) return fail(jsonError(code));
    EventReader reader{result};
    for (auto member : root) {
        std::string_view key;
        od::value value;
        if (auto code = member.unescaped_key().get(key)) return fail(jsonError(code));
        if (auto code = member.value().get(value)) return fail(jsonError(code));
        // Members other than `events` are ignored. A missing `events` member gives an empty
        // result, not an error.
        if (key != "events") continue;
        od::array events;
        if (value.get_array().get(events)) return fail(QStringLiteral("`events` is not an array"));
        for (auto element : events) {
            od::value event;
            if (auto code = element.get(event)) return fail(jsonError(code));
            if (auto code = reader.readEvent(event)) return fail(jsonError(code));
        }
    }
    return result;
}

QUrl volcanoEventsUrl(const QUrl& eonetBase)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QString::number(VOLCANO_EVENTS_LIMIT));
    return net::serviceUrl(eonetBase, VOLCANO_EVENTS_PATH, query);
}

void fetchVolcanoEvents(net::HttpClient& http, const QUrl& eonetBase,
                        std::function<void(const VolcanoEventsResult&)> onDone, int timeoutMs)
{
    net::RequestOptions options;
    options.timeoutMs = timeoutMs;
    // The body-size cap and timeout are handed to the HTTP client with the request.
    options.maxBodyBytes = VOLCANO_EVENTS_MAX_BYTES;
    http.get(
        volcanoEventsUrl(eonetBase),
        [onDone = std::move(onDone)](const net::HttpResponse& response) {
            // A transport or status failure reaches onDone as a failure carrying the response's
            // error text; only a successful body is parsed.
            if (!response.ok()) {
                onDone(base::fail(response.error));
                return;
            }
            onDone(parseVolcanoEvents(response.body));
        },
        options);
}

} // namespace layers
