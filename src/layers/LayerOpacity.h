#pragma once
// A layer's opacity factor applied to every material under the layer's root. The first time a
// material is touched its built-in opacity (its `opacity` uniform if it has one, else its plain
// opacity) is remembered, so the factor always scales that base and never compounds.

#include "gfx/Node.h"

#include <map>
#include <memory>

namespace layers {

class LayerOpacity
{
  public:
    // Every material under `root` (the root included) takes base × factor; below 1 an opaque
    // material becomes translucent (and stays so).
    void apply(gfx::Node& root, double factor);
    // The remembered base of a material, or its current opacity when it was never touched.
    float baseOf(const gfx::MaterialPtr& material) const;

  private:
    void applyTo(const gfx::MaterialPtr& material, double factor);

    std::map<std::weak_ptr<gfx::Material>, float, std::owner_less<std::weak_ptr<gfx::Material>>> m_base;
};

} // namespace layers
