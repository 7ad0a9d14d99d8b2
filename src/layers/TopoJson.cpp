/*
 * Reads a TopoJSON document into closed longitude/latitude rings in three stages that share one
 * Topology. First, readTopology walks the root members in any order and collects the transform,
 * every arc's raw positions, and the arc-index lists of the chosen object's rings. Next,
 * decodeArcs turns the raw positions into degrees in place. Last, assembleRings stitches each
 * ring's arcs into the output lines. Each stage runs only after the previous one succeeded, and
 * the first error message ends the whole decode.
 */
#include "layers/TopoJson.h"

#include "net/JsonRead.h"

#include <simdjson.h>

#include <array>
#include <cmath>
#include <optional>

namespace layers {

namespace od = simdjson::ondemand;
using net::json::MAX_GEOMETRY_NESTING;
using net::json::text;
constexpr auto jsonError = net::json::errorText;

namespace {

// Collects what the JSON readers find. arcStarts and ringStarts are offset tables that start at 0,
// so arc i spans positions [arcStarts[i], arcStarts[i+1]). For example, arcs of 3 and 2 positions
// give {0, 3, 5}.
struct Topology
{
    bool isTopology = false;
    std::optional<std::array<double, 4>> transform; // scale x, y, translate x, y
    bool haveArcs = false;
    std::vector<double> quantised;         // x, y per arc position, delta-encoded
    // Before decodeArcs runs, quantised holds the file's values. Afterwards it holds absolute
    // longitude and latitude.
    std::vector<std::size_t> arcStarts{0}; // position index of each arc, then the count
    bool haveObject = false;
    bool objectIsLand = false;
    std::vector<std::int64_t> ringArcs;     // arc indices of every ring, in order
    std::vector<std::size_t> ringStarts{0}; // index into ringArcs of each ring, then the count
};

// Reads the first `want` numbers of an array into out; the rest are skipped.
QString readNumbers(od::value& v, double* out, int want, const char* what)
{
    // Every element is visited and checked for parse errors, but only the first `want` are
    // converted and required to be finite.
    od::array array;
    if (v.get_array().get(array)) return QStringLiteral("%1 is not an array").arg(what);
    int count = 0;
    for (auto element : array) {
        if (element.error()) return jsonError(element.error());
        if (count < want) {
            double d = 0;
            if (element.get_double().get(d) || !std::isfinite(d))
                return QStringLiteral("%1 holds a value that is not a finite number").arg(what);
            out[count] = d;
        }
        ++count;
    }
    if (count < want) return QStringLiteral("%1 has fewer than %2 numbers").arg(what).arg(want);
    return {};
}

QString readTransform(od::value& v, Topology& t)
{
    od::object object;
    if (v.get_object().get(object)) return QStringLiteral("transform is not an object");
    // Scale goes into slots 0–1 and translate into slots 2–3. Unknown members are ignored, and a
    // repeated member overwrites the earlier one.
    std::array<double, 4> values{};
    bool haveScale = false, haveTranslate = false;
    for (auto member : object) {
        std::string_view key;
        od::value value;
        if (auto code = member.unescaped_key().get(key)) return jsonError(code);
        if (auto code = member.value().get(value)) return jsonError(code);
        if (key == "scale") {
            if (auto error = readNumbers(value, values.data(), 2, "transform scale"); !error.isEmpty())
                return error;
            haveScale = true;
        } else if (key == "translate") {
            if (auto error = readNumbers(value, values.data() + 2, 2, "transform translate");
                !error.isEmpty())
                return error;
            haveTranslate = true;
        }
    }
    // The transform is stored only when both halves were read, so a partial transform never
    // reaches decodeArcs.
    if (!haveScale || !haveTranslate) return QStringLiteral("transform lacks its scale or translate");
    t.transform = values;
    return {};
}

QString readArcs(od::value& v, Topology& t)
{
    od::array arcs;
    if (v.get_array().get(arcs)) return QStringLiteral("arcs is not an array");
    for (auto arcValue : arcs) {
        od::array arc;
        if (arcValue.error()) return jsonError(arcValue.error());
        if (arcValue.get_array().get(arc)) return QStringLiteral("an arc is not an array");
        for (auto position : arc) {
            od::value value;
            if (auto code = position.get(value)) return jsonError(code);
            double xy[2];
            // Only the first two numbers of a position are used; any extra values in a position
            // are skipped.
            if (auto error = readNumbers(value, xy, 2, "an arc position"); !error.isEmpty()) return error;
            t.quantised.insert(t.quantised.end(), {xy[0], xy[1]});
        }
        // Closes the arc's range after its last position. An empty arc leaves two equal starts and
        // contributes no points.
        t.arcStarts.push_back(t.quantised.size() / 2);
    }
    t.haveArcs = true;
    return {};
}

// One ring: an array of arc indices.
QString readRing(od::value& v, Topology& t)
{
    od::array ring;
    if (v.get_array().get(ring)) return QStringLiteral("a ring is not an array of arc indices");
    for (auto element : ring) {
        if (element.error()) return jsonError(element.error());
        std::int64_t index = 0;
        // Indices are stored unchecked here. The arcs member may come after objects in the file,
        // so the range check waits for assembleRings.
        if (element.get_int64().get(index)) return QStringLiteral("an arc index is not an integer");
        t.ringArcs.push_back(index);
    }
    t.ringStarts.push_back(t.ringArcs.size());
    return {};
}

// A Polygon's arcs: an array of rings.
QString readPolygon(od::value& v, Topology& t)
{
    od::array rings;
    if (v.get_array().get(rings)) return QStringLiteral("polygon arcs are not an array");
    for (auto element : rings) {
        od::value ring;
        if (auto code = element.get(ring)) return jsonError(code);
        if (auto error = readRing(ring, t); !error.isEmpty()) return error;
    }
    return {};
}

QString readMultiPolygon(od::value& v, Topology& t)
{
    od::array polygons;
    if (v.get_array().get(polygons)) return QStringLiteral("multipolygon arcs are not an array");
    for (auto element : polygons) {
        od::value polygon;
        if (auto code = element.get(polygon)) return jsonError(code);
        if (auto error = readPolygon(polygon, t); !error.isEmpty()) return error;
    }
    return {};
}

QString readGeometry(od::value& v, Topology& t, int nesting)
{
    // Nesting counts only GeometryCollection levels, which bounds the recursion on hostile input.
    if (nesting > MAX_GEOMETRY_NESTING) return QStringLiteral("geometries nested too deeply");
    od::object object;
    if (v.get_object().get(object)) return QStringLiteral("a geometry is not an object");
    od::value typeValue;
    // A geometry without a type, or a collection without geometries, adds nothing and is not an
    // error.
    if (object.find_field_unordered("type").get(typeValue)) return {}; // no type: nothing to draw
    const auto type = text(typeValue);
    if (!type) return QStringLiteral("a geometry type is not a string");
    if (*type == "GeometryCollection") {
        od::value geometries;
        if (object.find_field_unordered("geometries").get(geometries)) return {};
        od::array array;
        if (geometries.get_array().get(array)) return QStringLiteral("geometries is not an array");
        for (auto element : array) {
            od::value geometry;
            if (auto code = element.get(geometry)) return jsonError(code);
            if (auto error = readGeometry(geometry, t, nesting + 1); !error.isEmpty()) return error;
        }
        return {};
    }
    // Points, lines and any other types are skipped silently.
    if (*type != "Polygon" && *type != "MultiPolygon") return {};
    od::value arcs;
    if (object.find_field_unordered("arcs").get(arcs)) return QStringLiteral("a polygon has no arcs");
    return *type == "Polygon" ? readPolygon(arcs, t) : readMultiPolygon(arcs, t);
}

QString readObjects(od::value& v, Topology& t)
{
    od::object objects;
    if (v.get_object().get(objects)) return QStringLiteral("objects is not an object");
    for (auto member : objects) {
        std::string_view key;
        od::value value;
        if (auto code = member.unescaped_key().get(key)) return jsonError(code);
        if (auto code = member.value().get(value)) return jsonError(code);
        // The first object is read. A later member named land discards those rings and replaces
        // them, and once land is read every other object is skipped. For example, objects
        // {countries, land} decode land, and {countries, lakes} decode countries.
        const bool land = key == "land";
        if (t.objectIsLand || (t.haveObject && !land)) continue;
        // Resets the ring tables so a replaced object leaves no rings behind. ringStarts must keep
        // its leading 0.
        t.ringArcs.clear();
        t.ringStarts.assign(1, 0);
        if (auto error = readGeometry(value, t, 0); !error.isEmpty()) return error;
        t.haveObject = true;
        t.objectIsLand = land;
    }
    return {};
}

QString readTopology(od::document& doc, Topology& t)
{
    od::object root;
    if (auto code = doc.get_object().get(root))
        return code == simdjson::INCORRECT_TYPE ? QStringLiteral("not a JSON object") : jsonError(code);
    for (auto member : root) {
        std::string_view key;
        od::value value;
        if (auto code = member.unescaped_key().get(key)) return jsonError(code);
        if (auto code = member.value().get(value)) return jsonError(code);
        QString error;
        if (key == "type") {
            const auto type = text(value);
            t.isTopology = type && *type == "Topology";
        } else if (key == "transform") {
            error = readTransform(value, t);
        } else if (key == "arcs") {
            error = readArcs(value, t);
        } else if (key == "objects") {
            error = readObjects(value, t);
        }
        if (!error.isEmpty()) return error;
    }
    // These checks run after the loop because the root members may come in any order.
    if (!t.isTopology) return QStringLiteral("not a TopoJSON topology");
    if (!t.haveArcs) return QStringLiteral("topology without arcs");
    if (!t.haveObject) return QStringLiteral("topology without objects");
    return {};
}

// Undoes the delta encoding and applies the transform, in place. Without a transform the arcs
// already hold absolute positions (an unquantised topology).
QString decodeArcs(Topology& t)
{
    // Without a transform, positions are taken as absolute degrees and only their finiteness is
    // checked.
    if (!t.transform) {
        for (double v : t.quantised)
            if (!std::isfinite(v)) return QStringLiteral("an arc leaves the number range");
        return {};
    }
    const auto [sx, sy, tx, ty] = *t.transform;
    for (std::size_t arc = 0; arc + 1 < t.arcStarts.size(); ++arc) {
        // Deltas restart at zero for each arc. With scale (0.1, 0.1), translate (-180, -90) and
        // positions (100, 200), (5, -3), the first becomes -170, -70 and the second, at running
        // totals 105, 197, becomes -169.5, -70.3.
        double x = 0, y = 0;
        for (std::size_t p = t.arcStarts[arc]; p < t.arcStarts[arc + 1]; ++p) {
            x += t.quantised[p * 2];
            y += t.quantised[p * 2 + 1];
            const double lon = x * sx + tx, lat = y * sy + ty;
            // A large scale or sum can overflow to infinity even though every input was finite.
            if (!std::isfinite(lon) || !std::isfinite(lat))
                return QStringLiteral("an arc leaves the number range");
            // The decoded values overwrite the deltas, so this must run exactly once per topology.
            t.quantised[p * 2] = lon;
            t.quantised[p * 2 + 1] = lat;
        }
    }
    return {};
}

// Joins each ring's arcs; the first point of every arc after the first repeats the previous end.
QString assembleRings(const Topology& t, GeoLines& out)
{
    const std::size_t arcCount = t.arcStarts.size() - 1;
    const std::size_t arcPoints = t.quantised.size() / 2;
    // The limit counts points across all rings together, so the whole output stays within
    // MAX_ARC_USES times the arc points.
    const std::size_t maxPoints = MAX_ARC_USES * arcPoints;
    out.lonLat.reserve(t.quantised.size() + t.ringArcs.size() * 2);
    for (std::size_t r = 0; r + 1 < t.ringStarts.size(); ++r) {
        const std::size_t ringStart = out.pointCount();
        for (std::size_t k = t.ringStarts[r]; k < t.ringStarts[r + 1]; ++k) {
            const std::int64_t index = t.ringArcs[k];
            // ~index maps -1 to arc 0 and -3 to arc 2.
            const std::int64_t arc = index < 0 ? ~index : index;
            if (arc < 0 || std::uint64_t(arc) >= arcCount)
                return QStringLiteral("arc index %1 is out of range (%2 arcs)").arg(index).arg(arcCount);
            // Drops the ring's current last point, because the next arc starts with that same
            // point. For example, arcs (p0 p1 p2) and (p2 p3 p0) give p0 p1 p2 p3 p0.
            if (out.pointCount() > ringStart) out.lonLat.resize(out.lonLat.size() - 2);
            const std::size_t first = t.arcStarts[std::size_t(arc)], last = t.arcStarts[std::size_t(arc) + 1];
            if (out.pointCount() + (last - first) > maxPoints)
                return QStringLiteral("the rings use their arcs more than %1 times over (%2 arc points)")
                    .arg(MAX_ARC_USES)
                    .arg(arcPoints);
            if (index >= 0) {
                out.lonLat.insert(out.lonLat.end(), t.quantised.begin() + std::ptrdiff_t(first * 2),
                                  t.quantised.begin() + std::ptrdiff_t(last * 2));
            } else {
                // A reversed arc is copied from its last position back to its first.
                for (std::size_t p = last; p > first; --p)
                    out.lonLat.insert(out.lonLat.end(),
                                      {t.quantised[(p - 1) * 2], t.quantised[(p - 1) * 2 + 1]});
            }
        }
        // Degenerate rings (A, B, A) are kept as they are: they draw as a line, and padding
        // them to four positions would only add a zero-length segment.
        if (out.pointCount() > ringStart) out.endLine();
    }
    return {};
}

} // namespace

TopologyRings decodeTopologyLand(QByteArrayView json)
{
    // The size is checked before the input is copied into simdjson's padded buffer.
    if (json.size() > MAX_TOPOLOGY_BYTES)
        return base::fail(QStringLiteral("topology larger than %1 bytes").arg(MAX_TOPOLOGY_BYTES));
    const simdjson::padded_string padded(json.data(), std::size_t(json.size()));
    od::parser parser;
    od::document doc;
    if (auto code = parser.iterate(padded).get(doc)) return base::fail(jsonError(code));
    Topology topology;
    TopologyLand result;
    QString error = readTopology(doc, topology);
    if (error.isEmpty()) error = decodeArcs(topology);
    if (error.isEmpty()) error = assembleRings(topology, result.rings);
    if (!error.isEmpty()) return base::fail(error);
    return result;
}

} // namespace layers
