#pragma once
// Timing of the recent-quake pulse: what counts as fresh, the cycle, the underground share and
// the spark that also flashes fresh markers and beams.

#include <QtGlobal>

namespace render {

inline constexpr qint64 PULSE_WINDOW_MS = 86'400'000; // an event younger than this is fresh
inline constexpr double PULSE_PERIOD_MS = 5227;
inline constexpr double PULSE_TRAVEL_MIN = 0.15;
inline constexpr double PULSE_TRAVEL_MAX = 0.55;
inline constexpr double PULSE_SPARK_SHARE = 0.45;
inline constexpr double PULSE_SPARK_ATTACK = 0.12;
inline constexpr double PULSE_SPARK_DECAY = 2.0;
inline constexpr double PULSE_MARKER_FLASH = 0.55;
inline constexpr double PULSE_BEAM_FLASH = 0.75;

// Underground share of the cycle: 0.15 at the surface to 0.55 at 700 km, by the square root of
// the depth fraction so that the shallow end, where most events are, is spread out.
double pulseTravelShare(double depthKm);

// 0..1: a linear rise over the first 12 % of the spark window (45 % of the underground stage),
// then a quadratic decay to 0 at its end.
double pulseSpark(double phase, double travel);

// (timeMs mod period) / period: the stagger that keeps pulses of different events out of step.
double pulsePhaseOffset(qint64 timeMs);

// Position in the cycle at clock time nowMs, 0..1.
double pulsePhase(double nowMs, double phaseOffset);

// Felt radius 10^(0.33 × max(0, mag) + 0.31) km: M3 ≈ 20 km, M5 ≈ 91 km, M7 ≈ 417 km.
double feltRadiusKm(double mag);

} // namespace render
