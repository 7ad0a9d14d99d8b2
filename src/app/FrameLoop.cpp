/*
 * Decides on each tick whether to draw and how much time the tick covers. frameSignature flattens
 * the camera, the globe and the surface into 15 numbers. frameNeeded compares them with the copy
 * kept in FrameState, while advanceFrameClock and wakeForInput update the same state's clock and
 * wake window.
 */
#include "app/FrameLoop.h"

#include "gfx/Camera.h"

#include <algorithm>

namespace app {

FrameSignature frameSignature(const gfx::PerspectiveCamera& c, const QQuaternion& g, QSize surface)
{
    return {c.position.x(),
            c.position.y(),
            c.position.z(),
            c.quaternion.x(),
            c.quaternion.y(),
            c.quaternion.z(),
            c.quaternion.scalar(),
            c.zoom,
            c.fov,
            g.x(),
            g.y(),
            g.z(),
            g.scalar(),
            double(surface.width()),
            double(surface.height())};
}

double advanceFrameClock(FrameState& state, qint64 nowMs)
{
    // A last time of zero counts as the first tick. From 1000 to 1016 ms gives 0.016 s, and a 500
    // ms gap is capped at 0.1 s.
    const double delta =
        state.lastFrameTime == 0 ? 0.0 : std::min(double(nowMs - state.lastFrameTime) / 1000.0, MAX_DELTA_S);
    state.lastFrameTime = nowMs;
    // A clock that steps back would give a negative delta; it becomes 0.
    return std::max(0.0, delta);
}

void wakeForInput(FrameState& state, qint64 nowMs)
{
    state.wakeUntil = nowMs + INPUT_WAKE_MS;
}

bool frameNeeded(FrameState& state, qint64 nowMs, const FrameMotion& motion, const FrameSignature& current)
{
    bool need = state.needFrame || nowMs < state.wakeUntil || motion.any();
    // Element by element; NaN never equals itself, so the first comparison always differs.
    for (int i = 0; i < FRAME_SIGNATURE_SIZE; ++i) {
        // Every differing element is copied, not only the first, so the stored signature is whole
        // for the next comparison.
        if (!(state.frameSig[i] == current[i])) {
            state.frameSig[i] = current[i];
            need = true;
        }
    }
    if (!need) return false;
    // needFrame is cleared only when this tick draws.
    state.needFrame = false;
    state.lastRender = nowMs;
    return true;
}

} // namespace app
