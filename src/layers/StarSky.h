#pragma once
// The star sky: the same 1,500 stars at every start, from a fixed linear congruential sequence,
// on a shell far outside the globe that fades out as the globe unrolls into the flat map.

#include "gfx/Gfx.h"

#include <cstdint>
#include <vector>

namespace layers {

inline constexpr int STAR_COUNT = 1500;
inline constexpr double STAR_SHELL_RADIUS = 400.0;
inline constexpr uint32_t STAR_SEED = 20240611u;

struct StarField
{
    std::vector<float> positions; // x, y, z per star
    std::vector<float> colors;    // r, g, b per star
};

StarField makeStarField(int count = STAR_COUNT);

inline constexpr double STAR_OPACITY = 0.9;
// The star shell disappears once the flat-map morph reaches this.
inline constexpr double STAR_HIDE_MORPH = 0.98;

// The point cloud of the sky, in the stars' draw band.
gfx::NodePtr makeStarShell();

// For the flat-map morph (raw and eased) and whether a headset session is running.
void applyStarShell(gfx::Node& stars, double morph, double easedMorph, bool inXr);

} // namespace layers
