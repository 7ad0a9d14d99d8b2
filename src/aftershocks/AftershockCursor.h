#pragma once
// The replay of a sequence over its markers. The sequence is drawn once; the replay only changes
// each marker's opacity: hidden until its time comes, at full strength with a doubled depth line
// for half a day of replay time after it appears, then back to the opacity it was built with.

#include "aftershocks/AftershockQuery.h"
#include "render/Markers.h"

#include <vector>

namespace aftershocks {

// The marker and depth-line opacities of every record as the build made them, by record index.
struct BuiltOpacities
{
    std::vector<float> marker;
    std::vector<float> line;
};
BuiltOpacities rememberBuiltOpacities(const render::MarkerState& markers);

// Shows the records up to cursorMs (and always those within the lead of the mainshock), hides the
// rest, marks the facing pass dirty and returns how many are shown. A record without a time counts
// as time 0. With `done` no record is fresh.
int applyAftershockCursor(render::MarkerState& markers, const BuiltOpacities& built, qint64 mainMs,
                          qint64 cursorMs, bool done);

// Where a run stands after `elapsedMs` of wall time: the cursor, the day of the sequence shown
// (1-based) out of `days`, and whether the run reached its end.
struct ReplayStep
{
    qint64 cursorMs = 0;
    int day = 1;
    int days = 1;
    bool finished = false;
};
ReplayStep replayStep(qint64 mainMs, qint64 endMs, qint64 elapsedMs);

} // namespace aftershocks
