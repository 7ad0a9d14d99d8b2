#pragma once
// Material: how a node's geometry is shaded and blended.
//
// Built-in types (shaders compiled once per variant and cached by the renderer):
//   Basic  unlit colour * optional map * optional vertex colours, fog
//   Phong  Blinn-Phong lit by the scene's lights (ambient, directional, point), plus emissive
//   Points GL_POINTS sized by pointSize (pixels * renderer.pixelRatio, or attenuated with distance)
//   Line   unlit like Basic, for Lines / LineStrip nodes
//   Shader custom GLSL 330 core sources, see below
// Built-ins read the attributes "position", "normal" (Phong), "uv" (with a map) and "color"
// (with vertexColors). They ignore per-instance attributes: instancing needs a Shader material.
//
// Blending: Normal is straight (non-premultiplied) alpha: rgb = src*a + dst*(1-a), and only
// applies to transparent materials (opaque ones write alpha 1); Additive: rgb = src*a + dst,
// destination alpha kept; None: no blending.
//
// Custom shaders (type Shader): vertexShader and fragmentShader are GLSL bodies. The renderer
// prepends `#version 330 core` (replacing any #version line of the source) and declares,
// unless the source declares them itself:
//   both stages: uniform mat4 modelMatrix, viewMatrix, projectionMatrix, modelViewMatrix;
//                uniform mat3 normalMatrix; uniform vec3 cameraPosition;
//                uniform vec3 fogColor; uniform float fogDensity (0 when fog is off);
//                uniform float pixelRatio; uniform vec2 viewportSize (pixels)
//   vertex:      in vec3 position; in vec3 normal; in vec2 uv;
//   fragment:    out vec4 fragColor; (only if the source declares no `out vec4`)
// `uniforms` are read every draw: assigning a value in the map is all it takes. Textures are
// bound to consecutive units. Bump `version` after changing the sources to recompile.
#include "gfx/Texture.h"

#include <QColor>
#include <QMatrix4x4>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace gfx {

// A colour as the shaders take it: each channel / 255, no colour-space conversion.
inline QVector3D rgb(unsigned hex)
{
    return QVector3D(float((hex >> 16) & 0xff) / 255.0f, float((hex >> 8) & 0xff) / 255.0f,
                     float(hex & 0xff) / 255.0f);
}
inline QVector3D rgb(const QColor& color, float intensity = 1.0f)
{
    return QVector3D(float(color.redF()), float(color.greenF()), float(color.blueF())) * intensity;
}

using UniformValue = std::variant<float, int, QVector2D, QVector3D, QVector4D, QMatrix4x4, TexturePtr>;

struct Material
{
    enum Type { Basic, Phong, Points, Line, Shader };
    enum Side { Front, Back, Double };
    enum Blending { None, Normal, Additive };

    std::string name; // used in error messages
    Type type = Basic;
    QVector3D color{1, 1, 1};
    float opacity = 1.0f;
    bool transparent = false;
    bool vertexColors = false;
    TexturePtr map;
    bool depthTest = true;
    bool depthWrite = true;
    Side side = Front;
    Blending blending = Normal;
    bool fog = true;

    float pointSize = 1.0f;
    bool sizeAttenuation = true;

    float shininess = 30.0f;
    QVector3D specular{0.067f, 0.067f, 0.067f};
    QVector3D emissive{0, 0, 0};

    std::string vertexShader;
    std::string fragmentShader;
    std::map<std::string, UniformValue> uniforms;
    int version = 0;
};
using MaterialPtr = std::shared_ptr<Material>;
using Side = Material::Side;
using Blending = Material::Blending;

MaterialPtr makeMaterial(Material::Type type, QVector3D color = {1, 1, 1});
MaterialPtr makeShaderMaterial(std::string vertexShader, std::string fragmentShader,
                               std::map<std::string, UniformValue> uniforms = {});

} // namespace gfx
