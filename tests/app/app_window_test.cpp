/*
 * Drives the whole application in this process, with its real window and the fake services, and
 * checks start-up order, rendering, the boot console, the toolbox and keys, marker tooltips and
 * the effects for recent events. The AppWindow fixture starts an App whose feed and EMSC query
 * never answer, so no data arrives to move the scene. Hooks record what the first frame looked
 * like: whether the panels existed, the scene's sample count, the camera's vertical offset and
 * whether a flight was running. Tests find QML items by object name and read state through the
 * App's accessors. FreshRun instead lets the feed answer with fixture data in which two events are
 * recent.
 */
#include "FakeServices.h"
#include "QuickItems.h"
#include "app/App.h"
#include "app/SceneView.h"
#include "interact/ViewLayout.h"
#include "ui/Shell.h"
#include "ui/ViewLayoutModel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

namespace {

class AppWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The fake must be listening before its base URL is read for the command line.
        ASSERT_TRUE(fake.start());
        // The feed never answers, so the console stays up until it is clicked.
        fake.answer(FakeServices::Service::UsgsFeed, FakeServices::Reply::noAnswer());
        fake.answer(FakeServices::Service::EmscQuery, FakeServices::Reply::noAnswer());
        const QString base = fake.baseUrl().toString();
        app::CommandLine options;
        // The first entry stands in the place of the program name, as argv[0] would.
        options.serviceArgs = {"vellora", "--usgs-url", base, "--emsc-url", base, "--eonet-url", base};
        vellora = std::make_unique<app::App>(options);
        ASSERT_TRUE(vellora->start());
        // A direct connection runs the slot on the thread that emits beforeRendering, at that
        // moment, instead of queueing it. Only the first call looks for the shell item.
        QObject::connect(
            vellora->window(), &QQuickWindow::beforeRendering, vellora.get(),
            [this] {
                if (!firstFrameSeen) firstFrameHadPanels = item("uiShell") != nullptr;
                firstFrameSeen = true;
            },
            Qt::DirectConnection);
        // This keeps recording until sceneSamples has given a non-zero count. After that, later
        // swaps change nothing.
        QObject::connect(vellora->window(), &QQuickWindow::frameSwapped, vellora.get(), [this] {
            if (firstFrameSamples != 0) return;
            firstFrameSamples = vellora->sceneView().sceneSamples();
            offsetAfterFirstFrame = vellora->world().scene.camera.viewOffsetY;
            glidingAfterFirstFrame = vellora->view().flightRunning();
        });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(vellora->window()));
    }

    // Returns null when no item in the window's tree has that object name.
    QQuickItem* item(const char* name)
    {
        return findItem(vellora->window()->contentItem(), QString::fromLatin1(name));
    }

    FakeServices fake;
    std::unique_ptr<app::App> vellora;
    // A value of 0 means no swapped frame has been recorded yet; tests wait on it.
    int firstFrameSamples = 0;
    bool firstFrameSeen = false;
    // It starts true, so false means the render hook ran and found no shell.
    bool firstFrameHadPanels = true;
    // Right after the first frame, once the panels were made and reported the layout.
    float offsetAfterFirstFrame = -1;
    bool glidingAfterFirstFrame = false;
};

} // namespace

TEST_F(AppWindow, OpensTheMainWindow)
{
    QQuickWindow* window = vellora->window();
    EXPECT_EQ(window->title(), "3D Vellora");
    EXPECT_EQ(window->size(), QSize(1440, 900));
    EXPECT_EQ(window->minimumSize(), QSize(900, 600));
    // True scale is the depth setting's starting value: both core shells show.
    EXPECT_EQ(vellora->world().depthScale.mode, geo::DepthScaleMode::Real);
    EXPECT_TRUE(vellora->world().scene.core.innerCoreMesh->visible);
}

TEST_F(AppWindow, FirstSceneDrawIsSingleSampledAndTheNextFrameMultisampled)
{
    // Nothing else asks for a draw here: the feed never answers and the globe stands still.
    app::SceneView& view = vellora->sceneView();
    // Two scene draws: the first recorded as single-sampled, the latest at SCENE_SAMPLES.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.sceneDraws() >= 2; }, 10000));
    EXPECT_EQ(firstFrameSamples, 1);
    EXPECT_EQ(view.sceneSamples(), app::SCENE_SAMPLES);
}

TEST(SoftwareRenderer, NamedByTheRendererString)
{
    // The empty renderer string counts as hardware.
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"GDI Generic", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"", false},
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ(app::isSoftwareRenderer(QString::fromLatin1(name)), software) << name;
}

TEST_F(AppWindow, SoftwareRendererDrawsTheMorphReducedAndTheStillPictureInFull)
{
    app::SceneView& view = vellora->sceneView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.sceneDraws() >= 2; }, 10000));
    // Only a view that reduces motion is tested; otherwise the test is skipped.
    if (!view.reducesMotion()) GTEST_SKIP() << "drawn by a graphics card: nothing is reduced";
    // Settled means no camera flight, no morph in progress and a full-size scene image.
    const auto settled = [&] {
        return !vellora->view().flightRunning() && !vellora->world().morph.moving() &&
               !view.sceneImageReduced();
    };
    ASSERT_TRUE(QTest::qWaitFor(settled, 30000));

    // Every image drawn while the map unrolls: the reduced size, single-sampled.
    std::vector<QSize> duringMorph;
    // Records the image size of each frame swapped while the morph runs on a reduced image.
    QObject::connect(vellora->window(), &QQuickWindow::frameSwapped, vellora.get(), [&] {
        if (vellora->world().morph.moving() && view.sceneImageReduced())
            duringMorph.push_back(view.sceneImageSize());
    });
    // Turning on the projection mode starts the map's unrolling morph.
    vellora->view().setProjectionMode(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !duringMorph.empty(); }, 30000));
    const QSize surface = view.surfacePixelSize();
    // The reduced image is the surface scaled by MOTION_SCALE and rounded; a scale of 0.5 on a
    // 1440×900 surface would give 720×450.
    EXPECT_EQ(duringMorph.front(), QSize(int(std::lround(surface.width() * app::MOTION_SCALE)),
                                         int(std::lround(surface.height() * app::MOTION_SCALE))));

    // Still again: the full picture, multisampled, the same as one drawn without the reduction.
    ASSERT_TRUE(QTest::qWaitFor(settled, 30000));
    EXPECT_EQ(view.sceneImageSize(), surface);
    EXPECT_EQ(view.sceneSamples(), app::SCENE_SAMPLES);
    // The grab of the refined picture must match, inside the chosen strip, a grab drawn after
    // motion reduction is turned off and a new draw has finished.
    const QImage refined = vellora->window()->grabWindow();
    const int draws = view.sceneDraws();
    view.setMotionReduction(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.sceneDraws() > draws; }, 30000));
    EXPECT_FALSE(view.reducesMotion());
    // A stretch of the map clear of every panel (the console and the loading bar move on).
    const QRect scene(20, 420, 440, 260);
    EXPECT_TRUE(refined.copy(scene) == vellora->window()->grabWindow().copy(scene))
        << "the refined picture is the full one";
}

TEST_F(AppWindow, PanelsFollowTheFirstFrameAndTheGlobeGlidesToTheLayoutTheyReport)
{
    // This waits until the swap hook has recorded the first frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstFrameSamples != 0; }, 10000));
    EXPECT_FALSE(firstFrameHadPanels) << "the first frame waits for no panel";
    ASSERT_NE(item("uiShell"), nullptr);
    ASSERT_NE(item("timeline"), nullptr);
    // The panels reported the layout at once; the globe stood where the first frame drew it and
    // glides from there.
    const ui::ViewLayoutModel& layout = vellora->view().layout();
    // The panels have measured the layout and report a non-zero shift.
    ASSERT_TRUE(layout.measured());
    ASSERT_NE(layout.viewShift(), 0);
    // On the first frame the camera had no offset yet, and a flight was already running.
    EXPECT_EQ(offsetAfterFirstFrame, 0.0f);
    EXPECT_TRUE(glidingAfterFirstFrame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vellora->view().flightRunning(); }, 10000));
    // When the flight ends, the offset is the one viewOffsetForShift gives for the reported shift
    // and the window height.
    EXPECT_FLOAT_EQ(vellora->world().scene.camera.viewOffsetY,
                    interact::viewOffsetForShift(layout.viewShift(), vellora->window()->height()));
}

TEST_F(AppWindow, DataPhaseStartsAfterTheFirstFrameAndClickDismissesTheConsole)
{
    ui::BootConsole* console = vellora->startup().console();
    // The single feed request shows that the data phase has begun; the console's lines then carry
    // both section headers, with the EMSC line last.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fake.requests(FakeServices::Service::UsgsFeed).size() == 1; }, 10000));
    const QStringList lines = console->lineTexts();
    EXPECT_TRUE(lines.contains("— ui —"));
    EXPECT_TRUE(lines.contains("— data —"));
    EXPECT_TRUE(lines.last().endsWith("emsc euro-med"));
    EXPECT_EQ(console->stage(), ui::BootConsole::Stage::Logging);

    // The click on the console moves it to Done at once; its removal follows later.
    QTest::mouseClick(vellora->window(), Qt::LeftButton, {}, QPoint(720, 110));
    EXPECT_EQ(console->stage(), ui::BootConsole::Stage::Done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return console->stage() == ui::BootConsole::Stage::Removed; }, 30000));
}

TEST_F(AppWindow, InputAnywhereWakesTheFrameLoop)
{
    // The world time is read before the move, so the wake deadline must lie at least INPUT_WAKE_MS
    // past it.
    const qint64 before = vellora->world().nowMs();
    QTest::mouseMove(vellora->window(), QPoint(100, 800));
    EXPECT_GE(vellora->world().frame.wakeUntil, before + app::INPUT_WAKE_MS);
}

namespace {

// Returns the item's centre in window coordinates, or (-1, -1) when no item has that name, which
// callers test with x ≥ 0.
QPoint centreOf(QQuickWindow* window, const char* objectName)
{
    QQuickItem* item = findItem(window->contentItem(), QString::fromLatin1(objectName));
    if (!item) return {-1, -1};
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

TEST_F(AppWindow, ToolboxAndKeysUnrollTheGlobeAndZoom)
{
    QQuickWindow* window = vellora->window();
    // The console is dismissed and removed first, so the clicks reach the toolbox beneath it.
    vellora->startup().console()->dismiss();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return vellora->startup().console()->stage() == ui::BootConsole::Stage::Removed; }, 30000));

    const QPoint flat = centreOf(window, "toolFlat");
    ASSERT_GE(flat.x(), 0);
    QTest::mouseClick(window, Qt::LeftButton, {}, flat);
    EXPECT_TRUE(vellora->world().morph.flatMode);
    // The morph has to reach exactly 1.0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vellora->world().morph.flatMorph == 1.0; }, 30000));

    QTest::keyClick(window, Qt::Key_F);
    EXPECT_TRUE(vellora->world().morph.flatMode) << "the focused toolbox button keeps the key";
    // A click on the map moves key focus to the view, so the next F toggles the mode.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(720, 450)); // on the map: the keys go to the view
    QTest::keyClick(window, Qt::Key_F);
    EXPECT_FALSE(vellora->world().morph.flatMode) << "F rolls the map back into a globe";

    // The camera's distance from the origin must shrink by more than 0.1 after Zoom in.
    const double before = vellora->world().scene.camera.position.length();
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(window, "toolZoomIn"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return vellora->world().scene.camera.position.length() < before - 0.1; }, 30000));

    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(window, "toolMove"));
    // The Move tool switches dragging to Pan.
    EXPECT_EQ(vellora->view().camera().dragState.dragMode, interact::DragMode::Pan);
}

TEST(AppWithQuakes, HoveringAMarkerShowsItsTooltip)
{
    FakeServices fake;
    ASSERT_TRUE(fake.start());
    const QString base = fake.baseUrl().toString();
    app::CommandLine options;
    options.serviceArgs = {"vellora", "--usgs-url", base, "--emsc-url", base, "--eonet-url", base};
    app::App vellora(options);
    ASSERT_TRUE(vellora.start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vellora.window()));
    // The records are held by reference, so the wait sees them fill as the feed loads.
    const auto& records = vellora.quakeLayer().visuals().markers.quakeRecords;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !records.empty(); }, 10000));
    vellora.startup().console()->dismiss();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return vellora.startup().console()->stage() == ui::BootConsole::Stage::Removed; }, 30000));

    // The largest marker size, so the pointer lands well inside the disc.
    vellora.shell().quakeDisplay()->setQuakeSizeNotch(10);
    // The Ridgecrest event faces the starting camera.
    const auto it = std::find_if(records.begin(), records.end(), [](const render::MarkerRecord& r) {
        return r.quake && r.quake->place().contains("Ridgecrest");
    });
    ASSERT_NE(it, records.end());
    // The group's world matrix is refreshed before the marker's position is carried through it and
    // the camera into normalised device coordinates.
    gfx::Node& group = *vellora.world().scene.quakeGroup;
    group.updateWorldMatrix();
    const QVector3D ndc = vellora.world().scene.camera.project(group.worldMatrix.map(
        render::markerPosAt(vellora.quakeLayer().visuals().markers, int(it - records.begin()),
                            vellora.quakeLayer().visuals().markers.easedMorph)));
    const QSize size = vellora.window()->size();
    // x goes from -1..1 to 0..width and y is flipped; ndc (0, 0) on a 1440×900 window gives (720,
    // 450).
    const QPoint at(int((ndc.x() + 1) / 2 * size.width()), int((1 - ndc.y()) / 2 * size.height()));

    QTest::mouseMove(vellora.window(), at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vellora.quakeLayer().tooltip().shown(); }, 15000));
    EXPECT_TRUE(vellora.quakeLayer().tooltip().html().contains("Ridgecrest"))
        << vellora.quakeLayer().tooltip().html().toStdString();

    // When the variable is set, its value is used as the path for a grab of the window with the
    // tooltip shown.
    if (qEnvironmentVariableIsSet("VELLORA_TEST_GRAB"))
        vellora.window()->grabWindow().save(qEnvironmentVariable("VELLORA_TEST_GRAB"));

    // A point near the bottom left, away from the marker, must hide the tooltip.
    QTest::mouseMove(vellora.window(), QPoint(300, 880));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vellora.quakeLayer().tooltip().shown(); }, 15000));
    vellora.shell().quakeDisplay()->setQuakeSizeNotch(1);
}

namespace {

// The weekly feed fixture with its first two events moved into the last 24 hours.
QByteArray feedWithFreshEvents(const QByteArray& fixture)
{
    // Only the time of at most the first two features changes, to one and two hours before now. A
    // fixture with fewer features changes what it has, and the result is compact JSON.
    QJsonDocument doc = QJsonDocument::fromJson(fixture);
    QJsonObject root = doc.object();
    QJsonArray features = root.value("features").toArray();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < features.size() && i < 2; ++i) {
        QJsonObject feature = features[i].toObject();
        QJsonObject properties = feature.value("properties").toObject();
        properties.insert("time", double(now - (i + 1) * 3600 * 1000));
        feature.insert("properties", properties);
        features[i] = feature;
    }
    root.insert("features", features);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// When the fake or the App fails to start, vellora stays null; the tests assert on that.
struct FreshRun
{
    FakeServices fake;
    std::unique_ptr<app::App> vellora;

    explicit FreshRun(bool reducedMotion)
    {
        if (!fake.start()) return;
        // Only the feed is rewritten; for every other service the handler returns no reply of its
        // own.
        fake.setHandler([this](const FakeServices::Request& request) -> std::optional<FakeServices::Reply> {
            if (request.service != FakeServices::Service::UsgsFeed) return std::nullopt;
            return FakeServices::Reply::json(feedWithFreshEvents(fake.fixtureBody(request)));
        });
        const QString base = fake.baseUrl().toString();
        app::CommandLine options;
        options.reducedMotion = reducedMotion;
        options.serviceArgs = {"vellora", "--usgs-url", base, "--emsc-url", base, "--eonet-url", base};
        vellora = std::make_unique<app::App>(options);
        if (!vellora->start()) vellora.reset();
    }
};

} // namespace

TEST(AppWithQuakes, FreshEventsPulseFlashAndAreLabelled)
{
    FreshRun run(false);
    ASSERT_TRUE(run.vellora);
    app::App& vellora = *run.vellora;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !vellora.quakeLayer().visuals().markers.quakeRecords.empty(); }, 30000));
    const render::QuakeVisuals& quakes = vellora.quakeLayer().visuals();
    // One pulse ring, one fresh record and one label for each of the two recent events.
    EXPECT_EQ(quakes.pulses.pulseRings.size(), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quakes.markers.freshRecords.size() == 2; }, 15000));
    EXPECT_TRUE(vellora.world().scene.pulseGroup->visible);
    EXPECT_EQ(quakes.labels.labelledQuakes.size(), 2u);
}

TEST(AppWithQuakes, ReducedMotionStartsWithoutPulses)
{
    FreshRun run(true);
    ASSERT_TRUE(run.vellora);
    app::App& vellora = *run.vellora;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !vellora.quakeLayer().visuals().markers.quakeRecords.empty(); }, 30000));
    // Gives the App a moment after the markers appear, so pulses switched on late would be seen
    // before the checks.
    QTest::qWait(200);
    EXPECT_FALSE(vellora.world().scene.pulseGroup->visible);
    EXPECT_FALSE(vellora.quakeLayer().visuals().pulses.pulsesOn);
}
