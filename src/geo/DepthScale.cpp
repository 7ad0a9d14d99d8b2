/*
 * Maps latitude, longitude and depth to scene points on the sphere and back, and switches the
 * depth scale between its two modes. SphereDirection computes a direction's sines and cosines
 * once, and pointOnSphere, latLonDepthToVector3 and surfacePoint all go through it;
 * directionToLatLon inverts the same axis convention. setDepthScaleMode writes the new scale
 * fields before it runs the hooks, so each hook reads the new values.
 */
#include "geo/DepthScale.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace geo {

namespace {
constexpr double DEG = std::numbers::pi / 180.0;
}

DepthScaleMode depthScaleModeFromString(const QString& value)
{
    return value == QLatin1String("real") ? DepthScaleMode::Real : DepthScaleMode::Exaggerated;
}

QString depthScaleModeName(DepthScaleMode mode)
{
    return mode == DepthScaleMode::Real ? QStringLiteral("real") : QStringLiteral("exaggerated");
}

SphereDirection::SphereDirection(double lat, double lon)
{
    // Phi is the angle from the north pole and theta is longitude shifted by 180°. For lat 0, lon
    // 0, phi is 90° and theta is 180°, so at(r) gives (r, 0, 0), the +X axis.
    const double phi = (90.0 - lat) * DEG;
    const double theta = (lon + 180.0) * DEG;
    sinPhi = std::sin(phi);
    cosPhi = std::cos(phi);
    sinTheta = std::sin(theta);
    cosTheta = std::cos(theta);
}

SphereDirectionF::SphereDirectionF(double lat, double lon)
{
    const float phi = float((90.0 - lat) * DEG);
    const float theta = float((lon + 180.0) * DEG);
    sinPhi = std::sin(phi);
    cosPhi = std::cos(phi);
    sinTheta = std::sin(theta);
    cosTheta = std::cos(theta);
}

QVector3D pointOnSphere(double lat, double lon, double radius)
{
    return SphereDirection(lat, lon).at(radius);
}

double depthToRadius(const DepthScale& scale, double depthKm)
{
    // With the exaggerated minimum radius of 2.25, a depth of 350 km gives fraction 0.5 and radius
    // 5 − 2.75 × 0.5 = 3.625. A depth of 1000 km is capped at fraction 1, which gives 2.25.
    const double depth = std::isfinite(depthKm) ? std::max(0.0, depthKm) : 0.0;
    const double fraction = std::min(depth / MAX_DEPTH_KM, 1.0);
    return EARTH_RADIUS - (EARTH_RADIUS - scale.minQuakeRadius) * fraction;
}

QVector3D latLonDepthToVector3(const DepthScale& scale, double lat, double lon, double depthKm)
{
    return pointOnSphere(lat, lon, depthToRadius(scale, depthKm));
}

QVector3D surfacePoint(double lat, double lon, double heightFactor)
{
    const double factor =
        (std::isfinite(heightFactor) && heightFactor != 0) ? heightFactor : SURFACE_LINE_LIFT;
    return pointOnSphere(lat, lon, EARTH_RADIUS * factor);
}

LatLon directionToLatLon(const QVector3D& direction)
{
    // The clamp keeps acos defined when float rounding pushes a unit vector's y slightly past ±1.
    const double y = std::clamp(double(direction.y()), -1.0, 1.0);
    const double lat = 90.0 - std::acos(y) / DEG;
    // Atan2 returns values in (−180°, 180°], so after subtracting 180 the result lies in (−360°,
    // 0°], and the wrap brings it back into [−180°, 180°]. For +X this gives atan2(0, −1) = 180°,
    // and 180 − 180 gives lon 0.
    double lon = std::atan2(double(direction.z()), -double(direction.x())) / DEG - 180.0;
    if (lon < -180.0) lon += 360.0;
    return {lat, lon};
}

bool setDepthScaleMode(DepthScale& scale, DepthScaleMode mode, const DepthScaleHooks& hooks)
{
    // Returning early keeps the hooks, and the rebuilds they trigger, from running when nothing
    // changed.
    if (mode == scale.mode) return false;
    scale.mode = mode;
    scale.minQuakeRadius =
        mode == DepthScaleMode::Real ? MIN_QUAKE_RADIUS_REAL : MIN_QUAKE_RADIUS_EXAGGERATED;
    // The flat map's thickness is the scene depth of the 700 km level, and new pulse shells fade
    // over the same span.
    scale.flatDepth = EARTH_RADIUS - scale.minQuakeRadius;
    scale.pulseDepthFadeScale = scale.flatDepth;
    if (hooks.scalePrism) hooks.scalePrism(scale.prismScaleZ());
    if (hooks.updateCoreVisuals) hooks.updateCoreVisuals();
    if (hooks.rebuildSlabs) hooks.rebuildSlabs();
    if (hooks.rebuildCurrentQuakes) hooks.rebuildCurrentQuakes();
    return true;
}

CoreVisuals coreVisuals(const DepthScale& scale, double easedMorph)
{
    const bool real = scale.mode == DepthScaleMode::Real;
    // The core shells fade linearly with the morph, so at 0.5 the outer shell's opacity is 0.06.
    // They are hidden once the morph is within 0.001 of flat.
    const bool onGlobe = easedMorph < 0.999;
    CoreVisuals v;
    v.outerRadius = real ? OUTER_CORE_RADIUS : CORE_RADIUS_STYLISED;
    v.outerOpacity = 0.12 * (1.0 - easedMorph);
    v.outerVisible = onGlobe;
    v.innerRadius = INNER_CORE_RADIUS;
    v.innerOpacity = 0.22 * (1.0 - easedMorph);
    v.innerVisible = real && onGlobe;
    return v;
}

} // namespace geo
