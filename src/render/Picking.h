#pragma once
// Which quake or volcano lies under the pointer, a fingertip or a headset controller's ray, and
// the hover pass that swells the marker and fills the tooltip. Markers are screen-facing discs
// sized by a per-frame uniform, so picking is done by hand against each marker's true sphere: a
// disc of radius r is hit by exactly the rays that hit a sphere of radius r.

#include "gfx/Camera.h"
#include "render/Markers.h"
#include "render/Pulses.h"
#include "render/Tooltip.h"

#include <QPointF>
#include <QRectF>
#include <QVector2D>

#include <span>

namespace render {

inline constexpr double VOLCANO_PICK_R = 0.120;
inline constexpr double VOLCANO_DORMANT_PICK_SHARE = 0.62;
inline constexpr double TAP_RADIUS_PX = 30;

// What a quake pick reads this frame.
struct QuakePickFrame
{
    QMatrix4x4 groupWorld;           // quakeGroup's world matrix, refreshed
    double visualScale = 1;          // computeQuakeVisualScale()
    double morph = 0;                // at 0.5 and above every marker is pickable (flat map)
    double minRadiusPerDistance = 0; // the drawn size's floor: markerMinRadiusPerDepth()
};

// Index into quakeRecords of the marker hit by a world-space ray, -1 for none. Hidden markers
// (baseOpacity 0) are skipped; on the globe a marker whose surface point faces away from the ray
// origin is skipped; the centre nearest the origin wins (the first found on a tie). minR keeps
// small markers pointable from a headset.
int pickQuakeOnRay(const MarkerState& markers, const QuakePickFrame& frame, const gfx::Ray& ray,
                   double minR = 0);
int pickQuakeAtNdc(const MarkerState& markers, const QuakePickFrame& frame,
                   const gfx::PerspectiveCamera& camera, QVector2D ndc);

// Volcano positions in volcanoGroup space: active ones and the catalogue.
struct VolcanoPickSet
{
    std::span<const QVector3D> active;
    std::span<const QVector3D> dormant;
    QMatrix4x4 groupWorld;
    bool enabled = true; // the volcano layer switch
};

struct VolcanoHit
{
    bool dormant = false;
    int index = -1; // into active or dormant; -1 for none
    bool found() const { return index >= 0; }
};

// Active volcanoes within max(0.12, 0.12 × visualScale) first, then the catalogue within 0.62 of
// that, against one running best; no far-side test.
VolcanoHit pickVolcanoOnRay(const VolcanoPickSet& volcanoes, const gfx::Ray& ray, double visualScale);
VolcanoHit pickVolcanoAtNdc(const VolcanoPickSet& volcanoes, const gfx::PerspectiveCamera& camera,
                            QVector2D ndc, double visualScale);

// Screen-space fallbacks for taps: the nearest projected centre strictly within TAP_RADIUS_PX
// logical pixels of (clientX, clientY); viewRect is the view's rectangle in the same pixels.
int quakeNearestToScreenPoint(const MarkerState& markers, const QMatrix4x4& groupWorld,
                              const gfx::PerspectiveCamera& camera, QRectF viewRect, QPointF client);
VolcanoHit volcanoNearestToScreenPoint(const VolcanoPickSet& volcanoes, const gfx::PerspectiveCamera& camera,
                                       QRectF viewRect, QPointF client);

struct HoverState
{
    QVector2D mouse{-10, -10}; // pointer in NDC; off the view until the pointer comes in
    int hoverLastRecord = -1;  // the record whose text the tooltip holds
    quint64 hoverLastRevision = 0;
    VolcanoHit hoverLastVolcano;
    int pinnedRecord = -1; // a tap-pinned quake (or pinnedVolcano): hover pauses
    VolcanoHit pinnedVolcano;
    int clickSelectedRecord = -1; // the quake whose info box a mouse click on it opened
};

// Everything the hover pass reads besides the markers.
struct HoverFrame
{
    const gfx::PerspectiveCamera* camera = nullptr;
    QuakePickFrame pick;
    VolcanoPickSet volcanoes;
    TextLookup text;
    QLocale locale;
    // Tooltip of a volcano; left empty until the volcano layer provides it.
    std::function<QString(const VolcanoHit&)> volcanoTooltip;
};

struct HoverResult
{
    int record = -1;
    VolcanoHit volcano;
};

// Once per tick (not in a headset session): pick, swell, tooltip text and cursor.
HoverResult checkHover(HoverState& hover, MarkerState& markers, const HoverFrame& frame,
                       TooltipView* tooltip);

// Pointer moves over the view (viewRect in logical pixels): updates the NDC pointer and puts the
// tooltip 16 px right of and below it.
void onMouseMove(HoverState& hover, QPointF pointer, QRectF viewRect, TooltipView* tooltip);
// The pointer left the view: tooltip hidden, pointer parked off the view.
void onMouseLeave(HoverState& hover, TooltipView* tooltip);

// Closes a tap-pinned tooltip: always clears the selection pulse first; returns true when a pin
// existed (the caller then also closes the info box and its callout).
bool dismissPinnedQuake(HoverState& hover, PulseState& pulses);

} // namespace render
