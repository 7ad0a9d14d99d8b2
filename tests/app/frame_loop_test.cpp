/*
 * Tests the frame loop's draw decisions. frameNeeded compares a FrameSignature of the picture's
 * inputs with the last drawn one. It also draws for a flagged change, an input wake-up window, or
 * any motion flag. advanceFrameClock turns tick times into a capped frame delta, and
 * frameSignature builds the signature from camera, globe turn and surface size.
 */
#include "app/FrameLoop.h"
#include "gfx/Camera.h"

#include <functional>
#include <gtest/gtest.h>

using namespace app;

namespace {

FrameSignature still()
{
    FrameSignature sig{};
    // A fixed still view. The tests change single entries of it: index 10 for the globe turn and
    // index 13 for the resize case.
    sig = {0, 4, 16, 0, 0, 0, 1, 1, 50, 0, 0, 0, 1, 1440, 900};
    return sig;
}

// Ticks at a fixed refresh rate for a while and counts the draws.
int drawsOver(FrameState& state, qint64 fromMs, qint64 toMs, qint64 stepMs, const FrameMotion& motion = {},
              FrameSignature sig = still())
{
    // Each tick that frameNeeded accepts counts as one draw.
    int draws = 0;
    for (qint64 t = fromMs; t < toMs; t += stepMs)
        draws += frameNeeded(state, t, motion, sig) ? 1 : 0;
    return draws;
}

} // namespace

TEST(FrameLoop, FirstTickAlwaysDraws)
{
    FrameState state;
    state.needFrame = false;
    // A fresh state has never drawn, so its first tick draws even with needFrame cleared.
    EXPECT_TRUE(frameNeeded(state, 100000, {}, still())) << "NaN signature differs from anything";
}

TEST(FrameLoop, StillSceneIsNotDrawnAgainUntilAChangeIsFlagged)
{
    FrameState state;
    EXPECT_TRUE(frameNeeded(state, 100000, {}, still()));
    // After the first draw, an unchanged signature with nothing flagged draws nothing over ten
    // seconds of ticks.
    EXPECT_EQ(drawsOver(state, 100016, 110016, 16), 0);
    state.needFrame = true;
    // A flag yields exactly one draw, because frameNeeded clears it once used.
    EXPECT_EQ(drawsOver(state, 110016, 111016, 16), 1);
}

TEST(FrameLoop, InputKeepsDrawingFor800ms)
{
    FrameState state;
    frameNeeded(state, 100000, {}, still());
    wakeForInput(state, 100100);
    // From 100100 to 100900 in 10 ms steps is 80 ticks, and all of them draw. The tick at 100900
    // is the first one past the 800 ms window.
    EXPECT_EQ(drawsOver(state, 100100, 100900, 10), 80) << "every tick draws until the wake-up ends";
    EXPECT_FALSE(frameNeeded(state, 100900, {}, still()));
}

TEST(FrameLoop, ChangesAndMotionDraw)
{
    FrameState state;
    frameNeeded(state, 100000, {}, still());
    EXPECT_FALSE(frameNeeded(state, 100016, {}, still()));

    FrameSignature resized = still();
    resized[13] = 1200;
    EXPECT_TRUE(frameNeeded(state, 100032, {}, resized)) << "a resize draws on the next tick";
    EXPECT_FALSE(frameNeeded(state, 100048, {}, resized));

    FrameSignature turned = resized;
    turned[10] = 0.01; // globe orientation
    EXPECT_TRUE(frameNeeded(state, 100064, {}, turned));

    state.needFrame = true;
    EXPECT_TRUE(frameNeeded(state, 100080, {}, turned));
    EXPECT_FALSE(state.needFrame);

    // Each of the five motion flags on its own makes every tick draw: ten ticks over 100 ms.
    for (FrameMotion m :
         {FrameMotion{true}, FrameMotion{false, true}, FrameMotion{false, false, true},
          FrameMotion{false, false, false, true}, FrameMotion{false, false, false, false, true}}) {
        EXPECT_EQ(drawsOver(state, 100100, 100200, 10, m, turned), 10);
    }
}

TEST(FrameLoop, DeltaIsCappedAndStartsAtZero)
{
    FrameState state;
    EXPECT_DOUBLE_EQ(advanceFrameClock(state, 5000), 0.0);
    EXPECT_DOUBLE_EQ(advanceFrameClock(state, 5016), 0.016);
    // The 5000 ms gap is capped to 0.1 s.
    EXPECT_DOUBLE_EQ(advanceFrameClock(state, 10016), 0.1) << "a 5 s stall advances by 0.1 s only";
    // A zero last time counts as no previous frame, so the delta starts again at zero.
    state.lastFrameTime = 0; // a paused loop resumes without a jump
    EXPECT_DOUBLE_EQ(advanceFrameClock(state, 60000), 0.0);
}

TEST(FrameLoop, SignatureChangesWithEveryInputOfThePicture)
{
    gfx::PerspectiveCamera camera(50, 1.6f, 0.1f, 100);
    camera.position = {0, 4, 16};
    const QQuaternion globe;
    const QSize surface(1440, 900);
    const FrameSignature base = frameSignature(camera, globe, surface);
    EXPECT_EQ(base, frameSignature(camera, globe, surface));

    struct Case
    {
        const char* what;
        std::function<void(gfx::PerspectiveCamera&, QQuaternion&, QSize&)> change;
    };
    const Case cases[] = {
        {"camera moved", [](auto& c, auto&, auto&) { c.position.setX(1); }},
        {"camera turned",
         [](auto& c, auto&, auto&) { c.quaternion = QQuaternion::fromEulerAngles(0, 5, 0); }},
        {"zoomed", [](auto& c, auto&, auto&) { c.zoom = 2; }},
        {"field of view", [](auto& c, auto&, auto&) { c.fov = 40; }},
        {"globe turned", [](auto&, auto& g, auto&) { g = QQuaternion::fromEulerAngles(10, 0, 0); }},
        {"surface resized", [](auto&, auto&, auto& s) { s.setHeight(1200); }},
    };
    for (const Case& c : cases) {
        gfx::PerspectiveCamera changedCamera = camera;
        QQuaternion changedGlobe = globe;
        QSize changedSurface = surface;
        c.change(changedCamera, changedGlobe, changedSurface);
        // Every case must change the signature; a change that left it equal would never trigger a
        // redraw.
        EXPECT_NE(frameSignature(changedCamera, changedGlobe, changedSurface), base) << c.what;
    }
}
