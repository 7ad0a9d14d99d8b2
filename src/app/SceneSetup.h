#pragma once
// The scene objects created at start-up; they live for the whole run.

#include "geo/DepthScale.h"
#include "gfx/Gfx.h"

#include <QSize>

namespace app {

inline constexpr double CAMERA_FOV_DEG = 50.0;
inline constexpr double CAMERA_NEAR = 0.1;
inline constexpr double CAMERA_FAR = 1000.0;
inline const QVector3D CAMERA_START{0, 4, 16};
inline constexpr double STAR_OPACITY = 0.9;
// The star shell disappears once the flat-map morph reaches this.
inline constexpr double STAR_HIDE_MORPH = 0.98;

struct SceneObjects
{
    gfx::Scene scene;
    gfx::PerspectiveCamera camera;
    gfx::NodePtr stars;
    gfx::NodePtr globe;         // the Earth and everything that turns with it
    gfx::NodePtr coreMesh;      // outer core shell
    gfx::NodePtr innerCoreMesh; // inner core shell, true scale only
    gfx::NodePtr quakeGroup;    // markers, connectors and beams; oriented like the globe
    gfx::NodePtr pulseGroup;    // pulse rings and shells; a sibling of quakeGroup
};

// Background and fog, star shell, camera, lights, globe group, core shells, quake and pulse groups.
SceneObjects initScene(QSize windowSize);

void applyCoreVisuals(SceneObjects& objects, const geo::CoreVisuals& visuals);

// Star shell for the flat-map morph (raw and eased) and whether a headset session is running.
void applyStarShell(SceneObjects& objects, double morph, double easedMorph, bool inXr);

} // namespace app
