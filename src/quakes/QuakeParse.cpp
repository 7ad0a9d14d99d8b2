#include "quakes/QuakeParse.h"

#include "net/Endpoints.h"
#include "net/JsonRead.h"
#include "quakes/IsoDates.h"

#include <QDate>
#include <QDebug>
#include <QUrlQuery>

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace quakes {

namespace od = simdjson::ondemand;

namespace {

using net::json::errorText;
using net::json::finiteNumber;

// A time as epoch ms; one outside the years 1 to 9999 is no origin time of anything, and could not
// be written as a date again.
std::optional<qint64> epochMs(od::value& v)
{
    const auto d = finiteNumber(v);
    if (!d || *d < double(ISO_FIRST_MS) || *d > double(ISO_LAST_MS)) return std::nullopt;
    return qint64(std::llround(*d));
}

std::optional<QString> text(od::value& v)
{
    const auto s = net::json::text(v);
    if (!s) return std::nullopt;
    return QString::fromUtf8(s->data(), qsizetype(s->size()));
}

// A whole number below 10^15 as text (some services send identifiers as numbers).
std::optional<QString> wholeNumberText(od::value& v)
{
    const auto d = finiteNumber(v);
    if (d && std::abs(*d) < 1e15 && std::floor(*d) == *d) return QString::number(qint64(*d));
    return std::nullopt;
}

// A text, or a number written without a fraction.
std::optional<QString> identifier(od::value& v)
{
    if (auto s = text(v)) return s;
    return wholeNumberText(v);
}

// The same, written straight into the parse's text store; empty for anything else.
TextSpan identifier(od::value& v, TextStoreWriter& texts)
{
    if (const auto s = net::json::text(v)) return texts.add(*s);
    if (const auto n = wholeNumberText(v)) return texts.add(QAnyStringView(*n));
    return {};
}

TextSpan storedText(od::value& v, TextStoreWriter& texts)
{
    const auto s = net::json::text(v);
    return s ? texts.add(*s) : TextSpan();
}

// The texts of a USGS feature as read: written into the store once the id is known (USGS writes
// the id last).
struct UsgsTexts
{
    TextSpan id;
    TextSpan place;
    std::optional<std::string_view> url; // valid while the document is: unescaped into the parser
};

// Calls visit(key, value) for each member until it returns false. A broken document stops the
// walk with `error` set; a member of the wrong type is the visitor's business.
template <class Visit> bool forEachMember(od::object& object, QString& error, Visit&& visit)
{
    for (auto member : object) {
        od::raw_json_string key;
        if (auto code = member.key().get(key)) {
            error = errorText(code);
            return false;
        }
        od::value value;
        if (auto code = member.value().get(value)) {
            error = errorText(code);
            return false;
        }
        if (!visit(key, value)) break;
    }
    return error.isEmpty();
}

// Bodies up to this size reuse one parser and one padded buffer per thread (a month of the
// summary feed is about 7 MB); a larger one gets its own, released when its parse ends.
constexpr std::size_t REUSED_BODY_BYTES = std::size_t(32) << 20;

// A body as given, and the bytes its own allocation has after its end (0: none known).
struct Body
{
    QByteArrayView bytes;
    std::size_t spare = 0;
};

Body bodyOf(const QByteArray& body)
{
    // Only the allocation's room after the last byte counts. This Qt has no const accessor for
    // it; the pointer is only read, and the body is never written.
    const qsizetype spare = const_cast<QByteArray&>(body).data_ptr().freeSpaceAtEnd();
    return {body, std::size_t(std::max<qsizetype>(spare, 0))};
}

// A parser and a padded copy of the body it reads.
struct ParseBuffers
{
    od::parser parser;
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;

    // The body itself when it has the padding the scan reads past its end, else a padded copy.
    simdjson::padded_string_view pad(Body in)
    {
        const QByteArrayView body = in.bytes;
        const std::size_t size = std::size_t(body.size());
        if (size > 0 && in.spare >= simdjson::SIMDJSON_PADDING)
            return simdjson::padded_string_view(body.data(), size, size + in.spare);
        if (capacity < size + simdjson::SIMDJSON_PADDING) {
            capacity = size + size / 4 + simdjson::SIMDJSON_PADDING;
            bytes = std::make_unique_for_overwrite<char[]>(capacity);
        }
        if (size > 0) std::memcpy(bytes.get(), body.data(), size);
        std::memset(bytes.get() + size, 0, simdjson::SIMDJSON_PADDING);
        return simdjson::padded_string_view(bytes.get(), size, capacity);
    }
};

// Runs readFeature(object, result, texts) on each object of the root's `features` array, or on
// the root itself when it is a single Feature without one; the records' texts go into one store.
template <class ReadFeature> ParseResult walkFeatures(Body body, ReadFeature&& readFeature)
{
    thread_local ParseBuffers reused;
    std::unique_ptr<ParseBuffers> own;
    if (std::size_t(body.bytes.size()) > REUSED_BODY_BYTES) own = std::make_unique<ParseBuffers>();
    ParseBuffers& buffers = own ? *own : reused;
    ParseResult result;
    TextStoreWriter texts;
    const simdjson::padded_string_view padded = buffers.pad(body);
    od::parser& parser = buffers.parser;
    od::document doc;
    if (auto code = parser.iterate(padded).get(doc)) {
        result.error = errorText(code);
        return result;
    }
    od::object root;
    if (doc.get_object().get(root)) {
        result.error = QStringLiteral("unreadable JSON (the body is not an object)");
        return result;
    }
    bool seenFeatures = false;
    bool isFeature = false;
    forEachMember(root, result.error, [&](od::raw_json_string key, od::value& value) {
        if (key == "type") {
            isFeature = net::json::text(value) == std::string_view("Feature");
            return true;
        }
        if (seenFeatures || key != "features") return true;
        seenFeatures = true;
        od::array features;
        if (auto code = value.get_array().get(features)) {
            result.error = code == simdjson::INCORRECT_TYPE ? QStringLiteral("`features` is not an array")
                                                            : errorText(code);
            return false;
        }
        for (auto element : features) {
            od::value item;
            if (auto code = element.get(item)) {
                result.error = errorText(code);
                return false;
            }
            od::object feature;
            if (item.get_object().get(feature)) {
                result.skip(SkipReason::NotAnObject);
                continue;
            }
            if (!readFeature(feature, result, texts)) return false;
        }
        return true;
    });
    // The answer to an event-id query is the event's Feature itself: read it a second time, as the
    // one feature of the list.
    if (result.ok() && isFeature && !seenFeatures) {
        doc.rewind();
        if (auto code = doc.get_object().get(root))
            result.error = errorText(code);
        else
            readFeature(root, result, texts);
    }
    if (!result.ok()) result.records.clear();
    texts.finish();
    return result;
}

bool readUsgsProperties(od::value& value, QuakeRecord& record, UsgsTexts& read, TextStoreWriter& texts,
                        QString& error)
{
    od::object properties;
    if (value.get_object().get(properties)) return true; // wrong type: every property stays missing
    int found = 0;
    return forEachMember(properties, error, [&](od::raw_json_string key, od::value& v) {
        if (key == "mag") {
            record.mag = finiteNumber(v);
            ++found;
        } else if (key == "place") {
            read.place = storedText(v, texts);
            ++found;
        } else if (key == "time") {
            record.timeMs = epochMs(v);
            ++found;
        } else if (key == "url") {
            read.url = net::json::text(v);
            ++found;
        }
        return found < 4; // the rest of a USGS record is not read
    });
}

// Fills lon, lat and depth; false when longitude or latitude is unusable.
bool readCoordinates(od::value& value, QuakeRecord& record, QString& error)
{
    od::array coordinates;
    if (value.get_array().get(coordinates)) return false;
    std::optional<double> lonLatDepth[3];
    int index = 0;
    for (auto element : coordinates) {
        od::value v;
        if (auto code = element.get(v)) {
            error = errorText(code);
            return false;
        }
        if (index < 3) lonLatDepth[index] = finiteNumber(v);
        ++index;
    }
    if (!lonLatDepth[0] || !lonLatDepth[1] || std::abs(*lonLatDepth[0]) > 180.0 ||
        std::abs(*lonLatDepth[1]) > 90.0)
        return false;
    record.lon = *lonLatDepth[0];
    record.lat = *lonLatDepth[1];
    record.depthKm = lonLatDepth[2];
    return true;
}

// What a USGS feature's geometry gave: nothing to read, coordinates that are not a position, or one.
enum class Position {
    Missing,
    Unusable,
    Read,
};

bool readUsgsGeometry(od::value& value, QuakeRecord& record, Position& position, QString& error)
{
    od::object geometry;
    if (value.get_object().get(geometry)) return true;
    return forEachMember(geometry, error, [&](od::raw_json_string key, od::value& v) {
        if (key != "coordinates") return true;
        position = readCoordinates(v, record, error) ? Position::Read : Position::Unusable;
        return false;
    });
}

bool readUsgsFeature(od::object& feature, ParseResult& result, TextStoreWriter& texts)
{
    QuakeRecord record;
    UsgsTexts read;
    Position position = Position::Missing;
    const bool intact = forEachMember(feature, result.error, [&](od::raw_json_string key, od::value& v) {
        if (key == "id")
            read.id = identifier(v, texts);
        else if (key == "properties")
            return readUsgsProperties(v, record, read, texts, result.error);
        else if (key == "geometry")
            return readUsgsGeometry(v, record, position, result.error);
        return true;
    });
    if (!intact) return false;
    if (position == Position::Read) {
        record.setTexts(texts.texts(read.id, read.place, read.url.value_or(std::string_view())));
        result.records.push_back(std::move(record));
    } else {
        result.skip(position == Position::Missing ? SkipReason::NoGeometry : SkipReason::BadPosition);
    }
    return true;
}

bool finite(const std::optional<double>& v)
{
    return v && std::isfinite(*v);
}

// Why an EMSC feature cannot be read (the first check it fails), or nothing and its time.
std::optional<SkipReason> checkEmsc(const EmscFeature& feature, qint64& timeMs)
{
    const auto time = feature.time ? parseIsoDateTimeMs(*feature.time) : std::nullopt;
    if (!time) return SkipReason::BadTime;
    if (!finite(feature.mag)) return SkipReason::NoMagnitude;
    if (!finite(feature.lat) || !finite(feature.lon) || std::abs(*feature.lat) > 90.0 ||
        std::abs(*feature.lon) > 180.0)
        return SkipReason::BadPosition;
    timeMs = *time;
    return std::nullopt;
}

// A checked EMSC feature as a record.
QuakeRecord shapeEmsc(const EmscFeature& feature, qint64 timeMs, const QUrl& emscPageBase)
{
    QuakeRecord record;
    const QString sourceId = feature.sourceId.value_or(QString());
    QString url;
    if (!sourceId.isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("id"), sourceId);
        url = net::serviceUrl(emscPageBase, QStringLiteral("/Earthquake_information/earthquake.php"), query)
                  .toString(QUrl::FullyEncoded);
    }
    record.setTexts(QStringLiteral("emsc:") + sourceId, feature.flynnRegion.value_or(QString()), url);
    record.mag = feature.mag;
    record.timeMs = timeMs;
    record.updatedMs = feature.lastupdate ? parseIsoDateTimeMs(*feature.lastupdate) : std::nullopt;
    record.setSource(RecordSource::Emsc);
    record.lon = *feature.lon;
    record.lat = *feature.lat;
    record.depthKm = finite(feature.depth) ? *feature.depth : 0.0;
    return record;
}

bool readEmscFeature(od::object& feature, ParseResult& result, const QUrl& emscPageBase)
{
    EmscFeature emsc;
    bool hasProperties = false;
    const bool intact = forEachMember(feature, result.error, [&](od::raw_json_string key, od::value& value) {
        if (key != "properties") return true;
        od::object properties;
        if (value.get_object().get(properties)) return false;
        hasProperties = true;
        return forEachMember(properties, result.error, [&](od::raw_json_string k, od::value& v) {
            if (k == "time")
                emsc.time = text(v);
            else if (k == "mag")
                emsc.mag = finiteNumber(v);
            else if (k == "lat")
                emsc.lat = finiteNumber(v);
            else if (k == "lon")
                emsc.lon = finiteNumber(v);
            else if (k == "depth")
                emsc.depth = finiteNumber(v);
            else if (k == "flynn_region")
                emsc.flynnRegion = text(v);
            else if (k == "source_id")
                emsc.sourceId = identifier(v);
            else if (k == "lastupdate")
                emsc.lastupdate = text(v);
            return true;
        });
    });
    if (!intact) return false;
    if (!hasProperties) {
        result.skip(SkipReason::NoProperties);
    } else if (qint64 timeMs = 0; const auto reason = checkEmsc(emsc, timeMs)) {
        result.skip(*reason);
    } else {
        result.records.push_back(shapeEmsc(emsc, timeMs, emscPageBase));
    }
    return true;
}

bool readDigits(QStringView s, qsizetype& pos, int count, int& out)
{
    if (pos + count > s.size()) return false;
    out = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        out = out * 10 + (c.unicode() - '0');
    }
    pos += count;
    return true;
}

bool expect(QStringView s, qsizetype& pos, char c)
{
    if (pos >= s.size() || s[pos] != QLatin1Char(c)) return false;
    ++pos;
    return true;
}

} // namespace

namespace {

ParseResult usgsFeatures(Body body)
{
    return walkFeatures(body, [](od::object& feature, ParseResult& result, TextStoreWriter& texts) {
        return readUsgsFeature(feature, result, texts);
    });
}

ParseResult emscFeatures(Body body, const QUrl& emscPageBase)
{
    ParseResult result =
        walkFeatures(body, [&emscPageBase](od::object& feature, ParseResult& r, TextStoreWriter&) {
            return readEmscFeature(feature, r, emscPageBase);
        });
    packTexts(result.records);
    return result;
}

} // namespace

ParseResult parseUsgsFeatures(const QByteArray& body)
{
    return usgsFeatures(bodyOf(body));
}

ParseResult parseEmscFeatures(const QByteArray& body, const QUrl& emscPageBase)
{
    return emscFeatures(bodyOf(body), emscPageBase);
}

QString skipReasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::NotAnObject:
        return QStringLiteral("not an object");
    case SkipReason::NoGeometry:
        return QStringLiteral("without a geometry");
    case SkipReason::NoProperties:
        return QStringLiteral("without properties");
    case SkipReason::BadTime:
        return QStringLiteral("without a readable time");
    case SkipReason::NoMagnitude:
        return QStringLiteral("without a magnitude");
    case SkipReason::BadPosition:
        return QStringLiteral("without a usable position");
    }
    return QStringLiteral("for another reason");
}

void logSkippedFeatures(const char* service, const ParseResult& result)
{
    for (std::size_t i = 0; i < SKIP_REASON_COUNT; ++i)
        if (const qsizetype n = result.skippedFor[i]; n > 0)
            qInfo().noquote() << QStringLiteral("%1: %2 %3 skipped: %4")
                                     .arg(QLatin1String(service))
                                     .arg(n)
                                     .arg(n == 1 ? QStringLiteral("feature") : QStringLiteral("features"),
                                          skipReasonText(SkipReason(i)));
}

std::optional<SkipReason> emscSkipReason(const EmscFeature& feature)
{
    qint64 timeMs = 0;
    return checkEmsc(feature, timeMs);
}

std::optional<QuakeRecord> emscFeatureToUsgsShape(const EmscFeature& feature, const QUrl& emscPageBase)
{
    qint64 timeMs = 0;
    if (checkEmsc(feature, timeMs)) return std::nullopt;
    return shapeEmsc(feature, timeMs, emscPageBase);
}

std::optional<qint64> parseIsoDateTimeMs(QStringView s)
{
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(s, pos, 4, year) || !expect(s, pos, '-') || !readDigits(s, pos, 2, month) ||
        !expect(s, pos, '-') || !readDigits(s, pos, 2, day))
        return std::nullopt;
    if (pos >= s.size() || (s[pos] != QLatin1Char('T') && s[pos] != QLatin1Char(' '))) return std::nullopt;
    ++pos;
    if (!readDigits(s, pos, 2, hour) || !expect(s, pos, ':') || !readDigits(s, pos, 2, minute))
        return std::nullopt;
    if (pos < s.size() && s[pos] == QLatin1Char(':') && !(++pos, readDigits(s, pos, 2, second)))
        return std::nullopt;
    int fractionMs = 0;
    if (pos < s.size() && s[pos] == QLatin1Char('.')) {
        ++pos;
        int digits = 0;
        int next = 0; // the digit after the milliseconds, which rounds them
        while (pos < s.size() && s[pos] >= QLatin1Char('0') && s[pos] <= QLatin1Char('9')) {
            const int digit = s[pos].unicode() - '0';
            if (digits < 3)
                fractionMs = fractionMs * 10 + digit;
            else if (digits == 3)
                next = digit;
            ++digits;
            ++pos;
        }
        if (digits == 0) return std::nullopt;
        for (int i = digits; i < 3; ++i)
            fractionMs *= 10;
        // Rounded to the millisecond, but never into the next second: the time stays in the second
        // (and so the day and the year) it names.
        if (next >= 5) fractionMs = std::min(fractionMs + 1, 999);
    }
    int offsetMinutes = 0;
    if (pos < s.size()) {
        const QChar sign = s[pos];
        if (sign == QLatin1Char('Z') && pos + 1 == s.size()) {
            ++pos;
        } else if (sign == QLatin1Char('+') || sign == QLatin1Char('-')) {
            ++pos;
            int oh = 0, om = 0;
            if (!readDigits(s, pos, 2, oh)) return std::nullopt;
            if (pos < s.size() && s[pos] == QLatin1Char(':')) ++pos;
            if (!readDigits(s, pos, 2, om) || pos != s.size() || oh > 23 || om > 59) return std::nullopt;
            offsetMinutes = (oh * 60 + om) * (sign == QLatin1Char('-') ? -1 : 1);
        } else {
            return std::nullopt;
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    constexpr qint64 MINUTES_PER_DAY = 24 * 60;
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    const qint64 utcMinutes = days * MINUTES_PER_DAY + hour * 60 + minute - offsetMinutes;
    qint64 ms = 0;
    if (second == 60) {
        // A leap second is inserted at the end of a UTC day only, as 23:59:60 UTC. Epoch time has
        // no leap seconds: it is read as the last millisecond of that day.
        const qint64 minuteOfDay = ((utcMinutes % MINUTES_PER_DAY) + MINUTES_PER_DAY) % MINUTES_PER_DAY;
        if (minuteOfDay != MINUTES_PER_DAY - 1) return std::nullopt;
        ms = utcMinutes * 60000 + 59999;
    } else {
        ms = utcMinutes * 60000 + second * 1000 + fractionMs;
    }
    // An offset can move a time of the years 1 or 9999 out of them; isoDateTimeUTC could not
    // write such an instant as a text this reader reads.
    if (ms < ISO_FIRST_MS || ms > ISO_LAST_MS) return std::nullopt;
    return ms;
}

} // namespace quakes
