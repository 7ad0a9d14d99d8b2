#pragma once
// The atmosphere: a thin rim glowing just outside the limb and a wider halo, both drawn on the
// inside faces of spheres a little larger than the globe, additively. They share one colour and
// one opacity, faded out as the globe unrolls.

#include "gfx/Material.h"

namespace layers {

inline constexpr double ATMOSPHERE_SCALE = 1.0125;
inline constexpr double HALO_SCALE = 1.045;

// Uniforms: atmosphereColor (vec3), opacity (float, geo::ATMOSPHERE_OPACITY at first).
gfx::MaterialPtr makeAtmosphereRimMaterial();
gfx::MaterialPtr makeHaloMaterial();

} // namespace layers
