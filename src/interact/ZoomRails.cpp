/*
 * Derives the camera's minimum and maximum distance from the eased morph m and the camera's field
 * of view and aspect, writes them into the orbit controller, and maps camera distance to a linear
 * fraction and to ten geometric zoom levels. The fraction functions read whatever rails the
 * controller holds now, while the level functions recompute the canonical rails on each call. The
 * hook returned by morphRailsHook keeps the controller and camera by reference, so both must
 * outlive it.
 */
#include "interact/ZoomRails.h"

#include "geo/FlatMorph.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace interact {

namespace {

QVector3D offsetDirection(const OrbitControls& controls, const gfx::PerspectiveCamera& camera)
{
    const QVector3D offset = camera.position - controls.target;
    // A camera sitting on the target has no direction, so +z is used instead of normalizing a zero
    // vector.
    return offset.lengthSquared() < 1e-12f ? QVector3D(0, 0, 1) : offset.normalized();
}

} // namespace

double baseZoomRailMin(double m)
{
    // A linear blend: m = 0 gives BASE_MIN_DISTANCE, m = 1 gives FLAT_MIN_DISTANCE (2.0).
    return BASE_MIN_DISTANCE + (FLAT_MIN_DISTANCE - BASE_MIN_DISTANCE) * m;
}

double computeMaxZoomOutDistance(const gfx::PerspectiveCamera& camera, double m)
{
    const double aspect = camera.aspect > 0 ? camera.aspect : 1.0;
    const double t = std::tan(camera.fov / 2 * std::numbers::pi / 180);
    const double r = geo::EARTH_RADIUS;
    const double halfHeight = r + (geo::FLAT_H / 2 - r) * m;
    const double halfWidth = r + (geo::FLAT_W / 2 - r) * m;
    const double fillV = GLOBE_MAX_ZOOMOUT_FILL + (FLAT_ZOOMOUT_FILL_V - GLOBE_MAX_ZOOMOUT_FILL) * m;
    const double fillH = GLOBE_MAX_ZOOMOUT_FILL + (FLAT_ZOOMOUT_FILL_H - GLOBE_MAX_ZOOMOUT_FILL) * m;
    // At distance D the visible half-height is D·t, so halfHeight / (fill·t) is where the body
    // spans fill of the screen height; taking the larger of the two rules keeps both dimensions
    // within their fill.
    return std::max(halfHeight / (fillV * t), halfWidth / (fillH * t * aspect));
}

void applyZoomRails(OrbitControls& controls, const gfx::PerspectiveCamera& camera, double m)
{
    controls.minDistance = baseZoomRailMin(m);
    controls.maxDistance = computeMaxZoomOutDistance(camera, m);
}

void applyMaxZoomRail(OrbitControls& controls, const gfx::PerspectiveCamera& camera, double m)
{
    controls.maxDistance = computeMaxZoomOutDistance(camera, m);
}

double currentZoomFraction(const OrbitControls& controls, const gfx::PerspectiveCamera& camera)
{
    const double span = controls.maxDistance - controls.minDistance;
    // The negated test also catches a NaN span; zero, negative or infinite spans give 0.
    if (!(span > 0) || !std::isfinite(span)) return 0;
    return std::clamp((cameraDistance(controls, camera) - controls.minDistance) / span, 0.0, 1.0);
}

void holdZoomFraction(const OrbitControls& controls, gfx::PerspectiveCamera& camera, double f)
{
    const double span = controls.maxDistance - controls.minDistance;
    if (!std::isfinite(span) || !std::isfinite(f)) return;
    const double distance = controls.minDistance + std::clamp(f, 0.0, 1.0) * span;
    // Only the distance changes; the camera keeps its direction from the target.
    camera.position = controls.target + offsetDirection(controls, camera) * float(distance);
}

std::function<void(double, std::optional<double>)> morphRailsHook(OrbitControls& controls,
                                                                  gfx::PerspectiveCamera& camera)
{
    return [&controls, &camera](double m, std::optional<double> held) {
        applyZoomRails(controls, camera, m);
        if (held) holdZoomFraction(controls, camera, *held);
    };
}

double zoomLevelFraction(int level)
{
    // Level 1 gives 0, level 10 gives 1, level 5 gives 4/9; out-of-range levels are clamped first.
    return double(std::clamp(level, 1, CAMERA_ZOOM_LEVELS) - 1) / (CAMERA_ZOOM_LEVELS - 1);
}

double distanceForZoomLevel(int level, const gfx::PerspectiveCamera& camera, double m)
{
    const double minD = baseZoomRailMin(m);
    const double maxD = computeMaxZoomOutDistance(camera, m);
    // Geometric spacing: with rails 1 and 100, level 10 is 100 and level 5 is 100^(4/9) ≈ 7.7.
    return minD * std::pow(maxD / minD, zoomLevelFraction(level));
}

int currentZoomLevel(const OrbitControls& controls, const gfx::PerspectiveCamera& camera, double m)
{
    const double minD = baseZoomRailMin(m);
    const double maxD = computeMaxZoomOutDistance(camera, m);
    // Rails that span nothing, or NaN, report the closest level.
    if (!(maxD > minD)) return 1;
    const double d = std::clamp(cameraDistance(controls, camera), minD, maxD);
    // The inverse of distanceForZoomLevel: the log ratio is rounded to the nearest of the nine
    // steps.
    const double ratio = std::log(d / minD) / std::log(maxD / minD);
    return std::clamp(int(std::lround(ratio * (CAMERA_ZOOM_LEVELS - 1))) + 1, 1, CAMERA_ZOOM_LEVELS);
}

QVector3D stepZoomLevel(const OrbitControls& controls, const gfx::PerspectiveCamera& camera, double m,
                        int delta)
{
    // Stepping past either end clamps, so the result is that end level's exact distance.
    const int level = std::clamp(currentZoomLevel(controls, camera, m) + delta, 1, CAMERA_ZOOM_LEVELS);
    const double distance = distanceForZoomLevel(level, camera, m);
    return controls.target + offsetDirection(controls, camera) * float(distance);
}

} // namespace interact
