#pragma once
// Scene: what the renderer draws. Lights are a flat list in world space; Phong materials use
// them (up to MAX_DIRECTIONAL_LIGHTS and MAX_POINT_LIGHTS, the rest are ignored).
#include "gfx/Node.h"

#include <QColor>
#include <QVector3D>
#include <vector>

namespace gfx {

constexpr int MAX_DIRECTIONAL_LIGHTS = 4;
constexpr int MAX_POINT_LIGHTS = 8;

struct Light
{
    enum Type { Ambient, Directional, Point };

    Type type = Ambient;
    QColor color = Qt::white;
    float intensity = 1.0f;
    // Directional: the light shines from here towards the origin. Point: where it sits.
    QVector3D position{0, 1, 0};
    // Point: intensity falls smoothly to 0 at this distance, (1 - (d/range)^4)^2; 0 = no falloff.
    float range = 0.0f;
};

inline Light ambientLight(QColor color, float intensity)
{
    return {Light::Ambient, color, intensity};
}
inline Light directionalLight(QColor color, float intensity, QVector3D position)
{
    return {Light::Directional, color, intensity, position};
}
inline Light pointLight(QColor color, float intensity, QVector3D position, float range = 0.0f)
{
    return {Light::Point, color, intensity, position, range};
}

// Exponential-squared fog: factor = 1 - exp(-(density * viewDepth)^2), applied by built-in
// materials with fog = true and offered to custom shaders as fogColor / fogDensity.
struct Fog
{
    bool enabled = false;
    QColor color = Qt::black;
    float density = 0.00025f;
};

struct Scene
{
    NodePtr root = makeGroup("root");
    QColor background = Qt::black;
    Fog fog;
    std::vector<Light> lights;
};

} // namespace gfx
