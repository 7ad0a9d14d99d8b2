#pragma once
// Instanced quake markers: one batch (MarkerLayer) is one instanced quad mesh turned towards the
// camera in the vertex stage, plus one instanced line object of depth connectors that reads the
// mesh's instance data. MarkerRecord is
// one drawn event; the picker, the labels and the facing pass all read these records. The buffers
// hold each event's own globe and map points, colour and opacity; the vertex stages blend the
// points by the morph uniform and dim the far side from the facing uniforms (Facing.h), so neither
// turning the view nor unrolling the map rewrites a buffer.

#include "geo/FlatMorph.h"
#include "gfx/Gfx.h"
#include "quakes/QuakeRecord.h"
#include "render/InstanceData.h"
#include "render/MarkerIndex.h"

#include <QString>
#include <QVector3D>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace render {

inline constexpr int XR_MAX_MARKERS = 3000;
inline constexpr float QUAKE_DOT_OPACITY = 0.9f;
inline constexpr float QUAKE_LINE_OPACITY = 0.35f;
// Largest batch one draw takes. A larger event set is split into several batches of at most this
// many markers; 2^20 instances keep every per-instance buffer (at most 12 bytes an instance)
// far below any driver's buffer limit.
inline constexpr int MAX_INSTANCES_PER_BATCH = 1 << 20;
// Most batches one view holds (a marker record keeps its batch's index in 16 bits).
inline constexpr std::size_t MAX_MARKER_BATCHES = 1 << 16;
inline constexpr double HOVER_SWELL = 1.35;
// The smallest marker drawn, in device pixels across (a small quake far away stays a visible dot);
// picking uses the same floor, so what is seen can be pointed at.
inline constexpr double MARKER_MIN_DIAMETER_PX = 2;

// View-space radius that MARKER_MIN_DIAMETER_PX spans at unit depth in front of a perspective
// camera with this vertical field of view over a viewport this many device pixels high.
double markerMinRadiusPerDepth(double fovDegrees, double viewportHeightPx);

struct MarkerLayer
{
    gfx::NodePtr mesh;
    gfx::Attribute* sphereAttr = nullptr; // "instSphere", 3 floats: the hypocentre on the globe
    gfx::Attribute* flatAttr = nullptr;   // "instFlat", 3 floats: the hypocentre on the map
    gfx::Attribute* radiusAttr = nullptr; // "instRadius", 1 float (without the size multiplier)
    // "instColor", 4 bytes read 0..1: the colour, shared by the connector, and the marker's opacity
    gfx::Attribute* colorAttr = nullptr;
    // "instLineAlpha", 1 float: the connector's opacity (negative: no connector, the event has a
    // beam instead)
    gfx::Attribute* lineAlphaAttr = nullptr;
    // One instance per marker slot, drawn from the mesh's instance data (the vertex pair is the
    // connector's own); null when every event of the batch is fresh.
    gfx::NodePtr lines;
    // The connectors' bounds on the globe and on the map; a morph step blends them into the
    // bound the draw order reads.
    gfx::Sphere lineSphereBound, lineFlatBound;
    // The batch's markers for picking (its record begin + k is marker k), made by the first pick
    // that reads the batch, so a batch nobody points at costs nothing. A sort moves markers
    // between slots without moving their points, so it holds as long as the batch.
    mutable MarkerIndex pickIndex;
    int instanceCount = 0;
    int recordCount = 0;
};

// Only what the passes over every marker read (16 bytes); the event's own values and texts are
// reached through `quake`, its globe and map points and its drawn radius are those of its slot in
// its batch's instance data (markerSpherePos, markerFlatPos), and the label points are computed
// when asked for.
//
// The opacities are kept in steps of 1/200 (OPACITY_STEPS), which holds every opacity the views
// set exactly. A worker sort reads them while the UI thread may set them (the sort is then
// dropped), so both sides go through relaxed atomic accesses.
struct MarkerRecord
{
    static constexpr int OPACITY_STEPS = 200;

    const quakes::QuakeRecord* quake = nullptr; // the drawn event, held by MarkerState::sources
    // The depth colour of the marker and its connector (depthColor8: the ramp has 8 bits a channel).
    std::array<quint8, 3> depthRgb{};
    bool fresh = false; // drawn with a beam instead of a connector
    quint8 opacitySteps = 0;
    quint8 lineOpacitySteps = 0;
    quint16 layer = 0; // index into quakeLayers; its slot is in MarkerState::recordSlots

    QVector3D baseColor() const { return QVector3D(depthRgb[0], depthRgb[1], depthRgb[2]) / 255.0f; }

    // The marker's and its connector's opacity, 0 to 1.
    float baseOpacity() const { return float(loadSteps(opacitySteps)) / OPACITY_STEPS; }
    float lineBaseOpacity() const { return float(loadSteps(lineOpacitySteps)) / OPACITY_STEPS; }
    void setBaseOpacity(float opacity) { storeSteps(opacitySteps, opacity); }
    void setLineBaseOpacity(float opacity) { storeSteps(lineOpacitySteps, opacity); }
    // The marker's opacity as the byte its slot holds (read 0..1), rounded half up.
    std::uint8_t opacityByte() const
    {
        return std::uint8_t((loadSteps(opacitySteps) * 255 + OPACITY_STEPS / 2) / OPACITY_STEPS);
    }

    // The magnitude as drawn: a missing or non-numeric one is 0.
    bool hasMag() const { return quake && quake->mag && std::isfinite(*quake->mag); }
    double mag() const { return hasMag() ? *quake->mag : 0.0; }
    // The marker's own radius, magRadius(mag) (without the size multiplier or the hover swell).
    float radius() const;
    // The surface point above the event, on the globe and on the map face (z = 0).
    QVector3D labelSphere() const;
    QVector3D labelFlat() const;

  private:
    static quint8 loadSteps(const quint8& steps)
    {
        return std::atomic_ref<quint8>(const_cast<quint8&>(steps)).load(std::memory_order_relaxed);
    }
    static void storeSteps(quint8& steps, float opacity)
    {
        const float clamped = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
        std::atomic_ref<quint8>(steps).store(quint8(std::lround(clamped * OPACITY_STEPS)),
                                             std::memory_order_relaxed);
    }
};
static_assert(sizeof(MarkerRecord) == 16);

// The change signature of the facing pass: camera position, raw morph, far-side brightness, the
// quakes and depth-lines layer opacities and the 16 elements of quakeGroup's world matrix.
using FacingSignature = std::array<double, 23>;

struct SortJob; // a far-to-near order being computed on a worker thread (Facing.cpp)

struct MarkerState
{
    std::vector<MarkerRecord> quakeRecords; // all batches, in creation order
    std::vector<int> recordSlots; // each record's instance slot in its batch; renumbered by every sort
    std::vector<quakes::FeatureList> sources; // the event lists the records point into
    std::vector<MarkerLayer> quakeLayers;     // batches in creation order
    int xrBudget = XR_MAX_MARKERS;            // shared by the batches until the next clear
    bool showQuakes = true;
    bool showDepthLines = true;
    int maxInstancesPerBatch = MAX_INSTANCES_PER_BATCH;

    // Facing pass and sorting.
    bool facingDirty = false;    // forces the next facing pass to cover every record
    quint64 recordsRevision = 0; // bumped whenever the record list is replaced or grows
    quint64 seenRevision = ~quint64(0);
    std::optional<FacingSignature> lastSignature;
    bool sortPending = false;
    qint64 lastSortMs = std::numeric_limits<qint64>::min() / 2;
    std::vector<int> freshRecords;
    std::vector<std::pair<float, int>> sortScratch;

    int hoverRecord = -1; // the record swollen by hover
    // Off: picking passes over every marker instead of through the batches' indices (the
    // reference the indices are checked and measured against).
    bool indexedPicking = true;

    // Build scratch kept across builds, so that a rebuild writes into memory already mapped: the
    // float buffers of cleared batches (taken back by the next batch), the largest colour buffer
    // and the list of kept events.
    std::vector<std::vector<float>> spareBuffers;
    std::vector<std::uint8_t> spareColors;
    std::vector<const quakes::QuakeRecord*> keptScratch;

    // What a worker sort copies the slots into, kept from one sort to the next. The sorted
    // instance buffers it returns replace those of the batches, which are released on a worker
    // (`released`), so that the pass that swaps them in does not unmap them.
    std::vector<int> sortSlotScratch;
    std::future<void> released;

    float easedMorph = 0;     // the blend of every record's pos
    quint64 slotRewrites = 0; // bumped whenever every slot's own colour and opacity is rewritten
    // Declared last, so that it is destroyed (and its worker waited for) before the records.
    std::shared_ptr<SortJob> sortJob;
};

// The instance slot of record `recordIndex`, or -1 outside the list.
inline int markerSlot(const MarkerState& markers, int recordIndex)
{
    return recordIndex >= 0 && std::size_t(recordIndex) < markers.recordSlots.size()
               ? markers.recordSlots[std::size_t(recordIndex)]
               : -1;
}

// Record `recordIndex`'s hypocentre on the globe and on the flat map, as its slot in its batch's
// instance data holds them; the origin outside the list.
QVector3D markerSpherePos(const MarkerState& markers, int recordIndex);
QVector3D markerFlatPos(const MarkerState& markers, int recordIndex);
// The same blended by `easedMorph` (MarkerState::easedMorph: the map unrolled that far).
QVector3D markerPosAt(const MarkerState& markers, int recordIndex, float easedMorph);

// Calls visit(batchIndex, batch, begin, end) for every batch with the range of records it holds.
// The records of each batch follow each other in batch order, so the ranges come from the
// batches' counts without reading a record.
template <class Visit> void forEachBatchRange(const MarkerState& markers, Visit&& visit)
{
    std::size_t begin = 0;
    const std::size_t records = std::min(markers.quakeRecords.size(), markers.recordSlots.size());
    for (std::size_t b = 0; b < markers.quakeLayers.size(); ++b) {
        const MarkerLayer& layer = markers.quakeLayers[b];
        const std::size_t end = std::min(begin + std::size_t(std::max(layer.recordCount, 0)), records);
        visit(b, layer, begin, end);
        begin = end;
    }
}

// Blends every marker and connector from its globe towards its map point by the eased morph: the
// morph uniform of every batch and the connectors' bounds. The morph driver calls this on every
// morph step; no buffer is rewritten.
void applyMarkerMorph(MarkerState& markers, double easedMorph);

// The bound of connectors whose two ends are blended by `easedMorph` (used by the draw order).
gfx::Sphere blendedBound(const gfx::Sphere& sphere, const gfx::Sphere& flat, float easedMorph);

// Shows or hides every connector; new batches and the beams read the switch.
void setShowDepthLines(MarkerState& markers, bool on);

// Swells record `recordIndex` (-1 for none) by HOVER_SWELL and restores the previous one. The
// record's own radius, which picking reads, stays as it is.
void setHoverMarker(MarkerState& markers, int recordIndex);

// Marker and connector materials (custom GLSL 330 shaders) at eased morph `easedMorph`; the
// connectors rise to `surfaceRadius` on the globe and to the map face (z = 0) on the map.
gfx::MaterialPtr makeMarkerMaterial(float easedMorph);
gfx::MaterialPtr makeConnectorMaterial(float easedMorph, float surfaceRadius);

} // namespace render
