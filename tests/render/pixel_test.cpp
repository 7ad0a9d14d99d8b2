// A marker drawn by the real renderer into an offscreen target lands at its projected position in
// its depth colour.
#include "RenderTestUtil.h"
#include "render/Facing.h"
#include "render/Markers.h"
#include "render/Picking.h"
#include "render/QuakeStyle.h"

#include "GlScene.h"
#include <gtest/gtest.h>

#include <cmath>

using namespace render;

namespace {

constexpr int IMAGE_SIZE = 128;
const QColor BACKGROUND("#05070d");

struct MarkerPixelTest : GlScene
{
    MarkerPixelTest() : GlScene(IMAGE_SIZE) {}
    rendertest::Visuals v;

    void SetUp() override
    {
        GlScene::SetUp();
        scene.background = BACKGROUND;
        scene.root->add(v.quakes.quakeGroup);
        scene.root->add(v.quakes.pulseGroup);
    }
};

// The ball's colour at its centre: base colour × 1.06 plus the small highlight, over the background.
QColor centreColour(QVector3D base, float alpha)
{
    const double highlight = std::pow(0.74 / std::sqrt(0.45 * 0.45 + 0.5 * 0.5 + 0.74 * 0.74), 14) * 0.22;
    auto channel = [&](float c, int bg) {
        const double lit = std::min(1.0, c * 1.06 + highlight);
        return int(std::lround((lit * alpha + bg / 255.0 * (1 - alpha)) * 255));
    };
    return QColor(channel(base.x(), BACKGROUND.red()), channel(base.y(), BACKGROUND.green()),
                  channel(base.z(), BACKGROUND.blue()));
}

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST_F(MarkerPixelTest, MarkerOfKnownDepthShowsItsRampColourWhereItProjects)
{
    setShowDepthLines(v.quakes.markers, false); // the connector would be seen end-on over the centre
    v.build({rendertest::quake(20, 30, 500, 7)});
    const QVector3D at = markerPosAt(v.quakes.markers, 0, v.quakes.markers.easedMorph);
    camera.position = at + at.normalized() * 4 + QVector3D(0.3f, 0.2f, 0);
    camera.lookAt(at);

    // A scale that makes the ball about 25 pixels across.
    constexpr float SCALE = 5;
    FacingInput in;
    in.camPos = camera.position;
    in.visualScale = SCALE;
    in.backMin = 0.1;
    updateQuakeFacing(v.quakes, in);

    const QImage image = frame();
    const QPoint centre = pixelOf(at);
    EXPECT_LE((centre - QPoint(SIZE / 2, SIZE / 2)).manhattanLength(), 2);
    const QColor expected = centreColour(depthColor(500), QUAKE_DOT_OPACITY);
    const QColor got = image.pixelColor(centre);
    EXPECT_TRUE(near(got, expected, 3))
        << got.name().toStdString() << " vs " << expected.name().toStdString();
    // (189, 45, 157) leans red-purple: red above blue above green.
    EXPECT_GT(got.red(), got.blue());
    EXPECT_GT(got.blue(), got.green());

    // Outside the drawn radius: background.
    const float radius = float(magRadius(7)) * SCALE;
    const QPoint outside = pixelOf(at + camera.quaternion.rotatedVector(QVector3D(1, 0, 0)) * radius * 1.3f);
    EXPECT_TRUE(near(image.pixelColor(outside), BACKGROUND, 2));

    // The size multiplier is a uniform: at half the scale the same point inside the rim is empty.
    const QPoint inside = pixelOf(at + camera.quaternion.rotatedVector(QVector3D(1, 0, 0)) * radius * 0.7f);
    EXPECT_FALSE(near(frame().pixelColor(inside), BACKGROUND, 2));
    in.visualScale = SCALE / 2;
    updateQuakeFacing(v.quakes, in);
    EXPECT_TRUE(near(frame().pixelColor(inside), BACKGROUND, 2));
}

// Far-side dimming happens in the vertex stage: a marker on the far side of the globe is drawn at
// the far-side brightness and that share of its opacity, a facing one at full; turning the camera
// round swaps them without any buffer being rewritten.
TEST_F(MarkerPixelTest, FarSideMarkerIsDimmedByTheVertexStage)
{
    setShowDepthLines(v.quakes.markers, false);
    v.build({rendertest::quake(20, 0, 10, 7), rendertest::quake(-20, 180, 10, 7)}); // +X and -X
    const QVector3D front = markerPosAt(v.quakes.markers, 0, v.quakes.markers.easedMorph);
    const QVector3D back = markerPosAt(v.quakes.markers, 1, v.quakes.markers.easedMorph);
    FacingInput in;
    in.visualScale = 5;
    in.backMin = 0.1;
    const QVector3D base = depthColor(10);
    const QColor lit = centreColour(base, QUAKE_DOT_OPACITY);
    const QColor dimmed = centreColour(base * 0.1f, QUAKE_DOT_OPACITY * 0.1f);
    for (const float side : {1.0f, -1.0f}) {
        camera.position = {14 * side, 0, 0};
        camera.lookAt({0, 0, 0});
        in.camPos = camera.position;
        in.clockMs += 1000;
        updateQuakeFacing(v.quakes, in);
        const QImage image = frame();
        const QColor near = image.pixelColor(pixelOf(side > 0 ? front : back));
        const QColor far = image.pixelColor(pixelOf(side > 0 ? back : front));
        EXPECT_TRUE(::near(near, lit, 3))
            << side << ": " << near.name().toStdString() << " vs " << lit.name().toStdString();
        EXPECT_TRUE(::near(far, dimmed, 3))
            << side << ": " << far.name().toStdString() << " vs " << dimmed.name().toStdString();
    }
}

// The globe-to-map morph is a uniform: the marker and its connector, which rises to the surface
// on the globe and to the map face on the map, move without a buffer being rewritten. A slot
// whose connector opacity is negative (an event with a beam) draws its marker and no connector.
TEST_F(MarkerPixelTest, MarkerAndConnectorFollowTheMorphUniform)
{
    v.build({rendertest::quake(10, 20, 400, 7)});
    MarkerState& markers = v.quakes.markers;
    const MarkerRecord& r = markers.quakeRecords[0];
    const MarkerLayer& layer = markers.quakeLayers[0];
    ASSERT_TRUE(layer.lines);
    const auto revisions = [&] {
        return std::vector<std::uint64_t>{layer.sphereAttr->revision, layer.flatAttr->revision,
                                          layer.radiusAttr->revision};
    };
    const auto built = revisions();
    // Lit anywhere within a pixel of where `p` projects (a connector is one pixel wide).
    const auto litNear = [&](const QImage& image, QVector3D p) {
        const QPoint c = pixelOf(p);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (!near(image.pixelColor(c.x() + dx, c.y() + dy), BACKGROUND, 6)) return true;
        return false;
    };
    FacingInput in;
    in.backMin = 1;
    for (const float m : {0.0f, 1.0f}) {
        applyMarkerMorph(markers, m);
        const QVector3D hypocentre = markerPosAt(markers, 0, m);
        const QVector3D top = m == 0 ? r.labelSphere() : r.labelFlat();
        const QVector3D middle = (hypocentre + top) / 2;
        camera.position = middle + QVector3D(2, 3, 6);
        camera.lookAt(middle);
        in.camPos = camera.position;
        in.morph = in.easedMorph = m;
        in.clockMs += 1000;
        updateQuakeFacing(v.quakes, in);
        const QImage image = frame();
        EXPECT_TRUE(litNear(image, hypocentre)) << "marker at morph " << m;
        const QVector3D onLine = hypocentre + (top - hypocentre) * 0.8f;
        ASSERT_GT((onLine - hypocentre).length(), 2 * r.radius()) << "outside the ball";
        EXPECT_TRUE(litNear(image, onLine)) << "connector at morph " << m;
        EXPECT_FALSE(litNear(image, top + (top - hypocentre) * 0.5f)) << "ends at the surface, " << m;

        layer.lineAlphaAttr->data[0] = -1;
        layer.mesh->geometry->markDirty("instLineAlpha");
        const QImage without = frame();
        EXPECT_TRUE(litNear(without, hypocentre)) << "marker without a connector, " << m;
        EXPECT_FALSE(litNear(without, onLine)) << "no connector at morph " << m;
        layer.lineAlphaAttr->data[0] = r.lineBaseOpacity();
        layer.mesh->geometry->markDirty("instLineAlpha");
    }
    EXPECT_EQ(revisions(), built);
}

TEST_F(MarkerPixelTest, PulsesAndBeamsDrawWithoutGlErrors)
{
    v.build({rendertest::quake(0, 0, 300, 6, rendertest::NOW_MS - rendertest::HOUR_MS)});
    camera.position = {15, 2, 3};
    camera.lookAt({5, 0, 0});
    FacingInput in;
    in.camPos = camera.position;
    in.clockMs = 2000;
    updateQuakeFacing(v.quakes, in);
    PulseFrame pulseFrame;
    pulseFrame.clockMs = 2000;
    for (double phase : {0.1, 0.5, 0.8}) {
        const double offset = v.quakes.pulses.pulseRings[0]->phaseOffset;
        pulseFrame.clockMs = (phase - offset + 10) * PULSE_PERIOD_MS;
        updatePulseRings(v.quakes.pulses, *v.quakes.pulseGroup, *v.quakes.quakeGroup, pulseFrame);
        frame();
        EXPECT_GE(renderer.stats().drawCalls, 2) << phase; // marker + beam, plus ring and/or shell
    }
    EXPECT_EQ(v.quakes.beams.drawn, 1);
}

TEST_F(MarkerPixelTest, AFarSmallMarkerStillDrawsTwoPixelsAcross)
{
    setShowDepthLines(v.quakes.markers, false);
    v.build({rendertest::quake(20, 30, 10, 1)});
    const QVector3D at = markerPosAt(v.quakes.markers, 0, v.quakes.markers.easedMorph);
    camera.position = at + at.normalized() * 40;
    camera.lookAt(at);
    FacingInput in;
    in.camPos = camera.position;
    in.visualScale = 0.05; // far below a pixel at this distance
    in.backMin = 0.1;
    const auto litPixels = [&] {
        const QImage image = frame();
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lit += !near(image.pixelColor(x, y), BACKGROUND, 6);
        return lit;
    };
    updateQuakeFacing(v.quakes, in);
    EXPECT_EQ(litPixels(), 0) << "without the floor the marker is a sub-pixel speck";

    in.minRadiusPerDepth = markerMinRadiusPerDepth(camera.fov, SIZE);
    updateQuakeFacing(v.quakes, in);
    EXPECT_GE(litPixels(), 2);

    // Picking uses the drawn size: a ray a pixel off the centre still finds the marker.
    QuakePickFrame pick;
    pick.visualScale = in.visualScale;
    pick.minRadiusPerDistance = in.minRadiusPerDepth;
    const QVector3D ndc = camera.project(at);
    const QVector2D offPixel(ndc.x() + 0.8f * 2 / SIZE, ndc.y());
    EXPECT_EQ(pickQuakeAtNdc(v.quakes.markers, pick, camera, offPixel), 0);
    pick.minRadiusPerDistance = 0;
    EXPECT_EQ(pickQuakeAtNdc(v.quakes.markers, pick, camera, offPixel), -1);
}
