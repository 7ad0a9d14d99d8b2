#pragma once
// The per-frame marker pass: far-side dimming, the flash of fresh events, the size multiplier
// and the throttled far-to-near sort. Markers write depth, so a nearer disc drawn first would cut
// the feathered rim of a farther one behind it: they are re-sorted while the view moves.
//
// The dimming is a function of the camera and each marker's position only, so the vertex stages
// compute it (facingBrightness there is the one below) from uniforms this pass writes; the
// buffers hold each event's own colour and opacity and are rewritten only when those change.

#include "render/QuakeVisuals.h"

#include <QVector3D>

namespace render {

inline constexpr qint64 SORT_INTERVAL_MS = 250;
// From this many records on, the far-to-near order is computed on a worker thread and swapped in
// at the first pass after it is ready; smaller sets are sorted in the pass itself.
inline constexpr std::size_t WORKER_SORT_MIN_RECORDS = 100'000;
inline constexpr double FACING_BAND = 0.12; // facing values -0.12..0.12 dim smoothly

struct FacingInput
{
    QVector3D camPos; // world space
    double morph = 0; // raw morph value (part of the change signature)
    double easedMorph = 0;
    double backMin = 0.1;     // effective far-side brightness: b + (1 − b) × eased morph
    double quakesOpacity = 1; // layer opacities
    double depthLinesOpacity = 1;
    double visualScale = 1;       // computeQuakeVisualScale()
    double minRadiusPerDepth = 0; // markerMinRadiusPerDepth(); 0 draws markers at their own size
    double clockMs = 0;           // monotonic clock
};

struct FacingResult
{
    bool fullPass = false; // the view, the records or the slots changed; the caller requests a redraw
    bool sorted = false;
};

// Brightness of a surface whose outward normal and direction to the camera have dot `facing`.
double facingBrightness(double facing, double backMin);

// The pass itself, called by the frame loop after hover checking and before the labels. It writes
// the facing uniforms of every batch; a change of the 23-value signature marks a sort pending. A
// change of the record list or facingDirty rewrites every slot's own colour and opacity (and the
// connectors'), as does a sort (slots renumbered); otherwise only fresh records' slots are
// rewritten (their flash changes every frame), and the beams are updated.
FacingResult updateQuakeFacing(QuakeVisuals& quakes, const FacingInput& input);

// Far-to-near re-sort of every complete batch, camera taken into quakeGroup's frame; slots are
// renumbered and positions and radii (swollen for the hovered record) rewritten.
void sortQuakeMarkers(MarkerState& markers, const QMatrix4x4& groupWorld, QVector3D camPos);

// Drops a sort running on the worker (waiting for it to stop), before the records change.
void cancelMarkerSort(MarkerState& markers);

} // namespace render
