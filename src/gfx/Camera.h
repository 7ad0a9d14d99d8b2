#pragma once
// PerspectiveCamera: looks down its local -Z axis, +Y up. NDC is OpenGL's: x, y, z in [-1, 1],
// z = -1 on the near plane.
#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector2D>
#include <QVector3D>

// Some Windows headers define these as empty macros.
#ifdef near
#undef near
#endif
#ifdef far
#undef far
#endif

namespace gfx {

struct Ray
{
    QVector3D origin;
    QVector3D direction; // unit length

    QVector3D at(float t) const { return origin + direction * t; }
};

struct PerspectiveCamera
{
    PerspectiveCamera() { updateProjection(); }
    PerspectiveCamera(float fovDeg, float aspectRatio, float nearPlane, float farPlane);

    float fov = 50.0f; // vertical, degrees
    float aspect = 1.0f;
    float near = 0.1f;
    float far = 2000.0f;
    float zoom = 1.0f; // > 1 narrows the field of view: tan(fov/2) / zoom
    // Moves the image vertically by this much of NDC (+ up) without turning the camera: the view
    // shifted on the window, with every projection, unprojection and ray following it.
    float viewOffsetY = 0.0f;
    QVector3D position;
    QQuaternion quaternion;

    // Turns the camera so -Z points at target with +Y as close to `up` as possible.
    void lookAt(QVector3D target, QVector3D up = {0, 1, 0});
    // Recomputes the projection after changing fov, aspect, near, far or zoom (the renderer
    // also calls it before each frame).
    void updateProjection();
    QMatrix4x4 projectionMatrix() const { return m_projection; }
    QMatrix4x4 viewMatrix() const;
    QVector3D worldDirection() const;

    // World point -> NDC (z in [-1, 1] between the planes, > 1 beyond far or behind the camera).
    QVector3D project(QVector3D world) const;
    QVector3D unproject(QVector3D ndc) const;
    // Ray from the camera through an NDC point (x, y in [-1, 1], y up).
    Ray rayFromNdc(QVector2D ndc) const;

  private:
    QMatrix4x4 m_projection;
};

} // namespace gfx
