#pragma once
// The redraw rule of the frame tick: a moving scene is drawn every tick, and every tick for 800 ms
// after any input; a still one only when something flagged a change (needFrame) or the camera,
// the globe or the drawing surface differ from the last drawn frame. Every change to the scene
// is flagged, so a still scene costs nothing.

#include <QQuaternion>
#include <QSize>
#include <QtGlobal>
#include <array>
#include <limits>

namespace gfx {
struct PerspectiveCamera;
}

namespace app {

inline constexpr qint64 INPUT_WAKE_MS = 800;
inline constexpr double MAX_DELTA_S = 0.1;
inline constexpr int FRAME_SIGNATURE_SIZE = 15;

// Camera position (3), camera orientation (4), camera zoom, camera vertical field of view,
// globe orientation (4), drawing-surface width and height in device pixels.
using FrameSignature = std::array<double, FRAME_SIGNATURE_SIZE>;

// What the picture depends on beyond the flagged changes: the camera, the globe's orientation and
// the drawing surface's size in device pixels.
FrameSignature frameSignature(const gfx::PerspectiveCamera& camera, const QQuaternion& globe, QSize surface);

struct FrameState
{
    qint64 lastFrameTime = 0; // 0: no previous tick (start, or just after a pause)
    bool guidePaused = false;
    bool needFrame = true;
    qint64 wakeUntil = 0;
    qint64 lastRender = 0;
    FrameSignature frameSig = filledWithNaN();

    static FrameSignature filledWithNaN()
    {
        FrameSignature sig;
        sig.fill(std::numeric_limits<double>::quiet_NaN());
        return sig;
    }
};

// Things that keep every tick drawing while they last.
struct FrameMotion
{
    bool morphMoving = false;
    bool flightRunning = false;
    bool playing = false;
    bool freshQuakesFlashing = false;
    bool pulsesShowing = false;

    bool any() const
    {
        return morphMoving || flightRunning || playing || freshQuakesFlashing || pulsesShowing;
    }
};

// Seconds since the previous tick, capped at MAX_DELTA_S (0 on the first tick); records now.
double advanceFrameClock(FrameState& state, qint64 nowMs);

// Input arrived: draw every tick until INPUT_WAKE_MS from now.
void wakeForInput(FrameState& state, qint64 nowMs);

// Whether this tick must draw; records the signature and, if drawing, the time of the draw.
bool frameNeeded(FrameState& state, qint64 nowMs, const FrameMotion& motion, const FrameSignature& current);

} // namespace app
