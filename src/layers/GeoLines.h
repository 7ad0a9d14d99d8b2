#pragma once
// Polylines on the Earth and the line objects built from them, shared by every line layer.
//
// A polyline becomes segment pairs (GL_LINES) in two parallel point lists, one on the globe and
// one on the flat map, so the line morphs with the globe. Segments that cross the antimeridian
// shrink to nothing on the flat map instead of streaking across it.

#include "geo/FlatMorph.h"
#include "gfx/Node.h"

#include <cstdint>
#include <span>
#include <vector>

namespace layers {

// Lift of each line layer above the sphere (and off the map face).
inline constexpr double GRATICULE_HEIGHT = 1.002;
inline constexpr double COASTLINE_HEIGHT = 1.003;
inline constexpr double PLATE_BOUNDARY_HEIGHT = 1.005;

// Many polylines in one flat array: longitude, latitude pairs in degrees.
struct GeoLines
{
    std::vector<double> lonLat;
    std::vector<std::size_t> starts{0}; // point index of each line's start, then the point count

    std::size_t lineCount() const { return starts.size() - 1; }
    std::size_t pointCount() const { return lonLat.size() / 2; }
    // The line's coordinates, two per point.
    std::span<const double> line(std::size_t i) const
    {
        return std::span<const double>(lonLat).subspan(starts[i] * 2, (starts[i + 1] - starts[i]) * 2);
    }
    // Closes the line made of the points appended since the last call.
    void endLine() { starts.push_back(pointCount()); }
};

// Segment pairs, x y z per vertex; vertex i of `sphere` and of `flat` is the same point.
struct LinePoints
{
    std::vector<float> sphere;
    std::vector<float> flat;

    std::size_t vertexCount() const { return sphere.size() / 3; }
};

// Appends one polyline's segments (closed: the last point joins the first) at
// EARTH_RADIUS × heightFactor on the globe and the same lift on the map face. Fewer than 2 points
// append nothing.
void pushGeoLine(std::span<const double> lonLat, bool closed, double heightFactor, LinePoints& points);

// A line-segment object on the globe points, registered with the morph at the current eased
// value. Segments crossing the antimeridian are collapsed on the flat side first. `entry`, when
// given, receives the registered morph entry.
gfx::NodePtr makeMorphingLineFromPts(LinePoints points, gfx::MaterialPtr material,
                                     geo::MorphRegistry& registry, double easedMorph,
                                     geo::MorphEntryPtr* entry = nullptr);

} // namespace layers
