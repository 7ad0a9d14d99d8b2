#pragma once
// The day trail: a window of consecutive days held as per-day event sets and drawn together as one
// marker batch (playback and the trailing-days view). Drawing it is renderDayTrail (QuakeVisuals.h).

#include "quakes/QuakeRecord.h"

#include <QString>

#include <deque>

namespace render {

inline constexpr int DAY_TRAIL_LENGTH_DEFAULT = 7;
inline constexpr int DAY_TRAIL_LENGTH_MIN = 1;
inline constexpr int DAY_TRAIL_LENGTH_MAX = 360;

struct TrailDay
{
    QString date; // "YYYY-MM-DD"
    quakes::FeatureList features;
};

struct DayTrail
{
    int dayTrailLength = DAY_TRAIL_LENGTH_DEFAULT;
    std::deque<TrailDay> dayHistory; // oldest first
};

void resetDayTrail(DayTrail& trail);
// Appends a day and drops the oldest days while the trail is longer than dayTrailLength.
void pushDayToTrail(DayTrail& trail, const QString& date, quakes::FeatureList features);
// The trail-length slider: stores the length (clamped to 1..360) and keeps the newest days.
// Returns true when the trail holds a day and must be redrawn.
bool setDayTrailLength(DayTrail& trail, int length);
// Every day's events, oldest day first.
quakes::FeatureList concatenateTrail(const DayTrail& trail);

} // namespace render
