#pragma once
// What every feature of the window shares: the scene objects, the depth scale, the sphere-flat
// morph, the redraw rule's state and the clock. App owns the one World; features keep a reference.

#include "app/FrameLoop.h"
#include "app/SceneSetup.h"
#include "geo/DepthScale.h"
#include "geo/FlatMorph.h"
#include "geo/MorphDriver.h"

#include <QElapsedTimer>
#include <functional>

class QQuickWindow;

namespace app {

struct World
{
    explicit World(bool reducedMotionOn) : reducedMotion(reducedMotionOn) { clock.start(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    SceneObjects scene;
    geo::DepthScale depthScale;
    geo::MorphState morph;
    geo::MorphRegistry morphRegistry;
    FrameState frame;
    QQuickWindow* window = nullptr; // set once the window exists
    QElapsedTimer clock;
    bool reducedMotion = false;
    bool inXr = false;     // a headset session is running (set every tick)
    bool xrPaused = false; // the session is paused (set every tick)

    qint64 nowMs() const { return clock.elapsed() + 1; } // never 0: 0 means "no tick yet"
    double easedMorph() const { return geo::easedMorph(morph); }
    // Brings a resting frame tick back (set by the application once the tick runs).
    std::function<void()> wakeTick;

    // Something changed outside a morph or camera move: draw at the next tick, which comes soon.
    void requestRedraw()
    {
        frame.needFrame = true;
        if (wakeTick) wakeTick();
    }
};

} // namespace app
