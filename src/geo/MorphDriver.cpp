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
        const double dt = std::isfinite(deltaS) ? std::max(deltaS, 0.0) : 0.0;
        const double step = dt / flatMorphSeconds(reducedMotion);
        const double remaining = state.flatMorphTarget - state.flatMorph;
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

    if (hooks.applyZoomRails) hooks.applyZoomRails(m, state.morphZoomFraction);
    if (!state.moving()) state.morphZoomFraction.reset();
    return visuals;
}

ProjectionChange setProjectionMode(MorphState& state, bool flat, double zoomFraction,
                                   const QQuaternion& globeOrientation)
{
    if (flat == state.flatMode) return {};
    state.morphZoomFraction = std::isfinite(zoomFraction) ? std::clamp(zoomFraction, 0.0, 1.0) : 0.0;
    state.flatMode = flat;
    state.flatMorphTarget = flat ? 1.0 : 0.0;
    state.morphDirty = true;

    ProjectionChange change;
    change.changed = true;
    if (flat) {
        // The map has one printed side: unrolling turns the globe north up, prime meridian to +Z.
        QQuaternion to;
        if (QQuaternion::dotProduct(globeOrientation, to) < 0) to = -to;
        change.globeFlightTo = to;
    }
    return change;
}

double effectiveRotationSpeed(double userSpeed, double m)
{
    return userSpeed * (1 - m);
}

double effectiveBackMinBrightness(double backMinBrightness, double m)
{
    return backMinBrightness + (1 - backMinBrightness) * m;
}

GlobeOnlyRow globeOnlyRow(bool flatMode, double userValue, double pinnedValue)
{
    GlobeOnlyRow row;
    row.shownValue = flatMode ? pinnedValue : userValue;
    row.label = QString::number(row.shownValue, 'f', 2);
    row.enabled = !flatMode;
    row.opacity = flatMode ? GLOBE_ONLY_ROW_DISABLED_OPACITY : 1.0;
    return row;
}

QRectF freeViewRect(QSizeF windowSize, const std::vector<QRectF>& leftStacks,
                    const std::vector<QRectF>& rightPanels, std::optional<double> timelineTop)
{
    const double width = windowSize.width();
    const double height = windowSize.height();
    double left = 0, right = width, bottom = height;
    for (const QRectF& panel : leftStacks)
        if (!panel.isEmpty() && panel.left() < width / 2) left = std::max(left, panel.right());
    for (const QRectF& panel : rightPanels)
        if (panel.right() > width / 2) right = std::min(right, panel.left());
    if (timelineTop && std::isfinite(*timelineTop)) bottom = std::clamp(*timelineTop, 0.0, bottom);
    if (right - left < FREE_VIEW_MIN_WIDTH_PX) {
        left = 0;
        right = width;
    }
    return QRectF(QPointF(left, 0), QPointF(right, bottom));
}

std::optional<QVector3D> panFlatMapToReveal(const gfx::PerspectiveCamera& camera, QVector3D worldPoint,
                                            QRectF freeRect, QSizeF windowSize)
{
    if (windowSize.isEmpty() || freeRect.isEmpty()) return std::nullopt;
    const double width = windowSize.width();
    const double height = windowSize.height();

    const QVector3D ndc = camera.project(worldPoint);
    const double sx = (ndc.x() + 1) / 2 * width;
    const double sy = (1 - ndc.y()) / 2 * height;
    const QRectF clear =
        freeRect.adjusted(REVEAL_MARGIN_PX, REVEAL_MARGIN_PX, -REVEAL_MARGIN_PX, -REVEAL_MARGIN_PX);
    if (ndc.z() < 1 && clear.contains(QPointF(sx, sy))) return std::nullopt;

    // Put the point, at its present depth, on the view ray through the free area's centre.
    const double nx = freeRect.center().x() / width * 2 - 1;
    const double ny = 1 - freeRect.center().y() / height * 2;
    const double depth = -camera.viewMatrix().map(worldPoint).z();
    const double halfFov = camera.fov / 2 * std::numbers::pi / 180;
    const double h = std::tan(halfFov) / (camera.zoom > 0 ? camera.zoom : 1.0f) * depth;
    const QVector3D inCamera(float(nx * h * camera.aspect), float(ny * h), float(-depth));
    const QVector3D centred = camera.position + camera.quaternion.rotatedVector(inCamera);
    return worldPoint - centred;
}

} // namespace geo
