// A camera drag with the whole application at 1440 x 900 against the fake services on 127.0.0.1
// (their weekly feed): the frames a second while the pointer turns the globe, with every frame
// drawn in full as before (the reduction off) and with the reduced drawing in motion (on), and the
// cost of the full frame once the view is still. Not a Google Benchmark program: the figures are
// printed, for bench/RESULTS.md.
//
//   LP_NUM_THREADS=2 LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/test/bench/app/app_drag_bench [SECONDS]

#include "app/App.h"
#include "app/SceneView.h"
#include "app/view/SceneInput.h"
#include "app/view/ViewControl.h"
#include "gfx/SurfaceFormat.h"
#include "ui/Shell.h"

#include "FakeServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

namespace {

constexpr int MOVE_MS = 10; // the pointer moves every 10 ms, as a mouse reports

struct DragRun
{
    double framesPerSecond = 0;
    double medianFrameMs = 0;
    int reducedFrames = 0;
    int frames = 0;
};

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Presses on the globe's middle and drags the pointer round an ellipse for `seconds`.
DragRun drag(app::App& vellora, double seconds)
{
    QQuickWindow* window = vellora.window();
    const QPoint centre(window->width() / 2, window->height() / 2);
    DragRun run;
    std::vector<double> intervals;
    QElapsedTimer clock;
    qint64 lastSwap = -1;
    const auto swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastSwap >= 0) intervals.push_back(double(now - lastSwap) / 1e6);
        lastSwap = now;
        ++run.frames;
        run.reducedFrames += vellora.sceneView().sceneImageReduced();
    });
    // Through the view's own input, as the window's mouse area hands it the pointer.
    app::SceneInput& input = vellora.sceneInput();
    input.pressed(centre.x(), centre.y(), Qt::LeftButton);
    clock.start();
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, window, [&] {
        const double t = double(clock.elapsed()) / 1000;
        const QPoint p =
            centre + QPoint(int(std::lround(220 * std::cos(t * 2))), int(std::lround(140 * std::sin(t * 2))));
        input.moved(p.x(), p.y());
    });
    mover.start(MOVE_MS);
    while (clock.elapsed() < qint64(seconds * 1000))
        QTest::qWait(20);
    mover.stop();
    const double elapsedS = double(clock.elapsed()) / 1000;
    QObject::disconnect(swapped);
    input.released(centre.x(), centre.y(), Qt::LeftButton);
    run.framesPerSecond = run.frames / elapsedS;
    run.medianFrameMs = median(intervals);
    return run;
}

// The full frame that follows a still view: from the request to its swap.
double stillFrameMs(app::App& vellora)
{
    QQuickWindow* window = vellora.window();
    bool swappedOnce = false;
    const auto swapped =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swappedOnce = true; });
    QElapsedTimer clock;
    clock.start();
    vellora.sceneView().requestStillDraw();
    (void)QTest::qWaitFor([&] { return swappedOnce; }, 60000);
    QObject::disconnect(swapped);
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QSG_RENDER_LOOP", "basic");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QSurfaceFormat::setDefaultFormat(gfx::openGL33CoreFormat());
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("vellora-drag-bench"));
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 8;

    FakeServices fake;
    if (!fake.start()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    const QString base = fake.baseUrl().toString();
    app::CommandLine options;
    options.serviceArgs = {"vellora", "--usgs-url", base, "--emsc-url", base, "--eonet-url", base};
    options.windowSize = QSize(1440, 900);
    options.lang = QStringLiteral("en");
    app::App vellora(options);
    if (!vellora.start() || !QTest::qWaitForWindowExposed(vellora.window())) {
        std::fprintf(stderr, "the application did not start\n");
        return 1;
    }
    const auto& records = vellora.quakeLayer().visuals().markers.quakeRecords;
    if (!QTest::qWaitFor([&] { return !records.empty(); }, 120000)) {
        std::fprintf(stderr, "no markers arrived\n");
        return 1;
    }
    vellora.startup().console()->dismiss();
    (void)QTest::qWaitFor(
        [&] { return vellora.startup().console()->stage() == ui::BootConsole::Stage::Removed; }, 60000);
    (void)QTest::qWaitFor([&] { return !vellora.view().flightRunning(); }, 60000);
    QTest::qWait(1000);

    app::SceneView& view = vellora.sceneView();
    const QSize surface = view.surfacePixelSize();
    std::printf("%d markers, surface %d x %d, software renderer: %s\n", int(records.size()), surface.width(),
                surface.height(), view.reducesMotion() ? "yes" : "no");

    view.setMotionReduction(false);
    QTest::qWait(1000);
    const double stillOff = stillFrameMs(vellora);
    const DragRun off = drag(vellora, seconds);
    QTest::qWait(1000);

    view.setMotionReduction(true);
    QTest::qWait(1000);
    const DragRun on = drag(vellora, seconds);
    (void)QTest::qWaitFor([&] { return !view.sceneImageReduced(); }, 60000);
    const double stillOn = stillFrameMs(vellora);

    std::printf("drag, every frame in full: %.1f frames/s (median frame %.0f ms, %d frames)\n",
                off.framesPerSecond, off.medianFrameMs, off.frames);
    std::printf("drag, reduced in motion:   %.1f frames/s (median frame %.0f ms, %d frames, %d reduced)\n",
                on.framesPerSecond, on.medianFrameMs, on.frames, on.reducedFrames);
    std::printf("ratio: %.2fx the frames a second\n",
                off.framesPerSecond > 0 ? on.framesPerSecond / off.framesPerSecond : 0);
    std::printf("still full frame: %.0f ms before the drags, %.0f ms after\n", stillOff, stillOn);
    return 0;
}
