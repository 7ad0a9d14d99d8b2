/*
 * Builds the drawn quake layer: addQuakeLayer filters a feature list and splits it into batches,
 * and addBatch writes each batch's instanced markers plus shared-instance connector lines for
 * events that are not fresh, while fresh events get a beam, a pulse ring and a label candidate
 * instead. Every drawn event gets a MarkerRecord pointing into a feature list held in
 * markers.sources, so that list must outlive the records. clearQuakes cancels the marker sort,
 * hands float buffers to a small spare pool and empties every structure; buildQuakes and
 * renderDayTrail clear before adding, and the next build draws its buffers from that pool.
 */
#include "render/QuakeVisuals.h"

#include "render/Facing.h"
#include "render/InstanceData.h"
#include "render/QuakeStyle.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

Q_LOGGING_CATEGORY(lcRender, "vellora.render")

namespace render {

namespace {

// Used when the build context carries no depth scale.
const geo::DepthScale DEFAULT_SCALE;

// At most this many cleared float buffers wait for the next build (a batch uses four).
constexpr std::size_t MAX_SPARE_BUFFERS = 10;

// A buffer of n floats, in the smallest spare one that holds n if there is one. Its values are
// left as they are (the caller writes every one) unless `fill` is given.
std::vector<float> takeBuffer(MarkerState& markers, std::size_t n, std::optional<float> fill = {})
{
    auto& spare = markers.spareBuffers;
    auto best = spare.end();
    // Best fit: with spares of capacity 300, 120 and 90 and n = 100, the 120 one is taken; with
    // none large enough the buffer is newly allocated.
    for (auto it = spare.begin(); it != spare.end(); ++it)
        if (it->capacity() >= n && (best == spare.end() || it->capacity() < best->capacity())) best = it;
    std::vector<float> out;
    if (best != spare.end()) {
        out = std::move(*best);
        spare.erase(best);
    }
    // resize leaves whatever a reused buffer held, so callers without a fill must write every
    // value.
    if (fill)
        out.assign(n, *fill);
    else
        out.resize(n);
    return out;
}

// Hands the float buffers of a geometry that is being dropped to the next build.
void keepBuffers(MarkerState& markers, gfx::Geometry& geometry, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        gfx::Attribute* attribute = geometry.attribute(name);
        if (!attribute || attribute->data.capacity() == 0) continue;
        // Once the pool holds ten buffers the remaining names are not kept and their storage goes
        // with the geometry.
        if (markers.spareBuffers.size() >= MAX_SPARE_BUFFERS) return;
        markers.spareBuffers.push_back(std::move(attribute->data));
        // A moved-from vector is valid but not known to be empty; clear makes the attribute empty.
        attribute->data.clear();
    }
}

gfx::GeometryPtr makeMarkerGeometry(MarkerState& markers, int n)
{
    auto geometry = std::make_shared<gfx::Geometry>();
    // A quad from -1 to 1 in x and y, two triangles, repeated once per instance.
    geometry->setAttribute("position", {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, 3);
    geometry->setIndex({0, 1, 2, 0, 2, 3});
    const std::size_t count = std::size_t(n);
    geometry->setInstanceAttribute("instSphere", takeBuffer(markers, count * 3), 3);
    geometry->setInstanceAttribute("instFlat", takeBuffer(markers, count * 3), 3);
    geometry->setInstanceAttribute("instRadius", takeBuffer(markers, count), 1);
    // Only one colour buffer is kept spare; resetting it leaves the moved-from member known empty.
    std::vector<std::uint8_t> colors = std::move(markers.spareColors);
    markers.spareColors = {};
    colors.resize(count * 4);
    geometry->setInstanceByteAttribute("instColor", std::move(colors), 4);
    geometry->setInstanceAttribute("instLineAlpha", takeBuffer(markers, count), 1);
    geometry->instanceCount = n;
    return geometry;
}

// The connectors of a batch: its vertex pair is the surface end (x = 0) and the hypocentre (x = 1),
// drawn once for each instance of the markers' geometry, whose data it reads.
gfx::GeometryPtr makeConnectorGeometry(const gfx::GeometryPtr& markerGeometry)
{
    auto geometry = std::make_shared<gfx::Geometry>();
    geometry->setAttribute("position", {0, 0, 0, 1, 0, 0}, 3);
    // It has no instance data of its own: it reads the marker geometry's, whose instance count it
    // copies.
    geometry->shareInstances(markerGeometry);
    geometry->instanceCount = markerGeometry->instanceCount;
    return geometry;
}

// One batch of at most maxInstancesPerBatch events.
void addBatch(QuakeVisuals& q, const QuakeBuildContext& ctx,
              std::span<const quakes::QuakeRecord* const> events, float dotOpacity, float lineOpacity)
{
    const geo::DepthScale& scale = ctx.depthScale ? *ctx.depthScale : DEFAULT_SCALE;
    MarkerState& markers = q.markers;
    const int n = int(events.size());

    int connectorCount = 0;

    gfx::GeometryPtr geometry = makeMarkerGeometry(markers, n);
    MarkerLayer layer;
    layer.sphereAttr = geometry->attribute("instSphere");
    layer.flatAttr = geometry->attribute("instFlat");
    layer.radiusAttr = geometry->attribute("instRadius");
    layer.colorAttr = geometry->attribute("instColor");
    layer.lineAlphaAttr = geometry->attribute("instLineAlpha");
    layer.instanceCount = n;
    layer.recordCount = n;

    gfx::PointBox sphereBox, flatBox; // of both ends of every connector

    const float m = float(ctx.easedMorph);
    const double surfaceRadius = geo::depthToRadius(scale, 0);
    // The index this layer will have once pushed at the end, and the quakeRecords index of the
    // batch's first record, used for label candidates.
    const int layerIndex = int(markers.quakeLayers.size());
    const int firstRecord = int(markers.quakeRecords.size());
    markers.quakeRecords.reserve(markers.quakeRecords.size() + events.size());
    markers.recordSlots.reserve(markers.recordSlots.size() + events.size());
    markers.easedMorph = m;
    // The opacities as the records keep them, so that a slot holds what its record says.
    MarkerRecord asKept;
    asKept.setBaseOpacity(dotOpacity);
    asKept.setLineBaseOpacity(lineOpacity);
    const quint8 dotSteps = asKept.opacitySteps, lineSteps = asKept.lineOpacitySteps;
    const float line = asKept.lineBaseOpacity();
    const std::uint8_t dotByte = asKept.opacityByte();
    const float surface = float(surfaceRadius);
    for (int i = 0; i < n; ++i) {
        const quakes::QuakeRecord& e = *events[std::size_t(i)];
        MarkerRecord& r = markers.quakeRecords.emplace_back();
        r.quake = &e;
        r.layer = quint16(layerIndex);
        markers.recordSlots.push_back(i);
        // A missing or non-finite magnitude or depth counts as 0, giving the smallest radius
        // (0.015) and the surface colour.
        const double mag = e.mag && std::isfinite(*e.mag) ? *e.mag : 0.0;
        const double depth = e.depthKm && std::isfinite(*e.depthKm) ? *e.depthKm : 0.0;
        const float radius = magRadius(mag);
        const Rgb8 rgb = depthColor8(depth);
        r.depthRgb = {quint8(rgb.r), quint8(rgb.g), quint8(rgb.b)};
        r.opacitySteps = dotSteps;
        r.lineOpacitySteps = lineSteps;
        const geo::SphereDirectionF direction(e.lat, e.lon); // one evaluation for both points
        const QVector3D spherePos = direction.at(float(geo::depthToRadius(scale, depth)));
        const QVector3D flatPos = geo::flatPoint(scale, e.lat, e.lon, depth, 1);
        // The map point dropped to z = 0: the surface end of connector and beam on the map.
        const QVector3D labelFlat(flatPos.x(), flatPos.y(), 0);

        const std::size_t k = std::size_t(i);
        put3(layer.sphereAttr->data.data() + k * 3, spherePos);
        put3(layer.flatAttr->data.data() + k * 3, flatPos);
        layer.radiusAttr->data[k] = radius;
        putRgba8(layer.colorAttr->bytes.data() + k * 4, r.depthRgb, dotByte);
        // Fresh events keep -1 because they draw a beam instead of a connector.
        layer.lineAlphaAttr->data[k] = -1; // until a connector is known below

        if (isFresh(e, ctx)) {
            r.fresh = true;
            // isFresh passes only events that have a time, so dereferencing timeMs here holds.
            const double phaseOffset = pulsePhaseOffset(*e.timeMs);
            const double travel = pulseTravelShare(depth);
            BeamEntry beam;
            beam.sphereA = direction.at(surface);
            beam.sphereB = spherePos;
            beam.flatA = labelFlat;
            beam.flatB = flatPos;
            beam.baseColor = r.baseColor();
            beam.baseRadius = float(radius * QUAKE_BEAM_RADIUS_FRAC);
            beam.pulsePhaseOffset = phaseOffset;
            beam.pulseTravel = travel;
            q.beams.recentBeams.push_back(beam);
            addPulseRing(q.pulses, scale, e.lat, e.lon, mag, depth, *e.timeMs);
            // firstRecord + i indexes quakeRecords across all batches, not just this one.
            q.labels.labelledQuakes.push_back(firstRecord + i);
        } else {
            ++connectorCount;
            layer.lineAlphaAttr->data[k] = line;
            // Both ends go into the boxes so each bound covers whole segments in its mode.
            sphereBox.add(spherePos);
            sphereBox.add(direction.at(surface));
            flatBox.add(flatPos);
            flatBox.add(labelFlat);
        }
    }

    // A batch made only of fresh events gets no connector object.
    if (connectorCount > 0) {
        const gfx::GeometryPtr lineGeometry = makeConnectorGeometry(geometry);
        layer.lineSphereBound = sphereBox.sphere();
        layer.lineFlatBound = flatBox.sphere();
        // The bound follows the morph as the instances do; with culling off it never hides the
        // batch.
        lineGeometry->boundingSphere = blendedBound(layer.lineSphereBound, layer.lineFlatBound, m);
        layer.lines = gfx::makeInstancedLines(lineGeometry, makeConnectorMaterial(m, float(surfaceRadius)));
        layer.lines->name = "quakeConnectors";
        layer.lines->frustumCulled = false;
        layer.lines->visible = markers.showDepthLines;
        q.quakeGroup->add(layer.lines);
    }

    layer.mesh = gfx::makeInstancedMesh(geometry, makeMarkerMaterial(m));
    layer.mesh->name = "quakeMarkers";
    layer.mesh->frustumCulled = false;
    q.quakeGroup->add(layer.mesh);
    markers.quakeLayers.push_back(std::move(layer));
}

} // namespace

void initQuakeVisuals(QuakeVisuals& quakes, gfx::NodePtr quakeGroup, gfx::NodePtr pulseGroup,
                      bool reducedMotion)
{
    quakes.quakeGroup = std::move(quakeGroup);
    quakes.pulseGroup = std::move(pulseGroup);
    // Without a pulse group the pulse state is left as it is.
    if (quakes.pulseGroup) initPulses(quakes.pulses, *quakes.pulseGroup, reducedMotion);
}

bool isFresh(const quakes::QuakeRecord& record, const QuakeBuildContext& ctx)
{
    if (ctx.aftershockReplay || !record.timeMs) return false;
    // Replays never pulse. Age is taken against wallNowMs; a time later than it gives a negative
    // age and counts as fresh.
    return ctx.wallNowMs - *record.timeMs < PULSE_WINDOW_MS;
}

quakes::FeatureList addQuakeLayer(QuakeVisuals& q, const QuakeBuildContext& ctx,
                                  const quakes::FeatureList& features, float dotOpacity, float lineOpacity)
{
    // Returns the features actually drawn, or the empty list when nothing is drawn.
    if (!features || features->empty() || !q.quakeGroup) return quakes::emptyFeatureList();
    cancelMarkerSort(q.markers); // the worker reads the records about to grow and their points
    std::vector<const quakes::QuakeRecord*>& kept = q.markers.keptScratch;
    kept.clear();
    kept.reserve(features->size());
    for (const quakes::QuakeRecord& e : *features) {
        // Non-finite coordinates are dropped by the parsers; a stray one never reaches a buffer.
        if (!std::isfinite(e.lat) || !std::isfinite(e.lon)) continue;
        if (quakes::withinMagnitudeFilter(e, ctx.magnitudeFilter)) kept.push_back(&e);
    }
    if (ctx.inXr) {
        // A negative budget counts as 0. Example: budget 500 and 800 kept events keep the 500
        // largest magnitudes, ties in list order.
        const std::size_t budget = std::size_t(std::max(q.markers.xrBudget, 0));
        if (kept.size() > budget) {
            std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) {
                return quakes::magOrZero(*a) > quakes::magOrZero(*b);
            });
            kept.resize(budget);
        }
    }
    if (kept.empty()) return quakes::emptyFeatureList();

    // A cap of at least 1 keeps the ceiling division defined: 2500 events with cap 1000 give 3
    // batches.
    const std::size_t cap = std::size_t(std::max(q.markers.maxInstancesPerBatch, 1));
    const std::size_t batches = (kept.size() + cap - 1) / cap;
    // The whole list is refused rather than partly drawn, and before the headset budget is
    // charged.
    if (q.markers.quakeLayers.size() + batches > MAX_MARKER_BATCHES) {
        qCWarning(lcRender, "%zu more marker batches exceed the %zu a view holds; not drawn", batches,
                  MAX_MARKER_BATCHES);
        return quakes::emptyFeatureList();
    }
    if (ctx.inXr) q.markers.xrBudget -= int(kept.size()); // only what is drawn takes from the budget
    if (kept.size() > cap)
        qCInfo(lcRender, "%zu markers exceed one draw's %zu; drawn as %zu batches", kept.size(), cap,
               batches);
    // Records hold raw pointers into this list; holding the shared list here keeps them valid
    // until clearQuakes.
    q.markers.sources.push_back(features); // the records point into it
    for (std::size_t first = 0; first < kept.size(); first += cap) {
        const std::size_t count = std::min(cap, kept.size() - first);
        addBatch(q, ctx, std::span(kept).subspan(first, count), dotOpacity, lineOpacity);
    }
    // The revision tells readers of the records that they changed.
    ++q.markers.recordsRevision;

    // With nothing dropped the input list is returned as is; otherwise copies of the kept events
    // in drawn order, which in a headset is by magnitude.
    if (kept.size() == features->size()) return features;
    std::vector<quakes::QuakeRecord> drawn;
    drawn.reserve(kept.size());
    for (const quakes::QuakeRecord* e : kept)
        drawn.push_back(*e);
    return quakes::makeFeatureList(std::move(drawn));
}

quakes::FeatureList buildQuakes(QuakeVisuals& q, const QuakeBuildContext& ctx,
                                const quakes::FeatureList& features)
{
    // buildQuakes resets the trail first; renderDayTrail, which draws the trail, does not.
    resetDayTrail(q.trail);
    clearQuakes(q);
    quakes::FeatureList drawn = addQuakeLayer(q, ctx, features, QUAKE_DOT_OPACITY, QUAKE_LINE_OPACITY);
    if (q.hooks.updateStats) q.hooks.updateStats(drawn);
    return drawn;
}

void clearQuakes(QuakeVisuals& q)
{
    cancelMarkerSort(q.markers); // the worker reads the records and the batches' points
    // The headset budget starts full after each clear; addQuakeLayer spends it.
    q.markers.xrBudget = XR_MAX_MARKERS;
    clearPulseRings(q.pulses);
    if (q.hooks.dismissPinnedQuake) q.hooks.dismissPinnedQuake();
    // Buffers are harvested before the group and layers are cleared below, while the layers still
    // reach their geometries.
    for (MarkerLayer& layer : q.markers.quakeLayers) {
        keepBuffers(q.markers, *layer.mesh->geometry,
                    {"instSphere", "instFlat", "instRadius", "instLineAlpha"});
        gfx::Attribute* colors = layer.mesh->geometry->attribute("instColor");
        // Only a colour buffer larger than the current spare replaces it.
        if (colors && colors->bytes.capacity() > q.markers.spareColors.capacity())
            q.markers.spareColors = std::move(colors->bytes);
    }
    if (q.quakeGroup) q.quakeGroup->clear();
    q.markers.quakeRecords.clear();
    q.markers.recordSlots.clear();
    q.markers.sources.clear();
    q.markers.quakeLayers.clear();
    q.markers.freshRecords.clear();
    q.markers.hoverRecord = -1;
    ++q.markers.recordsRevision;
    q.beams.recentBeams.clear();
    q.beams.mesh.reset();
    q.beams.capacity = 0;
    q.beams.drawn = 0;
    clearQuakeLabels(q.labels);
}

quakes::FeatureList renderDayTrail(QuakeVisuals& q, const QuakeBuildContext& ctx)
{
    clearQuakes(q);
    quakes::FeatureList drawn =
        addQuakeLayer(q, ctx, concatenateTrail(q.trail), QUAKE_DOT_OPACITY, QUAKE_LINE_OPACITY);
    // Stats are updated only when there is day history.
    if (!q.trail.dayHistory.empty() && q.hooks.updateStats) q.hooks.updateStats(drawn);
    return drawn;
}

void rebuildCurrentQuakes(QuakeVisuals& q, const QuakeBuildContext& ctx, QuakeView view,
                          const quakes::FeatureList& allFeatures)
{
    // Only the live view rebuilds; the trail takes precedence, and with neither trail nor features
    // the current markers stay.
    if (view != QuakeView::Live) return;
    if (!q.trail.dayHistory.empty())
        renderDayTrail(q, ctx);
    else if (allFeatures && !allFeatures->empty())
        buildQuakes(q, ctx, allFeatures);
}

void setShowQuakes(QuakeVisuals& q, bool on)
{
    // The flag is stored even when there is no group to hide.
    q.markers.showQuakes = on;
    if (q.quakeGroup) q.quakeGroup->visible = on;
}

} // namespace render
