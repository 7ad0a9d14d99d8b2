/*
 * Picks quake markers and volcanoes under a pointer ray or nearest a tapped pixel, and drives the
 * hover tooltip from those picks. pickQuakeOnRay maps the ray into quakeGroup space and ranks
 * markers by squared distance from the eye. quakeNearestToScreenPoint ranks them by client-pixel
 * distance. Both hand forEachPickCandidate three lambdas: a consider that keeps the running best,
 * a bound that gives a lower bound of the rank key for a node's blended box, and a limit that
 * returns the current best. A batch's MarkerIndex can then skip nodes that cannot beat the best,
 * and the result matches a pass over every record. checkHover reads the NDC pointer that
 * onMouseMove stores and swells the hovered marker, while a pinned selection suppresses hover
 * altogether.
 */
#include "render/Picking.h"

#include "geo/DepthScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render {

namespace {

// A ray in quakeGroup's local space; toLocal leaves its direction at unit length, so projections
// onto it are distances along it.
struct LocalRay
{
    QVector3D origin;
    QVector3D direction;
};

// The origin is mapped as a point and the direction as a vector, so translation moves only the
// origin. A singular matrix, or a direction that maps to zero, gives no ray and no pick.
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
    // A marker behind the eye, or level with it, must lie within its pick radius of the eye
    // itself.
    if (t <= 0) return v.lengthSquared();
    return (v - ray.direction * t).lengthSquared();
}

// The key MarkerIndex::search treats as ruling a node out, whatever the limit.
constexpr float INFINITY_KEY = std::numeric_limits<float>::infinity();
// The tap fallback's bounds: a corner nearer the camera plane than this (in clip w) rules nothing
// out, and the projected rectangles are widened by a slack far beyond any rounding.
constexpr float MIN_CLIP_W = 1e-3f;
constexpr double CLIP_Z_SLACK = 1e-3;
constexpr double SCREEN_SLACK_PX = 0.5;

bool finite(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Distance from p to the nearest point of the box (0 inside).
float boxDistance(const MarkerBox& box, const QVector3D& p)
{
    // Each component is how far p lies below lo or above hi on that axis, or 0 between them; for
    // example, a box spanning x 0..2 with p.x = 5 gives 3.
    const QVector3D out(std::max({box.lo.x() - p.x(), 0.0f, p.x() - box.hi.x()}),
                        std::max({box.lo.y() - p.y(), 0.0f, p.y() - box.hi.y()}),
                        std::max({box.lo.z() - p.z(), 0.0f, p.z() - box.hi.z()}));
    return out.length();
}

// A batch smaller than this is passed over whole: its index would save less than it costs.
constexpr std::size_t INDEX_MIN_MARKERS = 256;

// Calls consider(recordIndex, position, drawnRadius) for the markers that may qualify: every
// record of a batch in order, or, where `indexed` and the batch is large enough, those its index
// (made here on the batch's first pick) reaches with bound and limit (MarkerIndex::search). Either way a
// marker is read from its slot in its batch's instance data, its position blended by the eased morph and its
// radius as the slot holds it (swollen for the hovered record), so both call consider alike.
template <class Bound, class Limit, class Consider>
void forEachPickCandidate(const MarkerState& markers, bool indexed, const Bound& bound, const Limit& limit,
                          const Consider& consider)
{
    const float morph = markers.easedMorph;
    // The blended bounds hold the blended points only between the globe and the map.
    indexed = indexed && markers.indexedPicking && morph >= 0 && morph <= 1;
    forEachBatchRange(
        markers, [&](std::size_t, const MarkerLayer& layer, std::size_t begin, std::size_t end) {
            // A batch lacking any of the three buffers contributes no candidates on either path.
            if (!layer.sphereAttr || !layer.flatAttr || !layer.radiusAttr) return;
            const float* sphere = layer.sphereAttr->data.data();
            const float* flat = layer.flatAttr->data.data();
            const float* radius = layer.radiusAttr->data.data();
            // Only slots that all three buffers hold whole are read, so visit stays in bounds
            // whichever path calls it.
            const std::size_t slotCount =
                std::min({layer.sphereAttr->data.size() / 3, layer.flatAttr->data.size() / 3,
                          layer.radiusAttr->data.size()});
            const auto visit = [&](std::size_t i) {
                // recordSlots is indexed by record, and the index hands back batch-local numbers,
                // hence begin + k below.
                const int slot = markers.recordSlots[i];
                if (slot < 0 || std::size_t(slot) >= slotCount) return;
                const std::size_t k = std::size_t(slot);
                consider(int(i), morphed(get3(sphere, k), get3(flat, k), morph), radius[k]);
            };
            if (indexed && end - begin >= INDEX_MIN_MARKERS) {
                // The index is rebuilt only when the batch's record count differs from the count
                // it was made over; an equal count reuses it.
                if (layer.pickIndex.markers() != end - begin)
                    layer.pickIndex =
                        MarkerIndex(layer.sphereAttr->data, layer.flatAttr->data, layer.radiusAttr->data,
                                    std::span(markers.recordSlots).subspan(begin, end - begin));
                // limit is read again before each node, so every improvement of the best tightens
                // the pruning of the nodes still queued.
                layer.pickIndex.search(morph, bound, limit, [&](std::uint32_t k) { visit(begin + k); });
                return;
            }
            // Small batches, disabled indexing, or a morph outside 0..1 take this full pass.
            for (std::size_t i = begin; i < end; ++i)
                visit(i);
        });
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
            // A strict comparison keeps the first candidate on equal scores, so an active volcano
            // wins a tie with a dormant one, and a lower index wins within a list.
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
    // NDC x of -1..1 spans left to right, while y is flipped because client y grows downward; for
    // example, NDC (0, 0) lands at the rectangle's centre.
    const QVector3D ndc = camera.project(world);
    // The negated test also rejects a NaN depth.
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
    // Before the map is half unrolled, the far-side test below applies.
    const bool globe = frame.morph < 0.5;
    const float R = float(geo::EARTH_RADIUS);
    const float scale = float(frame.visualScale);
    const float minRadius = float(minR);
    const float perDistance = float(frame.minRadiusPerDistance);
    int best = -1;
    float bestDistance = 0;
    const int hover = markers.hoverRecord;
    const auto consider = [&](int i, const QVector3D& pos, float drawnRadius) {
        const MarkerRecord& r = markers.quakeRecords[std::size_t(i)];
        // A fully transparent marker cannot be picked.
        if (r.baseOpacity() <= 0) return;
        // The marker's own radius: the hover swell does not widen what can be pointed at.
        const float own = i == hover ? r.radius() : drawnRadius;
        // A floor proportional to the distance from the eye, in step with the shader's minimum
        // drawn size, so a dot that small on screen stays pickable.
        const float drawnFloor = perDistance > 0 ? perDistance * (pos - local->origin).length() : 0;
        const float radius = std::max({own * scale, minRadius, drawnFloor});
        if (rayDistanceSquared(*local, pos) > radius * radius) return;
        // A marker is kept only when the eye lies outside the plane tangent to the globe at the
        // surface point above it; a marker on the hemisphere facing away is rejected.
        if (globe && QVector3D::dotProduct(pos, local->origin) < R * pos.length()) return;
        const float distance = (pos - local->origin).lengthSquared();
        // The nearest to the eye wins, and a tie goes to the lower record index. This keeps the
        // result independent of the order in which the index or the full pass delivers candidates.
        if (best >= 0 && (distance > bestDistance || (distance == bestDistance && i > best))) return;
        best = i;
        bestDistance = distance;
    };

    const QVector3D o = local->origin, d = local->direction;
    // With a non-finite input the bound could fail to be a lower bound, so the full pass is used
    // instead.
    const bool indexed = std::isfinite(scale) && std::isfinite(minRadius) && std::isfinite(perDistance) &&
                         finite(o) && finite(d);
    // Rounding of the marker tests and of the blended bounds stays far inside this.
    const float margin = 1e-5f * (o.length() + 20);
    const auto bound = [&](const MarkerBox& box, float maxRadius) -> float {
        // Per axis this takes the larger gap to the box's two faces, so its length is at least the
        // distance from the eye to any point of the box. That caps the drawn floor of every marker
        // below the node.
        const QVector3D far(std::max(std::abs(box.lo.x() - o.x()), std::abs(box.hi.x() - o.x())),
                            std::max(std::abs(box.lo.y() - o.y()), std::abs(box.hi.y() - o.y())),
                            std::max(std::abs(box.lo.z() - o.z()), std::abs(box.hi.z() - o.z())));
        // The widest pick radius any marker below the node can have.
        const float reach =
            std::max({maxRadius * scale, minRadius, perDistance * far.length(), 0.0f}) + margin;
        // The half-line against the box grown by the widest pick radius below it.
        float enter = 0, leave = std::numeric_limits<float>::infinity();
        // Slab test: each axis narrows the interval of ray parameters inside the grown box. enter
        // starts at 0, so only the half-line in front of the origin counts.
        for (int a = 0; a < 3; ++a) {
            const float lo = box.lo[a] - reach, hi = box.hi[a] + reach;
            // A ray parallel to this axis stays inside the slab throughout, or never enters it.
            if (d[a] == 0) {
                if (o[a] < lo || o[a] > hi) return INFINITY_KEY;
                continue;
            }
            float t0 = (lo - o[a]) / d[a], t1 = (hi - o[a]) / d[a];
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
            if (enter > leave) return INFINITY_KEY;
        }
        // The squared distance from the eye to the box, shrunk by the margin, can only be at or
        // below the squared distance of any marker inside; it is 0 when the eye is in the box.
        const float nearest = boxDistance(box, o) - margin;
        return nearest > 0 ? nearest * nearest : 0.0f;
    };
    // Before any hit nothing is pruned. Afterwards nodes farther than the best are skipped, but
    // nodes at exactly its distance are still visited, so the lower-index tie-break can act.
    const auto limit = [&] { return best >= 0 ? bestDistance : INFINITY_KEY; };
    forEachPickCandidate(markers, indexed, bound, limit, consider);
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
    // Never below VOLCANO_PICK_R; it grows with visualScale only above 1.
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
    // Starting at TAP_RADIUS_PX admits only markers strictly within the tap radius and prunes
    // nodes whose projection lies farther away.
    double bestDistance = TAP_RADIUS_PX;
    const auto consider = [&](int i, const QVector3D& pos, float) {
        if (markers.quakeRecords[std::size_t(i)].baseOpacity() <= 0) return;
        const std::optional<QPointF> p = toClient(camera, viewRect, groupWorld.map(pos));
        if (!p) return;
        const double distance = QLineF(*p, client).length();
        if (distance < bestDistance || (distance == bestDistance && best >= 0 && i < best)) {
            best = i;
            bestDistance = distance;
        }
    };

    // A node's box in front of the camera projects into the rectangle of its corners' images.
    const QMatrix4x4 toClip = camera.projectionMatrix() * camera.viewMatrix() * groupWorld;
    const bool indexed = std::isfinite(client.x()) && std::isfinite(client.y()) && viewRect.isValid();
    const auto bound = [&](const MarkerBox& box, float) -> float {
        const float grow = 1e-5f * (20 + std::max(box.lo.length(), box.hi.length()));
        const QVector3D lo = box.lo - QVector3D(grow, grow, grow), hi = box.hi + QVector3D(grow, grow, grow);
        double left = INFINITY_KEY, right = -INFINITY_KEY, bottom = INFINITY_KEY, top = -INFINITY_KEY;
        double nearZ = INFINITY_KEY, farZ = -INFINITY_KEY;
        for (int corner = 0; corner < 8; ++corner) {
            const QVector4D c(corner & 1 ? hi.x() : lo.x(), corner & 2 ? hi.y() : lo.y(),
                              corner & 4 ? hi.z() : lo.z(), 1.0f);
            const QVector4D clip = toClip * c;
            // Across or behind the camera plane: its image is unbounded, so nothing is ruled out.
            if (!(clip.w() > MIN_CLIP_W)) return 0.0f;
            const double x = double(clip.x()) / clip.w(), y = double(clip.y()) / clip.w(),
                         z = double(clip.z()) / clip.w();
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
            nearZ = std::min(nearZ, z);
            farZ = std::max(farZ, z);
        }
        // When the whole box lies outside the depth range, toClient would reject every marker in
        // it.
        if (farZ < -1 - CLIP_Z_SLACK || nearZ > 1 + CLIP_Z_SLACK) return INFINITY_KEY;
        const double x0 = viewRect.x() + (left + 1) / 2 * viewRect.width();
        const double x1 = viewRect.x() + (right + 1) / 2 * viewRect.width();
        // The top edge in NDC becomes the smaller client y because of the flip.
        const double y0 = viewRect.y() + (1 - top) / 2 * viewRect.height();
        const double y1 = viewRect.y() + (1 - bottom) / 2 * viewRect.height();
        // The gap from the tapped point to the projected rectangle on each axis, 0 inside it.
        const double dx = std::max({x0 - client.x(), 0.0, client.x() - x1});
        const double dy = std::max({y0 - client.y(), 0.0, client.y() - y1});
        return float(std::max(0.0, std::hypot(dx, dy) - SCREEN_SLACK_PX));
    };
    const auto limit = [&] { return float(bestDistance); };
    forEachPickCandidate(markers, indexed, bound, limit, consider);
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
    // While something is pinned, hover tracking is reset and any swell is undone.
    if (hover.pinnedRecord >= 0 || hover.pinnedVolcano.found()) {
        hover.hoverLastRecord = -1;
        hover.hoverLastVolcano = {};
        setHoverMarker(markers, -1);
        return result;
    }
    // A pointer outside -1..1, such as the one onMouseLeave sets, picks nothing.
    const bool onView = std::abs(hover.mouse.x()) <= 1 && std::abs(hover.mouse.y()) <= 1;
    if (onView && frame.camera) {
        if (!markers.quakeRecords.empty())
            result.record = pickQuakeAtNdc(markers, frame.pick, *frame.camera, hover.mouse);
        // Volcanoes are tested only when no quake was hit, so quakes take precedence.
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
        // HTML is rebuilt only for a new record or after the record list changed. Otherwise show
        // keeps the current text and just keeps the tooltip shown.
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
    // Maps the pointer to NDC: the rectangle's centre gives (0, 0) and its top-left corner gives
    // (-1, 1).
    hover.mouse = QVector2D(float((pointer.x() - viewRect.x()) / viewRect.width() * 2 - 1),
                            float(-((pointer.y() - viewRect.y()) / viewRect.height()) * 2 + 1));
    if (tooltip) tooltip->setPosition(pointer + QPointF(TOOLTIP_OFFSET_PX, TOOLTIP_OFFSET_PX));
}

void onMouseLeave(HoverState& hover, TooltipView* tooltip)
{
    // Places the pointer far outside -1..1, so the next checkHover picks nothing.
    hover.mouse = QVector2D(-10, -10);
    if (tooltip) tooltip->setShown(false);
}

bool dismissPinnedQuake(HoverState& hover, PulseState& pulses)
{
    clearSelectionPulse(pulses);
    // Reports whether a quake or a volcano was pinned before everything was cleared.
    const bool pinned = hover.pinnedRecord >= 0 || hover.pinnedVolcano.found();
    hover.pinnedRecord = -1;
    hover.pinnedVolcano = {};
    hover.clickSelectedRecord = -1;
    return pinned;
}

} // namespace render
