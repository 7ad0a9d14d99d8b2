#pragma once
// The quake layer as a whole: markers, connectors, beams, pulses, the day trail and the label
// candidates, and the operations that build and clear them together.
//
// How the application uses it:
//   render::QuakeVisuals quakes;                                // one, lives all run
//   render::initQuakeVisuals(quakes, scene.quakeGroup, scene.pulseGroup, reducedMotion);
//   quakes.hooks.updateStats = ...;                             // statistics and lists
//   render::buildQuakes(quakes, ctx, features);                  // on data arrival
//   per tick: updateQuakeFacing (Facing.h), updatePulseRings (Pulses.h), updateQuakeLabels.

#include "quakes/FeatureStats.h"
#include "quakes/QuakeRecord.h"
#include "render/Beams.h"
#include "render/DayTrail.h"
#include "render/Markers.h"
#include "render/Pulses.h"
#include "render/QuakeLabels.h"

#include <functional>

namespace render {

// Calls into modules above this one; any hook left empty is skipped.
struct QuakeHooks
{
    // The statistics and the quake lists receive every drawn set.
    std::function<void(const quakes::FeatureList& drawn)> updateStats;
    // Closes a tap-pinned tooltip and the info box (run by clearQuakes).
    std::function<void()> dismissPinnedQuake;
};

struct QuakeVisuals
{
    gfx::NodePtr quakeGroup;
    gfx::NodePtr pulseGroup;
    MarkerState markers;
    BeamState beams;
    PulseState pulses;
    DayTrail trail;
    LabelState labels;
    QuakeHooks hooks;
};

void initQuakeVisuals(QuakeVisuals& quakes, gfx::NodePtr quakeGroup, gfx::NodePtr pulseGroup,
                      bool reducedMotion);

// What a batch build reads from the rest of the application at that moment.
struct QuakeBuildContext
{
    const geo::DepthScale* depthScale = nullptr; // null: the exaggerated default
    double easedMorph = 0;
    quakes::MagnitudeFilter magnitudeFilter = quakes::DEFAULT_MAGNITUDE_FILTER; // both ends inclusive
    bool inXr = false;
    bool aftershockReplay = false; // no event is fresh in the replay
    qint64 wallNowMs = 0;          // wall clock, decides freshness
};

// An event is fresh when it has a time and is younger than 24 h by the wall clock.
bool isFresh(const quakes::QuakeRecord& record, const QuakeBuildContext& ctx);

// Adds one batch (split into several above markers.maxInstancesPerBatch) without clearing what
// is there; returns the events actually drawn.
quakes::FeatureList addQuakeLayer(QuakeVisuals& quakes, const QuakeBuildContext& ctx,
                                  const quakes::FeatureList& features, float dotOpacity, float lineOpacity);

// The single-set path: clears the day trail and every quake object, adds one batch (0.9 / 0.35)
// and hands the drawn list to hooks.updateStats.
quakes::FeatureList buildQuakes(QuakeVisuals& quakes, const QuakeBuildContext& ctx,
                                const quakes::FeatureList& features);

// Removes every quake object: budget reset, pulses, pinned tooltip, every child of quakeGroup,
// records, batches, beams and labels.
void clearQuakes(QuakeVisuals& quakes);

// Redraws the day trail as one batch and, if it holds a day, hands the drawn list on.
quakes::FeatureList renderDayTrail(QuakeVisuals& quakes, const QuakeBuildContext& ctx);

enum class QuakeView { Live, AftershockReplay, Historical };

// Redraws what is shown from data already loaded: nothing in the replay or the historical view
// (they redraw themselves); otherwise the day trail if it holds days, else allFeatures if any.
void rebuildCurrentQuakes(QuakeVisuals& quakes, const QuakeBuildContext& ctx, QuakeView view,
                          const quakes::FeatureList& allFeatures);

// The "Earthquakes" switch: hides or shows the whole quakeGroup (markers, connectors, beams).
void setShowQuakes(QuakeVisuals& quakes, bool on);

} // namespace render
