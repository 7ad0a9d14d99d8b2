#pragma once
// The star sky: the same 1,500 stars at every start, from a fixed linear congruential sequence.

#include <cstdint>
#include <vector>

namespace app {

inline constexpr int STAR_COUNT = 1500;
inline constexpr double STAR_SHELL_RADIUS = 400.0;
inline constexpr uint32_t STAR_SEED = 20240611u;

struct StarField
{
    std::vector<float> positions; // x, y, z per star
    std::vector<float> colors;    // r, g, b per star
};

StarField makeStarField(int count = STAR_COUNT);

} // namespace app
