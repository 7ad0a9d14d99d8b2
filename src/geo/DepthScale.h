#pragma once
// Scene units and the mapping from geographic position and depth to scene space.
//
// The Earth's surface is a sphere of radius 5 with +Y through the North Pole; the equator at the
// prime meridian lies on +X, 90° W on +Z, 90° E on −Z. Depth is mapped linearly onto the radius,
// from the surface down to MIN_QUAKE_RADIUS at 700 km, in one of two modes.

#include <QString>
#include <QVector3D>
#include <functional>

namespace geo {

constexpr double EARTH_RADIUS = 5.0;
constexpr double MAX_DEPTH_KM = 700.0;
constexpr double REAL_EARTH_RADIUS_KM = 6371.0;
constexpr double KM_PER_SCENE_UNIT = REAL_EARTH_RADIUS_KM / EARTH_RADIUS;

constexpr double MIN_QUAKE_RADIUS_EXAGGERATED = EARTH_RADIUS * 0.45;
constexpr double MIN_QUAKE_RADIUS_REAL = EARTH_RADIUS * (1.0 - MAX_DEPTH_KM / REAL_EARTH_RADIUS_KM);
// The flat-map prism is built once at the exaggerated thickness and scaled along z afterwards.
constexpr double FLAT_DEPTH_BASE = EARTH_RADIUS - MIN_QUAKE_RADIUS_EXAGGERATED;

constexpr double CORE_RADIUS_STYLISED = MIN_QUAKE_RADIUS_EXAGGERATED * 0.9;
constexpr double OUTER_CORE_RADIUS_KM = 3480.0;
constexpr double INNER_CORE_RADIUS_KM = 1221.0;
constexpr double OUTER_CORE_RADIUS = EARTH_RADIUS * OUTER_CORE_RADIUS_KM / REAL_EARTH_RADIUS_KM;
constexpr double INNER_CORE_RADIUS = EARTH_RADIUS * INNER_CORE_RADIUS_KM / REAL_EARTH_RADIUS_KM;

// Lift that keeps line layers just above the globe's surface.
constexpr double SURFACE_LINE_LIFT = 1.003;

enum class DepthScaleMode { Exaggerated, Real };

// "real" selects true scale; anything else is the exaggerated mode.
DepthScaleMode depthScaleModeFromString(const QString& value);
QString depthScaleModeName(DepthScaleMode mode);

// The live depth scale. Every depth-dependent object reads minQuakeRadius from here.
struct DepthScale
{
    DepthScaleMode mode = DepthScaleMode::Exaggerated;
    double minQuakeRadius = MIN_QUAKE_RADIUS_EXAGGERATED;
    double flatDepth = FLAT_DEPTH_BASE;           // thickness of the flat map
    double pulseDepthFadeScale = FLAT_DEPTH_BASE; // read by each new pulse shell

    // z scale of the flat-map prism and its edge lines relative to the base thickness.
    double prismScaleZ() const { return flatDepth / FLAT_DEPTH_BASE; }
};

struct LatLon
{
    double lat = 0;
    double lon = 0;
};

// Point at (lat, lon) in degrees on a sphere of radius r, in scene axes.
QVector3D pointOnSphere(double lat, double lon, double radius);

// The sines and cosines of one direction, so that several radii along it cost one evaluation;
// at(r) is exactly pointOnSphere(lat, lon, r).
struct SphereDirection
{
    SphereDirection(double lat, double lon);
    QVector3D at(double radius) const
    {
        return QVector3D(float(-radius * sinPhi * cosTheta), float(radius * cosPhi),
                         float(radius * sinPhi * sinTheta));
    }
    double sinPhi, cosPhi, sinTheta, cosTheta;
};

// The same in single precision, for points kept as floats anyway (the instance data of markers):
// its trigonometry costs about half, and the points differ from SphereDirection's by at most a few
// metres at the Earth's scale.
struct SphereDirectionF
{
    SphereDirectionF(double lat, double lon);
    QVector3D at(float radius) const
    {
        return QVector3D(-radius * sinPhi * cosTheta, radius * cosPhi, radius * sinPhi * sinTheta);
    }
    float sinPhi, cosPhi, sinTheta, cosTheta;
};

// Scene radius of an event depth: 0 km (or a negative or non-numeric depth) is the surface,
// 700 km and deeper is minQuakeRadius.
double depthToRadius(const DepthScale& scale, double depthKm);

QVector3D latLonDepthToVector3(const DepthScale& scale, double lat, double lon, double depthKm);

// A point on radius 5 × heightFactor; a zero or non-numeric factor means SURFACE_LINE_LIFT.
QVector3D surfacePoint(double lat, double lon, double heightFactor = 0);

// Geographic point of a unit direction given in the globe's own frame.
LatLon directionToLatLon(const QVector3D& direction);

// What a change of depth scale must rebuild; any hook left empty is skipped.
struct DepthScaleHooks
{
    std::function<void(double prismScaleZ)> scalePrism;
    std::function<void()> updateCoreVisuals;
    std::function<void()> rebuildSlabs;
    std::function<void()> rebuildCurrentQuakes;
};

// Switches the depth scale and runs the rebuild hooks in order. Returns false (and does nothing)
// when the mode is already in force.
bool setDepthScaleMode(DepthScale& scale, DepthScaleMode mode, const DepthScaleHooks& hooks);

// Size, opacity and visibility of the two core shells.
struct CoreVisuals
{
    double outerRadius = 0;
    double outerOpacity = 0;
    bool outerVisible = false;
    double innerRadius = 0;
    double innerOpacity = 0;
    bool innerVisible = false;
};

// easedMorph is the eased sphere-to-flat morph value (0 on the globe, 1 on the flat map).
CoreVisuals coreVisuals(const DepthScale& scale, double easedMorph);

} // namespace geo
