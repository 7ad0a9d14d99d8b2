// The geoscience layers in the real window: the live volcano feed and the catalogue, the layer
// switches and opacity sliders of the layers panel, the legend keys, and volcano hover.
#include "FakeServices.h"
#include "LogCapture.h"
#include "QuickItems.h"
#include "app/App.h"
#include "app/SceneView.h"
#include "ui/Shell.h"

#include <QLineF>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Imports the static QML plugin so the window's QML types are registered before the app loads
// them.
Q_IMPORT_QML_PLUGIN(VelloraPlugin)

namespace {

// Counts the catalogue volcanoes whose number is none of those given. The live-feed test uses it
// to expect every catalogue entry except the two the fake reports as active.
std::size_t catalogueWithout(std::initializer_list<qint64> numbers)
{
    const auto& all = layers::volcanoCatalogue().volcanoes;
    return std::size_t(std::count_if(all.begin(), all.end(), [&](const layers::CatalogueVolcano& v) {
        return std::find(numbers.begin(), numbers.end(), v.number) == numbers.end();
    }));
}

// Runs the real app against fake services. start must be called first, because item, click and the
// layer helpers all read the app it creates.
class GeoLayersWindow : public ::testing::Test
{
  protected:
    void start(std::optional<FakeServices::Reply> volcanoReply = std::nullopt)
    {
        ASSERT_TRUE(fake.start());
        // The quake feeds never answer, so no quake records load during these tests.
        fake.answer(FakeServices::Service::UsgsFeed, FakeServices::Reply::noAnswer());
        fake.answer(FakeServices::Service::EmscQuery, FakeServices::Reply::noAnswer());
        // With no reply given, the fake's default Eonet answer is used.
        if (volcanoReply) fake.answer(FakeServices::Service::Eonet, *volcanoReply);
        const QString base = fake.baseUrl().toString();
        app::CommandLine options;
        // Points all three services at the fake server.
        options.serviceArgs = {"vellora", "--usgs-url", base, "--emsc-url", base, "--eonet-url", base};
        vellora = std::make_unique<app::App>(options);
        ASSERT_TRUE(vellora->start());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(vellora->window()));
    }

    QQuickItem* item(const char* name) const
    {
        return findItem(vellora->window()->contentItem(), QString::fromLatin1(name));
    }

    void click(const char* name, double fraction = 0.5)
    {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name;
        ASSERT_TRUE(target->isVisible()) << name;
        // Clicks at a fraction of the item's width, along its vertical middle, so a slider can be
        // hit at a chosen position. The point must lie inside the window or the click would miss.
        const QPoint p =
            target->mapToScene(QPointF(target->width() * fraction, target->height() / 2)).toPoint();
        ASSERT_TRUE(QRect(QPoint(0, 0), vellora->window()->size()).contains(p)) << name;
        QTest::mouseClick(vellora->window(), Qt::LeftButton, {}, p);
        // A short wait lets the click take effect before the caller checks it.
        QTest::qWait(20);
    }

    void dismissConsole()
    {
        vellora->startup().console()->dismiss();
        // Waits up to 30 s for the boot console to be removed, so it no longer covers the view.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return vellora->startup().console()->stage() == ui::BootConsole::Stage::Removed; }, 30000));
    }

    void openLayersPanel()
    {
        // Tall enough for every row of the panel without scrolling the right column.
        vellora->window()->resize(1440, 1150);
        vellora->shell().panels()->togglePanel(QStringLiteral("layersPanel"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return item("slabToggle") && item("slabToggle")->isVisible(); }));
        // The panel opens with an animation: wait until its last row has settled.
        QPointF last(-1, -1);
        // Reads the row's scene position every 50 ms and succeeds once two readings in a row
        // match.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QPointF now = item("slabToggle")->mapToScene(QPointF(0, 0));
            const bool settled = now == last;
            last = now;
            QTest::qWait(50);
            return settled;
        }));
    }

    ui::LayersModel& model() { return *vellora->shell().layers(); }
    app::GeoLayers& geo() { return vellora->geoLayers(); }

    FakeServices fake;
    std::unique_ptr<app::App> vellora;
};

// The opacity of the first material under a layer's root (its uniform if it has one).
float opacityUnder(const gfx::NodePtr& root)
{
    // A depth-first walk that stops at the first node with a material; it returns -1 when the tree
    // has none.
    std::vector<gfx::Node*> stack{root.get()};
    while (!stack.empty()) {
        gfx::Node* node = stack.back();
        stack.pop_back();
        if (node->material) {
            const auto& u = node->material->uniforms;
            const auto it = u.find("opacity");
            // An "opacity" uniform takes precedence over the material's own opacity field.
            return it != u.end() ? std::get<float>(it->second) : node->material->opacity;
        }
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
    return -1;
}

} // namespace

TEST_F(GeoLayersWindow, LiveVolcanoesAreActiveAndEveryOtherCatalogueVolcanoDormant)
{
    start();
    const layers::VolcanoLayer& volcanoes = geo().volcanoes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !volcanoes.dormantRecords.empty(); }, 30000));
    // The fake answers with two active volcanoes, so every other catalogue entry is dormant.
    EXPECT_EQ(volcanoes.volcanoRecords.size(), 2u);
    EXPECT_EQ(volcanoes.dormantRecords.size(), catalogueWithout({211060, 282080}));
    const auto requests = fake.requests(FakeServices::Service::Eonet);
    ASSERT_EQ(requests.size(), 1);
    // The single Eonet request carries limit=100.
    EXPECT_EQ(requests[0].queryValue("limit"), "100");
    const QStringList lines = vellora->startup().console()->lineTexts();
    EXPECT_TRUE(lines.filter("eonet volcanoes").join("").contains("2 active"))
        << lines.join('\n').toStdString();
    // The baked-in catalogue line appears exactly once in the console.
    EXPECT_EQ(lines.filter("noaa volcanoes + historical m6.5+ · baked in").size(), 1);
}

// A volcano service that answers with an error, garbage or half an answer.
class VolcanoServiceDown : public GeoLayersWindow, public ::testing::WithParamInterface<int>
{
};

TEST_P(VolcanoServiceDown, LeavesEveryCatalogueVolcanoDormant)
{
    // Parameter 0, 1 or 2 picks an HTTP error, a non-JSON body, or a cut connection.
    const FakeServices::Reply replies[] = {FakeServices::Reply::error(503),
                                           FakeServices::Reply::json("<html>busy</html>"),
                                           FakeServices::Reply::broken()};
    start(replies[GetParam()]);
    const layers::VolcanoLayer& volcanoes = geo().volcanoes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !volcanoes.dormantRecords.empty(); }, 30000));
    EXPECT_TRUE(volcanoes.volcanoRecords.empty());
    // With no live data, every catalogue volcano is dormant.
    EXPECT_EQ(volcanoes.dormantRecords.size(), layers::volcanoCatalogue().volcanoes.size());
    EXPECT_TRUE(
        vellora->startup().console()->lineTexts().filter("eonet volcanoes").join("").contains("fail"));
}

INSTANTIATE_TEST_SUITE_P(ErrorGarbageOrCut, VolcanoServiceDown, ::testing::Values(0, 1, 2));

TEST_F(GeoLayersWindow, EveryOpacitySliderChangesItsLayerWithoutCompounding)
{
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !geo().volcanoes().dormantRecords.empty(); }, 30000));
    dismissConsole();
    openLayersPanel();
    // Heat flow and slabs are switched on first, so their layers are on while their sliders are
    // tested.
    click("heatFlowToggle");
    ASSERT_TRUE(model().isOn("heatFlowToggle"));
    click("slabToggle");
    ASSERT_TRUE(model().isOn("slabToggle"));

    const char* keys[] = {"plates", "continents", "graticule", "volcanoes", "heatFlow"};
    const char* switches[] = {"plateBoundariesToggle", "continentsToggle", "graticuleToggle",
                              "volcanoesToggle", "heatFlowToggle"};
    std::map<std::string, float> built;
    // Records the opacity each layer was built with, before any slider moves.
    for (const char* key : keys)
        built[key] = opacityUnder(geo().opacityRoot(key));
    EXPECT_FLOAT_EQ(built["continents"], 0.85f);
    EXPECT_FLOAT_EQ(built["heatFlow"], 0.6f);

    for (const char* key : keys) {
        SCOPED_TRACE(key);
        // A click at the slider's middle must land between 20% and 80%. The layer must then show
        // its built opacity times that percent, not its current value times it, so repeated
        // changes never compound.
        click((std::string(key) + "Opacity").c_str(), 0.5);
        const int percent = model().opacityPercent(key);
        EXPECT_GT(percent, 20);
        EXPECT_LT(percent, 80);
        const float now = opacityUnder(geo().opacityRoot(key));
        EXPECT_NEAR(now, built[key] * percent / 100.0f, 1e-6);
    }
    for (const char* id : switches)
        EXPECT_TRUE(model().isOn(id)) << id << ": a click on the slider leaves the switch alone";

    click("slabOpacity", 0.9);
    const int slabPercent = model().opacityPercent("slab");
    EXPECT_GT(slabPercent, 60);
    // The slab material's opacity is exactly the slider percentage.
    EXPECT_FLOAT_EQ(geo().slabs().material->opacity, slabPercent / 100.0f);

    // Back and forth, the coastlines come back to exactly their built-in opacity, every copy of them.
    const auto coastOpacities = [&] {
        std::vector<float> all;
        std::vector<gfx::Node*> stack{geo().opacityRoot("continents").get()};
        while (!stack.empty()) {
            gfx::Node* node = stack.back();
            stack.pop_back();
            if (node->material) all.push_back(std::get<float>(node->material->uniforms.at("opacity")));
            for (const auto& child : node->children)
                stack.push_back(child.get());
        }
        return all;
    };
    ASSERT_GE(coastOpacities().size(), 3u) << "the outline and its two thickening copies";
    // Each setting must give 0.85 times the percent. Ending on 100 must restore exactly 0.85, with
    // no drift left from the earlier steps.
    for (int percent : {50, 30, 100, 50, 100}) {
        model().setOpacityPercent("continents", percent);
        for (float opacity : coastOpacities())
            EXPECT_FLOAT_EQ(opacity, 0.85f * float(percent) / 100.0f) << percent;
    }
    for (float opacity : coastOpacities())
        EXPECT_EQ(opacity, 0.85f) << "exactly the built-in value";
    // Setting every slider back to 100 returns each layer exactly to its built value.
    for (const char* key : keys)
        model().setOpacityPercent(key, 100);
    for (const char* key : keys)
        EXPECT_EQ(opacityUnder(geo().opacityRoot(key)), built[key]) << key;
}

TEST_F(GeoLayersWindow, HeatFlowAndWaterStorageExcludeEachOtherWithTheirLegendsAndYears)
{
    start();
    dismissConsole();
    openLayersPanel();
    // A legend shows only while its layer is on.
    ASSERT_FALSE(item("legendHeatFlow")->isVisible());
    click("heatFlowToggle");
    EXPECT_TRUE(geo().heatFlowSkin()->visible);
    EXPECT_TRUE(item("legendHeatFlow")->isVisible());

    // Turning water storage on switches heat flow off, along with its skin and legend.
    click("graceToggle");
    EXPECT_FALSE(model().isOn("heatFlowToggle"));
    EXPECT_FALSE(geo().heatFlowSkin()->visible);
    EXPECT_FALSE(item("legendHeatFlow")->isVisible());
    EXPECT_TRUE(item("legendGrace")->isVisible());
    EXPECT_TRUE(geo().grace().mesh->visible);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("graceYearRow")->isVisible(); }));
    // The year slider offers one position for each year in the loaded frames.
    const int years = model().graceYearCount();
    EXPECT_EQ(years, int(vellora->geoLayers().grace().frames->years.size()));
    // The slider starts on the last year the data holds, and the legend shows the same year.
    EXPECT_EQ(item("graceYearValue")->property("text").toString(), "2024") << "the last year the file holds";
    EXPECT_EQ(item("legendGraceYear")->property("text").toString(), "2024");

    const auto& list = geo().grace().frames->years;
    const int index2019 = int(std::find(list.begin(), list.end(), 2019) - list.begin());
    model().setGraceYearIndex(index2019);
    QQuickItem* slider = item("graceYearSlider");
    slider->forceActiveFocus();
    QTest::keyClick(vellora->window(), Qt::Key_Left);
    // One step left from 2019 lands on 2016, so the slider moves through the years in the data,
    // not calendar years. drawnIndex follows the slider.
    EXPECT_EQ(item("graceYearValue")->property("text").toString(), "2016") << "2017 and 2018 are not offered";
    EXPECT_EQ(geo().grace().drawnIndex, index2019 - 1);

    // Turning heat flow on in turn switches water storage off and hides its year row and legend.
    click("heatFlowToggle");
    EXPECT_FALSE(model().isOn("graceToggle"));
    EXPECT_FALSE(geo().grace().mesh->visible);
    EXPECT_FALSE(item("graceYearRow")->isVisible());
    EXPECT_FALSE(item("legendGrace")->isVisible());
}

TEST_F(GeoLayersWindow, SlabsThatCannotBeReadLeaveTheSwitchOffAndFollowTheDepthScale)
{
    start();
    dismissConsole();
    openLayersPanel();
    LogCapture log;
    LogCapture::clear();
    // The embedded reader is kept so it can be restored after the failing one.
    const layers::SlabFileReader embedded = geo().slabReader;
    // A reader that returns no data makes the slab load fail. The switch must then turn back off
    // and the failure be logged.
    geo().slabReader = [](const QString&) { return std::optional<QByteArray>(); };
    click("slabToggle");
    EXPECT_FALSE(model().isOn("slabToggle"));
    EXPECT_FALSE(geo().slabs().group->visible);
    EXPECT_TRUE(LogCapture::lines().join('\n').contains("Slab2 data failed to load"));

    geo().slabReader = embedded;
    click("slabToggle");
    ASSERT_TRUE(model().isOn("slabToggle"));
    EXPECT_TRUE(geo().slabs().group->visible);
    // With the embedded reader, the layer builds 27 sheets at 0.45 opacity.
    ASSERT_EQ(geo().slabs().group->children.size(), 27u);
    EXPECT_FLOAT_EQ(geo().slabs().material->opacity, 0.45f);

    const auto firstVertexRadius = [&] {
        const auto& p = geo().slabs().group->children.at(0)->geometry->attribute("position")->data;
        return QVector3D(p[0], p[1], p[2]).length();
    };
    // Switches to whichever depth scale mode is not current.
    const bool real = vellora->world().depthScale.mode == geo::DepthScaleMode::Real;
    const float before = firstVertexRadius();
    vellora->shell().globe()->setDepthScaleMode(real ? "exaggerated" : "real");
    EXPECT_EQ(geo().slabs().group->children.size(), 27u);
    // The sheet count stays at 27 while the first vertex's distance from the centre changes by
    // more than 0.01.
    EXPECT_GT(std::abs(firstVertexRadius() - before), 0.01f) << "the sheets moved to their new depths";

    click("slabToggle");
    EXPECT_FALSE(geo().slabs().group->visible);
}

TEST_F(GeoLayersWindow, HoveringAVolcanoShowsItsTooltip)
{
    start();
    const layers::VolcanoLayer& volcanoes = geo().volcanoes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !volcanoes.dormantRecords.empty(); }, 30000));
    dismissConsole();
    QQuickWindow* window = vellora->window();
    const gfx::PerspectiveCamera& camera = vellora->world().scene.camera;
    // The first volcano whose cone lands well inside the window, away from the panels.
    for (std::size_t i = 0; i < volcanoes.dormantRecords.size(); ++i) {
        // Projects each dormant cone into normalized device coordinates. Only cones within 0.3 of
        // the centre and inside the depth range are used, which keeps them away from the panels.
        const QVector3D world = volcanoes.group->worldMatrix.map(volcanoes.dormantPositions[i]);
        const QVector3D ndc = camera.project(world);
        // Maps device coordinates to window pixels, flipping y because window y grows downward.
        const QPoint p(int((ndc.x() + 1) / 2 * window->width()), int((1 - ndc.y()) / 2 * window->height()));
        if (std::abs(ndc.x()) > 0.3 || std::abs(ndc.y()) > 0.3 || ndc.z() > 1 || ndc.z() < -1) continue;
        QTest::mouseMove(window, p);
        ASSERT_TRUE(QTest::qWaitFor([&] { return vellora->quakeLayer().tooltip().shown(); }, 5000));
        const QString html = vellora->quakeLayer().tooltip().html();
        EXPECT_TRUE(html.contains("Volcano")) << html.toStdString();
        EXPECT_TRUE(html.contains("° N") || html.contains("° S")) << html.toStdString();
        // One volcano is enough; running out of candidates fails the test.
        return;
    }
    FAIL() << "no volcano in view";
}

TEST_F(GeoLayersWindow, AClickOrATapOnAVolcanoOrNearItOpensItsBoxInPlace)
{
    start();
    const layers::VolcanoLayer& volcanoes = geo().volcanoes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !volcanoes.dormantRecords.empty(); }, 30000));
    dismissConsole();
    QQuickWindow* window = vellora->window();
    const gfx::PerspectiveCamera& camera = vellora->world().scene.camera;
    // Returns cone i's device coordinates, used for the depth and centre checks, together with its
    // window pixel.
    auto screenPoint = [&](std::size_t i) {
        const QVector3D ndc = camera.project(volcanoes.group->worldMatrix.map(volcanoes.dormantPositions[i]));
        return std::pair(
            ndc, QPoint(int((ndc.x() + 1) / 2 * window->width()), int((1 - ndc.y()) / 2 * window->height())));
    };
    // A catalogue volcano well inside the view with no other cone within 60 px.
    std::optional<std::size_t> target;
    for (std::size_t i = 0; i < volcanoes.dormantRecords.size() && !target; ++i) {
        const auto [ndc, p] = screenPoint(i);
        if (std::abs(ndc.x()) > 0.3 || std::abs(ndc.y()) > 0.3 || ndc.z() > 1 || ndc.z() < -1) continue;
        bool alone = true;
        for (std::size_t j = 0; j < volcanoes.dormantRecords.size() && alone; ++j)
            if (j != i)
                alone = QLineF(screenPoint(j).second, p).length() > 60 || screenPoint(j).first.z() > 1;
        // Active cones are checked as well, because a tap near the target could pick one of them.
        for (std::size_t j = 0; j < volcanoes.volcanoRecords.size() && alone; ++j) {
            const QVector3D ndcA =
                camera.project(volcanoes.group->worldMatrix.map(volcanoes.activePositions[j]));
            alone =
                QLineF(QPointF((ndcA.x() + 1) / 2 * window->width(), (1 - ndcA.y()) / 2 * window->height()),
                       p)
                    .length() > 60;
        }
        if (alone) target = i;
    }
    ASSERT_TRUE(target) << "no lone volcano in view";
    const QPoint cone = screenPoint(*target).second;
    const QString name = volcanoes.dormantRecords[*target].name;
    const QVector3D eyeBefore = camera.position;
    auto selected = [&] {
        const render::VolcanoTooltip* v = vellora->selection().selectedVolcano();
        return v ? v->name : QString();
    };

    // A mouse click on the cone; one 40 px beside it is a click on the globe.
    QTest::mouseClick(window, Qt::LeftButton, {}, cone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !selected().isEmpty(); }, 5000));
    EXPECT_EQ(selected(), name);
    EXPECT_TRUE(vellora->selection().infoBox().shown());
    // Selecting a volcano opens its box without moving the camera.
    EXPECT_EQ(camera.position, eyeBefore) << "the box opens in place; the globe stays";
    vellora->quakeLayer().dismissPinnedQuake();
    // A click 40 px off the cone lands on the globe, so the selection stays empty.
    QTest::mouseClick(window, Qt::LeftButton, {}, cone + QPoint(40, 0));
    QTest::qWait(100);
    EXPECT_TRUE(selected().isEmpty());

    // A finger tap 18 px beside it finds the nearest cone and pins its tooltip beside the finger.
    vellora->quakeLayer().dismissPinnedQuake();
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    // The tap is repeated up to three times until the tooltip shows.
    for (int attempt = 0; attempt < 3 && !vellora->quakeLayer().tooltip().shown(); ++attempt) {
        QTest::touchEvent(window, device.get()).press(0, cone + QPoint(0, 18));
        QTest::touchEvent(window, device.get()).release(0, cone + QPoint(0, 18));
        QTest::qWait(50);
    }
    ASSERT_TRUE(vellora->quakeLayer().tooltip().shown());
    // The name is HTML-escaped, as it appears inside the tooltip markup.
    EXPECT_TRUE(vellora->quakeLayer().tooltip().html().contains(name.toHtmlEscaped()))
        << vellora->quakeLayer().tooltip().html().toStdString();

    // With the layer off, the same click selects nothing.
    vellora->quakeLayer().dismissPinnedQuake();
    // With the layer off, no cone can be picked.
    model().setOn("volcanoesToggle", false);
    QTest::mouseClick(window, Qt::LeftButton, {}, cone);
    QTest::qWait(100);
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(GeoLayersWindow, VolcanoConesFollowTheMarkerSizeOnScreen)
{
    start();
    const layers::VolcanoLayer& volcanoes = geo().volcanoes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !volcanoes.dormantRecords.empty(); }, 30000));
    dismissConsole();
    // Notch 10 enlarges the markers. Waiting for the cone scale to pass 1 shows that the volcano
    // layer has followed.
    vellora->shell().quakeDisplay()->setQuakeSizeNotch(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return volcanoes.lastScale > 1; }, 5000));
    QTest::qWait(400); // the next drawn frame

    QQuickWindow* window = vellora->window();
    const QImage image = window->grabWindow();
    // Setting VELLORA_TEST_GRAB saves the grabbed frame to that path for inspection.
    if (qEnvironmentVariableIsSet("VELLORA_TEST_GRAB")) image.save(qEnvironmentVariable("VELLORA_TEST_GRAB"));
    const gfx::PerspectiveCamera& camera = vellora->world().scene.camera;
    // The grabbed image may be larger than the window on high-density screens, so each point is
    // scaled by this ratio.
    const double ratio = double(image.width()) / window->width();
    int checked = 0;
    for (std::size_t i = 0; i < volcanoes.dormantRecords.size() && checked < 5; ++i) {
        const QVector3D ndc = camera.project(volcanoes.group->worldMatrix.map(volcanoes.dormantPositions[i]));
        if (std::abs(ndc.x()) > 0.3 || std::abs(ndc.y()) > 0.3 || ndc.z() > 1 || ndc.z() < -1) continue;
        const QPoint p(int((ndc.x() + 1) / 2 * window->width() * ratio),
                       int((1 - ndc.y()) / 2 * window->height() * ratio));
        const QColor c = image.pixelColor(p);
        // The pixel at each cone's centre must be clearly redder than it is blue, showing that a
        // catalogue cone is drawn there.
        EXPECT_GT(c.red(), c.blue() + 25)
            << "the greyed orange of a catalogue cone at " << p.x() << "," << p.y();
        ++checked;
    }
    // At least one cone must have been checked; otherwise the loop would pass without testing
    // anything.
    EXPECT_GT(checked, 0) << "no catalogue volcano in view";
}
