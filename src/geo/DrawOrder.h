#pragma once
// The draw order of everything translucent in the scene, in one table.
//
// Opaque objects are drawn first. Translucent ones follow by group order (the render order of the
// nearest ancestor group that has one), then by their own render order, then far to near, then by
// creation. A group that carries no order of its own inherits its parent's, so the coastline
// detail levels inside the coastline group draw in the coastline band, over the graticule: coasts
// win where the two cross.
//
//   group, render   objects
//     0,  -1        star shell
//     0,   0        atmosphere rim and halo, core shells, quake markers and connectors
//     0,   1        ocean sphere, flat-map prism body
//     0,   2        photographic skin, heat-flow and water-storage skins
//     0,   3        subducting slab sheets
//     0,   4        fresh-quake beams
//     0,   5        prism outline, pulse shells
//     0,   6        pulse rings
//     2,   0        graticule
//     3,   0        coastlines (every detail level)
//     4,   0        plate boundaries
//     6,   0        active-volcano glows (their cones are opaque: drawn before all of this)
//     6,   5        catalogue (dormant) volcano cones
//     0, 1003        headset: pointer rays (over everything of the globe, no depth test)
//     0, 1010        headset: controller grip balls
//     0, 1011        headset: hand ghosts (the skinned model or its joints), over their rays
//
// A layer that joins the scene adds its band here, so the whole order stays readable in one place.

namespace geo {

struct DrawBand
{
    int groupOrder = 0;
    int renderOrder = 0;
};

inline constexpr DrawBand BAND_STARS{0, -1};
inline constexpr DrawBand BAND_ATMOSPHERE{0, 0};
inline constexpr DrawBand BAND_GLOBE_BODY{0, 1};
inline constexpr DrawBand BAND_SKINS{0, 2};
inline constexpr DrawBand BAND_BEAMS{0, 4};
inline constexpr DrawBand BAND_OUTLINES{0, 5};
inline constexpr DrawBand BAND_PULSE_SHELLS{0, 5};
inline constexpr DrawBand BAND_PULSE_RINGS{0, 6};
inline constexpr DrawBand BAND_GRATICULE{2, 0};
inline constexpr DrawBand BAND_COASTLINES{3, 0};
inline constexpr DrawBand BAND_PLATE_BOUNDARIES{4, 0};
inline constexpr DrawBand BAND_SURFACE_GRIDS{0, 2};
inline constexpr DrawBand BAND_SLABS{0, 3};
inline constexpr DrawBand BAND_VOLCANOES{6, 0};
inline constexpr DrawBand BAND_DORMANT_VOLCANOES{6, 5};
// The headset's own drawings in the room, after the whole globe.
inline constexpr DrawBand BAND_XR_RAYS{0, 1003};
inline constexpr DrawBand BAND_XR_CONTROLLERS{0, 1010};
inline constexpr DrawBand BAND_XR_HANDS{0, 1011};

} // namespace geo
