#pragma once
// The camera's distance rails and the ten zoom levels. The rails depend on the projection
// (blended by the eased morph m: 0 on the globe, 1 on the flat map) and on the window's aspect,
// so the farthest zoom frames the body the same way on every screen. The camera's aspect and
// vertical field of view are read from the camera, so keep its aspect equal to the window's.

#include "geo/DepthScale.h"
#include "gfx/Camera.h"
#include "interact/OrbitControls.h"

#include <QVector3D>
#include <functional>
#include <optional>

namespace interact {

constexpr double BASE_MIN_ALTITUDE_KM = 500;
constexpr double BASE_MIN_DISTANCE =
    geo::EARTH_RADIUS * (1 + BASE_MIN_ALTITUDE_KM / geo::REAL_EARTH_RADIUS_KM);
constexpr double FLAT_MIN_DISTANCE = 2.0;
constexpr double GLOBE_MAX_ZOOMOUT_FILL = 0.72; // globe diameter / tighter screen dimension
constexpr double FLAT_ZOOMOUT_FILL_V = 0.80;    // map height / screen height
constexpr double FLAT_ZOOMOUT_FILL_H = 1.00;    // map width / screen width, at most
constexpr int CAMERA_ZOOM_LEVELS = 10;          // 1 = closest

// The minimum rail.
double baseZoomRailMin(double m);
// The maximum rail: the larger of the height and the width rule.
double computeMaxZoomOutDistance(const gfx::PerspectiveCamera& camera, double m);

// Writes both rails into the controller (the morph driver, leaving the camera tool, ...).
void applyZoomRails(OrbitControls& controls, const gfx::PerspectiveCamera& camera, double m);
// A window resize writes only the maximum.
void applyMaxZoomRail(OrbitControls& controls, const gfx::PerspectiveCamera& camera, double m);

// Linear position 0..1 of the camera on the controller's current rails (0 when they span nothing).
double currentZoomFraction(const OrbitControls& controls, const gfx::PerspectiveCamera& camera);
// Puts the camera at fraction f of the controller's current rails, along its present direction.
void holdZoomFraction(const OrbitControls& controls, gfx::PerspectiveCamera& camera, double f);

// The morph driver's rails hook: applyZoomRails, then holdZoomFraction when a fraction is held.
std::function<void(double m, std::optional<double> heldZoomFraction)>
morphRailsHook(OrbitControls& controls, gfx::PerspectiveCamera& camera);

// Zoom levels are spaced geometrically between the canonical rails (never the relaxed ones of the
// camera tool).
double zoomLevelFraction(int level);
double distanceForZoomLevel(int level, const gfx::PerspectiveCamera& camera, double m);
int currentZoomLevel(const OrbitControls& controls, const gfx::PerspectiveCamera& camera, double m);
// Zoom in is delta −1, out +1. Returns where the camera must fly (the target stays): start a
// camera flight there. At level 1 or 10 it is that level's exact distance.
QVector3D stepZoomLevel(const OrbitControls& controls, const gfx::PerspectiveCamera& camera, double m,
                        int delta);

} // namespace interact
