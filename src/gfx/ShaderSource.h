#pragma once
// GLSL sources: the built-in material variants and the prelude put in front of custom shaders
// (documented in Material.h). Pure text functions, so they are testable without GL.
#include "gfx/Material.h"

#include <string>

namespace gfx {

enum class ShaderStage { Vertex, Fragment };

struct BuiltinVariant
{
    Material::Type type = Material::Basic; // Basic (also used for Line), Phong or Points
    bool map = false;
    bool vertexColors = false;
    bool sizeAttenuation = false;

    int key() const
    {
        return int(type) * 8 + (map ? 4 : 0) + (vertexColors ? 2 : 0) + (sizeAttenuation ? 1 : 0);
    }
};

BuiltinVariant builtinVariant(const Material& material);
std::string builtinShaderSource(const BuiltinVariant& variant, ShaderStage stage);
std::string customShaderSource(const std::string& body, ShaderStage stage);

} // namespace gfx
