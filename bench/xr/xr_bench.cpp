// One headset frame next to one main-window frame, CPU side, with the headset's 3000-marker
// budget drawn: the facing pass for the viewer, culling and draw order per eye, both controllers'
// gestures with their ray picks, the globe's turn and both skinned hands. No GL context.
#include "gfx/RenderList.h"
#include "render/Facing.h"
#include "render/Picking.h"
#include "xr/Gestures.h"
#include "xr/HandModel.h"

#include "../render/WorldwideEvents.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <cmath>

namespace {

using benchdata::NOW_MS;
using benchdata::worldwideEvents;
// The headset's marker budget; both benchmarks build exactly this many worldwide events, so the
// main-window and headset frames are timed over the same load.
constexpr int MARKERS = 3000;

// One built quake layer beside an empty globe group. The constructor's inXr flag is the only thing
// that differs between the main-window world and the headset world.
struct World
{
    gfx::Scene scene;
    gfx::NodePtr globe = gfx::makeGroup("globe");
    render::QuakeVisuals quakes;
    // Markers are built once, outside the timed loop. Only the globe and the quake group go under
    // the scene root, so only they reach the render lists; the pulse group stays detached.
    World(bool inXr)
    {
        gfx::NodePtr group = gfx::makeGroup("quakeGroup");
        render::initQuakeVisuals(quakes, group, gfx::makeGroup("pulseGroup"), false);
        render::QuakeBuildContext ctx;
        ctx.wallNowMs = NOW_MS;
        ctx.inXr = inXr;
        render::buildQuakes(quakes, ctx, worldwideEvents(MARKERS));
        scene.root->add(globe);
        scene.root->add(group);
    }
    void facing(QVector3D viewer, double clock)
    {
        render::FacingInput in;
        in.camPos = viewer;
        in.clockMs = clock;
        // DoNotOptimize keeps the facing pass's result, so the call cannot be dropped as unused.
        benchmark::DoNotOptimize(render::updateQuakeFacing(quakes, in));
    }
};

// Reads a hand model from the assets directory. An unopenable file gives an empty array rather
// than an error, and the headset benchmark then checks the parse result.
QByteArray handModel(const char* path)
{
    QFile file(QStringLiteral(VELLORA_ASSETS_DIR "/") + QLatin1String(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The main window: facing pass and one view's culling, the camera moving.
void BM_MainWindowFrame(benchmark::State& state)
{
    World w(false);
    gfx::PerspectiveCamera camera(50, 1.6f, 0.1f, 1000);
    double clock = 0;
    for (auto _ : state) {
        // Each 16 ms step stands for a 60 Hz frame. With a = clock × 1e-4 the camera moves about
        // 0.0016 rad per frame on a radius-16 circle at height 4, always aimed at the origin.
        clock += 16;
        const float a = float(clock) * 1e-4f;
        camera.position = {16 * std::sin(a), 4, 16 * std::cos(a)};
        camera.lookAt({0, 0, 0});
        // The facing pass gets a fixed clock of 1, so only the moving viewer changes its work from
        // frame to frame.
        w.facing(camera.position, 1);
        benchmark::DoNotOptimize(gfx::buildRenderList(w.scene, camera));
    }
}
BENCHMARK(BM_MainWindowFrame)->Unit(benchmark::kMicrosecond);

// The headset: the head moves a little, the right controller drags the globe, both hands tracked
// (their models skinned), two eyes culled.
void BM_HeadsetFrame(benchmark::State& state)
{
    World w(true);
    xr::RigState rig;
    xr::GestureState gestures;
    std::array<xr::SlotInput, 2> inputs{};
    // Both controllers are connected with visible rays. Slot 0 is the left hand at x = −0.2 and
    // slot 1 the right at x = 0.2, and both are pitched 20° down about x.
    for (int i = 0; i < 2; ++i) {
        inputs[std::size_t(i)].connected = inputs[std::size_t(i)].rayVisible = true;
        inputs[std::size_t(i)].left = i == 0;
        inputs[std::size_t(i)].ray.position = {i == 0 ? -0.2f : 0.2f, 1.25f, -0.4f};
        inputs[std::size_t(i)].ray.orientation = QQuaternion::fromAxisAndAngle(1, 0, 0, -20);
    }
    // Only the right trigger is held, so the gestures see a one-handed drag.
    inputs[1].trigger = 1;
    const auto left = xr::parseHandModel(handModel("vendor/hands/left.glb"));
    const auto right = xr::parseHandModel(handModel("vendor/hands/right.glb"));
    if (!left || !right) {
        state.SkipWithError("hand models missing");
        return;
    }
    xr::HandJoints hand;
    // Builds one tracked pose from the left model's bind pose. Inverting each inverse-bind matrix
    // gives the joint's rest transform; its origin, raised 1.2 and moved −0.4 in z, puts the hand
    // in front of the viewer. Entries of jointOf below zero are skipped.
    for (std::size_t j = 0; j < left->jointOf.size(); ++j)
        if (const int joint = left->jointOf[j]; joint >= 0) {
            const QMatrix4x4 world = left->inverseBind[j].inverted();
            hand.valid[std::size_t(joint)] = true;
            hand.position[std::size_t(joint)] = world.map(QVector3D()) + QVector3D(0, 1.2f, -0.4f);
        }
    std::vector<float> positions, normals;
    std::array<gfx::PerspectiveCamera, 2> eyes{gfx::PerspectiveCamera(100, 0.9f, 0.75f, 1500),
                                               gfx::PerspectiveCamera(100, 0.9f, 0.75f, 1500)};
    double clock = 0;
    for (auto _ : state) {
        // An 11.1 ms step matches the 1/90 s frame given to the gestures.
        clock += 11.1;
        // The head sways ±1 cm sideways at a height of 1.6.
        const QVector3D head(0.01f * float(std::sin(clock * 1e-3)), 1.6f, 0);
        const QVector3D headScene = xr::roomToScene(rig, head);
        // The right controller slides ±5 cm, so the drag changes every frame.
        inputs[1].ray.position.setX(0.2f + 0.05f * float(std::sin(clock * 2e-3)));
        const xr::GestureFrame frame{
            rig, 1.0 / 90, clock, head, [&](xr::Target t, const xr::Pose& ray) {
                std::optional<xr::PointerHit> hit;
                if (t != xr::Target::Quake) return hit;
                const gfx::Ray r{xr::roomToScene(rig, ray.position), ray.forward()};
                const render::QuakePickFrame pick{QMatrix4x4(), 0.3, 0};
                if (render::pickQuakeOnRay(w.quakes.markers, pick, r, 0.01 * rig.scale) >= 0)
                    hit = xr::PointerHit{t, 0, std::nullopt};
                return hit;
            }};
        const xr::GestureResult result = xr::stepGestures(gestures, inputs, frame);
        // The gesture's yaw and pitch turn the globe relative to the rig's facing.
        w.globe->quaternion = xr::turnGlobe(w.globe->quaternion, rig.facing, result.yaw, result.pitch);
        w.facing(headScene, 1);
        // Both hand models are skinned from the same joint pose into the same output vectors.
        xr::skinHand(*left, hand, positions, normals);
        xr::skinHand(*right, hand, positions, normals);
        for (int e = 0; e < 2; ++e) {
            // Each eye sits 0.47 to one side of the head, looks at the origin and gets its own
            // culling and draw order.
            eyes[std::size_t(e)].position = headScene + QVector3D(e == 0 ? -0.47f : 0.47f, 0, 0);
            eyes[std::size_t(e)].lookAt({0, 0, 0});
            benchmark::DoNotOptimize(gfx::buildRenderList(w.scene, eyes[std::size_t(e)]));
        }
        benchmark::DoNotOptimize(positions.data());
    }
}
BENCHMARK(BM_HeadsetFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
