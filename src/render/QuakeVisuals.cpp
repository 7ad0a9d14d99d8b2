#include "render/QuakeVisuals.h"

#include "render/Facing.h"
#include "render/QuakeStyle.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

Q_LOGGING_CATEGORY(lcRender, "vellora.render")

namespace render {

namespace {

const geo::DepthScale DEFAULT_SCALE;

// At most this many cleared buffers wait for the next build (a batch uses ten).
constexpr std::size_t MAX_SPARE_BUFFERS = 20;

// A buffer of n floats, in the smallest spare one that holds n if there is one. Its values are
// left as they are (the caller writes every one) unless `fill` is given.
std::vector<float> takeBuffer(MarkerState& markers, std::size_t n, std::optional<float> fill = {})
{
    auto& spare = markers.spareBuffers;
    auto best = spare.end();
    for (auto it = spare.begin(); it != spare.end(); ++it)
        if (it->capacity() >= n && (best == spare.end() || it->capacity() < best->capacity())) best = it;
    std::vector<float> out;
    if (best != spare.end()) {
        out = std::move(*best);
        spare.erase(best);
    }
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
        if (markers.spareBuffers.size() >= MAX_SPARE_BUFFERS) return;
        markers.spareBuffers.push_back(std::move(attribute->data));
        attribute->data.clear();
    }
}

gfx::GeometryPtr makeMarkerGeometry(MarkerState& markers, int n)
{
    auto geometry = std::make_shared<gfx::Geometry>();
    geometry->setAttribute("position", {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, 3);
    geometry->setIndex({0, 1, 2, 0, 2, 3});
    const std::size_t count = std::size_t(n);
    geometry->setInstanceAttribute("instPos", takeBuffer(markers, count * 3), 3);
    geometry->setInstanceAttribute("instRadius", takeBuffer(markers, count), 1);
    geometry->setInstanceAttribute("instColor", takeBuffer(markers, count * 3), 3);
    geometry->setInstanceAttribute("instAlpha", takeBuffer(markers, count), 1);
    geometry->instanceCount = n;
    return geometry;
}

void put3(float* out, const QVector3D& v)
{
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}

// One batch of at most maxInstancesPerBatch events.
void addBatch(QuakeVisuals& q, const QuakeBuildContext& ctx,
              std::span<const quakes::QuakeRecord* const> events, float dotOpacity, float lineOpacity)
{
    const geo::DepthScale& scale = ctx.depthScale ? *ctx.depthScale : DEFAULT_SCALE;
    MarkerState& markers = q.markers;
    const int n = int(events.size());

    std::vector<char> fresh(events.size());
    int connectorCount = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        fresh[i] = isFresh(*events[i], ctx);
        if (!fresh[i]) ++connectorCount;
    }

    gfx::GeometryPtr geometry = makeMarkerGeometry(markers, n);
    MarkerLayer layer;
    layer.posAttr = geometry->attribute("instPos");
    layer.radiusAttr = geometry->attribute("instRadius");
    layer.colorAttr = geometry->attribute("instColor");
    layer.alphaAttr = geometry->attribute("instAlpha");
    layer.instanceCount = n;
    layer.recordCount = n;

    std::vector<float> lineSphere, lineFlat, lineColor, lineAlpha, lineAnchor;
    if (connectorCount > 0) {
        const std::size_t floats = std::size_t(connectorCount) * 6;
        // The morph registry keeps the two point lists; without it they are only scratch.
        lineSphere = ctx.morphs ? std::vector<float>(floats) : takeBuffer(markers, floats);
        lineFlat = ctx.morphs ? std::vector<float>(floats) : takeBuffer(markers, floats);
        lineColor = takeBuffer(markers, floats);
        lineAnchor = takeBuffer(markers, floats);
        lineAlpha = takeBuffer(markers, std::size_t(connectorCount) * 2, lineOpacity);
    }

    const float m = float(ctx.easedMorph);
    const double surfaceRadius = geo::depthToRadius(scale, 0);
    const int layerIndex = int(markers.quakeLayers.size());
    const int firstRecord = int(markers.quakeRecords.size());
    markers.quakeRecords.reserve(markers.quakeRecords.size() + events.size());
    markers.recordSlots.reserve(markers.recordSlots.size() + events.size());
    markers.easedMorph = m;
    int nextConnector = 0;
    for (int i = 0; i < n; ++i) {
        const quakes::QuakeRecord& e = *events[std::size_t(i)];
        MarkerRecord& r = markers.quakeRecords.emplace_back();
        r.quake = &e;
        r.layer = layerIndex;
        markers.recordSlots.push_back(i);
        const double mag = e.mag && std::isfinite(*e.mag) ? *e.mag : 0.0;
        const double depth = e.depthKm && std::isfinite(*e.depthKm) ? *e.depthKm : 0.0;
        r.radius = float(magRadius(mag));
        r.baseColor = depthColor(depth);
        r.baseOpacity = dotOpacity;
        r.lineBaseOpacity = lineOpacity;
        const geo::SphereDirection direction(e.lat, e.lon); // one evaluation for both points
        r.spherePos = direction.at(geo::depthToRadius(scale, depth));
        r.flatPos = geo::flatPoint(scale, e.lat, e.lon, depth, 1);
        const QVector3D pos = r.posAt(m);
        const QVector3D labelSphere = direction.at(surfaceRadius);
        const QVector3D labelFlat = r.labelFlat();

        put3(layer.posAttr->data.data() + std::size_t(i) * 3, pos);
        layer.radiusAttr->data[std::size_t(i)] = r.radius;
        put3(layer.colorAttr->data.data() + std::size_t(i) * 3, r.baseColor);
        layer.alphaAttr->data[std::size_t(i)] = dotOpacity;

        if (fresh[std::size_t(i)]) {
            r.fresh = true;
            const double phaseOffset = pulsePhaseOffset(*e.timeMs);
            const double travel = pulseTravelShare(depth);
            r.pulsePhaseOffset = float(phaseOffset);
            r.pulseTravel = float(travel);
            BeamEntry beam;
            beam.sphereA = labelSphere;
            beam.sphereB = r.spherePos;
            beam.flatA = labelFlat;
            beam.flatB = r.flatPos;
            beam.baseColor = r.baseColor;
            beam.baseRadius = float(r.radius * QUAKE_BEAM_RADIUS_FRAC);
            beam.pulsePhaseOffset = phaseOffset;
            beam.pulseTravel = travel;
            q.beams.recentBeams.push_back(beam);
            addPulseRing(q.pulses, scale, e.lat, e.lon, mag, depth, *e.timeMs);
            q.labels.labelledQuakes.push_back(firstRecord + i);
        } else {
            r.lineIndex = nextConnector++;
            const std::size_t v = std::size_t(r.lineIndex) * 6;
            put3(&lineSphere[v], labelSphere);
            put3(&lineSphere[v + 3], r.spherePos);
            put3(&lineFlat[v], labelFlat);
            put3(&lineFlat[v + 3], r.flatPos);
            put3(&lineColor[v], r.baseColor);
            put3(&lineColor[v + 3], r.baseColor);
            put3(&lineAnchor[v], pos);
            put3(&lineAnchor[v + 3], pos);
        }
    }

    if (connectorCount > 0) {
        auto lineGeometry = std::make_shared<gfx::Geometry>();
        std::vector<float> position = takeBuffer(markers, lineSphere.size());
        for (std::size_t k = 0; k < position.size(); ++k)
            position[k] = lineSphere[k] + (lineFlat[k] - lineSphere[k]) * m;
        lineGeometry->setAttribute("position", std::move(position), 3);
        lineGeometry->setAttribute("aColor", std::move(lineColor), 3);
        lineGeometry->setAttribute("aAlpha", std::move(lineAlpha), 1);
        lineGeometry->setAttribute("aAnchor", std::move(lineAnchor), 3);
        if (ctx.morphs) {
            geo::registerMorph(*ctx.morphs, lineGeometry, std::move(lineSphere), std::move(lineFlat),
                               ctx.easedMorph, true);
        } else if (markers.spareBuffers.size() + 2 <= MAX_SPARE_BUFFERS) {
            markers.spareBuffers.push_back(std::move(lineSphere));
            markers.spareBuffers.push_back(std::move(lineFlat));
        }
        layer.lines = gfx::makeLines(lineGeometry, makeConnectorMaterial());
        layer.lines->name = "quakeConnectors";
        layer.lines->frustumCulled = false;
        layer.lines->visible = markers.showDepthLines;
        layer.lineColorAttr = lineGeometry->attribute("aColor");
        layer.lineAlphaAttr = lineGeometry->attribute("aAlpha");
        layer.lineAnchorAttr = lineGeometry->attribute("aAnchor");
        q.quakeGroup->add(layer.lines);
    }

    layer.mesh = gfx::makeInstancedMesh(geometry, makeMarkerMaterial());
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
    if (quakes.pulseGroup) initPulses(quakes.pulses, *quakes.pulseGroup, reducedMotion);
}

bool isFresh(const quakes::QuakeRecord& record, const QuakeBuildContext& ctx)
{
    if (ctx.aftershockReplay || !record.timeMs) return false;
    return ctx.wallNowMs - *record.timeMs < PULSE_WINDOW_MS;
}

quakes::FeatureList addQuakeLayer(QuakeVisuals& q, const QuakeBuildContext& ctx,
                                  const quakes::FeatureList& features, float dotOpacity, float lineOpacity)
{
    if (!features || features->empty() || !q.quakeGroup) return quakes::emptyFeatureList();
    cancelMarkerSort(q.markers); // the worker reads the records about to grow
    std::vector<const quakes::QuakeRecord*>& kept = q.markers.keptScratch;
    kept.clear();
    kept.reserve(features->size());
    for (const quakes::QuakeRecord& e : *features) {
        // Non-finite coordinates are dropped by the parsers; a stray one never reaches a buffer.
        if (!std::isfinite(e.lat) || !std::isfinite(e.lon)) continue;
        if (quakes::withinMagnitudeFilter(e, ctx.magnitudeFilter)) kept.push_back(&e);
    }
    if (ctx.inXr) {
        const std::size_t budget = std::size_t(std::max(q.markers.xrBudget, 0));
        if (kept.size() > budget) {
            std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) {
                return quakes::magOrZero(*a) > quakes::magOrZero(*b);
            });
            kept.resize(budget);
        }
        q.markers.xrBudget -= int(kept.size());
    }
    if (kept.empty()) return quakes::emptyFeatureList();

    const std::size_t cap = std::size_t(std::max(q.markers.maxInstancesPerBatch, 1));
    if (kept.size() > cap)
        qCInfo(lcRender, "%zu markers exceed one draw's %zu; drawn as %zu batches", kept.size(), cap,
               (kept.size() + cap - 1) / cap);
    q.markers.sources.push_back(features); // the records point into it
    for (std::size_t first = 0; first < kept.size(); first += cap) {
        const std::size_t count = std::min(cap, kept.size() - first);
        addBatch(q, ctx, std::span(kept).subspan(first, count), dotOpacity, lineOpacity);
    }
    ++q.markers.recordsRevision;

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
    resetDayTrail(q.trail);
    clearQuakes(q, ctx.morphs);
    quakes::FeatureList drawn = addQuakeLayer(q, ctx, features, QUAKE_DOT_OPACITY, QUAKE_LINE_OPACITY);
    if (q.hooks.updateStats) q.hooks.updateStats(drawn);
    return drawn;
}

void clearQuakes(QuakeVisuals& q, geo::MorphRegistry* morphs)
{
    q.markers.xrBudget = XR_MAX_MARKERS;
    clearPulseRings(q.pulses);
    if (q.hooks.dismissPinnedQuake) q.hooks.dismissPinnedQuake();
    if (morphs) geo::removeTransientMorphs(*morphs);
    for (MarkerLayer& layer : q.markers.quakeLayers) {
        keepBuffers(q.markers, *layer.mesh->geometry, {"instPos", "instRadius", "instColor", "instAlpha"});
        if (layer.lines)
            keepBuffers(q.markers, *layer.lines->geometry, {"position", "aColor", "aAlpha", "aAnchor"});
    }
    if (q.quakeGroup) q.quakeGroup->clear();
    cancelMarkerSort(q.markers);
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
    clearQuakes(q, ctx.morphs);
    quakes::FeatureList drawn =
        addQuakeLayer(q, ctx, concatenateTrail(q.trail), QUAKE_DOT_OPACITY, QUAKE_LINE_OPACITY);
    if (!q.trail.dayHistory.empty() && q.hooks.updateStats) q.hooks.updateStats(drawn);
    return drawn;
}

void rebuildCurrentQuakes(QuakeVisuals& q, const QuakeBuildContext& ctx, QuakeView view,
                          const quakes::FeatureList& allFeatures)
{
    if (view != QuakeView::Live) return;
    if (!q.trail.dayHistory.empty())
        renderDayTrail(q, ctx);
    else if (allFeatures && !allFeatures->empty())
        buildQuakes(q, ctx, allFeatures);
}

void setShowQuakes(QuakeVisuals& q, bool on)
{
    q.markers.showQuakes = on;
    if (q.quakeGroup) q.quakeGroup->visible = on;
}

} // namespace render
