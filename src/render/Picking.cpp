#include "render/Picking.h"

#include "geo/DepthScale.h"

#include <algorithm>

namespace render {

namespace {

struct LocalRay
{
    QVector3D origin;
    QVector3D direction;
};

std::optional<LocalRay> toLocal(const QMatrix4x4& world, const gfx::Ray& ray)
{
    bool invertible = false;
    const QMatrix4x4 inverse = world.inverted(&invertible);
    if (!invertible) return std::nullopt;
    const QVector3D direction = inverse.mapVector(ray.direction);
    if (direction.lengthSquared() <= 0) return std::nullopt;
    return LocalRay{inverse.map(ray.origin), direction.normalized()};
}

// Squared distance from a half-line to p; a point behind the origin measures to the origin.
float rayDistanceSquared(const LocalRay& ray, const QVector3D& p)
{
    const QVector3D v = p - ray.origin;
    const float t = QVector3D::dotProduct(v, ray.direction);
    if (t <= 0) return v.lengthSquared();
    return (v - ray.direction * t).lengthSquared();
}

// Active first, then the catalogue at a smaller radius, against one running best.
VolcanoHit nearestVolcano(const VolcanoPickSet& set,
                          const std::function<std::optional<float>(const QVector3D&, bool)>& score)
{
    VolcanoHit best;
    float bestScore = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const std::span<const QVector3D> list = pass == 0 ? set.active : set.dormant;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::optional<float> s = score(list[i], pass == 1);
            if (!s || (best.found() && *s >= bestScore)) continue;
            best = {pass == 1, int(i)};
            bestScore = *s;
        }
    }
    return best;
}

// Client pixel of a world point, or none when its projected depth lies outside -1..1.
std::optional<QPointF> toClient(const gfx::PerspectiveCamera& camera, QRectF viewRect, const QVector3D& world)
{
    const QVector3D ndc = camera.project(world);
    if (!(ndc.z() >= -1 && ndc.z() <= 1)) return std::nullopt;
    return QPointF(viewRect.x() + (ndc.x() + 1) / 2 * viewRect.width(),
                   viewRect.y() + (1 - ndc.y()) / 2 * viewRect.height());
}

} // namespace

int pickQuakeOnRay(const MarkerState& markers, const QuakePickFrame& frame, const gfx::Ray& ray, double minR)
{
    if (markers.quakeRecords.empty()) return -1;
    const std::optional<LocalRay> local = toLocal(frame.groupWorld, ray);
    if (!local) return -1;
    const bool globe = frame.morph < 0.5;
    const float R = float(geo::EARTH_RADIUS);
    const float scale = float(frame.visualScale);
    const float minRadius = float(minR);
    const float perDistance = float(frame.minRadiusPerDistance);
    int best = -1;
    float bestDistance = 0;
    const int hover = markers.hoverRecord;
    forEachMarkerPosition(markers, markers.easedMorph, [&](int i, const QVector3D& pos, float drawnRadius) {
        const MarkerRecord& r = markers.quakeRecords[std::size_t(i)];
        if (r.baseOpacity() <= 0) return;
        // The marker's own radius: the hover swell does not widen what can be pointed at.
        const float own = i == hover ? r.radius() : drawnRadius;
        const float drawnFloor = perDistance > 0 ? perDistance * (pos - local->origin).length() : 0;
        const float radius = std::max({own * scale, minRadius, drawnFloor});
        if (rayDistanceSquared(*local, pos) > radius * radius) return;
        if (globe && QVector3D::dotProduct(pos, local->origin) < R * pos.length()) return;
        const float distance = (pos - local->origin).lengthSquared();
        if (best >= 0 && distance >= bestDistance) return;
        best = i;
        bestDistance = distance;
    });
    return best;
}

int pickQuakeAtNdc(const MarkerState& markers, const QuakePickFrame& frame,
                   const gfx::PerspectiveCamera& camera, QVector2D ndc)
{
    return pickQuakeOnRay(markers, frame, camera.rayFromNdc(ndc), 0);
}

VolcanoHit pickVolcanoOnRay(const VolcanoPickSet& set, const gfx::Ray& ray, double visualScale)
{
    if (!set.enabled || (set.active.empty() && set.dormant.empty())) return {};
    const std::optional<LocalRay> local = toLocal(set.groupWorld, ray);
    if (!local) return {};
    const float r = float(std::max(VOLCANO_PICK_R, VOLCANO_PICK_R * visualScale));
    return nearestVolcano(set, [&](const QVector3D& pos, bool dormant) -> std::optional<float> {
        const float radius = dormant ? r * float(VOLCANO_DORMANT_PICK_SHARE) : r;
        if (rayDistanceSquared(*local, pos) > radius * radius) return std::nullopt;
        return (pos - local->origin).lengthSquared();
    });
}

VolcanoHit pickVolcanoAtNdc(const VolcanoPickSet& set, const gfx::PerspectiveCamera& camera, QVector2D ndc,
                            double visualScale)
{
    return pickVolcanoOnRay(set, camera.rayFromNdc(ndc), visualScale);
}

int quakeNearestToScreenPoint(const MarkerState& markers, const QMatrix4x4& groupWorld,
                              const gfx::PerspectiveCamera& camera, QRectF viewRect, QPointF client)
{
    int best = -1;
    double bestDistance = TAP_RADIUS_PX;
    forEachMarkerPosition(markers, markers.easedMorph, [&](int i, const QVector3D& pos, float) {
        if (markers.quakeRecords[std::size_t(i)].baseOpacity() <= 0) return;
        const std::optional<QPointF> p = toClient(camera, viewRect, groupWorld.map(pos));
        if (!p) return;
        const double distance = QLineF(*p, client).length();
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    });
    return best;
}

VolcanoHit volcanoNearestToScreenPoint(const VolcanoPickSet& set, const gfx::PerspectiveCamera& camera,
                                       QRectF viewRect, QPointF client)
{
    if (!set.enabled) return {};
    return nearestVolcano(set, [&](const QVector3D& pos, bool) -> std::optional<float> {
        const std::optional<QPointF> p = toClient(camera, viewRect, set.groupWorld.map(pos));
        if (!p) return std::nullopt;
        const double distance = QLineF(*p, client).length();
        if (!(distance < TAP_RADIUS_PX)) return std::nullopt;
        return float(distance);
    });
}

HoverResult checkHover(HoverState& hover, MarkerState& markers, const HoverFrame& frame, TooltipView* tooltip)
{
    HoverResult result;
    if (hover.pinnedRecord >= 0 || hover.pinnedVolcano.found()) {
        hover.hoverLastRecord = -1;
        hover.hoverLastVolcano = {};
        setHoverMarker(markers, -1);
        return result;
    }
    const bool onView = std::abs(hover.mouse.x()) <= 1 && std::abs(hover.mouse.y()) <= 1;
    if (onView && frame.camera) {
        if (!markers.quakeRecords.empty())
            result.record = pickQuakeAtNdc(markers, frame.pick, *frame.camera, hover.mouse);
        if (result.record < 0)
            result.volcano =
                pickVolcanoAtNdc(frame.volcanoes, *frame.camera, hover.mouse, frame.pick.visualScale);
    }
    setHoverMarker(markers, result.record);

    const auto show = [&](const QString& html, bool rebuild) {
        if (!tooltip) return;
        if (rebuild) tooltip->setHtml(html);
        tooltip->setShown(true);
        tooltip->setPointerCursor(true);
    };
    if (result.record >= 0 && result.record == hover.clickSelectedRecord) {
        // Its info box already says it all.
        if (tooltip) {
            tooltip->setShown(false);
            tooltip->setPointerCursor(true);
        }
    } else if (result.record >= 0) {
        const bool changed =
            result.record != hover.hoverLastRecord || hover.hoverLastRevision != markers.recordsRevision;
        hover.hoverLastRecord = result.record;
        hover.hoverLastRevision = markers.recordsRevision;
        hover.hoverLastVolcano = {};
        const MarkerRecord& record = markers.quakeRecords[std::size_t(result.record)];
        show(changed && record.quake ? tooltipHtmlFor(*record.quake, frame.text, frame.locale) : QString(),
             changed);
    } else if (result.volcano.found()) {
        const bool changed = result.volcano.index != hover.hoverLastVolcano.index ||
                             result.volcano.dormant != hover.hoverLastVolcano.dormant;
        hover.hoverLastVolcano = result.volcano;
        hover.hoverLastRecord = -1;
        show(changed && frame.volcanoTooltip ? frame.volcanoTooltip(result.volcano) : QString(), changed);
    } else {
        hover.hoverLastRecord = -1;
        hover.hoverLastVolcano = {};
        if (tooltip) {
            tooltip->setShown(false);
            tooltip->setPointerCursor(false);
        }
    }
    return result;
}

void onMouseMove(HoverState& hover, QPointF pointer, QRectF viewRect, TooltipView* tooltip)
{
    if (viewRect.width() <= 0 || viewRect.height() <= 0) return;
    hover.mouse = QVector2D(float((pointer.x() - viewRect.x()) / viewRect.width() * 2 - 1),
                            float(-((pointer.y() - viewRect.y()) / viewRect.height()) * 2 + 1));
    if (tooltip) tooltip->setPosition(pointer + QPointF(TOOLTIP_OFFSET_PX, TOOLTIP_OFFSET_PX));
}

void onMouseLeave(HoverState& hover, TooltipView* tooltip)
{
    hover.mouse = QVector2D(-10, -10);
    if (tooltip) tooltip->setShown(false);
}

bool dismissPinnedQuake(HoverState& hover, PulseState& pulses)
{
    clearSelectionPulse(pulses);
    const bool pinned = hover.pinnedRecord >= 0 || hover.pinnedVolcano.found();
    hover.pinnedRecord = -1;
    hover.pinnedVolcano = {};
    hover.clickSelectedRecord = -1;
    return pinned;
}

} // namespace render
