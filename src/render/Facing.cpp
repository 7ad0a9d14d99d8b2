#include "render/Facing.h"

#include "render/InstanceData.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>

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

namespace {

// A run of records of one batch that holds its full set, so that it can be re-sorted, and the
// batch's globe and map points (3 floats a slot).
struct SortRange
{
    int layer = 0;
    std::size_t begin = 0, end = 0;
    const float* sphere = nullptr;
    const float* flat = nullptr;
};

// The batches whose records are all drawn, one slot each.
std::vector<SortRange> sortableRanges(const MarkerState& markers)
{
    std::vector<SortRange> ranges;
    forEachBatchRange(markers,
                      [&](std::size_t b, const MarkerLayer& layer, std::size_t begin, std::size_t end) {
                          if (layer.recordCount >= 2 && layer.recordCount == layer.instanceCount &&
                              end - begin == std::size_t(layer.recordCount))
                              ranges.push_back({int(b), begin, end, layer.sphereAttr->data.data(),
                                                layer.flatAttr->data.data()});
                      });
    return ranges;
}

// Records [begin, end) ordered far to near from `local` (equal distances in record order), with
// each record's position blended by `morph` from the globe and map points of its slot in `slotOfRecord`.
void farToNear(std::vector<std::pair<float, int>>& order, const SortRange& range, const int* slotOfRecord,
               QVector3D local, float morph)
{
    order.clear();
    order.reserve(range.end - range.begin);
    for (std::size_t i = range.begin; i < range.end; ++i) {
        const std::size_t slot = std::size_t(slotOfRecord[i]);
        const QVector3D pos = morphed(get3(range.sphere, slot), get3(range.flat, slot), morph);
        order.emplace_back((pos - local).lengthSquared(), int(i));
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    });
}

bool cameraInGroup(const QMatrix4x4& groupWorld, QVector3D camPos, QVector3D& local)
{
    bool invertible = false;
    local = groupWorld.inverted(&invertible).map(camPos);
    return invertible;
}

} // namespace

// One batch's instance buffers in the new order, ready to be swapped in.
struct SortedBatch
{
    int layer = 0;
    std::vector<float> sphere, flat, radius, lineAlpha;
    std::vector<std::uint8_t> color;
};

struct SortOutcome
{
    std::vector<int> slotOf;
    std::vector<SortedBatch> batches;
};

struct SortJob
{
    std::atomic<bool> cancel{false};
    std::future<std::optional<SortOutcome>> result;
    quint64 recordsRevision = 0;
    quint64 slotRewrites = 0;
    float easedMorph = 0;

    ~SortJob()
    {
        cancel = true;
        if (result.valid()) result.wait();
    }
};

namespace {

// The worker's part: reads the records (their magnitude, colour and opacities; the opacities
// may be set meanwhile, which drops the result), the batches' globe and map points, which only a
// build, a sort or a swap writes and none of them runs beside it, and the slots it was given.
std::optional<SortOutcome> sortOnWorker(const std::vector<MarkerRecord>& records,
                                        std::vector<SortRange> ranges, std::vector<int> slotOf,
                                        QVector3D local, float morph, const std::atomic<bool>& cancel)
{
    SortOutcome outcome;
    std::vector<std::pair<float, int>> order;
    for (const SortRange& range : ranges) {
        farToNear(order, range, slotOf.data(), local, morph);
        if (cancel) return std::nullopt;
        const std::size_t count = order.size();
        SortedBatch batch;
        batch.layer = range.layer;
        batch.sphere.resize(count * 3);
        batch.flat.resize(count * 3);
        batch.radius.resize(count);
        batch.color.resize(count * 4);
        batch.lineAlpha.resize(count);
        std::vector<int> newSlots(count);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t ri = std::size_t(order[k].second);
            const MarkerRecord& r = records[ri];
            const std::size_t old = std::size_t(slotOf[ri]);
            put3(&batch.sphere[k * 3], get3(range.sphere, old));
            put3(&batch.flat[k * 3], get3(range.flat, old));
            batch.radius[k] = r.radius();
            putRgba8(&batch.color[k * 4], r.depthRgb, r.opacityByte());
            batch.lineAlpha[k] = r.fresh ? -1.0f : r.lineBaseOpacity();
            newSlots[k] = int(ri);
        }
        for (std::size_t k = 0; k < count; ++k)
            slotOf[std::size_t(newSlots[k])] = int(k);
        outcome.batches.push_back(std::move(batch));
    }
    outcome.slotOf = std::move(slotOf);
    return outcome;
}

void startSortJob(MarkerState& markers, const QMatrix4x4& groupWorld, QVector3D camPos)
{
    QVector3D local;
    if (!cameraInGroup(groupWorld, camPos, local)) return;
    std::vector<SortRange> ranges = sortableRanges(markers);
    if (ranges.empty()) return;
    // Into memory kept from the last sort, so that this pass touches no new memory.
    std::vector<int> slotOf = std::move(markers.sortSlotScratch);
    slotOf.assign(markers.recordSlots.begin(), markers.recordSlots.end());
    auto job = std::make_shared<SortJob>();
    job->recordsRevision = markers.recordsRevision;
    job->slotRewrites = markers.slotRewrites;
    job->easedMorph = markers.easedMorph;
    job->result =
        std::async(std::launch::async, sortOnWorker, std::cref(markers.quakeRecords), std::move(ranges),
                   std::move(slotOf), local, markers.easedMorph, std::cref(job->cancel));
    markers.sortJob = std::move(job);
}

// Swaps a finished order in; false while it runs, or when it was dropped because the records,
// their opacities or the morph changed meanwhile (a new sort is then pending).
bool takeSortJob(MarkerState& markers)
{
    SortJob* job = markers.sortJob.get();
    if (!job || job->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    std::optional<SortOutcome> outcome = job->result.get();
    const bool current = outcome && job->recordsRevision == markers.recordsRevision &&
                         job->slotRewrites == markers.slotRewrites && job->easedMorph == markers.easedMorph;
    markers.sortJob.reset();
    if (!current) {
        markers.sortPending = true;
        return false;
    }
    markers.recordSlots.swap(outcome->slotOf);
    markers.sortSlotScratch = std::move(outcome->slotOf); // the old slots, memory for the next copy
    std::vector<std::vector<float>> replaced;
    std::vector<std::vector<std::uint8_t>> replacedColors;
    for (SortedBatch& batch : outcome->batches) {
        MarkerLayer& layer = markers.quakeLayers[std::size_t(batch.layer)];
        layer.sphereAttr->data.swap(batch.sphere);
        layer.flatAttr->data.swap(batch.flat);
        layer.radiusAttr->data.swap(batch.radius);
        layer.colorAttr->bytes.swap(batch.color);
        layer.lineAlphaAttr->data.swap(batch.lineAlpha);
        for (const char* name : {"instSphere", "instFlat", "instRadius", "instColor", "instLineAlpha"})
            layer.mesh->geometry->markDirty(name);
        for (std::vector<float>* old : {&batch.sphere, &batch.flat, &batch.radius, &batch.lineAlpha})
            replaced.push_back(std::move(*old));
        replacedColors.push_back(std::move(batch.color));
    }
    // Released rather than kept for the next sort, which would hold a second copy of every
    // instance between sorts (the next sort writes into new memory); off this thread, where
    // unmapping tens of megabytes would cost milliseconds. A previous release has long ended.
    markers.released = std::async(
        std::launch::async, [old = std::move(replaced), oldColors = std::move(replacedColors)]() mutable {
            old.clear();
            oldColors.clear();
        });
    const int hover = markers.hoverRecord;
    markers.hoverRecord = -1;
    setHoverMarker(markers, hover); // the swell of the hovered record
    return true;
}

} // namespace

void cancelMarkerSort(MarkerState& markers)
{
    markers.sortJob.reset(); // waits for the worker, which stops at its next check
}

void sortQuakeMarkers(MarkerState& markers, const QMatrix4x4& groupWorld, QVector3D camPos)
{
    QVector3D local;
    if (!cameraInGroup(groupWorld, camPos, local)) return;
    auto& order = markers.sortScratch;
    for (const SortRange& range : sortableRanges(markers)) {
        farToNear(order, range, markers.recordSlots.data(), local, markers.easedMorph);
        MarkerLayer& layer = markers.quakeLayers[std::size_t(range.layer)];
        // The points and radii (the hovered one swollen) move to their new slots from a copy
        // (this sort runs only for sets too small for the worker, so the copy is small).
        const std::vector<float> oldSphere = layer.sphereAttr->data, oldFlat = layer.flatAttr->data,
                                 oldRadius = layer.radiusAttr->data;
        float* sphere = layer.sphereAttr->data.data();
        float* flat = layer.flatAttr->data.data();
        float* radius = layer.radiusAttr->data.data();
        for (std::size_t k = 0; k < order.size(); ++k) {
            const int ri = order[k].second;
            const std::size_t old = std::size_t(markers.recordSlots[std::size_t(ri)]);
            markers.recordSlots[std::size_t(ri)] = int(k);
            put3(sphere + k * 3, get3(oldSphere.data(), old));
            put3(flat + k * 3, get3(oldFlat.data(), old));
            radius[k] = oldRadius[old];
        }
        layer.mesh->geometry->markDirty("instSphere");
        layer.mesh->geometry->markDirty("instFlat");
        layer.mesh->geometry->markDirty("instRadius");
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

// Writes a record's own colour (flashed if fresh) and the opacities of its marker and connector
// into its slot.
void writeMarkerSlot(MarkerState& markers, std::size_t recordIndex, double clockMs)
{
    const MarkerRecord& r = markers.quakeRecords[recordIndex];
    MarkerLayer& layer = markers.quakeLayers[std::size_t(r.layer)];
    const int slot = markers.recordSlots[recordIndex];
    if (slot < 0 || slot >= layer.instanceCount) return;
    std::array<std::uint8_t, 3> rgb = r.depthRgb;
    if (r.fresh) {
        // The pulse timing of the event's own time and depth (fresh events have a time).
        const quakes::QuakeRecord& e = *r.quake;
        const double spark = pulseSpark(pulsePhase(clockMs, pulsePhaseOffset(quakes::timeOrZero(e))),
                                        pulseTravelShare(quakes::depthOrZero(e)));
        const QVector3D base = r.baseColor();
        const QVector3D color = base + (QVector3D(1, 1, 1) - base) * float(PULSE_MARKER_FLASH * spark);
        rgb = {unitByte(color.x()), unitByte(color.y()), unitByte(color.z())};
    }
    putRgba8(layer.colorAttr->bytes.data() + std::size_t(slot) * 4, rgb, r.opacityByte());
    layer.lineAlphaAttr->data[std::size_t(slot)] = r.fresh ? -1.0f : r.lineBaseOpacity();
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
    if (takeSortJob(markers)) result.sorted = true; // its buffers came whole, fresh flashes below
    bool startWorker = false;
    if (markers.sortPending && !markers.sortJob && now - markers.lastSortMs > SORT_INTERVAL_MS) {
        markers.sortPending = false;
        markers.lastSortMs = now;
        if (markers.quakeRecords.size() >= WORKER_SORT_MIN_RECORDS) {
            startWorker = true; // once the slots below are written, which it copies
        } else {
            sortQuakeMarkers(markers, world, in.camPos);
            result.sorted = true;
            rewriteMarkers = true; // the slots were renumbered
        }
    }
    result.fullPass = viewChanged || rewriteMarkers || result.sorted;

    if (rewriteLines) {
        markers.facingDirty = false;
        markers.seenRevision = markers.recordsRevision;
        markers.freshRecords.clear();
        for (std::size_t i = 0; i < markers.quakeRecords.size(); ++i)
            if (markers.quakeRecords[i].fresh) markers.freshRecords.push_back(int(i));
    }
    if (rewriteMarkers) {
        ++markers.slotRewrites;
        for (std::size_t i = 0; i < markers.quakeRecords.size(); ++i)
            writeMarkerSlot(markers, i, in.clockMs);
    } else {
        // The flash of fresh events changes every frame.
        for (int i : markers.freshRecords)
            writeMarkerSlot(markers, std::size_t(i), in.clockMs);
    }

    if (rewriteMarkers || !markers.freshRecords.empty()) {
        for (MarkerLayer& layer : markers.quakeLayers) {
            layer.mesh->geometry->markDirty("instColor");
            if (rewriteMarkers) layer.mesh->geometry->markDirty("instLineAlpha");
        }
    }
    if (startWorker) startSortJob(markers, world, in.camPos);
    updateRecentBeams(q.beams, *q.quakeGroup, beamFrame);
    return result;
}

} // namespace render
