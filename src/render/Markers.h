#pragma once
// Instanced quake markers: one batch (MarkerLayer) is one instanced quad mesh turned towards the
// camera in the vertex stage, plus one line-segment object of depth connectors. MarkerRecord is
// one drawn event; the picker, the labels and the facing pass all read these records. The buffers
// hold each event's own colour and opacity; the vertex stages dim the far side from the facing
// uniforms (Facing.h), so turning the view rewrites no buffer.

#include "geo/FlatMorph.h"
#include "gfx/Gfx.h"
#include "quakes/QuakeRecord.h"

#include <QString>
#include <QVector3D>
#include <QtGlobal>

#include <array>
#include <cmath>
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
// and the connectors' 2 vertices an event far below any driver's buffer limit.
inline constexpr int MAX_INSTANCES_PER_BATCH = 1 << 20;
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
    gfx::Attribute* posAttr = nullptr;        // "instPos", 3 floats
    gfx::Attribute* radiusAttr = nullptr;     // "instRadius", 1 float (without the size multiplier)
    gfx::Attribute* colorAttr = nullptr;      // "instColor", 3 floats
    gfx::Attribute* alphaAttr = nullptr;      // "instAlpha", 1 float
    gfx::NodePtr lines;                       // null when every event of the batch is fresh
    gfx::Attribute* lineColorAttr = nullptr;  // "aColor", 3 floats a vertex
    gfx::Attribute* lineAlphaAttr = nullptr;  // "aAlpha", 1 float a vertex
    gfx::Attribute* lineAnchorAttr = nullptr; // "aAnchor", 3 floats a vertex: the marker's pos
    int instanceCount = 0;
    int recordCount = 0;
};

// Only what the passes over every marker read (80 bytes); the event's own values and texts are
// reached through `quake`, and the blended position and label points are computed when asked for.
struct MarkerRecord
{
    const quakes::QuakeRecord* quake = nullptr; // the drawn event, held by MarkerState::sources
    QVector3D spherePos, flatPos;               // the hypocentre on the globe and on the flat map
    QVector3D baseColor;                        // the depth colour of the marker and its connector
    float radius = 0;                           // magRadius(mag)
    float baseOpacity = 0;
    float lineBaseOpacity = 0;
    float pulsePhaseOffset = 0; // fresh events only
    float pulseTravel = 0;
    int layer = 0;      // index into quakeLayers; its slot is in MarkerState::recordSlots
    int lineIndex = -1; // connector pair (vertices 2i, 2i+1), -1 when the event has a beam
    bool fresh = false;

    // The marker's position with the map unrolled by `easedMorph` (MarkerState::easedMorph).
    QVector3D posAt(float easedMorph) const { return spherePos + (flatPos - spherePos) * easedMorph; }
    // The magnitude as drawn: a missing or non-numeric one is 0.
    bool hasMag() const { return quake && quake->mag && std::isfinite(*quake->mag); }
    double mag() const { return hasMag() ? *quake->mag : 0.0; }
    // The surface point above the event, on the globe and on the map face (z = 0).
    QVector3D labelSphere() const;
    QVector3D labelFlat() const { return QVector3D(flatPos.x(), flatPos.y(), 0); }
};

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

    // Build scratch kept across builds, so that a rebuild writes into memory already mapped: the
    // float buffers of cleared batches (taken back by the next batch) and the list of kept events.
    std::vector<std::vector<float>> spareBuffers;
    std::vector<const quakes::QuakeRecord*> keptScratch;

    // Buffers a worker sort copies into and fills, kept from one sort to the next.
    std::vector<int> sortSlotScratch;
    std::vector<std::vector<float>> sortBuffers;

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

// Sets pos of every record to spherePos blended towards flatPos by the eased morph and writes it
// into the instance buffers. The morph driver calls this on every morph step; the connectors
// morph through their transient registry entries.
void applyMarkerMorph(MarkerState& markers, double easedMorph);

// Shows or hides every connector; new batches and the beams read the switch.
void setShowDepthLines(MarkerState& markers, bool on);

// Swells record `recordIndex` (-1 for none) by HOVER_SWELL and restores the previous one. The
// record's own radius, which picking reads, stays as it is.
void setHoverMarker(MarkerState& markers, int recordIndex);

// Marker and connector materials (custom GLSL 330 shaders).
gfx::MaterialPtr makeMarkerMaterial();
gfx::MaterialPtr makeConnectorMaterial();

} // namespace render
