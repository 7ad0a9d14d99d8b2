/*
 * Turns both slots' hand and controller input into globe turns, zoom, selection and board toggles,
 * one frame at a time. stepGestures first advances the animated zoom toward a selection and the
 * two-slot zoom. For each slot it then reads either the controller trigger or the tracked hand's
 * pinch, fist and finger click, turns a held globe, and handles sticks and face buttons. It coasts
 * the globe last, when no slot holds it. All lasting state lives in GestureState and its two Slot
 * records; scale goes to the rig through setScale, while turns are only returned for the caller to
 * apply.
 */
#include "xr/Gestures.h"

#include <algorithm>
#include <cmath>

namespace xr {

namespace {

constexpr double TILT_LIMIT = 1.2;
constexpr double COAST_DECAY = 3;
constexpr double COAST_STOP = 0.01;
constexpr double STICK_TURN = 3.2;
constexpr double STICK_ZOOM = 2.4;
constexpr double TUCK_M = 0.03;
constexpr double PINCH_M = 0.02;
constexpr double JAB_CLEAR_M = 0.15;
constexpr double RAD = M_PI / 180.0;

// QQuaternion::fromAxisAndAngle takes degrees, so the radian angle is converted.
QQuaternion aboutY(double a)
{
    return QQuaternion::fromAxisAndAngle(0, 1, 0, float(a / RAD));
}
QQuaternion aboutX(double a)
{
    return QQuaternion::fromAxisAndAngle(1, 0, 0, float(a / RAD));
}

// Squares the deflection past the dead zone and keeps its sign: 0.5 gives 0.25, and 0.1 gives 0
// because it lies within 0.15.
double stickCurve(double v)
{
    if (std::abs(v) <= STICK_DEAD) return 0;
    return (v < 0 ? -1 : 1) * v * v;
}

// A new grab stops any coasting. If the other slot already holds, the pair switches to zoom and
// records the current scale and the room-space distance between the two rays as the baseline for
// later distances.
void startGrab(GestureState& state, int i, const SlotInput& in, const GestureFrame& frame, bool hands)
{
    Slot& s = state.slotStates[std::size_t(i)];
    Slot& other = state.slotStates[std::size_t(1 - i)];
    state.coastYaw = state.coastPitch = 0;
    s.grab = true;
    s.yaw = s.pitch = 0;
    s.last = roomToScene(frame.rig, in.ray.position);
    if (other.grab) {
        state.zooming = true;
        state.zoomHands = hands;
        state.zoomStartScale = frame.rig.scale;
        state.zoomStartDist = (in.ray.position - other.lastRoom).length();
    }
}

// Coasting takes over the slot's smoothed turning speed only when the slot was turning alone, so
// letting go after a two-slot zoom does not spin the globe. Any release ends zooming for both
// slots.
void release(GestureState& state, Slot& s)
{
    if (s.grab && !state.zooming) {
        state.coastYaw = s.yaw;
        state.coastPitch = s.pitch;
    }
    s.grab = false;
    s.pressMs = -1;
    s.pressQuake.reset();
    state.zooming = false;
}

// Passes holdsGlobe false so every target kind is probed; only a quake hit counts, so a board or
// bar in front of the quake takes the click.
std::optional<quakes::QuakeRecord> clickAlong(const GestureFrame& frame, const Pose& ray)
{
    const auto hit = firstHit(frame.probe, ray, false);
    if (hit && hit->target == Target::Quake && hit->quake) return hit->quake;
    return std::nullopt;
}

void select(GestureState& state, GestureResult& result, const GestureFrame& frame,
            const quakes::QuakeRecord& q)
{
    // The head-to-globe distance is floored at 0.3 m. growTo is set only when the current scale is
    // above the computed one, so selecting never raises the scale.
    const double dist = std::max(0.3, double((frame.head - frame.rig.globeAt).length()));
    const double want = std::max(SCALE_MIN, geo::EARTH_RADIUS / (LABEL_FULL_AT * 1.1 * dist));
    if (frame.rig.scale > want) state.growTo = want;
    result.selected = q;
}

// The finger click and the jab of a tracked hand; returns the pose to click along, if any.
std::optional<Pose> fingerClick(Slot& s, const SlotInput& in, double now)
{
    const HandJoints& h = in.hand;
    if (!h.valid[INDEX_TIP]) return std::nullopt;
    // The ray history drops samples older than RAY_HISTORY_MS but always keeps two, so front() is
    // roughly the aim from before the finger started moving.
    s.rays.push_back({now, in.ray, h.position[INDEX_TIP]});
    while (s.rays.size() > 2 && now - s.rays.front().ms > RAY_HISTORY_MS)
        s.rays.pop_front();
    const double a = knuckleBendDeg(h, INDEX_METACARPAL);
    const double m = knuckleBendDeg(h, MIDDLE_METACARPAL);
    // Bend samples are kept only when both knuckles read valid; the BEND_HISTORY_MS window
    // supplies the relaxed baseline for the click.
    if (a >= 0 && m >= 0) s.bends.push_back({now, a, m});
    while (!s.bends.empty() && now - s.bends.front().ms > BEND_HISTORY_MS)
        s.bends.pop_front();

    // No clicks while the slot holds the globe, while a fist is forming or held, or during the
    // quiet time after a jab.
    if (s.grab || s.fistAtMs > 0 || now < s.quietUntilMs) return std::nullopt;
    switch (s.poke) {
    case PokeState::Idle: {
        const auto& old = s.rays.front();
        // Jab: the sample must be over 60 ms old, and the tip must have moved 2.5 to 8 cm along
        // that old aim, mostly forward (the forward part above 80% of the whole move). For
        // example, 4 cm forward with 1 cm sideways is 4 > 0.8 × 4.12 and passes. The click goes
        // along the old aim at once.
        if (now - old.ms > 60) {
            const QVector3D moved = h.position[INDEX_TIP] - old.tip;
            const double fwd = QVector3D::dotProduct(moved, old.ray.forward());
            if (fwd > JAB_MIN && fwd < JAB_MAX && fwd > 0.8 * moved.length()) {
                s.poke = PokeState::Wait;
                s.pokeAtMs = now;
                s.quietUntilMs = now + QUIET_MS;
                return old.ray;
            }
        }
        if (s.bends.empty() || a < 0) return std::nullopt;
        // lo is the sample with the least index bend in the window, the straightest recent finger.
        const auto lo = *std::min_element(s.bends.begin(), s.bends.end(),
                                          [](const auto& x, const auto& y) { return x.index < y.index; });
        // Finger click down: the index has bent more than 28° past its straightest recent value
        // while the middle finger bent less than 16.8°, so a whole-hand curl does not count. The
        // aim is locked from before the bend.
        if (!pinching(h) && a - lo.index > CLICK_BEND_DEG && m - lo.middle < 0.6 * CLICK_BEND_DEG) {
            s.poke = PokeState::Down;
            s.pokeAtMs = now;
            s.baseBend = lo.index;
            s.lockedAim = old.ray;
        }
        return std::nullopt;
    }
    case PokeState::Down:
        // Down ends in one of two ways: it times out after CLICK_MS with no click, or the index
        // straightens back to within 12.6° of its base and the locked aim is returned.
        if (now - s.pokeAtMs > CLICK_MS) {
            s.poke = PokeState::Wait;
            s.pokeAtMs = now;
        } else if (a >= 0 && a - s.baseBend < 0.45 * CLICK_BEND_DEG) {
            s.poke = PokeState::Wait;
            s.pokeAtMs = now;
            return s.lockedAim;
        }
        return std::nullopt;
    case PokeState::Wait:
        // Wait blocks new clicks for WAIT_MS; clearing the bends makes the next baseline come only
        // from fresh samples.
        if (now - s.pokeAtMs > WAIT_MS) {
            s.poke = PokeState::Idle;
            s.bends.clear();
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<PointerHit> firstHit(const TargetProbe& probe, const Pose& rayRoom, bool holdsGlobe)
{
    // With no probe nothing is hit. Boards are probed first and block everything behind them; a
    // slot that holds the globe sees only boards.
    if (!probe) return std::nullopt;
    if (auto hit = probe(Target::Board, rayRoom)) return hit;
    if (holdsGlobe) return std::nullopt;
    for (Target t : {Target::MoveBarButton, Target::TimeBar, Target::QuakeLabel, Target::YearBar,
                     Target::MoveStrip, Target::Quake})
        if (auto hit = probe(t, rayRoom)) return hit;
    return std::nullopt;
}

QQuaternion turnGlobe(const QQuaternion& globe, double facing, double yaw, double pitch)
{
    // Facing is removed first so the tilt is measured about the viewer's own horizontal axis.
    const QQuaternion rel = aboutY(-facing) * globe;
    const QVector3D pole = rel.rotatedVector({0, 1, 0});
    // Tilt of the pole toward the viewer about X: an upright pole (0,1,0) gives 0.
    const double t0 = std::atan2(pole.z(), pole.y());
    const QQuaternion flat = aboutX(-t0) * rel;
    // With the tilt removed, flat is a rotation about Y only, so its angle is twice atan2 of its y
    // part and scalar.
    const double spin = 2 * std::atan2(flat.y(), flat.scalar());
    // Pitch adds to the tilt, and the sum is clamped to ±1.2 rad; yaw adds to the spin without
    // limit. Rebuilding as tilt then spin keeps north in the viewer's vertical plane.
    const double tilt = std::clamp(t0 + pitch, -TILT_LIMIT, TILT_LIMIT);
    return (aboutY(facing) * aboutX(tilt) * aboutY(spin + yaw)).normalized();
}

double knuckleBendDeg(const HandJoints& h, int metacarpal)
{
    // Relies on the joint order: the proximal and intermediate joints directly follow each
    // metacarpal.
    const int proximal = metacarpal + 1, intermediate = metacarpal + 2;
    if (!h.valid[std::size_t(metacarpal)] || !h.valid[std::size_t(proximal)] ||
        !h.valid[std::size_t(intermediate)])
        return -1;
    const QVector3D a =
        (h.position[std::size_t(proximal)] - h.position[std::size_t(metacarpal)]).normalized();
    const QVector3D b =
        (h.position[std::size_t(intermediate)] - h.position[std::size_t(proximal)]).normalized();
    // The clamp keeps rounding from pushing acos outside [-1, 1]. A straight finger gives 0°, and
    // a right-angle knuckle gives 90°.
    const double c = std::clamp(double(QVector3D::dotProduct(a, b)), -1.0, 1.0);
    return std::acos(c) / RAD;
}

bool fistClosed(const HandJoints& h)
{
    // All four fingers must bend at least 50°; an invalid finger yields -1 and so fails.
    for (int f : {INDEX_METACARPAL, MIDDLE_METACARPAL, RING_METACARPAL, LITTLE_METACARPAL}) {
        const double bend = knuckleBendDeg(h, f);
        if (bend < FIST_BEND_DEG) return false;
    }
    return true;
}

bool thumbTucked(const HandJoints& h)
{
    if (!h.valid[THUMB_TIP]) return false;
    // A thumb tip within 3 cm of the middle finger's proximal or intermediate joint counts as
    // tucked into a fist, which rules out a pinch.
    for (int j : {MIDDLE_PROXIMAL, MIDDLE_INTERMEDIATE})
        if (h.valid[std::size_t(j)] && (h.position[THUMB_TIP] - h.position[std::size_t(j)]).length() < TUCK_M)
            return true;
    return false;
}

bool pinching(const HandJoints& h)
{
    if (!h.valid[THUMB_TIP] || !h.valid[INDEX_TIP] || thumbTucked(h)) return false;
    // A pinch means the thumb and index tips are closer than 2 cm.
    return (h.position[THUMB_TIP] - h.position[INDEX_TIP]).length() < PINCH_M;
}

GestureResult stepGestures(GestureState& state, const std::array<SlotInput, 2>& input,
                           const GestureFrame& frame)
{
    GestureResult result;
    RigState& rig = frame.rig;
    // The floor on the frame time keeps the velocity divisions below away from zero.
    const double dt = std::max(frame.deltaS, 1e-6);

    // Animated zoom toward a selection, then the two-hand zoom.
    if (state.growTo) {
        // The animated zoom gives way to a two-slot zoom and stops within 0.05 of the target. Each
        // frame it covers a fraction 4·dt of the gap, e.g. 0.044 at 11 ms.
        if (state.zooming || std::abs(rig.scale - *state.growTo) < 0.05) {
            state.growTo.reset();
        } else {
            setScale(rig, rig.scale + (*state.growTo - rig.scale) * std::min(1.0, 4 * dt));
        }
    }
    if (state.zooming && state.slotStates[0].grab && state.slotStates[1].grab) {
        const double d = (input[0].ray.position - input[1].ray.position).length();
        if (d > 0.01 && state.zoomStartDist > 0.01) {
            const double k = state.zoomHands ? 0.5 : 0.8;
            // The target follows the ratio of start separation to current separation, raised to k
            // (0.5 for hands, 0.8 for controllers). Example: controllers that started 0.4 m apart
            // and are now 0.2 m apart give 2^0.8 ≈ 1.74 times the start scale.
            const double target = state.zoomStartScale * std::pow(state.zoomStartDist / d, k);
            setScale(rig, rig.scale + (target - rig.scale) * std::min(1.0, 8 * dt));
        }
    }

    for (int i = 0; i < 2; ++i) {
        Slot& s = state.slotStates[std::size_t(i)];
        const SlotInput& in = input[std::size_t(i)];
        // A disconnected slot drops its hold, which may start coasting, and clears its held flags,
        // so reconnecting with the trigger down counts as a fresh press.
        if (!in.connected) {
            if (s.grab) release(state, s);
            s.triggerHeld = s.faceHeld = s.pinchHeld = false;
            s.fistAtMs = 0;
            s.fist = false;
            s.pointing.reset();
            continue;
        }
        // A hidden ray points at nothing; a slot that holds the globe probes only boards.
        s.pointing = in.rayVisible ? firstHit(frame.probe, in.ray, s.grab) : std::nullopt;
        const QVector3D p = roomToScene(rig, in.ray.position);

        if (!in.tracked) {
            // The trigger press grabs and records where and on which quake it started. Release
            // selects that quake only if it came within CLICK_MS and the ray moved less than
            // PRESS_MOVE_M times the rig scale in scene units.
            const bool trigger = in.trigger >= PRESS_ON;
            if (trigger && !s.triggerHeld) {
                result.buzz[std::size_t(i)] = true;
                startGrab(state, i, in, frame, false);
                s.pressMs = frame.nowMs;
                s.pressAt = p;
                s.pressQuake =
                    s.pointing && s.pointing->target == Target::Quake ? s.pointing->quake : std::nullopt;
            } else if (!trigger && s.triggerHeld) {
                // pressQuake is copied before release clears it.
                const auto quake = s.pressQuake;
                const bool quick = s.pressMs >= 0 && frame.nowMs - s.pressMs < CLICK_MS;
                const bool still = (p - s.pressAt).length() < PRESS_MOVE_M * rig.scale;
                release(state, s);
                if (quake && quick && still) select(state, result, frame, *quake);
            }
            s.triggerHeld = trigger;
        } else {
            // Pinch: a click along where the hand aimed before the fingers closed.
            const bool pinch = pinching(in.hand);
            // A pinch edge clicks only when no fist is forming, no finger click is under way and
            // the quiet time has passed. It aims along the oldest kept ray, from before the
            // fingers closed, and then blocks further clicks for WAIT_MS.
            if (pinch && !s.pinchHeld && s.fistAtMs == 0 && s.poke == PokeState::Idle &&
                frame.nowMs >= s.quietUntilMs && !s.rays.empty()) {
                if (auto q = clickAlong(frame, s.rays.front().ray)) select(state, result, frame, *q);
                s.poke = PokeState::Wait;
                s.pokeAtMs = frame.nowMs;
            }
            s.pinchHeld = pinch;
            // Fist: held FIST_MS, it grabs the globe (two fists zoom); opening lets go.
            const bool closed = in.rayVisible && fistClosed(in.hand);
            if (closed) {
                if (s.fistAtMs == 0) s.fistAtMs = frame.nowMs;
                if (!s.fist && frame.nowMs - s.fistAtMs >= FIST_MS) {
                    s.fist = true;
                    s.poke = PokeState::Wait;
                    s.pokeAtMs = frame.nowMs;
                    const bool onGlobe = !s.pointing || s.pointing->target == Target::Quake;
                    if (onGlobe) startGrab(state, i, in, frame, true);
                }
            } else {
                if (s.fist) {
                    release(state, s);
                    // Entering Wait after the hand opens keeps the opening fingers from reading as
                    // a click.
                    s.poke = PokeState::Wait;
                    s.pokeAtMs = frame.nowMs;
                }
                s.fist = false;
                s.fistAtMs = 0;
            }
            if (auto aim = fingerClick(s, in, frame.nowMs))
                if (auto q = clickAlong(frame, *aim)) select(state, result, frame, *q);
        }

        // Turning the globe held by this slot.
        if (s.grab && !state.zooming) {
            // The scene-space horizontal motion is rotated by the rig's facing into the viewer's
            // left-right axis, so the same hand motion turns the globe the same way whichever way
            // the rig faces.
            const double dx =
                (p.x() - s.last.x()) * std::cos(rig.facing) - (p.z() - s.last.z()) * std::sin(rig.facing);
            const double dy = p.y() - s.last.y();
            // Controllers turn 1.8 times as far as hands for the same motion; dividing by the
            // earth radius turns a scene distance into an angle.
            const double gain = (in.tracked ? 1.0 : 1.8) / geo::EARTH_RADIUS;
            result.yaw += dx * gain;
            result.pitch += -dy * gain;
            const double k = std::min(1.0, 12 * dt);
            // The slot's turning speed is this frame's angle over dt, smoothed with weight 12·dt
            // (about 0.13 at 11 ms); release passes it on to coasting.
            s.yaw += (dx * gain / dt - s.yaw) * k;
            s.pitch += (-dy * gain / dt - s.pitch) * k;
        }
        s.last = p;
        s.lastRoom = in.ray.position;

        // Sticks and face buttons.
        if (!in.tracked && in.hasStick) {
            const double sx = in.stick.x();
            const double sy = -in.stick.y(); // up is negative, as a gamepad reports it
            // The left stick turns the globe; the right stick's vertical axis zooms once past its
            // own dead zone of 0.2.
            if (in.left) {
                result.yaw += stickCurve(sx) * STICK_TURN * dt;
                result.pitch += stickCurve(sy) * STICK_TURN * dt;
            } else if (std::abs(sy) > STICK_ZOOM_DEAD) {
                setScale(rig, rig.scale * (1 + sy * STICK_ZOOM * dt));
            }
        }
        // The face button toggles the boards on its press edge only.
        if (!in.tracked && in.faceButton && !s.faceHeld) {
            state.boardsVisible = !state.boardsVisible;
            result.boardsToggled = true;
        }
        s.faceHeld = !in.tracked && in.faceButton;
    }

    // Coasting while nothing holds the globe.
    if (!state.slotStates[0].grab && !state.slotStates[1].grab) {
        // Coasting decays by exp(-3·dt) per frame, halving in about 0.23 s, and snaps to rest once
        // both speeds are under 0.01 rad/s.
        if (std::abs(state.coastYaw) < COAST_STOP && std::abs(state.coastPitch) < COAST_STOP) {
            state.coastYaw = state.coastPitch = 0;
        } else {
            result.yaw += state.coastYaw * dt;
            result.pitch += state.coastPitch * dt;
            const double decay = std::exp(-COAST_DECAY * dt);
            state.coastYaw *= decay;
            state.coastPitch *= decay;
        }
    }
    return result;
}

void releaseAll(GestureState& state)
{
    // Unlike release, this leaves the coasting speeds as they are, and it also resets click state
    // and sample histories.
    for (Slot& s : state.slotStates) {
        s.grab = false;
        s.pressMs = -1;
        s.pressQuake.reset();
        s.fist = false;
        s.fistAtMs = 0;
        s.triggerHeld = s.pinchHeld = s.faceHeld = false;
        s.poke = PokeState::Idle;
        s.rays.clear();
        s.bends.clear();
    }
    state.zooming = false;
    state.growTo.reset();
}

} // namespace xr
