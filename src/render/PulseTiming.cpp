/*
 * Pure helpers that turn an event's depth, magnitude and time and the clock into the pulse cycle's
 * numbers; each one clamps negative or non-finite depth and magnitude to 0 first.
 */
#include "render/PulseTiming.h"

#include <algorithm>
#include <cmath>

namespace render {

double pulseTravelShare(double depthKm)
{
    const double d = std::isfinite(depthKm) ? std::max(0.0, depthKm) : 0.0;
    return PULSE_TRAVEL_MIN + (PULSE_TRAVEL_MAX - PULSE_TRAVEL_MIN) * std::sqrt(std::min(d / 700.0, 1.0));
}

double pulseSpark(double phase, double travel)
{
    const double window = std::max(travel * PULSE_SPARK_SHARE, 1e-6);
    // Written as !(phase < window) so that a NaN phase also returns 0, as does any phase past the
    // window or below 0.
    if (!(phase < window) || phase < 0) return 0.0;
    const double q = phase / window;
    if (q < PULSE_SPARK_ATTACK) return q / PULSE_SPARK_ATTACK;
    return std::pow(1.0 - (q - PULSE_SPARK_ATTACK) / (1.0 - PULSE_SPARK_ATTACK), PULSE_SPARK_DECAY);
}

double pulsePhaseOffset(qint64 timeMs)
{
    const qint64 period = qint64(PULSE_PERIOD_MS);
    // Adding the period before the second modulo keeps negative times in 0..1: −1000 ms gives
    // (−1000 + 5227) % 5227 / 5227 ≈ 0.809.
    return double(((timeMs % period) + period) % period) / PULSE_PERIOD_MS;
}

double pulsePhase(double nowMs, double phaseOffset)
{
    const double x = nowMs / PULSE_PERIOD_MS + phaseOffset;
    return x - std::floor(x);
}

double feltRadiusKm(double mag)
{
    const double m = std::isfinite(mag) ? std::max(0.0, mag) : 0.0;
    return std::pow(10.0, 0.33 * m + 0.31);
}

} // namespace render
