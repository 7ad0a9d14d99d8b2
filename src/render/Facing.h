#pragma once
// The per-frame marker pass: far-side dimming, the flash of fresh events, the size multiplier
// and the throttled far-to-near sort. Markers write depth, so a nearer disc drawn first would cut
// the feathered rim of a farther one behind it: they are re-sorted while the view moves.

#include "render/QuakeVisuals.h"

#include <QVector3D>

namespace render {

inline constexpr qint64 SORT_INTERVAL_MS = 250;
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
    bool fullPass = false; // every record was redone; the caller requests a redraw
    bool sorted = false;
};

// Brightness of a surface whose outward normal and direction to the camera have dot `facing`.
double facingBrightness(double facing, double backMin);

// The pass itself, called by the frame loop after hover checking and before the labels. Without a
// change of the 23-value signature, of the record list or of facingDirty, only fresh records are
// redone (their flash changes every frame); without any, only the beams are updated.
FacingResult updateQuakeFacing(QuakeVisuals& quakes, const FacingInput& input);

// Far-to-near re-sort of every complete batch, camera taken into quakeGroup's frame; slots are
// renumbered and positions and radii (swollen for the hovered record) rewritten.
void sortQuakeMarkers(MarkerState& markers, const QMatrix4x4& groupWorld, QVector3D camPos);

} // namespace render
