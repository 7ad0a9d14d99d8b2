#pragma once
// Frame rate and resolution adapt by measurement only: the highest rate between 72 and 90 Hz is
// asked for; two slow 4-second windows in a row step down one rate; below the lowest rate the
// frame-buffer scale drops to 1 and is stored for the next session.

#include <QString>
#include <optional>
#include <vector>

namespace xr {

inline constexpr double FRAME_WINDOW_MS = 4000;
inline constexpr double SLOW_FRACTION = 0.88;
inline constexpr int SLOW_WINDOWS = 2;
inline constexpr double FB_SCALE_DEFAULT = 1.2;
inline constexpr double FB_SCALE_MIN = 1.0;
inline constexpr double FB_SCALE_MAX = 1.5;
inline constexpr float RATE_LOW = 72.0f;
inline constexpr float RATE_HIGH = 90.0f;

// The stored frame-buffer scale, or the default when absent, unreadable or out of range.
double fbScaleFromStore(const std::optional<QString>& stored);

struct FrameRateState
{
    std::vector<float> rates; // usable rates, ascending
    int rateIndex = -1;       // -1: the platform cannot change rates
    double windowStartMs = -1;
    int framesInWindow = 0;
    int slowWindows = 0;
    double fbScale = FB_SCALE_DEFAULT;
};

// What a frame-rate tick asks of the session.
struct FrameRateAction
{
    std::optional<float> requestRate; // ask the runtime for this rate
    bool storeFbScaleOne = false;     // store "1" (applies from the next session)
};

// Keeps the offered rates within [72, 90] and asks for the highest.
FrameRateAction startFrameRate(FrameRateState& state, const std::vector<float>& offered, double nowMs,
                               float currentRate);
// One presented frame; `targetRate` is the rate in force (the display's when rates are fixed).
FrameRateAction frameRateTick(FrameRateState& state, double nowMs, float targetRate);

} // namespace xr
