/*
 * Turns longitude/latitude polylines into GL_LINES vertex pairs and wraps them into morphing line
 * objects. Two parallel lists are filled, one on the globe and one on the flat map. pushGeoLine is
 * called once per polyline to fill a LinePoints. makeMorphingLineFromPts then takes that
 * LinePoints, collapses the flat side's antimeridian-crossing segments and registers both lists
 * with the morph registry.
 */
#include "layers/GeoLines.h"

namespace layers {

void pushGeoLine(std::span<const double> lonLat, bool closed, double heightFactor, LinePoints& points)
{
    const std::size_t n = lonLat.size() / 2;
    if (n < 2) return;
    // A closed line of n points has n segments, the last one wrapping back to point 0 through (i +
    // 1) % n. An open line has n − 1 segments. For example, 4 points give 4 or 3 segments.
    const std::size_t segments = closed ? n : n - 1;
    // Only the map face matters here, whatever the depth scale.
    const geo::DepthScale face;
    // Each segment adds two vertices of three floats, hence six floats per segment.
    points.sphere.reserve(points.sphere.size() + segments * 6);
    points.flat.reserve(points.flat.size() + segments * 6);
    auto append = [&](std::size_t i) {
        const double lon = lonLat[i * 2], lat = lonLat[i * 2 + 1];
        const QVector3D s = geo::surfacePoint(lat, lon, heightFactor);
        const QVector3D f = geo::flatPoint(face, lat, lon, 0, heightFactor);
        points.sphere.insert(points.sphere.end(), {s.x(), s.y(), s.z()});
        points.flat.insert(points.flat.end(), {f.x(), f.y(), f.z()});
    };
    for (std::size_t i = 0; i < segments; ++i) {
        append(i);
        append((i + 1) % n);
    }
}

gfx::NodePtr makeMorphingLineFromPts(LinePoints points, gfx::MaterialPtr material,
                                     geo::MorphRegistry& registry, double easedMorph,
                                     geo::MorphEntryPtr* entry)
{
    geo::collapseAntimeridianSegments(points.flat);
    auto geometry = std::make_shared<gfx::Geometry>();
    // This runs before points.sphere is moved into the registry, so the geometry gets the globe
    // positions while the vector still holds them.
    geometry->setAttribute("position", points.sphere, 3);
    auto registered =
        geo::registerMorph(registry, geometry, std::move(points.sphere), std::move(points.flat), easedMorph);
    if (entry) *entry = registered;
    return gfx::makeLines(geometry, std::move(material));
}

} // namespace layers
