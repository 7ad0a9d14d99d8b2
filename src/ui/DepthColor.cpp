/*
 * Maps a depth in km to a colour by linear interpolation between the two DEPTH_STOPS entries
 * around it.
 */
#include "ui/DepthColor.h"

#include <algorithm>
#include <cmath>

namespace ui {

QColor depthColor(double depthKm)
{
    const double d = std::isnan(depthKm) ? 0.0 : std::clamp(depthKm, 0.0, DEPTH_STOPS.back().depthKm);
    for (std::size_t i = 1; i < DEPTH_STOPS.size(); ++i) {
        const DepthStop& a = DEPTH_STOPS[i - 1];
        const DepthStop& b = DEPTH_STOPS[i];
        // Skips every segment that ends above d. For example, 50 km lands in 0..70 with t = 50/70
        // ≈ 0.714, giving red 255, green 224 - 84·0.714 ≈ 164 and blue 102 - 36·0.714 ≈ 76.
        if (d > b.depthKm) continue;
        const double span = b.depthKm - a.depthKm;
        // A zero-width segment yields its start colour instead of dividing by zero.
        const double t = span > 0 ? (d - a.depthKm) / span : 0.0;
        auto mix = [t](int from, int to) {
            return static_cast<int>(std::floor(from + (to - from) * t + 0.5));
        };
        return QColor(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
    }
    const DepthStop& last = DEPTH_STOPS.back();
    return QColor(last.r, last.g, last.b);
}

} // namespace ui
