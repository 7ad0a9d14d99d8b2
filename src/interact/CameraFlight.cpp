/*
 * Moves the camera and its orbit target on scripted flights, and provides the geometry helpers the
 * camera tools use. beginCameraFlight records the start pose and the destination callbacks and
 * switches off the controller's input. updateCameraFlight then advances the time each tick, eases
 * it and reads the destination afresh. It moves the target in a straight line and the camera
 * offset along interpolateOffset's arc. On the last tick it lands exactly and calls
 * cancelCameraFlight, which gives the input back. The helpers also cover the camera tool's
 * position, a distance that frames an area, and ray hits on the sphere or the flat map.
 */
#include "interact/CameraFlight.h"

#include "geo/DepthScale.h"
#include "geo/FlatMorph.h"
#include "interact/GlobeFlight.h"
#include "interact/ZoomRails.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace interact {

namespace {

constexpr float MIN_OFFSET_LENGTH = 1e-6f;

// Splits v into a unit direction and a length; a zero vector points along +Z.
std::pair<QVector3D, float> split(const QVector3D& v)
{
    const float length = v.length();
    // The negated test also catches NaN, giving +Z at the minimum length instead of dividing.
    if (!(length > MIN_OFFSET_LENGTH)) return {QVector3D(0, 0, 1), MIN_OFFSET_LENGTH};
    return {v / length, length};
}

} // namespace

QVector3D interpolateOffset(const QVector3D& from, const QVector3D& to, double k)
{
    const auto [a, lengthA] = split(from);
    const auto [b, lengthB] = split(to);
    // The clamp keeps a dot product rounded slightly past ±1 from making acos return NaN.
    const float dot = std::clamp(QVector3D::dotProduct(a, b), -1.0f, 1.0f);
    QVector3D axis = QVector3D::crossProduct(a, b);
    // When the directions are the same, the angle is 0 and the axis does not matter. When they are
    // opposite, the turn is 180° about a perpendicular axis, built from +Y unless a lies near Y.
    if (axis.lengthSquared() < 1e-12f) {
        // Same or opposite directions: any axis perpendicular to a.
        axis = QVector3D::crossProduct(a, std::abs(a.y()) < 0.9f ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0));
    }
    // fromAxisAndAngle takes degrees. For a = +X, b = +Y and k = 0.5, acos(0) = 90°, halved to
    // 45°, which turns a to (0.707, 0.707, 0).
    const double angle = std::acos(double(dot)) * k * 180.0 / std::numbers::pi;
    const QVector3D direction =
        QQuaternion::fromAxisAndAngle(axis.normalized(), float(angle)).rotatedVector(a);
    // The length goes linearly: from 2 to 4 at k = 0.5 it is 3.
    return direction.normalized() * float(lengthA + (lengthB - lengthA) * k);
}

void beginCameraFlight(CameraFlight& flight, OrbitControls& controls, const gfx::PerspectiveCamera& camera,
                       std::function<QVector3D()> toTarget, std::function<QVector3D(const QVector3D&)> toPos,
                       bool reducedMotion)
{
    flight.running = true;
    flight.elapsed = 0;
    flight.seconds = reducedMotion ? CAMERA_FLIGHT_SECONDS_REDUCED : CAMERA_FLIGHT_SECONDS;
    flight.startPos = camera.position;
    flight.startTarget = controls.target;
    flight.toTarget = std::move(toTarget);
    flight.toPos = std::move(toPos);
    // Orbit motion is stopped so leftover inertia does not fight the flight.
    stopOrbitMotion(controls);
    controls.enabled = false;
}

bool updateCameraFlight(CameraFlight& flight, OrbitControls& controls, gfx::PerspectiveCamera& camera,
                        double deltaS)
{
    if (!flight.running) return false;
    // A negative or non-finite delta adds no time.
    flight.elapsed += std::isfinite(deltaS) ? std::max(deltaS, 0.0) : 0.0;
    // With 0.45 s elapsed of 0.9 s, raw is 0.5; it never exceeds 1.
    const double raw = std::min(1.0, flight.elapsed / flight.seconds);
    const double k = geo::easeMorph(raw);
    // Without callbacks the destination is the start pose.
    const QVector3D endTarget = flight.toTarget ? flight.toTarget() : flight.startTarget;
    const QVector3D endPos = flight.toPos ? flight.toPos(endTarget) : flight.startPos;
    const QVector3D target = flight.startTarget + (endTarget - flight.startTarget) * float(k);
    controls.target = target;
    // The final tick uses endPos itself rather than the arc, so the flight ends exactly there.
    camera.position =
        raw >= 1 ? endPos
                 : target + interpolateOffset(flight.startPos - flight.startTarget, endPos - endTarget, k);
    camera.lookAt(target);
    // The camera is placed before input is given back.
    if (raw >= 1) cancelCameraFlight(flight, controls);
    return true;
}

void cancelCameraFlight(CameraFlight& flight, OrbitControls& controls)
{
    // A second call does nothing, so a drag may cancel a flight that has already ended.
    if (!flight.running) return;
    flight.running = false;
    flight.toTarget = nullptr;
    flight.toPos = nullptr;
    controls.enabled = true;
}

QVector3D cameraToolPosition(const QVector3D& worldPoint, const gfx::PerspectiveCamera& camera,
                             const QVector3D& orbitTarget, std::optional<double> keepDist)
{
    // n is the surface normal at the point; a point at the origin uses +Z.
    const QVector3D n = worldPoint.lengthSquared() > 0 ? worldPoint.normalized() : QVector3D(0, 0, 1);
    const QVector3D c = (camera.position - orbitTarget).normalized();
    // h is the camera's direction from the target, projected onto the tangent plane at the point.
    QVector3D h = c - n * QVector3D::dotProduct(c, n);
    if (h.lengthSquared() < 1e-6f) {
        // Looking straight down: approach from world +X (or +Z where +X is the normal).
        const QVector3D side = std::abs(n.x()) < 0.9f ? QVector3D(1, 0, 0) : QVector3D(0, 0, 1);
        h = side - n * QVector3D::dotProduct(side, n);
    }
    // n and the normalised h are perpendicular unit vectors, so their sum lies 45° from the
    // normal.
    const QVector3D view = (n + h.normalized()).normalized();
    const double distance = keepDist && *keepDist > 0
                                ? *keepDist
                                : (BASE_MIN_DISTANCE - geo::EARTH_RADIUS) / std::sin(std::numbers::pi / 4);
    return worldPoint + view * float(distance);
}

double areaViewDistance(double radiusKm, double fovDeg, double minD, double maxD)
{
    // The half field of view in radians is fovDeg·π/360. At radius 100 km and a 90° field of view,
    // tan 45° = 1, so the altitude is 130 km before it is scaled to scene units.
    const double altitudeKm = radiusKm * 1.3 / std::tan(fovDeg * std::numbers::pi / 360);
    return std::clamp(geo::EARTH_RADIUS * (1 + altitudeKm / geo::REAL_EARTH_RADIUS_KM), minD, maxD);
}

std::optional<QVector3D> getGlobeHit(const gfx::PerspectiveCamera& camera,
                                     const QQuaternion& globeOrientation, double morph, QVector2D ndc)
{
    const gfx::Ray ray = camera.rayFromNdc(ndc);
    if (morph >= 0.5) {
        // The map's plane: local z = 0, within the map's rectangle.
        const QVector3D normal = globeOrientation.rotatedVector(QVector3D(0, 0, 1));
        const float facing = QVector3D::dotProduct(ray.direction, normal);
        if (std::abs(facing) < 1e-6f) return std::nullopt;
        // The plane passes through the origin, so t solves dot(origin + t·direction, normal) = 0.
        const float t = -QVector3D::dotProduct(ray.origin, normal) / facing;
        // A hit behind the camera counts as no hit.
        if (t <= 0) return std::nullopt;
        const QVector3D hit = ray.at(t);
        const QVector3D local = globeOrientation.conjugated().rotatedVector(hit);
        if (std::abs(local.x()) > geo::FLAT_W / 2 || std::abs(local.y()) > geo::FLAT_H / 2)
            return std::nullopt;
        return hit;
    }
    const double R = geo::EARTH_RADIUS;
    // This is the sphere equation t² + 2bt + c = 0 for a unit-length ray direction.
    const double b = QVector3D::dotProduct(ray.origin, ray.direction);
    const double c = double(ray.origin.lengthSquared()) - R * R;
    const double disc = b * b - c;
    if (disc < 0) return std::nullopt;
    const double root = std::sqrt(disc);
    // The nearer root is tried first.
    double t = -b - root;
    if (t <= 0) t = -b + root; // inside the sphere: the far wall
    if (t <= 0) return std::nullopt;
    return ray.at(float(t));
}

} // namespace interact
