/*
 * Tests the marker pipeline of QuakeVisuals. buildQuakes filters events into instanced marker
 * layers with beams, pulses, labels and connectors; updateQuakeFacing reorders marker slots far to
 * near and feeds dimming uniforms; picking and hover map rays or screen points back to record
 * indices; tooltip helpers format records and volcanoes per locale; and pulse helpers compute the
 * stages of each ring. Record and slot indices differ once a sort has run, so per-slot attribute
 * arrays are read through markerSlot. The facing tests drive a fake clock through
 * FacingInput.clockMs.
 */
#include "RenderTestUtil.h"
#include "render/Facing.h"
#include "render/Picking.h"
#include "render/QuakeStyle.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

using namespace render;
using rendertest::HOUR_MS;
using rendertest::NOW_MS;
using rendertest::quake;

namespace {

// A marker's opacity reaches its slot as a byte: within one byte step of the record's.
constexpr float BYTE_STEP = 1.0f / 255;

// A square aspect matches the 400x400 view rectangles used by the picking and hover tests.
gfx::PerspectiveCamera cameraAt(QVector3D position)
{
    gfx::PerspectiveCamera camera(50, 1, 0.1f, 1000);
    camera.position = position;
    camera.lookAt({0, 0, 0});
    camera.updateProjection();
    return camera;
}

// Identity model matrix; morph 0 is the globe and 1 the flat map.
QuakePickFrame pickFrame(double morph = 0, double visualScale = 1)
{
    return {QMatrix4x4(), visualScale, morph};
}

} // namespace

TEST(BuildQuakes, FilterBoundsAreInclusiveAndMissingMagnitudeCountsAsZero)
{
    rendertest::Visuals v;
    v.ctx.magnitudeFilter = {2.5, 6.0};
    // 2.5 and 6.0 sit exactly on the bounds and are kept; 2.4, 6.1 and the missing magnitude
    // (counted as 0) fall outside.
    const auto drawn = v.build({quake(0, 0, 10, 2.5), quake(0, 10, 10, 6.0), quake(0, 20, 10, 2.4),
                                quake(0, 30, 10, 6.1), quake(0, 40, 10, std::nullopt)});
    ASSERT_EQ(drawn->size(), 2u);
    EXPECT_EQ((*drawn)[0].mag, 2.5);
    EXPECT_EQ((*drawn)[1].mag, 6.0);

    v.ctx.magnitudeFilter = {0.0, 10.0};
    const auto withMissing = v.build({quake(0, 40, 10, std::nullopt)});
    ASSERT_EQ(withMissing->size(), 1u);
    // A missing magnitude draws at 0.015, the radius an M0 event gets in the pick-radius test,
    // while the record still reports no magnitude.
    EXPECT_FLOAT_EQ(v.quakes.markers.quakeRecords[0].radius(), 0.015f);
    EXPECT_FALSE(v.quakes.markers.quakeRecords[0].hasMag());
}

TEST(BuildQuakes, FreshEventsGetBeamsPulsesAndLabelsInsteadOfConnectors)
{
    rendertest::Visuals v;
    int statsCalls = 0;
    // The hook receives each drawn list, so summing sizes counts the records the stats saw.
    v.quakes.hooks.updateStats = [&](const quakes::FeatureList& drawn) { statsCalls += int(drawn->size()); };

    // Both events are within 24 hours of NOW_MS, so each gets a beam, a pulse ring and a label.
    v.build({quake(0, 0, 10, 4, NOW_MS - HOUR_MS), quake(10, 0, 0, 5, NOW_MS - 2 * HOUR_MS)});
    ASSERT_EQ(v.quakes.markers.quakeLayers.size(), 1u);
    EXPECT_FALSE(v.quakes.markers.quakeLayers[0].lines) << "an all-fresh batch has no connector object";
    EXPECT_EQ(v.quakes.beams.recentBeams.size(), 2u);
    EXPECT_EQ(v.quakes.pulses.pulseRings.size(), 2u);
    EXPECT_EQ(v.quakes.labels.labelledQuakes.size(), 2u);
    EXPECT_EQ(statsCalls, 2);

    // Exactly 24 h old is not fresh; no time is never fresh.
    v.build({quake(0, 0, 10, 4, NOW_MS - 24 * HOUR_MS), quake(0, 5, 10, 4, std::nullopt),
             quake(0, 9, 10, 4, NOW_MS - HOUR_MS)});
    // The rebuild replaced the earlier layer, so the mixed batch is layer 0 again.
    const MarkerLayer& layer = v.quakes.markers.quakeLayers.at(0);
    ASSERT_TRUE(layer.lines);
    // Connectors are instances drawn over the marker geometry, one per slot.
    EXPECT_EQ(layer.lines->geometry->instanceSource(), layer.mesh->geometry) << "reads the markers' data";
    EXPECT_EQ(layer.lines->geometry->instancesToDraw(), 3) << "one instance a marker slot";
    for (std::size_t slot = 0; slot < 3; ++slot)
        EXPECT_NEAR(getRgba8(layer.colorAttr->bytes.data(), slot).w(), 0.9f, BYTE_STEP) << "marker opacity";
    EXPECT_EQ(layer.lineAlphaAttr->data, std::vector<float>({0.35f, 0.35f, -1.0f}))
        << "connector opacities; the fresh event has no connector";
    EXPECT_EQ(v.quakes.pulses.pulseRings.size(), 1u) << "the previous batch's pulses went with the clear";

    // Aftershock replay: nothing is fresh.
    v.ctx.aftershockReplay = true;
    // In replay mode even an event one hour old gets no beam, pulse or label.
    v.build({quake(0, 0, 10, 4, NOW_MS - HOUR_MS)});
    EXPECT_TRUE(v.quakes.beams.recentBeams.empty());
    EXPECT_TRUE(v.quakes.pulses.pulseRings.empty());
    EXPECT_TRUE(v.quakes.labels.labelledQuakes.empty());
}

TEST(BuildQuakes, EmptyAfterFilteringAddsNothingAndClearRemovesEverything)
{
    rendertest::Visuals v;
    v.build({quake(0, 0, 10, 4), quake(0, 1, 10, 4, NOW_MS - HOUR_MS)});
    // A batch with a fresh and an old event adds two children to quakeGroup.
    EXPECT_EQ(v.quakes.quakeGroup->children.size(), 2u) << "markers and connectors";

    v.ctx.magnitudeFilter = {5, 10};
    // When the filter removes every event the previous layers are still cleared and nothing new is
    // added, so the group ends empty.
    const auto drawn = v.build({quake(0, 0, 10, 4)});
    EXPECT_TRUE(drawn->empty());
    EXPECT_TRUE(v.quakes.markers.quakeLayers.empty());
    EXPECT_TRUE(v.quakes.quakeGroup->children.empty());
    EXPECT_TRUE(v.quakes.beams.recentBeams.empty());
}

TEST(BuildQuakes, HeadsetBudgetKeepsTheStrongestAcrossBatches)
{
    rendertest::Visuals v;
    v.ctx.inXr = true;
    std::vector<quakes::QuakeRecord> events;
    // Magnitudes cycle through 0.00 to 4.95 in steps of 0.05, 50 records at each value. The 40
    // values below 2.0 make 2000 records, and dropping them leaves 3000.
    for (int i = 0; i < 5000; ++i)
        events.push_back(quake(0, i * 0.01, 10, (i % 100) * 0.05));
    const auto drawn = v.build(events);
    ASSERT_EQ(drawn->size(), std::size_t(XR_MAX_MARKERS));
    double weakest = 10;
    for (const auto& r : *drawn)
        weakest = std::min(weakest, *r.mag);
    // Compared against 1.95 so that rounding in i * 0.05 cannot fail the check.
    EXPECT_GE(weakest, 1.95); // the 2,000 weakest (magnitudes below 2.0) are left out

    // addQuakeLayer adds to the current set without clearing it; with the budget spent even an M9
    // is dropped.
    const auto second =
        addQuakeLayer(v.quakes, v.ctx, quakes::makeFeatureList({quake(1, 1, 10, 9)}), 0.9f, 0.35f);
    EXPECT_TRUE(second->empty()) << "the budget is spent until the next clear";
}

TEST(BuildQuakes, SetLargerThanOneDrawIsSplitIntoBatches)
{
    rendertest::Visuals v;
    // With at most 4 instances per batch, 10 records need three layers holding 4, 4 and 2.
    v.quakes.markers.maxInstancesPerBatch = 4;
    std::vector<quakes::QuakeRecord> events;
    for (int i = 0; i < 10; ++i)
        events.push_back(quake(0, i, 10, 3));
    EXPECT_EQ(v.build(events)->size(), 10u);
    ASSERT_EQ(v.quakes.markers.quakeLayers.size(), 3u);
    EXPECT_EQ(v.quakes.markers.quakeLayers[2].instanceCount, 2);
    EXPECT_EQ(v.quakes.markers.quakeRecords[9].layer, 2);
    // Record 9 is the second entry of layer 2, so its slot is 1.
    EXPECT_EQ(markerSlot(v.quakes.markers, 9), 1);
}

TEST(BuildQuakes, RebuildFollowsWhatIsShown)
{
    rendertest::Visuals v;
    const auto all = quakes::makeFeatureList({quake(0, 0, 10, 4), quake(0, 1, 10, 4)});
    // In the replay view the plain set draws nothing.
    rebuildCurrentQuakes(v.quakes, v.ctx, QuakeView::AftershockReplay, all);
    EXPECT_TRUE(v.quakes.markers.quakeRecords.empty());
    rebuildCurrentQuakes(v.quakes, v.ctx, QuakeView::Live, all);
    EXPECT_EQ(v.quakes.markers.quakeRecords.size(), 2u);

    // Three days of one event each go onto the trail.
    pushDayToTrail(v.quakes.trail, "2024-01-01", quakes::makeFeatureList({quake(0, 0, 10, 4)}));
    pushDayToTrail(v.quakes.trail, "2024-01-02", quakes::makeFeatureList({quake(0, 0, 10, 4)}));
    pushDayToTrail(v.quakes.trail, "2024-01-03", quakes::makeFeatureList({quake(0, 0, 10, 4)}));
    // Once a trail exists, the Live rebuild draws the trail's three events instead of the
    // two-event set.
    rebuildCurrentQuakes(v.quakes, v.ctx, QuakeView::Live, all);
    EXPECT_EQ(v.quakes.markers.quakeRecords.size(), 3u) << "the trail wins over the plain set";
    EXPECT_EQ(v.quakes.trail.dayHistory.size(), 3u);
    buildQuakes(v.quakes, v.ctx, all);
    EXPECT_TRUE(v.quakes.trail.dayHistory.empty()) << "a single-set view discards the trail";
}

TEST(Facing, TheDimmingGoesToTheShaderAndAnUnchangedViewRedoesNothing)
{
    rendertest::Visuals v;
    v.build({quake(0, 0, 10, 4), quake(0, 180, 10, 4)}); // +X faces the camera, -X is behind the Earth
    // Positions are captured per record before facing reorders the slots, so they can be compared
    // afterwards.
    const QVector3D builtSphere[] = {markerSpherePos(v.quakes.markers, 0),
                                     markerSpherePos(v.quakes.markers, 1)};
    const QVector3D builtFlat[] = {markerFlatPos(v.quakes.markers, 0), markerFlatPos(v.quakes.markers, 1)};
    EXPECT_GT(builtSphere[0].x(), 0);
    EXPECT_LT(builtSphere[1].x(), 0);
    // backMin and quakesOpacity should reach the material uniforms unchanged.
    FacingInput in;
    in.camPos = {30, 0, 0};
    in.backMin = 0.1;
    in.quakesOpacity = 0.5;
    in.clockMs = 1000;
    // The first call runs a full pass and a sort.
    const FacingResult first = updateQuakeFacing(v.quakes, in);
    EXPECT_TRUE(first.fullPass);
    EXPECT_TRUE(first.sorted);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(markerSpherePos(v.quakes.markers, i), builtSphere[i]) << "the points moved with the slots";
        EXPECT_EQ(markerFlatPos(v.quakes.markers, i), builtFlat[i]);
    }

    // The slots keep each event's own colour and opacity; the vertex stage dims from the uniforms
    // (the pixel tests show the dimmed result).
    const MarkerLayer& layer = v.quakes.markers.quakeLayers[0];
    for (const MarkerRecord& r : v.quakes.markers.quakeRecords) {
        const auto slot =
            std::size_t(markerSlot(v.quakes.markers, int(&r - &v.quakes.markers.quakeRecords[0])));
        const QVector4D color = getRgba8(layer.colorAttr->bytes.data(), slot);
        EXPECT_NEAR(color.w(), 0.9, BYTE_STEP);
        EXPECT_NEAR(layer.lineAlphaAttr->data[slot], 0.35, 1e-6);
        EXPECT_EQ(color.toVector3D(), r.baseColor());
    }
    const auto& uniforms = layer.mesh->material->uniforms;
    EXPECT_EQ(std::get<QVector3D>(uniforms.at("facingCamera")), QVector3D(30, 0, 0));
    EXPECT_FLOAT_EQ(std::get<float>(uniforms.at("backMin")), 0.1f);
    EXPECT_FLOAT_EQ(std::get<float>(uniforms.at("layerOpacity")), 0.5f);
    // The connector material keeps layerOpacity at 1, while the marker material takes
    // quakesOpacity.
    EXPECT_FLOAT_EQ(std::get<float>(layer.lines->material->uniforms.at("layerOpacity")), 1.0f);
    // Sorted far to near: the far-side marker takes slot 0.
    EXPECT_EQ(markerSlot(v.quakes.markers, 1), 0);

    // One 16 ms frame later, with identical inputs, no pass runs.
    in.clockMs = 1016;
    EXPECT_FALSE(updateQuakeFacing(v.quakes, in).fullPass) << "nothing changed";
    in.camPos = {30, 0.1f, 0};
    in.clockMs = 1032;
    // The camera moved 32 ms after the sort at 1000, so the attributes are refreshed but the sort
    // waits.
    const FacingResult moved = updateQuakeFacing(v.quakes, in);
    EXPECT_TRUE(moved.fullPass);
    EXPECT_FALSE(moved.sorted) << "at most one sort per 250 ms";
    in.clockMs = 1100;
    EXPECT_FALSE(updateQuakeFacing(v.quakes, in).sorted);
    // 300 ms after the last sort a trailing sort runs, even though the camera has been still since
    // 1032.
    in.clockMs = 1300; // once more after the view stopped
    EXPECT_TRUE(updateQuakeFacing(v.quakes, in).sorted);
    // With no change left pending, the next frame is idle.
    in.clockMs = 1400;
    EXPECT_FALSE(updateQuakeFacing(v.quakes, in).fullPass);

    // Morph, backMin and camera all change at once, forcing a full pass that writes facingMorph
    // and backMin.
    in.easedMorph = in.morph = 1; // on the flat map nothing is dimmed
    in.backMin = 1;
    in.camPos = {0, 0, 30};
    in.clockMs = 2000;
    EXPECT_TRUE(updateQuakeFacing(v.quakes, in).fullPass);
    EXPECT_FLOAT_EQ(std::get<float>(uniforms.at("facingMorph")), 1.0f);
    EXPECT_FLOAT_EQ(std::get<float>(uniforms.at("backMin")), 1.0f);

    // Opacities rewritten by the replay reach the slots and connectors once facingDirty is set.
    for (MarkerRecord& r : v.quakes.markers.quakeRecords) {
        r.setBaseOpacity(0.25f);
        r.setLineBaseOpacity(0.25f);
    }
    in.clockMs = 2016;
    // The record changes alone go unnoticed: no view change and no flag means no pass.
    EXPECT_FALSE(updateQuakeFacing(v.quakes, in).fullPass);
    EXPECT_NEAR(layer.lineAlphaAttr->data[0], 0.35, 1e-6) << "not without the flag";
    v.quakes.markers.facingDirty = true;
    in.clockMs = 2032;
    // With facingDirty set, the pass copies the new opacities into every slot.
    EXPECT_TRUE(updateQuakeFacing(v.quakes, in).fullPass);
    for (float alpha : layer.lineAlphaAttr->data)
        EXPECT_FLOAT_EQ(alpha, 0.25f) << "connectors";
    for (std::size_t slot = 0; slot < layer.lineAlphaAttr->data.size(); ++slot)
        EXPECT_NEAR(getRgba8(layer.colorAttr->bytes.data(), slot).w(), 0.25f, BYTE_STEP) << "markers";
}

// A large set is ordered on a worker thread and swapped in whole at a later pass: every slot then
// holds its record's position, radius (the hovered one swollen), colour and opacity, far to near.
TEST(Facing, ALargeSetIsSortedOnAWorkerAndSwappedInWhole)
{
    rendertest::Visuals v;
    std::vector<quakes::QuakeRecord> events;
    // The set exceeds WORKER_SORT_MIN_RECORDS so that the sort runs on a worker thread.
    const int n = int(WORKER_SORT_MIN_RECORDS) + 1000;
    for (int i = 0; i < n; ++i)
        events.push_back(quake((i * 37) % 170 - 85, (i * 53) % 360 - 180, (i * 7) % 700, (i % 60) / 10.0));
    v.build(events);
    MarkerState& markers = v.quakes.markers;
    std::vector<QVector3D> builtSphere, builtFlat; // each record's points as the build wrote them
    for (int i = 0; i < n; ++i) {
        builtSphere.push_back(markerSpherePos(markers, i));
        builtFlat.push_back(markerFlatPos(markers, i));
    }
    // Every seventh record gets its own opacity and record 5 is hovered, so the swap must carry
    // these per record, not per slot.
    for (int i = 0; i < n; i += 7)
        markers.quakeRecords[std::size_t(i)].setBaseOpacity(0.5f);
    markers.facingDirty = true;
    setHoverMarker(markers, 5);
    FacingInput in;
    in.camPos = {30, 4, 0};
    in.clockMs = 1000;
    EXPECT_FALSE(updateQuakeFacing(v.quakes, in).sorted) << "started, not finished in the pass";
    bool sorted = false;
    // Polls up to 600 times 10 ms apart, about 6 s in all, advancing the fake clock 16 ms per
    // frame until a pass swaps the result in.
    for (int tries = 0; tries < 600 && !sorted; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        in.clockMs += 16;
        sorted = updateQuakeFacing(v.quakes, in).sorted;
    }
    ASSERT_TRUE(sorted);

    const MarkerLayer& layer = markers.quakeLayers[0];
    // Inverts the record-to-slot map and fails if a slot is claimed twice, so the map is
    // one-to-one.
    std::vector<int> recordOfSlot(std::size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        const int slot = markerSlot(markers, i);
        ASSERT_GE(slot, 0);
        ASSERT_EQ(recordOfSlot[std::size_t(slot)], -1) << "two records in slot " << slot;
        recordOfSlot[std::size_t(slot)] = i;
    }
    float previous = std::numeric_limits<float>::max();
    // Walks the slots in order: the squared camera distance must never grow, and each slot's
    // attributes must equal its record's values.
    for (std::size_t k = 0; k < std::size_t(n); ++k) {
        const std::size_t record = std::size_t(recordOfSlot[k]);
        const MarkerRecord& r = markers.quakeRecords[record];
        const float* sphere = layer.sphereAttr->data.data() + k * 3;
        const float* flat = layer.flatAttr->data.data() + k * 3;
        ASSERT_EQ(QVector3D(sphere[0], sphere[1], sphere[2]), builtSphere[record]);
        ASSERT_EQ(QVector3D(flat[0], flat[1], flat[2]), builtFlat[record]);
        const float distance =
            (markerPosAt(markers, int(record), markers.easedMorph) - in.camPos).lengthSquared();
        ASSERT_LE(distance, previous) << "slot " << k;
        previous = distance;
        const QVector4D color = getRgba8(layer.colorAttr->bytes.data(), k);
        ASSERT_NEAR(color.w(), r.baseOpacity(), BYTE_STEP);
        ASSERT_EQ(layer.lineAlphaAttr->data[k], r.lineBaseOpacity());
        ASSERT_EQ(color.toVector3D(), r.baseColor());
        // Only the hovered record's slot carries HOVER_SWELL times its radius.
        ASSERT_FLOAT_EQ(layer.radiusAttr->data[k],
                        float(r.radius() * (recordOfSlot[k] == 5 ? HOVER_SWELL : 1.0)));
    }

    // A rebuild while a sort runs waits for it and starts from the new records.
    in.camPos = {-30, 4, 0};
    in.clockMs += 1000;
    // The pass with the camera moved to -X runs just before the rebuild, which must cope with
    // whatever sort that pass started.
    updateQuakeFacing(v.quakes, in);
    v.build({quake(0, 0, 10, 4)});
    // After a one-event build, record 0 is in slot 0 and no sort job remains.
    EXPECT_EQ(markerSlot(markers, 0), 0);
    EXPECT_FALSE(markers.sortJob);
}

TEST(Facing, FreshMarkerFlashesInItsSlot)
{
    rendertest::Visuals v;
    const qint64 time = NOW_MS - HOUR_MS;
    v.build({quake(0, 180, 10, 4, time)});
    const MarkerRecord& r = v.quakes.markers.quakeRecords[0];
    FacingInput in;
    in.camPos = {30, 0, 0};
    in.backMin = 0.1;
    // The clock at the spark's peak for this event.
    const double window = pulseTravelShare(10) * PULSE_SPARK_SHARE;
    // Undoing the event's own phase offset puts the peak at this clock, and adding ten whole
    // periods keeps it positive without changing the phase.
    in.clockMs =
        (1 - pulsePhaseOffset(time) + window * PULSE_SPARK_ATTACK) * PULSE_PERIOD_MS + 10 * PULSE_PERIOD_MS;
    updateQuakeFacing(v.quakes, in);
    // With a single record, slot 0 is its slot.
    const float blue = getRgba8(v.quakes.markers.quakeLayers[0].colorAttr->bytes.data(), 0).z();
    // The flash blends the blue channel toward 1 by PULSE_MARKER_FLASH.
    const float flashed = r.baseColor().z() + (1 - r.baseColor().z()) * float(PULSE_MARKER_FLASH);
    EXPECT_NEAR(blue, flashed, 1e-3) << "flashed here, dimmed after the flash by the vertex stage";
}

TEST(Picking, FarSideRefusedOnTheGlobeAndAcceptedOnTheFlatMap)
{
    rendertest::Visuals v;
    v.build({quake(0, 180, 10, 5)}); // on -X, behind the Earth for a camera on +X
    const gfx::Ray ray{{30, 0, 0}, {-1, 0, 0}};
    // Up to morph 0.49 the marker behind the Earth is refused; at 0.5 the far-side test no longer
    // applies and it is picked.
    EXPECT_EQ(pickQuakeOnRay(v.quakes.markers, pickFrame(0), ray), -1);
    EXPECT_EQ(pickQuakeOnRay(v.quakes.markers, pickFrame(0.49), ray), -1);
    EXPECT_EQ(pickQuakeOnRay(v.quakes.markers, pickFrame(0.5), ray), 0);
}

TEST(Picking, NearerOfTwoOnOneRayWinsAndHiddenMarkersAreSkipped)
{
    rendertest::Visuals v;
    // The deeper event at 300 km lies farther from a camera on +X.
    v.build({quake(0, 0, 300, 5), quake(0, 0, 10, 5)}); // both on +X, the second nearer the camera
    const gfx::Ray ray{{30, 0, 0}, {-1, 0, 0}};
    EXPECT_EQ(pickQuakeOnRay(v.quakes.markers, pickFrame(), ray), 1);

    // Zero base opacity hides a marker from picking, letting the ray reach the deeper one.
    v.quakes.markers.quakeRecords[1].setBaseOpacity(0); // not yet revealed by a replay
    EXPECT_EQ(pickQuakeOnRay(v.quakes.markers, pickFrame(), ray), 0);
    v.quakes.markers.quakeRecords[0].setBaseOpacity(0);
    EXPECT_EQ(pickQuakeOnRay(v.quakes.markers, pickFrame(), ray), -1);

    const gfx::PerspectiveCamera camera = cameraAt({30, 0, 0});
    // A marker straight ahead would be found at the view centre, so the -1 comes only from both
    // being hidden.
    EXPECT_EQ(
        quakeNearestToScreenPoint(v.quakes.markers, QMatrix4x4(), camera, QRectF(0, 0, 400, 400), {200, 200}),
        -1)
        << "the tap fallback skips hidden markers too";
}

TEST(Picking, PickRadiusFollowsTheDrawnSizeAndTheHeadsetMinimum)
{
    rendertest::Visuals v;
    v.build({quake(0, 0, 10, 0)}); // radius 0.015
    const QVector3D pos = markerPosAt(v.quakes.markers, 0, v.quakes.markers.easedMorph);
    const gfx::Ray offset{pos + QVector3D(20, 0.05f, 0), {-1, 0, 0}}; // passes 0.05 from the centre
    // A ray 0.05 from the centre misses the 0.015 marker at visual scale 1 but hits at scale 4,
    // where the radius grows to 0.06; a minimum pick radius of 0.06 has the same effect at scale
    // 1.
    EXPECT_EQ(pickQuakeOnRay(v.quakes.markers, pickFrame(0, 1), offset), -1);
    EXPECT_EQ(pickQuakeOnRay(v.quakes.markers, pickFrame(0, 4), offset), 0);
    EXPECT_EQ(pickQuakeOnRay(v.quakes.markers, pickFrame(0, 1), offset, 0.06), 0);

    // A ray starting just past the marker measures to its origin (flat map: no far-side test).
    const gfx::Ray away{pos + QVector3D(0.01f, 0, 0), {1, 0, 0}};
    // Against a 0.015 radius, a ray origin 0.01 past the centre is inside and hits, while one 0.02
    // past misses.
    EXPECT_EQ(pickQuakeOnRay(v.quakes.markers, pickFrame(1, 1), away), 0);
    const gfx::Ray farAway{pos + QVector3D(0.02f, 0, 0), {1, 0, 0}};
    EXPECT_EQ(pickQuakeOnRay(v.quakes.markers, pickFrame(1, 1), farAway), -1);
}

TEST(Picking, ScreenFallbackAndNdcPickThroughTheCamera)
{
    rendertest::Visuals v;
    v.build({quake(0, 0, 10, 5)});
    const gfx::PerspectiveCamera camera = cameraAt({30, 0, 0});
    // The NDC centre aims at the marker seen from +X; half a view across misses it.
    EXPECT_EQ(pickQuakeAtNdc(v.quakes.markers, pickFrame(), camera, {0, 0}), 0);
    EXPECT_EQ(pickQuakeAtNdc(v.quakes.markers, pickFrame(), camera, {0.5f, 0}), -1);
    const QRectF view(0, 0, 400, 400);
    // The marker projects to the centre, 200,200, of the 400x400 view; 29 px right is inside the
    // 30 px tap radius, 30 px is not.
    EXPECT_EQ(quakeNearestToScreenPoint(v.quakes.markers, QMatrix4x4(), camera, view, {229, 200}), 0);
    EXPECT_EQ(quakeNearestToScreenPoint(v.quakes.markers, QMatrix4x4(), camera, view, {230, 200}), -1)
        << "strictly inside 30 px";
}

TEST(Picking, VolcanoesActiveWinsAndCatalogueIsSmaller)
{
    const std::vector<QVector3D> active{{5, 0, 0}}, dormant{{5, 0, 0}, {5, 0.1f, 0}};
    // Both sets contain the same point; the active one wins there and has the larger radius, 0.12
    // against the catalogue's 0.0744.
    VolcanoPickSet set{active, dormant, QMatrix4x4(), true};
    const VolcanoHit same = pickVolcanoOnRay(set, {{30, 0, 0}, {-1, 0, 0}}, 1);
    EXPECT_TRUE(same.found());
    EXPECT_FALSE(same.dormant);
    // 0.1 off the active cone: outside the catalogue radius 0.0744, inside the active 0.12.
    const VolcanoHit near = pickVolcanoOnRay(set, {{30, 0.1f, 0}, {-1, 0, 0}}, 1);
    EXPECT_TRUE(near.dormant);
    EXPECT_EQ(near.index, 1);
    // A disabled set refuses every pick.
    set.enabled = false;
    EXPECT_FALSE(pickVolcanoOnRay(set, {{30, 0, 0}, {-1, 0, 0}}, 1).found());
}

TEST(Hover, SwellsTheMarkerUnderThePointerAndFillsTheTooltip)
{
    rendertest::Visuals v;
    v.build({quake(0, 0, 10, 5, NOW_MS - 72 * HOUR_MS, "10 km S of Somewhere")});
    const gfx::PerspectiveCamera camera = cameraAt({30, 0, 0});
    HoverState hover;
    TooltipView tooltip;
    HoverFrame frame;
    frame.camera = &camera;
    onMouseMove(hover, {200, 200}, QRectF(0, 0, 400, 400), &tooltip);
    // The tooltip sits 16 px right of the pointer.
    EXPECT_EQ(tooltip.pos.x(), 216);

    // checkHover picks from the last pointer position, swells that marker's slot radius and fills
    // the tooltip.
    const HoverResult hit = checkHover(hover, v.quakes.markers, frame, &tooltip);
    ASSERT_EQ(hit.record, 0);
    const MarkerRecord& r = v.quakes.markers.quakeRecords[0];
    const MarkerLayer& layer = v.quakes.markers.quakeLayers[0];
    EXPECT_FLOAT_EQ(layer.radiusAttr->data[std::size_t(markerSlot(v.quakes.markers, 0))],
                    float(r.radius() * HOVER_SWELL));
    EXPECT_TRUE(tooltip.shown);
    EXPECT_TRUE(tooltip.html.contains("M 5.0"));
    EXPECT_TRUE(tooltip.html.contains("10 km S of Somewhere"));

    hover.clickSelectedRecord = 0; // its info box is open: no tooltip, still a pointer
    checkHover(hover, v.quakes.markers, frame, &tooltip);
    EXPECT_FALSE(tooltip.shown);
    EXPECT_TRUE(tooltip.pointerCursor);

    // Leaving clears the hover, so the radius returns to normal and the pointer cursor goes off.
    onMouseLeave(hover, &tooltip);
    EXPECT_EQ(checkHover(hover, v.quakes.markers, frame, &tooltip).record, -1);
    EXPECT_FLOAT_EQ(layer.radiusAttr->data[std::size_t(markerSlot(v.quakes.markers, 0))], r.radius());
    EXPECT_FALSE(tooltip.pointerCursor);
}

TEST(Tooltip, MissingFieldsShowDashesAndTheUnknownPlace)
{
    // A default record has no magnitude, depth or place, so dashes and the translated
    // unknown-place text stand in.
    quakes::QuakeRecord r;
    const QString html = tooltipHtmlFor(
        r,
        [](const QString& key) {
            return key == "tooltip_unknown_place" ? QStringLiteral("Lieu inconnu") : QString();
        },
        QLocale::c());
    EXPECT_TRUE(html.contains(QStringLiteral("M \u2014")));
    EXPECT_TRUE(html.contains("Lieu inconnu"));
    EXPECT_TRUE(html.contains(QStringLiteral("Depth: \u2014 km")));
    r.setPlace("<b>");
    // Place text is HTML-escaped even without a translator.
    EXPECT_TRUE(tooltipHtmlFor(r, {}, QLocale::c()).contains("&lt;b&gt;"));
}

TEST(Tooltip, TimesCarryTheWholeYearTheSecondsAndTheZone)
{
    // 2026-03-04 05:06:07 local time, so the figures do not depend on the machine's zone.
    const qint64 ms = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toMSecsSinceEpoch();
    // In each locale the year must appear once in full, the seconds must show, and the text must
    // end with the zone from utcOffsetText.
    for (const char* name :
         {"en_US", "de_DE", "tr_TR", "zh_CN", "hi_IN", "ru_RU", "pt_BR", "fr_FR", "es_ES"}) {
        const QString text = dateTimeText(ms, QLocale(QString::fromLatin1(name)));
        EXPECT_TRUE(text.contains(QLatin1String("2026"))) << name << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("202626"))) << name;
        EXPECT_TRUE(text.contains(QLatin1String(":07"))) << name << ": " << text.toStdString();
        // The offset is taken for that instant, so the expected zone matches whatever the machine
        // uses on that date.
        const int offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        EXPECT_TRUE(text.endsWith(u' ' + utcOffsetText(offset))) << name << ": " << text.toStdString();
    }
    quakes::QuakeRecord r;
    r.timeMs = ms;
    EXPECT_TRUE(tooltipHtmlFor(r, {}, QLocale(QStringLiteral("en_US"))).contains(QLatin1String("2026")));
}

TEST(Tooltip, ZonesAreNamedByTheirOffsetFromUtc)
{
    // Whole hours drop the minutes, negative offsets use the U+2212 minus sign, and a zero offset
    // prints as plain UTC.
    const std::pair<int, const char*> cases[] = {
        {0, "UTC"},          {3 * 3600, "UTC+3"},       {-5 * 3600, "UTC\u22125"},
        {19800, "UTC+5:30"}, {-12600, "UTC\u22123:30"}, {45 * 60 + 12 * 3600, "UTC+12:45"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(utcOffsetText(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(Tooltip, DepthAndMagnitudeInTheLocalesForm)
{
    // The decimal separator follows the locale, and the translated unit text receives the number
    // in {value}.
    quakes::QuakeRecord r;
    r.mag = 5.4;
    r.depthKm = 19.5;
    const QString html = tooltipHtmlFor(
        r, [](const QString& key) { return key == "unit_km" ? QStringLiteral("{value} км") : QString(); },
        QLocale(QStringLiteral("ru_RU")));
    EXPECT_TRUE(html.contains(QStringLiteral("M 5,4"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("19,5 км"))) << html.toStdString();
}

TEST(Tooltip, VolcanoesTellTheirKindPositionAndEruption)
{
    VolcanoTooltip active;
    active.active = true;
    active.name = "Etna <Italy>";
    active.lat = 37.748;
    active.lon = 14.999;
    // The quote and ampersand must come out escaped inside the href attribute.
    active.link = "https://volcano.si.edu/volcano.cfm?vn=211060&x=\"y";
    QString html = tooltipHtmlForVolcano(active, {}, QLocale::c());
    EXPECT_TRUE(html.contains(QStringLiteral("\u25b2 Active Volcano")));
    EXPECT_TRUE(html.contains("Etna &lt;Italy&gt;"));
    // Coordinates round to two decimals with hemisphere letters.
    EXPECT_TRUE(html.contains(QStringLiteral("37.75\u00b0 N, 15.00\u00b0 E")));
    EXPECT_TRUE(html.contains(QStringLiteral("\u2014"))) << "no report date";
    EXPECT_TRUE(
        html.contains("href=\"https://volcano.si.edu/volcano.cfm?vn=211060&amp;x=&quot;y\">Source</a>"))
        << html.toStdString();
    // Without a link the Source anchor is left out.
    active.link.clear();
    EXPECT_FALSE(tooltipHtmlForVolcano(active, {}, QLocale::c()).contains("Source"));

    struct Case
    {
        std::optional<int> lastEruption;
        const char* text;
    };
    // Negative years print as BCE and a missing year as no recorded eruption.
    const Case cases[] = {
        {2024, "Last eruption: 2024"},
        {-1750, "Last eruption: 1750 BCE"},
        {std::nullopt, "No recorded eruption"},
    };
    VolcanoTooltip dormant;
    dormant.name = "Veniaminof";
    dormant.country = "United States";
    dormant.type = "Stratovolcano";
    dormant.lat = 56.17;
    dormant.lon = -159.38;
    for (const Case& c : cases) {
        dormant.lastEruption = c.lastEruption;
        html = tooltipHtmlForVolcano(dormant, {}, QLocale::c());
        EXPECT_TRUE(html.contains(c.text)) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("\u25b2 Volcano")));
        EXPECT_TRUE(html.contains(QStringLiteral("United States \u00b7 Stratovolcano")));
        EXPECT_TRUE(html.contains(QStringLiteral("56.17\u00b0 N, 159.38\u00b0 W")));
    }
    // With country and type empty the separator is dropped, the empty name falls back to Unknown
    // location, and the translated BCE template gets the positive year in {year}.
    dormant.country.clear();
    dormant.type.reset();
    dormant.name.clear();
    dormant.lastEruption = -1750;
    html = tooltipHtmlForVolcano(
        dormant,
        [](const QString& key) {
            return key == "tooltip_volcano_last_bce" ? QStringLiteral("Son püskürme: MÖ {year}") : QString();
        },
        QLocale::c());
    EXPECT_TRUE(html.contains("Son püskürme: MÖ 1750")) << "the year goes into the translated text";
    EXPECT_TRUE(html.contains("Unknown location"));
    EXPECT_FALSE(html.contains(QStringLiteral(" \u00b7 ")));
}

TEST(Tooltip, AnEruptionFromTheListTellsItsYearVeiAndDeaths)
{
    VolcanoTooltip eruption;
    eruption.name = "Thera";
    eruption.lastEruption = 1950;
    // eruptionYear replaces the last-eruption row with the row's own year.
    eruption.eruptionYear = -1610;
    eruption.vei = 7;
    eruption.deaths = 1234;
    QString html = tooltipHtmlForVolcano(eruption, {}, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(html.contains("Eruption: 1610 BCE")) << html.toStdString();
    EXPECT_TRUE(html.contains("<br>VEI 7"));
    EXPECT_TRUE(html.contains("<br>Deaths: 1,234")) << "grouped as the locale writes it";
    EXPECT_FALSE(html.contains("Last eruption")) << "the row's eruption instead of the volcano's last";

    eruption.eruptionYear = 79;
    eruption.vei.reset();
    // Zero deaths and no VEI leave out both rows.
    eruption.deaths = 0;
    html = tooltipHtmlForVolcano(
        eruption,
        [](const QString& key) {
            return key == "tooltip_volcano_eruption" ? QStringLiteral("Patlama: {year}") : QString();
        },
        QLocale::c());
    EXPECT_TRUE(html.contains("Patlama: 79"));
    EXPECT_FALSE(html.contains("VEI"));
    EXPECT_FALSE(html.contains("Deaths"));
    // eruptionYearText fills the translator's template when one is given and otherwise falls back
    // to English BCE.
    EXPECT_EQ(eruptionYearText(-1610, [](const QString&) { return QStringLiteral("MÖ {year}"); }), "MÖ 1610");
    EXPECT_EQ(eruptionYearText(-1610, {}), "1610 BCE");
    EXPECT_EQ(eruptionYearText(2010, {}), "2010");
}

TEST(Pulses, StagesFollowDepthAndScale)
{
    const geo::DepthScale exaggerated;
    PulseState pulses;
    // A surface event: magnitude 4 at depth 0.5.
    const PulseRingPtr surface = addPulseRing(pulses, exaggerated, 0, 0, 4, 0.5, 0);
    // Underground for 15 % of the cycle: nothing drawn but a (skipped) shell.
    EXPECT_DOUBLE_EQ(pulseStageAt(*surface, 0.1, false).ringOpacity, 0);
    EXPECT_GT(pulseStageAt(*surface, 0.3, false).ringOpacity, 0.9);

    const PulseRingPtr deep = addPulseRing(pulses, exaggerated, 0, 0, 6, 700, 0);
    // Depth 700 spends 0.55 of the cycle travelling up.
    EXPECT_NEAR(deep->travelShare, 0.55, 1e-9);
    // Halfway through travel, at 0.275, the shell has reached half the depth and no ring exists
    // yet.
    const PulseStage growing = pulseStageAt(*deep, 0.275, false);
    EXPECT_NEAR(growing.shellRadius, deep->depth / 2, 1e-9);
    EXPECT_DOUBLE_EQ(growing.ringRadius, 0);
    // The shell meets the surface exactly at the ring.
    const PulseStage spreading = pulseStageAt(*deep, 0.6, false);
    // Once at the surface, shell radius squared equals ring radius squared plus depth squared, so
    // the ring is where the sphere cuts the surface.
    EXPECT_NEAR(spreading.shellRadius * spreading.shellRadius,
                spreading.ringRadius * spreading.ringRadius + deep->depth * deep->depth, 1e-9);

    // The shell leaves within 22 % of the surface stage, or lingers over 75 % at true scale.
    const double q = 0.5, phase = deep->travelShare + q * (1 - deep->travelShare);
    EXPECT_DOUBLE_EQ(pulseStageAt(*deep, phase, false).shellOpacity, 0);
    EXPECT_GT(pulseStageAt(*deep, phase, true).shellOpacity, 0);
    EXPECT_NEAR(pulseStageAt(*deep, deep->travelShare, true).shellOpacity, PULSE_SHELL_ARRIVAL_OPACITY_REAL,
                1e-9);

    // Edge width falls with magnitude: 0.9 at M0, 0.26 at M3.
    EXPECT_NEAR(addPulseRing(pulses, exaggerated, 0, 0, 0, 10, 0)->edgeWidth, 0.9, 1e-9);
    EXPECT_NEAR(addPulseRing(pulses, exaggerated, 0, 0, 3, 10, 0)->edgeWidth, 0.26, 1e-9);
}

TEST(Pulses, SelectionPulseStartsAtPhaseZeroAndIsReplaced)
{
    const geo::DepthScale scale;
    PulseState pulses;
    addPulseRing(pulses, scale, 0, 0, 4, 10, 0);
    // The selection ring's offset makes its phase 0 at its start time.
    const PulseRingPtr first = showSelectionPulse(pulses, scale, 1, 1, 5, 30, 12'345);
    EXPECT_NEAR(pulsePhase(12'345, first->phaseOffset), 0, 1e-9);
    // A new selection replaces the old one, so the plain ring and the newest selection ring
    // remain.
    const PulseRingPtr second = showSelectionPulse(pulses, scale, 1, 1, 5, 30, 20'000);
    EXPECT_EQ(pulses.pulseRings.size(), 2u);
    EXPECT_EQ(pulses.selectionPulse, second);
    // Clearing removes only the selection ring.
    clearSelectionPulse(pulses);
    EXPECT_EQ(pulses.pulseRings.size(), 1u);

    gfx::NodePtr group = gfx::makeGroup();
    gfx::NodePtr quakeGroup = gfx::makeGroup();
    initPulses(pulses, *group, true);
    EXPECT_FALSE(group->visible) << "reduced motion starts with pulses off";
    PulseFrame frame;
    frame.clockMs = 1000;
    updatePulseRings(pulses, *group, *quakeGroup, frame);
    EXPECT_FALSE(group->visible);
    setPulsesEnabled(pulses, *group, true);
    // xrPaused hides the group even while pulses are enabled; unpausing shows it again.
    frame.xrPaused = true;
    updatePulseRings(pulses, *group, *quakeGroup, frame);
    EXPECT_FALSE(group->visible) << "a paused headset scene hides the pulses";
    frame.xrPaused = false;
    updatePulseRings(pulses, *group, *quakeGroup, frame);
    EXPECT_TRUE(group->visible);
}
