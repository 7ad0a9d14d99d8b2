#include "render/Facing.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

double smoothstep(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

FacingSignature signatureOf(const FacingInput& in, const QMatrix4x4& world)
{
    FacingSignature s{};
    s[0] = in.camPos.x();
    s[1] = in.camPos.y();
    s[2] = in.camPos.z();
    s[3] = in.morph;
    s[4] = in.backMin;
    s[5] = in.quakesOpacity;
    s[6] = in.depthLinesOpacity;
    const float* m = world.constData();
    for (int i = 0; i < 16; ++i)
        s[std::size_t(7 + i)] = m[i];
    return s;
}

} // namespace

double facingBrightness(double facing, double backMin)
{
    return backMin + smoothstep(-FACING_BAND, FACING_BAND, facing) * (1 - backMin);
}

void sortQuakeMarkers(MarkerState& markers, const QMatrix4x4& groupWorld, QVector3D camPos)
{
    bool invertible = false;
    const QVector3D local = groupWorld.inverted(&invertible).map(camPos);
    if (!invertible) return;
    std::vector<MarkerRecord>& records = markers.quakeRecords;
    auto& scratch = markers.sortScratch;
    std::size_t begin = 0;
    while (begin < records.size()) {
        const int layerIndex = records[begin].layer;
        std::size_t end = begin + 1;
        while (end < records.size() && records[end].layer == layerIndex)
            ++end;
        MarkerLayer& layer = markers.quakeLayers[std::size_t(layerIndex)];
        const int count = int(end - begin);
        if (count >= 2 && count == layer.instanceCount && count == layer.recordCount) {
            scratch.clear();
            for (std::size_t i = begin; i < end; ++i)
                scratch.emplace_back((records[i].pos - local).lengthSquared(), int(i));
            std::stable_sort(scratch.begin(), scratch.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            float* pos = layer.posAttr->data.data();
            float* radius = layer.radiusAttr->data.data();
            for (int k = 0; k < count; ++k) {
                const int ri = scratch[std::size_t(k)].second;
                MarkerRecord& r = records[std::size_t(ri)];
                r.index = k;
                pos[k * 3] = r.pos.x();
                pos[k * 3 + 1] = r.pos.y();
                pos[k * 3 + 2] = r.pos.z();
                radius[k] = float(r.radius * (ri == markers.hoverRecord ? HOVER_SWELL : 1.0));
            }
            layer.mesh->geometry->markDirty("instPos");
            layer.mesh->geometry->markDirty("instRadius");
        }
        begin = end;
    }
}

namespace {

// The facing uniforms of every batch: the vertex stages dim from these.
void writeFacingUniforms(MarkerState& markers, const FacingInput& in, const QMatrix4x4& world)
{
    const QVector3D flatNormal = world.mapVector(QVector3D(0, 0, 1)).normalized();
    const float morph = in.morph > 0 ? float(in.easedMorph) : 0.0f;
    auto put = [&](gfx::Material& material, double opacity) {
        material.uniforms["facingCamera"] = in.camPos;
        material.uniforms["flatNormal"] = flatNormal;
        material.uniforms["facingMorph"] = morph;
        material.uniforms["backMin"] = float(in.backMin);
        material.uniforms["layerOpacity"] = float(opacity);
    };
    for (MarkerLayer& layer : markers.quakeLayers) {
        gfx::Material& material = *layer.mesh->material;
        material.uniforms["visualScale"] = float(in.visualScale);
        material.uniforms["minRadiusPerDepth"] = float(in.minRadiusPerDepth);
        put(material, in.quakesOpacity);
        if (layer.lines) put(*layer.lines->material, in.depthLinesOpacity);
    }
}

// Writes a record's own colour (flashed if fresh) and opacity into its marker slot.
void writeMarkerSlot(MarkerState& markers, const MarkerRecord& r, double clockMs)
{
    MarkerLayer& layer = markers.quakeLayers[std::size_t(r.layer)];
    if (r.index < 0 || r.index >= layer.instanceCount) return;
    QVector3D color = r.baseColor;
    if (r.fresh) {
        const double spark = pulseSpark(pulsePhase(clockMs, r.pulsePhaseOffset), r.pulseTravel);
        color += (QVector3D(1, 1, 1) - color) * float(PULSE_MARKER_FLASH * spark);
    }
    float* c = layer.colorAttr->data.data() + std::size_t(r.index) * 3;
    c[0] = color.x();
    c[1] = color.y();
    c[2] = color.z();
    layer.alphaAttr->data[std::size_t(r.index)] = r.baseOpacity;
}

void writeConnector(MarkerState& markers, const MarkerRecord& r)
{
    MarkerLayer& layer = markers.quakeLayers[std::size_t(r.layer)];
    if (r.lineIndex < 0 || !layer.lineColorAttr) return;
    float* c = layer.lineColorAttr->data.data() + std::size_t(r.lineIndex) * 6;
    for (int v = 0; v < 2; ++v) {
        c[v * 3] = r.lineBaseColor.x();
        c[v * 3 + 1] = r.lineBaseColor.y();
        c[v * 3 + 2] = r.lineBaseColor.z();
    }
    float* a = layer.lineAlphaAttr->data.data() + std::size_t(r.lineIndex) * 2;
    a[0] = a[1] = r.lineBaseOpacity;
}

} // namespace

FacingResult updateQuakeFacing(QuakeVisuals& q, const FacingInput& in)
{
    FacingResult result;
    MarkerState& markers = q.markers;
    if (markers.quakeRecords.empty() || !q.quakeGroup) return result;
    q.quakeGroup->updateWorldMatrix();
    const QMatrix4x4& world = q.quakeGroup->worldMatrix;
    writeFacingUniforms(markers, in, world);

    BeamFrame beamFrame{in.visualScale,         in.backMin,          in.camPos, in.clockMs, in.easedMorph,
                        markers.showDepthLines, in.depthLinesOpacity};

    // A changed view costs only the uniforms above and a pending sort; changed records or
    // opacities (facingDirty) rewrite every slot's own values.
    const FacingSignature signature = signatureOf(in, world);
    const bool viewChanged = !markers.lastSignature || *markers.lastSignature != signature;
    bool rewriteLines = markers.facingDirty || markers.seenRevision != markers.recordsRevision;
    bool rewriteMarkers = rewriteLines;
    if (viewChanged || rewriteLines) markers.sortPending = true;
    markers.lastSignature = signature;
    const qint64 now = qint64(in.clockMs);
    if (markers.sortPending && now - markers.lastSortMs > SORT_INTERVAL_MS) {
        sortQuakeMarkers(markers, world, in.camPos);
        markers.sortPending = false;
        markers.lastSortMs = now;
        result.sorted = true;
        rewriteMarkers = true; // the slots were renumbered
    }
    result.fullPass = viewChanged || rewriteMarkers;

    if (rewriteLines) {
        markers.facingDirty = false;
        markers.seenRevision = markers.recordsRevision;
        markers.freshRecords.clear();
        for (std::size_t i = 0; i < markers.quakeRecords.size(); ++i)
            if (markers.quakeRecords[i].fresh) markers.freshRecords.push_back(int(i));
    }
    if (rewriteMarkers) {
        for (const MarkerRecord& r : markers.quakeRecords)
            writeMarkerSlot(markers, r, in.clockMs);
        if (rewriteLines)
            for (const MarkerRecord& r : markers.quakeRecords)
                writeConnector(markers, r);
    } else {
        // The flash of fresh events changes every frame.
        for (int i : markers.freshRecords)
            writeMarkerSlot(markers, markers.quakeRecords[std::size_t(i)], in.clockMs);
    }

    if (rewriteMarkers || !markers.freshRecords.empty()) {
        for (MarkerLayer& layer : markers.quakeLayers) {
            layer.mesh->geometry->markDirty("instColor");
            if (rewriteMarkers) layer.mesh->geometry->markDirty("instAlpha");
            if (rewriteLines && layer.lines) {
                layer.lines->geometry->markDirty("aColor");
                layer.lines->geometry->markDirty("aAlpha");
            }
        }
    }
    updateRecentBeams(q.beams, *q.quakeGroup, beamFrame);
    return result;
}

} // namespace render
