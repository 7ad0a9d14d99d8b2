#pragma once
// The scene objects created at start-up; they live for the whole run.

#include "gfx/Gfx.h"
#include "layers/CoreShells.h"

#include <QSize>

namespace app {

inline constexpr double CAMERA_FOV_DEG = 50.0;
inline constexpr double CAMERA_NEAR = 0.1;
inline constexpr double CAMERA_FAR = 1000.0;
inline const QVector3D CAMERA_START{0, 4, 16};

struct SceneObjects
{
    gfx::Scene scene;
    gfx::PerspectiveCamera camera;
    gfx::NodePtr stars;
    gfx::NodePtr globe;      // the Earth and everything that turns with it
    layers::CoreShells core; // outer and inner core shells
    gfx::NodePtr quakeGroup; // markers, connectors and beams; oriented like the globe
    gfx::NodePtr pulseGroup; // pulse rings and shells; a sibling of quakeGroup
};

// Background and fog, star shell, camera, lights, globe group, core shells, quake and pulse groups.
SceneObjects initScene(QSize windowSize);

} // namespace app
