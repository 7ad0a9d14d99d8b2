/*
 * Adapts the headset's display rate and frame-buffer scale from measured timing. startFrameRate
 * fills the shared FrameRateState with the usable rates and asks for the highest. frameRateTick
 * then runs once per presented frame: it counts frames over FRAME_WINDOW_MS windows, steps
 * rateIndex down after consecutive slow windows, and once at the lowest rate asks for a stored
 * scale of 1.
 */
#include "xr/FrameRate.h"

#include <algorithm>

namespace xr {

double fbScaleFromStore(const std::optional<QString>& stored)
{
    if (!stored) return FB_SCALE_DEFAULT;
    bool ok = false;
    const double v = stored->trimmed().toDouble(&ok);
    // A value such as "1.7" or "abc" falls back to 1.2; NaN also fails the range test, because
    // every comparison with it is false.
    return ok && v >= FB_SCALE_MIN && v <= FB_SCALE_MAX ? v : FB_SCALE_DEFAULT;
}

FrameRateAction startFrameRate(FrameRateState& state, const std::vector<float>& offered, double nowMs,
                               float currentRate)
{
    state.rates.clear();
    for (float r : offered)
        if (r >= RATE_LOW && r <= RATE_HIGH) state.rates.push_back(r);
    std::sort(state.rates.begin(), state.rates.end());
    // Duplicates are dropped after sorting, so each step down in rateIndex reaches a strictly
    // lower rate.
    state.rates.erase(std::unique(state.rates.begin(), state.rates.end()), state.rates.end());
    state.windowStartMs = nowMs;
    state.framesInWindow = 0;
    state.slowWindows = 0;
    FrameRateAction action;
    if (state.rates.empty()) {
        state.rateIndex = -1;
        return action;
    }
    state.rateIndex = int(state.rates.size()) - 1;
    if (state.rates.back() != currentRate) action.requestRate = state.rates.back();
    return action;
}

FrameRateAction frameRateTick(FrameRateState& state, double nowMs, float targetRate)
{
    FrameRateAction action;
    if (state.windowStartMs < 0) state.windowStartMs = nowMs;
    ++state.framesInWindow;
    const double elapsed = nowMs - state.windowStartMs;
    if (elapsed < FRAME_WINDOW_MS) return action;
    // Example: 300 frames over 4000 ms is 75 Hz; against a 90 Hz target the bar is 0.88 × 90 =
    // 79.2, so that window counts as slow.
    const double rate = state.framesInWindow * 1000.0 / elapsed;
    state.windowStartMs = nowMs;
    state.framesInWindow = 0;
    if (targetRate <= 0 || rate >= SLOW_FRACTION * targetRate) {
        state.slowWindows = 0;
        return action;
    }
    if (++state.slowWindows < SLOW_WINDOWS) return action;
    state.slowWindows = 0;
    if (state.rateIndex > 0) {
        --state.rateIndex;
        action.requestRate = state.rates[std::size_t(state.rateIndex)];
    } else if (state.fbScale > 1) {
        state.fbScale = 1;
        action.storeFbScaleOne = true;
    }
    return action;
}

} // namespace xr
