// Drawing the layers for real: the far-side darkening of the line material, its pixel offset,
// and the whole globe's draw order.
#include "layers/Globe.h"
#include "layers/Volcanoes.h"

#include "gfx/Gfx.h"

#include "GlScene.h"

#include <gtest/gtest.h>

using namespace layers;

namespace {

constexpr int IMAGE_SIZE = 96;

struct LayerRender : GlScene
{
    LayerRender() : GlScene(IMAGE_SIZE, 30) {}

    void SetUp() override
    {
        GlScene::SetUp();
        scene.background = Qt::black;
        camera.position = {0, 0, 20};
        camera.lookAt({0, 0, 0});
    }

    // Red of the brightest pixel in a small column around p (a one-pixel line may land a row off).
    int brightestRed(const QImage& image, QPoint p, int rows = 2) const
    {
        int best = 0;
        for (int dy = -rows; dy <= rows; ++dy)
            if (image.valid(p.x(), p.y() + dy))
                best = std::max(best, image.pixelColor(p.x(), p.y() + dy).red());
        return best;
    }
};

// A horizontal line on the sphere of radius 5 at latitude lat, from longitude lon0 to lon1.
std::vector<double> parallel(double lat, double lon0, double lon1)
{
    std::vector<double> line;
    for (double lon = lon0; lon <= lon1 + 1e-9; lon += 1)
        line.insert(line.end(), {lon, lat});
    return line;
}

} // namespace

TEST_F(LayerRender, FarSideLineColourFollowsBackDarken)
{
    FacingShadedMaterials materials;
    geo::MorphRegistry registry;
    // White in front, black behind, fully opaque: a far pixel's red is backDarken × 255.
    auto material = makeFacingShadedLineMaterial(materials, Qt::white, Qt::black, 1.0);
    LinePoints points;
    // 90° W faces the camera on +Z; 90° E is the far side, seen through the (absent) globe.
    pushGeoLine(parallel(20, -100, -80), false, 1.0, points);
    pushGeoLine(parallel(-20, 80, 100), false, 1.0, points);
    scene.root->add(makeMorphingLineFromPts(points, material, registry, 0));
    const QPoint front = pixelOf(geo::surfacePoint(20, -90, 1.0));
    const QPoint back = pixelOf(geo::surfacePoint(-20, 90, 1.0));
    ASSERT_NE(front.y(), back.y());

    for (double backDarken : {0.1, 0.5, 1.0}) {
        setBackDarken(materials, backDarken);
        const QImage image = frame();
        EXPECT_GE(brightestRed(image, front), 250) << "front at backDarken " << backDarken;
        EXPECT_NEAR(brightestRed(image, back), backDarken * 255, 3)
            << "far side at backDarken " << backDarken;
    }

    // On the flat map every line faces the camera: no far side any more.
    setBackDarken(materials, 0.1);
    setLineFlatMorph(materials, 1.0);
    EXPECT_GE(brightestRed(frame(), back), 250);
}

TEST_F(LayerRender, PixelOffsetShiftsTheLineByWholePixels)
{
    FacingShadedMaterials materials;
    geo::MorphRegistry registry;
    auto material = makeFacingShadedLineMaterial(materials, Qt::white, Qt::black, 1.0);
    LinePoints points;
    pushGeoLine(parallel(0, -130, -50), false, 1.0, points);
    scene.root->add(makeMorphingLineFromPts(points, material, registry, 0));
    auto rowOfLine = [&](const QImage& image) {
        for (int y = 0; y < SIZE; ++y)
            if (image.pixelColor(SIZE / 2, y).red() > 128) return y;
        return -1;
    };
    const int row = rowOfLine(frame());
    ASSERT_GE(row, 0);
    material->uniforms["pixelOffset"] = QVector2D(0, 3);
    EXPECT_EQ(rowOfLine(frame()), row - 3) << "3 drawing-buffer pixels up";
}

TEST_F(LayerRender, GlobeDrawsEveryLayerWithCoastsOverTheGraticule)
{
    geo::MorphRegistry registry;
    auto group = gfx::makeGroup("globe");
    scene.root->add(group);
    Globe globe = makeGlobe(group, registry, {});
    EXPECT_EQ(globe.coasts.levels[0].state, CoastLoadState::Ready);
    EXPECT_EQ(globe.coasts.levels[0].ringCount, 126u);
    EXPECT_EQ(globe.plates.lineCount, 575u);
    EXPECT_FALSE(globe.nodes.earthTextureLoaded) << "the image comes later, decoded off the UI thread";
    EXPECT_FALSE(globe.nodes.earthSkin->visible);
    EXPECT_FALSE(applyEarthTexture(globe, nullptr)) << "a broken image leaves the skin hidden";
    EXPECT_FALSE(globe.nodes.earthSkin->visible);
    const gfx::TexturePtr earth = decodeEarthTexture();
    ASSERT_TRUE(earth);
    EXPECT_EQ(earth->preparedLevels.size(), 12u) << "2048 x 1024 down to 1 x 1, ready for the upload";
    ASSERT_TRUE(applyEarthTexture(globe, earth));
    EXPECT_TRUE(globe.nodes.earthTextureLoaded);
    EXPECT_EQ(globe.nodes.earthSkin->visible, globe.earthTexOpacity > 0);
    // Ocean sphere, skin, graticule, coastlines, plate boundaries.
    EXPECT_EQ(registry.morphTargets.size(), 5u);
    EXPECT_EQ(globe.lines.facingShadedMaterials.size(), 5u) << "graticule, 3 coastline copies, plates";

    const gfx::RenderList list = gfx::buildRenderList(scene, camera);
    auto position = [&](const char* name) {
        for (std::size_t i = 0; i < list.items.size(); ++i)
            if (list.items[i].node->name == name) return int(i);
        return -1;
    };
    const int ocean = position("globeMesh"), graticule = position("graticuleLines"),
              coasts = position("coastlines"), plates = position("plateBoundaryLines");
    ASSERT_TRUE(ocean >= 0 && graticule >= 0 && coasts >= 0 && plates >= 0);
    EXPECT_LT(position("atmosphere"), ocean);
    EXPECT_LT(ocean, position("earthSkin"));
    EXPECT_LT(position("earthSkin"), graticule);
    EXPECT_LT(graticule, coasts);
    EXPECT_LT(coasts, plates);
    EXPECT_EQ(position("prismMesh"), -1) << "hidden on the globe";

    const QImage image = frame();
    EXPECT_EQ(renderer.stats().drawCalls, int(list.items.size())) << "every program compiled";
    // The globe covers the centre; the corner keeps the background.
    EXPECT_NE(image.pixelColor(SIZE / 2, SIZE / 2), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));

    // Unrolled: the atmosphere is gone, the prism is there.
    applyMorphResult(globe, {1.0, 0.0, false, true, 0.25 * 0.55, true, 0.35});
    EXPECT_FALSE(globe.nodes.atmosphere->visible);
    EXPECT_FALSE(globe.nodes.halo->visible);
    EXPECT_GE(gfx::buildRenderList(scene, camera).items.size(), list.items.size());
    frame();
    EXPECT_EQ(renderer.stats().drawCalls, int(gfx::buildRenderList(scene, camera).items.size()));
}

TEST_F(LayerRender, VolcanoConesShowThroughTheGlobeAndSkinsLeaveGapsClear)
{
    auto group = gfx::makeGroup();
    scene.root->add(group);
    // An opaque body in front of the far-side volcano: cones test no depth, so it still shows.
    auto body = gfx::makeMesh(gfx::makeSphereGeometry(float(geo::EARTH_RADIUS), 32, 16),
                              gfx::makeMaterial(gfx::Material::Basic, gfx::rgb(0x202020)));
    group->add(body);
    VolcanoLayer volcanoes = makeVolcanoLayer();
    group->add(volcanoes.group);
    VolcanoEvent farSide;
    farSide.lat = 0;
    farSide.lon = 90; // 90° E lies on −Z, behind the globe
    setActiveVolcanoes(volcanoes, std::vector<VolcanoEvent>{farSide});
    buildDormantVolcanoes(volcanoes, *parseVolcanoCatalogue(R"({"t":[],"v":[[1,"Near","",0,null,20,-90]]})"));
    ASSERT_TRUE(updateVolcanoScale(volcanoes, 8, 0));

    const QImage image = frame();
    const QColor active = image.pixelColor(pixelOf(volcanoes.volcanoRecords[0].pos));
    EXPECT_GT(active.red(), 200) << "the active cone through the globe";
    EXPECT_LT(active.blue(), 90);
    const QColor dormant = image.pixelColor(pixelOf(volcanoes.dormantRecords[0].pos));
    EXPECT_GT(dormant.red(), 100);
    EXPECT_GT(dormant.red(), dormant.blue() + 30) << "the greyed orange of a catalogue cone";
}
