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

// Column-major affine transform, without QMatrix4x4::map's projective branch.
struct Affine
{
    explicit Affine(const QMatrix4x4& m) { std::copy_n(m.constData(), 16, e); }
    QVector3D map(const QVector3D& p) const
    {
        return {e[0] * p.x() + e[4] * p.y() + e[8] * p.z() + e[12],
                e[1] * p.x() + e[5] * p.y() + e[9] * p.z() + e[13],
                e[2] * p.x() + e[6] * p.y() + e[10] * p.z() + e[14]};
    }
    float e[16];
};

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

FacingResult updateQuakeFacing(QuakeVisuals& q, const FacingInput& in)
{
    FacingResult result;
    MarkerState& markers = q.markers;
    if (markers.quakeRecords.empty() || !q.quakeGroup) return result;
    q.quakeGroup->updateWorldMatrix();
    const QMatrix4x4& world = q.quakeGroup->worldMatrix;

    for (MarkerLayer& layer : markers.quakeLayers) {
        layer.mesh->material->uniforms["visualScale"] = float(in.visualScale);
        layer.mesh->material->uniforms["minRadiusPerDepth"] = float(in.minRadiusPerDepth);
    }

    BeamFrame beamFrame{in.visualScale,         in.backMin,          in.camPos, in.clockMs, in.easedMorph,
                        markers.showDepthLines, in.depthLinesOpacity};

    const FacingSignature signature = signatureOf(in, world);
    bool full = markers.facingDirty || markers.seenRevision != markers.recordsRevision ||
                !markers.lastSignature || *markers.lastSignature != signature;
    if (full) markers.sortPending = true;
    markers.lastSignature = signature;
    const qint64 now = qint64(in.clockMs);
    if (markers.sortPending && now - markers.lastSortMs > SORT_INTERVAL_MS) {
        sortQuakeMarkers(markers, world, in.camPos);
        markers.sortPending = false;
        markers.lastSortMs = now;
        result.sorted = true;
        full = true;
    }

    if (full) {
        markers.facingDirty = false;
        markers.seenRevision = markers.recordsRevision;
        markers.freshRecords.clear();
        for (std::size_t i = 0; i < markers.quakeRecords.size(); ++i)
            if (markers.quakeRecords[i].fresh) markers.freshRecords.push_back(int(i));
    } else if (markers.freshRecords.empty()) {
        updateRecentBeams(q.beams, *q.quakeGroup, beamFrame);
        return result;
    }
    result.fullPass = full;

    const Affine toWorld(world);
    const QVector3D flatNormal = world.mapVector(QVector3D(0, 0, 1)).normalized();
    const float m = float(in.easedMorph);
    const double backMin = in.backMin;
    auto shade = [&](MarkerRecord& r) {
        const QVector3D w = toWorld.map(r.pos);
        QVector3D normal = w.normalized();
        if (in.morph > 0) normal = (normal + (flatNormal - normal) * m).normalized();
        const double facing = QVector3D::dotProduct(normal, (in.camPos - w).normalized());
        const double brightness = facingBrightness(facing, backMin);
        QVector3D color = r.baseColor;
        if (r.fresh) {
            const double spark = pulseSpark(pulsePhase(in.clockMs, r.pulsePhaseOffset), r.pulseTravel);
            color += (QVector3D(1, 1, 1) - color) * float(PULSE_MARKER_FLASH * spark);
        }
        color *= float(brightness);
        MarkerLayer& layer = markers.quakeLayers[std::size_t(r.layer)];
        if (r.index >= 0 && r.index < layer.instanceCount) {
            float* c = layer.colorAttr->data.data() + std::size_t(r.index) * 3;
            c[0] = color.x();
            c[1] = color.y();
            c[2] = color.z();
            layer.alphaAttr->data[std::size_t(r.index)] =
                float(r.baseOpacity * brightness * in.quakesOpacity);
        }
        if (r.lineIndex >= 0 && layer.lineColorAttr) {
            const QVector3D lineColor = r.lineBaseColor * float(brightness);
            const float alpha = float(r.lineBaseOpacity * brightness * in.depthLinesOpacity);
            float* c = layer.lineColorAttr->data.data() + std::size_t(r.lineIndex) * 6;
            for (int v = 0; v < 2; ++v) {
                c[v * 3] = lineColor.x();
                c[v * 3 + 1] = lineColor.y();
                c[v * 3 + 2] = lineColor.z();
            }
            float* a = layer.lineAlphaAttr->data.data() + std::size_t(r.lineIndex) * 2;
            a[0] = a[1] = alpha;
        }
    };
    if (full)
        for (MarkerRecord& r : markers.quakeRecords)
            shade(r);
    else
        for (int i : markers.freshRecords)
            shade(markers.quakeRecords[std::size_t(i)]);

    for (MarkerLayer& layer : markers.quakeLayers) {
        layer.mesh->geometry->markDirty("instColor");
        layer.mesh->geometry->markDirty("instAlpha");
        if (layer.lines) {
            layer.lines->geometry->markDirty("aColor");
            layer.lines->geometry->markDirty("aAlpha");
        }
    }
    updateRecentBeams(q.beams, *q.quakeGroup, beamFrame);
    return result;
}

} // namespace render
