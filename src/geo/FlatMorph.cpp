/*
 * Places points on the flat map and blends geometry positions between the sphere layout and the
 * flat layout. Each registered MorphEntry keeps a sphere copy and a flat copy of one position
 * buffer. applyMorphTo writes their interpolation into the geometry's position attribute and marks
 * that attribute dirty. Registration applies the current eased morph at once, so new geometry
 * starts at the same stage as the rest of the scene.
 */
#include "geo/FlatMorph.h"

#include <algorithm>
#include <cmath>

namespace geo {

double wrapLongitude(double lon)
{
    if (lon >= -180.0 && lon <= 180.0) return lon;
    // The outer fmod folds negatives, since fmod keeps the sign. For 190, the inner fmod gives 10,
    // and the outer gives 10, so the result is −170. For −190, the inner fmod gives −10, adding
    // 360 gives 350, and the result is 170.
    return std::fmod(std::fmod(lon + 180.0, 360.0) + 360.0, 360.0) - 180.0;
}

QVector3D flatPoint(const DepthScale& scale, double lat, double lon, double depthKm, double heightFactor)
{
    const double depth = std::isfinite(depthKm) ? std::max(0.0, depthKm) : 0.0;
    const double fraction = std::min(depth / MAX_DEPTH_KM, 1.0);
    // Here a zero factor means no lift, unlike surfacePoint. A factor of 1.003 lifts by 0.015
    // along +z.
    const double factor = (std::isfinite(heightFactor) && heightFactor != 0) ? heightFactor : 1.0;
    const double lift = EARTH_RADIUS * (factor - 1.0);
    const double x = FLAT_W * wrapLongitude(lon) / 360.0;
    const double y = FLAT_H * std::clamp(lat, -90.0, 90.0) / 180.0;
    const double z = -scale.flatDepth * fraction + lift;
    return QVector3D(float(x), float(y), float(z));
}

double easeMorph(double x)
{
    // This is the smoothstep curve: 0 and 1 map to themselves with zero slope at both ends, and
    // 0.25 maps to 0.15625.
    return x * x * (3.0 - 2.0 * x);
}

void applyMorphTo(MorphEntry& entry, double m)
{
    if (!entry.geometry) return;
    gfx::Attribute* position = entry.geometry->attribute("position");
    // When any size disagrees, the positions are left untouched without notice.
    if (!position || position->data.size() != entry.sphere.size() || entry.flat.size() != entry.sphere.size())
        return;
    const float t = float(m);
    float* out = position->data.data();
    const float* s = entry.sphere.data();
    const float* f = entry.flat.data();
    for (size_t i = 0, n = entry.sphere.size(); i < n; ++i)
        out[i] = s[i] + (f[i] - s[i]) * t;
    entry.geometry->markDirty("position");
}

MorphEntryPtr registerMorph(MorphRegistry& registry, gfx::GeometryPtr geometry, std::vector<float> spherePts,
                            std::vector<float> flatPts, double easedMorph)
{
    auto entry = std::make_shared<MorphEntry>();
    entry->geometry = std::move(geometry);
    entry->sphere = std::move(spherePts);
    entry->flat = std::move(flatPts);
    registry.morphTargets.push_back(entry);
    applyMorphTo(*entry, easedMorph);
    return entry;
}

MorphEntryPtr registerSphereSurfaceMorph(MorphRegistry& registry, const DepthScale& scale,
                                         gfx::GeometryPtr geometry, double easedMorph)
{
    const gfx::Attribute* position = geometry ? geometry->attribute("position") : nullptr;
    const gfx::Attribute* uv = geometry ? geometry->attribute("uv") : nullptr;
    // Only 3-component positions paired with the same number of 2-component uvs are accepted.
    // Otherwise the call returns null and registers nothing.
    if (!position || !uv || position->components != 3 || uv->components != 2 ||
        position->count() != uv->count())
        return nullptr;
    std::vector<float> sphere = position->data;
    std::vector<float> flat;
    flat.reserve(sphere.size());
    for (int i = 0, n = position->count(); i < n; ++i) {
        // U is clamped but v is not; flatPoint clamps the latitude. For example, u 0.5 and v 0.5
        // map to (0, 0, 0).
        const double u = std::clamp(double(uv->data[size_t(i) * 2]), 0.0, 1.0);
        const double v = double(uv->data[size_t(i) * 2 + 1]);
        const QVector3D p = flatPoint(scale, v * 180.0 - 90.0, u * 360.0 - 180.0, 0, 1);
        flat.insert(flat.end(), {p.x(), p.y(), p.z()});
    }
    return registerMorph(registry, std::move(geometry), std::move(sphere), std::move(flat), easedMorph);
}

void removeMorph(MorphRegistry& registry, const MorphEntryPtr& entry)
{
    // This removes every copy of that pointer from the registry.
    std::erase(registry.morphTargets, entry);
}

void collapseAntimeridianSegments(std::vector<float>& flatPairs)
{
    // Each group of 6 floats is one segment with two xyz ends. A jump in x wider than half the map
    // means the segment crosses the antimeridian. Its second end is moved onto the first, so no
    // line stretches across the map. A trailing incomplete group is skipped.
    for (size_t i = 0; i + 5 < flatPairs.size(); i += 6) {
        if (std::abs(flatPairs[i + 3] - flatPairs[i]) > float(FLAT_W / 2)) {
            flatPairs[i + 3] = flatPairs[i];
            flatPairs[i + 4] = flatPairs[i + 1];
            flatPairs[i + 5] = flatPairs[i + 2];
        }
    }
}

} // namespace geo
