/*
 * Reads and writes the globe's orientation and derives turned or levelled versions of it.
 * setGlobeOrientation normalises and copies one quaternion to whichever of the two nodes exist;
 * spinGlobe composes a yaw in the globe's local frame onto the current orientation, while
 * levelNorth only computes a new orientation and writes nothing.
 */
#include "interact/GlobeOrientation.h"

#include <cmath>
#include <numbers>

namespace interact {

QQuaternion globeOrientation(const GlobeNodes& nodes)
{
    // A missing globe reads as the identity rotation.
    return nodes.globe ? nodes.globe->quaternion : QQuaternion();
}

void setGlobeOrientation(const GlobeNodes& nodes, const QQuaternion& q)
{
    const QQuaternion unit = q.normalized();
    // Each node is written only if present, so a null pointer in GlobeNodes is skipped.
    if (nodes.globe) nodes.globe->quaternion = unit;
    if (nodes.quakeGroup) nodes.quakeGroup->quaternion = unit;
}

void spinGlobe(const GlobeNodes& nodes, double radians)
{
    // Zero or non-finite angles return before any write.
    if (radians == 0 || !std::isfinite(radians)) return;
    const float degrees = float(radians * 180 / std::numbers::pi);
    // Multiplying on the right turns about the globe's local +Y rather than the world's.
    setGlobeOrientation(nodes, globeOrientation(nodes) * QQuaternion::fromAxisAndAngle(0, 1, 0, degrees));
}

QQuaternion levelNorth(const QQuaternion& q, const gfx::PerspectiveCamera& camera,
                       const QVector3D& globeCentre)
{
    const QVector3D toCentre = globeCentre - camera.position;
    if (toCentre.lengthSquared() < 1e-12f) return q;
    const QVector3D v = toCentre.normalized();
    QVector3D pole = q.rotatedVector(QVector3D(0, 1, 0));
    QVector3D up = camera.quaternion.rotatedVector(QVector3D(0, 1, 0));
    // Both vectors are projected onto the plane across the view direction, so only their on-screen
    // directions are compared.
    pole -= v * QVector3D::dotProduct(pole, v);
    up -= v * QVector3D::dotProduct(up, v);
    // A pole or camera up nearly along the view axis has no usable on-screen direction.
    if (pole.lengthSquared() < 1e-6f || up.lengthSquared() < 1e-6f) return q;
    // Signed angle from the projected pole to the projected up, measured about v: aligned gives 0,
    // a quarter turn gives ±π/2.
    const double angle = std::atan2(double(QVector3D::dotProduct(QVector3D::crossProduct(pole, up), v)),
                                    double(QVector3D::dotProduct(pole, up)));
    const float degrees = float(angle * 180 / std::numbers::pi);
    // Multiplied on the left, so the roll is about the world view axis.
    return QQuaternion::fromAxisAndAngle(v, degrees) * q;
}

} // namespace interact
