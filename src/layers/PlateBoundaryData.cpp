/*
 * Parses plate-boundary GeoJSON with the simdjson on-demand API in one forward pass.
 * parsePlateBoundaries pads the input and hands the document to readCollection, which accepts a
 * FeatureCollection or a lone Feature and passes each feature to Reader. Reader walks geometries
 * recursively, appends each usable line to the shared GeoLines and records per feature the range
 * of lines it added. isStructural splits errors: a broken document ends the parse with a reason,
 * while a wrong type, missing field or bad number only skips the value it belongs to.
 */
#include "layers/PlateBoundaryData.h"

#include "net/JsonRead.h"

#include <simdjson.h>

#include <cmath>
#include <optional>

namespace layers {

namespace od = simdjson::ondemand;
using net::json::MAX_GEOMETRY_NESTING;
using net::json::text;
constexpr auto jsonError = net::json::errorText;

namespace {

// A broken document, as opposed to a value of the wrong type or a number out of range.
bool isStructural(simdjson::error_code code)
{
    switch (code) {
    case simdjson::SUCCESS:
    case simdjson::INCORRECT_TYPE:
    case simdjson::NO_SUCH_FIELD:
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
        return false;
    default:
        return true;
    }
}

QString qtext(od::value& v)
{
    const auto s = text(v);
    // Copied into a QString because simdjson's string views point into parser buffers that do not
    // outlive parsePlateBoundaries; a value text() gives nothing for yields an empty QString.
    return s ? QString::fromUtf8(s->data(), qsizetype(s->size())) : QString();
}

// One line's positions into `lonLat`. INCORRECT_TYPE: a position is malformed (the line is to be
// skipped); any other error is a broken document.
simdjson::error_code readPositions(od::value& v, std::vector<double>& lonLat)
{
    od::array positions;
    if (auto code = v.get_array().get(positions)) return code;
    for (auto element : positions) {
        od::array position;
        if (auto code = element.get_array().get(position)) return code;
        double xy[2];
        int count = 0;
        // Numbers past the second, such as an elevation, are stepped over but not stored.
        for (auto number : position) {
            if (number.error()) return number.error();
            if (count < 2) {
                if (auto code = number.get_double().get(xy[count])) return code;
                // Reported as out of range, which isStructural treats as skippable, so only this
                // line is dropped.
                if (!std::isfinite(xy[count])) return simdjson::NUMBER_OUT_OF_RANGE;
            }
            ++count;
        }
        // A position with fewer than two numbers, such as [10], marks the whole line malformed.
        if (count < 2) return simdjson::INCORRECT_TYPE;
        lonLat.insert(lonLat.end(), {xy[0], xy[1]});
    }
    return simdjson::SUCCESS;
}

struct Reader
{
    PlateBoundarySet& out;
    // Reused for every line; a line reaches the output only once all its positions have read.
    std::vector<double> scratch;

    QString addLine(od::value& v)
    {
        scratch.clear();
        const auto code = readPositions(v, scratch);
        if (isStructural(code)) return jsonError(code);
        // Fewer than 4 doubles is fewer than two points: a line of just [[10, 20]] is counted as
        // skipped, not drawn.
        if (code != simdjson::SUCCESS || scratch.size() < 4) {
            ++out.skippedLines;
            return {};
        }
        out.lines.lonLat.insert(out.lines.lonLat.end(), scratch.begin(), scratch.end());
        out.lines.endLine();
        return {};
    }

    // A LineString, each part of a MultiLineString, recursively through a GeometryCollection.
    QString eachLine(od::value& v, int nesting)
    {
        // Bounds the recursion through nested GeometryCollections.
        if (nesting > MAX_GEOMETRY_NESTING) return QStringLiteral("geometries nested too deeply");
        od::object geometry;
        if (v.get_object().get(geometry)) return {}; // null or not an object: nothing to draw
        od::value typeValue;
        if (geometry.find_field_unordered("type").get(typeValue)) return {};
        const auto type = text(typeValue);
        if (!type) return {};
        if (*type == "GeometryCollection") {
            od::value members;
            od::array array;
            if (geometry.find_field_unordered("geometries").get(members) || members.get_array().get(array))
                return {};
            for (auto element : array) {
                od::value child;
                if (auto code = element.get(child)) return jsonError(code);
                if (auto error = eachLine(child, nesting + 1); !error.isEmpty()) return error;
            }
            return {};
        }
        // Points, polygons and unknown types add nothing and raise no error.
        if (*type != "LineString" && *type != "MultiLineString") return {};
        od::value coordinates;
        if (auto code = geometry.find_field_unordered("coordinates").get(coordinates))
            return isStructural(code) ? jsonError(code) : QString();
        if (*type == "LineString") return addLine(coordinates);
        od::array parts;
        // A MultiLineString whose coordinates are not an array counts as one skipped line.
        if (coordinates.get_array().get(parts)) {
            ++out.skippedLines;
            return {};
        }
        for (auto element : parts) {
            od::value part;
            if (auto code = element.get(part)) return jsonError(code);
            if (auto error = addLine(part); !error.isEmpty()) return error;
        }
        return {};
    }

    QString readFeature(od::object& feature)
    {
        PlateBoundaryFeature record;
        // Taken before the members are read, so lineCount below is the number of lines this
        // feature added, whether geometry comes before or after properties.
        record.firstLine = out.lines.lineCount();
        for (auto member : feature) {
            std::string_view key;
            od::value value;
            if (auto code = member.unescaped_key().get(key)) return jsonError(code);
            if (auto code = member.value().get(value)) return jsonError(code);
            if (key == "geometry") {
                if (auto error = eachLine(value, 0); !error.isEmpty()) return error;
            } else if (key == "properties") {
                od::object properties;
                // Non-object properties are ignored, leaving the name and type empty.
                if (value.get_object().get(properties)) continue;
                for (auto property : properties) {
                    std::string_view name;
                    od::value field;
                    if (auto code = property.unescaped_key().get(name)) return jsonError(code);
                    if (auto code = property.value().get(field)) return jsonError(code);
                    if (name == "feature")
                        record.name = qtext(field);
                    else if (name == "type")
                        record.type = qtext(field);
                }
            }
        }
        record.lineCount = out.lines.lineCount() - record.firstLine;
        // Every feature is recorded, even one with no drawable line (lineCount 0).
        out.features.push_back(std::move(record));
        return {};
    }
};

QString readCollection(od::document& doc, PlateBoundarySet& out)
{
    od::object root;
    if (auto code = doc.get_object().get(root))
        return code == simdjson::INCORRECT_TYPE ? QStringLiteral("not a JSON object") : jsonError(code);
    od::value typeValue;
    if (auto code = root.find_field_unordered("type").get(typeValue))
        return isStructural(code) ? jsonError(code) : QStringLiteral("no GeoJSON type");
    const auto type = text(typeValue);
    Reader reader{out, {}};
    if (type && *type == "Feature") {
        // The lookup of `type` may have moved the object's iteration past other members, so it is
        // rewound before the Feature is read member by member.
        root.reset();
        return reader.readFeature(root);
    }
    if (!type || *type != "FeatureCollection") return QStringLiteral("not a GeoJSON FeatureCollection");
    od::value featuresValue;
    if (auto code = root.find_field_unordered("features").get(featuresValue))
        return isStructural(code) ? jsonError(code) : QString(); // no features: an empty collection
    od::array features;
    if (featuresValue.get_array().get(features)) return QStringLiteral("features is not an array");
    for (auto element : features) {
        od::object feature;
        if (auto code = element.get_object().get(feature)) {
            if (isStructural(code)) return jsonError(code);
            // A non-object entry is passed over without counting anything.
            continue; // not an object: not a feature
        }
        if (auto error = reader.readFeature(feature); !error.isEmpty()) return error;
    }
    return {};
}

} // namespace

PlateBoundaryCollection parsePlateBoundaries(QByteArrayView json)
{
    PlateBoundarySet result;
    // The on-demand parser needs padding past the end of the input, so the bytes are copied into a
    // padded_string.
    const simdjson::padded_string padded(json.data(), std::size_t(json.size()));
    od::parser parser;
    od::document doc;
    if (auto code = parser.iterate(padded).get(doc)) return base::fail(jsonError(code));
    // On failure the partly filled result is dropped and only the reason is returned.
    if (QString error = readCollection(doc, result); !error.isEmpty()) return base::fail(error);
    return result;
}

} // namespace layers
