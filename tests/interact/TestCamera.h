#pragma once
// The application's camera (vertical field of view 50°) at a position, aimed at a target.

#include "gfx/Camera.h"

inline gfx::PerspectiveCamera cameraAt(QVector3D position, float aspect = 16.0f / 9, QVector3D target = {})
{
    gfx::PerspectiveCamera camera(50, aspect, 0.1f, 1000);
    camera.position = position;
    camera.lookAt(target);
    camera.updateProjection();
    return camera;
}
