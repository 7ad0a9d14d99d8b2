/*
 * Factory helpers that allocate a shared Material. makeMaterial sets type and colour;
 * makeShaderMaterial sets type Shader plus the moved-in sources and uniforms. Every other field
 * keeps its default.
 */
#include "gfx/Material.h"

namespace gfx {

MaterialPtr makeMaterial(Material::Type type, QVector3D color)
{
    auto material = std::make_shared<Material>();
    material->type = type;
    material->color = color;
    return material;
}

MaterialPtr makeShaderMaterial(std::string vertexShader, std::string fragmentShader,
                               std::map<std::string, UniformValue> uniforms)
{
    auto material = std::make_shared<Material>();
    material->type = Material::Shader;
    material->vertexShader = std::move(vertexShader);
    material->fragmentShader = std::move(fragmentShader);
    material->uniforms = std::move(uniforms);
    return material;
}

} // namespace gfx
