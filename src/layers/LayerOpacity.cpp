/*
 * Scales opacity across a node tree while keeping each material's first-seen opacity as its base.
 * apply walks the tree depth-first, and applyTo looks up or records that base in m_base. m_base is
 * keyed by weak pointers, so it does not keep materials alive.
 */
#include "layers/LayerOpacity.h"

namespace layers {

namespace {

float currentOpacity(const gfx::Material& material)
{
    // A float `opacity` uniform takes precedence over the plain opacity field.
    if (const auto it = material.uniforms.find("opacity"); it != material.uniforms.end())
        if (const float* value = std::get_if<float>(&it->second)) return *value;
    return material.opacity;
}

} // namespace

float LayerOpacity::baseOf(const gfx::MaterialPtr& material) const
{
    if (const auto it = m_base.find(material); it != m_base.end()) return it->second;
    return material ? currentOpacity(*material) : 0.0f;
}

void LayerOpacity::applyTo(const gfx::MaterialPtr& material, double factor)
{
    if (!material) return;
    // try_emplace records the base only on first contact. For example, base 0.8 at factor 0.5
    // gives 0.4, and a later factor 1 restores 0.8.
    auto [it, fresh] = m_base.try_emplace(material, 0.0f);
    if (fresh) it->second = currentOpacity(*material);
    const float value = float(double(it->second) * factor);
    if (auto uniform = material->uniforms.find("opacity");
        uniform != material->uniforms.end() && std::holds_alternative<float>(uniform->second))
        uniform->second = value;
    else
        material->opacity = value;
    // Nothing resets transparent, so a material stays translucent after the factor returns to 1.
    if (factor < 1) material->transparent = true;
}

void LayerOpacity::apply(gfx::Node& root, double factor)
{
    applyTo(root.material, factor);
    for (const gfx::NodePtr& child : root.children)
        if (child) apply(*child, factor);
}

} // namespace layers
