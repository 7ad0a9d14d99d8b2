/*
 * Drives an aftershock replay by rewriting marker opacities only. rememberBuiltOpacities takes a
 * snapshot of each record's built marker and line opacity. For a cursor time,
 * applyAftershockCursor then hides, highlights or restores each record against that snapshot.
 * replayStep turns elapsed wall time into that cursor. The snapshot must be taken before the first
 * apply, because apply overwrites the very values it would otherwise read back.
 */
#include "aftershocks/AftershockCursor.h"

#include <algorithm>
#include <cmath>

namespace aftershocks {

BuiltOpacities rememberBuiltOpacities(const render::MarkerState& markers)
{
    BuiltOpacities built;
    built.marker.reserve(markers.quakeRecords.size());
    built.line.reserve(markers.quakeRecords.size());
    for (const render::MarkerRecord& r : markers.quakeRecords) {
        built.marker.push_back(r.baseOpacity());
        built.line.push_back(r.lineBaseOpacity());
    }
    return built;
}

int applyAftershockCursor(render::MarkerState& markers, const BuiltOpacities& built, qint64 mainMs,
                          qint64 cursorMs, bool done)
{
    markers.facingDirty = true;
    int shown = 0;
    // Only indices covered by both the records and the snapshot are changed; records past the
    // snapshot keep their opacity as it is.
    const std::size_t n = std::min({markers.quakeRecords.size(), built.marker.size(), built.line.size()});
    for (std::size_t i = 0; i < n; ++i) {
        render::MarkerRecord& r = markers.quakeRecords[i];
        const qint64 tm = r.quake ? quakes::timeOrZero(*r.quake) : 0;
        // A record is hidden only when it is past both the cursor and the lead. With the mainshock
        // at 0 and the cursor at 0, a record at 30 000 ms still shows, while one at 90 000 ms is
        // hidden.
        if (tm > cursorMs && tm > mainMs + AFTERSHOCK_LEAD_MS) {
            r.setBaseOpacity(0);
            r.setLineBaseOpacity(0);
            continue;
        }
        ++shown;
        // Fresh means less than half a day behind the cursor. Its line is doubled and capped at 1:
        // 0.3 becomes 0.6, and 0.7 becomes 1.
        if (!done && cursorMs - tm < AFTERSHOCK_FRESH_MS) {
            r.setBaseOpacity(1);
            r.setLineBaseOpacity(std::min(1.0f, 2 * built.line[i]));
        } else {
            r.setBaseOpacity(built.marker[i]);
            r.setLineBaseOpacity(built.line[i]);
        }
    }
    return shown;
}

ReplayStep replayStep(qint64 mainMs, qint64 endMs, qint64 elapsedMs)
{
    ReplayStep step;
    const qint64 span = std::max<qint64>(0, endMs - mainMs);
    step.days = std::max(1, int(std::lround(double(span) / double(DAY_MS))));
    // Example: a 10-day span and 7500 of 15000 ms played. frac is 0.5, the cursor is 5 days after
    // the mainshock, and day = int(5) + 1 = 6 of 10.
    const double frac = std::clamp(double(elapsedMs) / double(AFTERSHOCK_PLAY_MS), 0.0, 1.0);
    step.cursorMs = mainMs + qint64(std::llround(frac * double(span)));
    step.finished = frac >= 1;
    step.day = std::min(step.days, int((step.cursorMs - mainMs) / DAY_MS) + 1);
    // Once finished, the cursor snaps exactly to endMs, so rounding of frac × span cannot leave
    // the last events hidden.
    if (step.finished) step.cursorMs = endMs;
    return step;
}

} // namespace aftershocks
