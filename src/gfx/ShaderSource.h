#pragma once
// GLSL sources: the built-in material variants and the prelude put in front of custom shaders
// (documented in Material.h). Pure text functions, so they are testable without GL.
#include "gfx/Material.h"
#include "gfx/Scene.h"

#include <string>

namespace gfx {

enum class ShaderStage { Vertex, Fragment };

struct BuiltinVariant
{
    Material::Type type = Material::Basic; // Basic (also used for Line), Phong or Points
    bool map = false;
    bool vertexColors = false;
    bool sizeAttenuation = false;
    // Phong only: the scene's light counts are built into the shader as constants, so its light
    // loops unroll (a software rasteriser runs a loop over a uniform count for every fragment).
    int directionalLights = 0;
    int pointLights = 0;

    int key() const
    {
        const int lights = directionalLights + (MAX_DIRECTIONAL_LIGHTS + 1) * pointLights;
        return lights * 32 + int(type) * 8 + (map ? 4 : 0) + (vertexColors ? 2 : 0) +
               (sizeAttenuation ? 1 : 0);
    }
};

// The variant drawing `material` in a scene with so many lights (each clamped to its maximum).
BuiltinVariant builtinVariant(const Material& material, int directionalLights = 0, int pointLights = 0);
std::string builtinShaderSource(const BuiltinVariant& variant, ShaderStage stage);
std::string customShaderSource(const std::string& body, ShaderStage stage);

} // namespace gfx
