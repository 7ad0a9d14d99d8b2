#pragma once
// The flat map and the registry of geometries that morph between the globe and the map.
//
// The map is an equirectangular world map extruded into a prism facing +Z: x is longitude, y is
// latitude, the map face is z = 0 and the deepest events sit at z = −flatDepth. Every geometry
// with a place on the Earth keeps its vertex positions on the sphere and on the prism; one morph
// value blends them (0 = globe, 1 = map). Nothing is rebuilt when the projection changes.

#include "geo/DepthScale.h"
#include "gfx/Geometry.h"

#include <QVector3D>
#include <memory>
#include <vector>

namespace geo {

constexpr double FLAT_H = 2 * EARTH_RADIUS; // pole to pole
constexpr double FLAT_W = 2 * FLAT_H;       // the 2:1 equirectangular aspect
constexpr double FLAT_MORPH_SECONDS = 0.9;
constexpr double FLAT_MORPH_SECONDS_REDUCED = 0.01;

// Longitude wrapped into −180..180 only when outside it (+180 stays on the right edge).
double wrapLongitude(double lon);

// Point on the prism in globe-group space. A heightFactor above 1 lifts the point off the map
// face by the same amount as surfacePoint lifts it off the sphere; 0 or non-numeric means 1.
QVector3D flatPoint(const DepthScale& scale, double lat, double lon, double depthKm, double heightFactor = 1);

// Smoothstep x² (3 − 2x): the one easing of every morph and flight.
double easeMorph(double x);

struct MorphEntry
{
    gfx::GeometryPtr geometry;
    std::vector<float> sphere; // x, y, z per vertex, in the geometry's vertex order
    std::vector<float> flat;   // the same vertices on the prism
    bool dormant = false;      // skipped by the morph driver (hidden coastline levels)
};
using MorphEntryPtr = std::shared_ptr<MorphEntry>;

struct MorphRegistry
{
    std::vector<MorphEntryPtr> morphTargets;
};

// Writes positions at eased morph m into the geometry's "position" attribute and flags it for
// upload (its bounding sphere is recomputed). Entries whose arrays disagree with the geometry's
// vertex count are left alone.
void applyMorphTo(MorphEntry& entry, double m);

// Registers a geometry with parallel sphere and flat positions and brings it to the current
// eased morph at once.
MorphEntryPtr registerMorph(MorphRegistry& registry, gfx::GeometryPtr geometry, std::vector<float> spherePts,
                            std::vector<float> flatPts, double easedMorph);

// A latitude-longitude sphere mesh: the flat position of each vertex comes from its texture
// coordinate (u west to east from −180°, v south to north), so the duplicated seam column lands
// on both map edges instead of dragging quads across the map.
MorphEntryPtr registerSphereSurfaceMorph(MorphRegistry& registry, const DepthScale& scale,
                                         gfx::GeometryPtr geometry, double easedMorph);

void removeMorph(MorphRegistry& registry, const MorphEntryPtr& entry);

// For GL_LINES vertex pairs: a segment whose flat ends lie more than half the map apart crosses
// the antimeridian; its flat end is collapsed onto its first so it vanishes on the map.
void collapseAntimeridianSegments(std::vector<float>& flatPairs);

} // namespace geo
