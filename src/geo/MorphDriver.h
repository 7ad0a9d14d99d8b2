#pragma once
// The driver of the sphere-flat morph, the projection switch, the settings that only mean
// something on a globe, and the sideways pan that reveals a point on the flat map.
//
// Everything here is plain state and pure functions. What the morph touches outside the globe
// geometry (markers, line materials, the core shells, the camera rails) is reached through
// optional hooks, so layers that arrive later plug in without this module knowing them.

#include "geo/FlatMorph.h"
#include "gfx/Camera.h"

#include <QQuaternion>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector3D>
#include <functional>
#include <optional>
#include <vector>

namespace geo {

struct MorphState
{
    bool flatMode = false;      // the projection the user selected
    double flatMorph = 0;       // 0 = sphere, 1 = flat prism; advances linearly in time
    double flatMorphTarget = 0; // 0 or 1
    bool morphDirty = true;     // the next pass re-applies everything; true so the first tick syncs the scene
    std::optional<double> morphZoomFraction; // camera zoom fraction held while a change animates

    bool moving() const { return flatMorph != flatMorphTarget; }
};

// The eased morph every reader blends with (rails, picking, labels, marker positions).
inline double easedMorph(const MorphState& state)
{
    return easeMorph(state.flatMorph);
}

constexpr double ATMOSPHERE_OPACITY = 0.175;
constexpr double ATMOSPHERE_HIDE_MORPH = 0.98;
constexpr double PRISM_OPACITY_SHARE = 0.55;
constexpr double PRISM_EDGES_OPACITY = 0.35;
constexpr double PRISM_SHOW_MORPH = 0.001;

// Everything outside the globe geometry that follows the morph. Each hook gets the eased value
// and is skipped when empty.
struct MorphHooks
{
    // Marker batches: the morph uniform their vertex stages blend by, and the connectors' bound.
    std::function<void(double m)> updateMarkers;
    // Every facing-shaded line material's morph uniform.
    std::function<void(double m)> setLineMaterialMorph;
    // Core shells: coreVisuals(scale, m) applied to the scene.
    std::function<void(double m)> updateCoreVisuals;
    // The camera rails for this morph; when a zoom fraction is held the camera is put at that
    // fraction of the new rails (interact::morphRailsHook does both).
    std::function<void(double m, std::optional<double> heldZoomFraction)> applyZoomRails;
};

// What the scene must show after a tick in which the morph was applied.
struct MorphVisuals
{
    double easedMorph = 0;
    double atmosphereOpacity = ATMOSPHERE_OPACITY; // shared by the rim and the halo
    bool atmosphereVisible = true;
    bool prismVisible = false;
    double prismOpacity = 0;
    bool edgesVisible = false;
    double edgesOpacity = 0;
};

double flatMorphSeconds(bool reducedMotion);

// Prism opacity at eased morph m for the globe opacity setting; also for a change of that setting.
double prismOpacity(double globeOpacity, double m);

// Once per tick, before the camera and globe flights. Advances the morph by deltaS and, if it
// moved or was marked dirty, re-applies every non-dormant entry and runs the hooks in order
// (markers, line materials, core, rails). Returns the scene values to apply, or nothing when the
// morph is settled: a settled tick costs one comparison.
std::optional<MorphVisuals> updateFlatMorph(MorphState& state, MorphRegistry& registry, double deltaS,
                                            bool reducedMotion, const MorphHooks& hooks,
                                            double globeOpacity = 1.0);

// What the caller must do after a projection request.
struct ProjectionChange
{
    bool changed = false; // false: already in that projection, nothing to do
    // Unrolling only: turn the globe here (start a globe flight from the current orientation).
    // The identity, negated when that is the shorter way, so the map ends north up with its
    // printed side to the camera.
    std::optional<QQuaternion> globeFlightTo;
};

// The toolbox buttons, the F key, the flat deep-link parameter and the headset call this.
// zoomFraction is the camera's current zoom fraction (interact::currentZoomFraction); it is held
// through the change. A switch during a running morph reverses from where it is. After a change
// the caller refreshes the globe-only settings rows (ui::globeOnlyRow).
ProjectionChange setProjectionMode(MorphState& state, bool flat, double zoomFraction,
                                   const QQuaternion& globeOrientation);

// The globe-only settings as they apply now; m is the eased morph. The user's values are never
// overwritten: the spin eases to a stop and the far side brightens as the globe unrolls.
double effectiveRotationSpeed(double userSpeed, double m);
double effectiveBackMinBrightness(double backMinBrightness, double m);

} // namespace geo
