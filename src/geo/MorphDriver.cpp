/*
 * Moves the globe-to-map morph once per tick and turns it into scene values. setProjectionMode
 * only records the target, the held zoom fraction and a dirty flag. updateFlatMorph then steps
 * flatMorph linearly toward that target, eases it, writes each non-dormant registry entry and
 * calls the hooks, and drops the held zoom fraction once the morph has arrived. The remaining
 * helpers derive prism opacity, spin speed and back-side brightness from the eased value, so the
 * user's own settings are never written.
 */
#include "geo/MorphDriver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace geo {

double flatMorphSeconds(bool reducedMotion)
{
    return reducedMotion ? FLAT_MORPH_SECONDS_REDUCED : FLAT_MORPH_SECONDS;
}

double prismOpacity(double globeOpacity, double m)
{
    return globeOpacity * PRISM_OPACITY_SHARE * m;
}

std::optional<MorphVisuals> updateFlatMorph(MorphState& state, MorphRegistry& registry, double deltaS,
                                            bool reducedMotion, const MorphHooks& hooks, double globeOpacity)
{
    if (state.flatMorph != state.flatMorphTarget) {
        // A non-finite or negative frame time counts as zero, so a bad delta cannot move the morph
        // backwards or make it NaN.
        const double dt = std::isfinite(deltaS) ? std::max(deltaS, 0.0) : 0.0;
        // Progress in morph units: a 0.09 s frame over 0.9 s gives 0.1, so a full change takes ten
        // such frames, and with reduced motion one 0.01 s frame finishes it.
        const double step = dt / flatMorphSeconds(reducedMotion);
        const double remaining = state.flatMorphTarget - state.flatMorph;
        // Snapping when the rest fits in one step lands exactly on 0 or 1, which moving() compares
        // for equality: flatMorph 0.95, target 1, step 0.1 gives 1, not 1.05.
        if (std::abs(remaining) <= step)
            state.flatMorph = state.flatMorphTarget;
        else
            state.flatMorph += std::copysign(step, remaining);
        state.morphDirty = true;
    }
    if (!state.morphDirty) return std::nullopt;
    state.morphDirty = false;

    const double m = easeMorph(state.flatMorph);
    MorphVisuals visuals;
    visuals.easedMorph = m;
    // A quadratic fade: at m = 0.5 the atmosphere keeps a quarter of its opacity, 0.04375.
    visuals.atmosphereOpacity = ATMOSPHERE_OPACITY * (1 - m) * (1 - m);
    visuals.atmosphereVisible = m < ATMOSPHERE_HIDE_MORPH;

    for (const MorphEntryPtr& entry : registry.morphTargets)
        if (entry && !entry->dormant) applyMorphTo(*entry, m);

    if (hooks.updateMarkers) hooks.updateMarkers(m);
    if (hooks.setLineMaterialMorph) hooks.setLineMaterialMorph(m);
    if (hooks.updateCoreVisuals) hooks.updateCoreVisuals(m);

    visuals.prismVisible = m > PRISM_SHOW_MORPH;
    visuals.prismOpacity = prismOpacity(globeOpacity, m);
    visuals.edgesVisible = m > PRISM_SHOW_MORPH;
    visuals.edgesOpacity = PRISM_EDGES_OPACITY * m;

    // Rails run last and get the same held fraction on every tick of the animation; the fraction
    // is cleared only on the tick the morph stops.
    if (hooks.applyZoomRails) hooks.applyZoomRails(m, state.morphZoomFraction);
    if (!state.moving()) state.morphZoomFraction.reset();
    return visuals;
}

ProjectionChange setProjectionMode(MorphState& state, bool flat, double zoomFraction,
                                   const QQuaternion& globeOrientation)
{
    if (flat == state.flatMode) return {};
    // A non-finite fraction becomes 0, and any other value is clamped to the rails' 0..1.
    state.morphZoomFraction = std::isfinite(zoomFraction) ? std::clamp(zoomFraction, 0.0, 1.0) : 0.0;
    state.flatMode = flat;
    // flatMorph is not reset, so a switch during a running morph carries on from its current value
    // toward the new target.
    state.flatMorphTarget = flat ? 1.0 : 0.0;
    state.morphDirty = true;

    ProjectionChange change;
    change.changed = true;
    if (flat) {
        // The map has one printed side: unrolling turns the globe north up, prime meridian to +Z.
        QQuaternion to;
        // q and −q are the same rotation; choosing the one on the same hemisphere as the current
        // orientation makes the flight take the shorter way.
        if (QQuaternion::dotProduct(globeOrientation, to) < 0) to = -to;
        change.globeFlightTo = to;
    }
    return change;
}

double effectiveRotationSpeed(double userSpeed, double m)
{
    // At m = 0.5 the globe spins at half the user's speed; on the map it stops.
    return userSpeed * (1 - m);
}

double effectiveBackMinBrightness(double backMinBrightness, double m)
{
    // Blends toward full brightness: 0.3 at m = 0.5 gives 0.65, and 1 on the map.
    return backMinBrightness + (1 - backMinBrightness) * m;
}

} // namespace geo
