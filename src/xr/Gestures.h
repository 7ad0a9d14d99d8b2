#pragma once
// The two input slots and what hands and controllers do with the globe: trigger-drag turning
// with coasting, a short press that selects the quake under the ray, two-trigger and two-fist
// zoom, sticks and face buttons, and the hand clicks (pinch, finger click, forward jab).
//
// Pure: each frame the session hands in what the runtime reported (poses in room metres) and a
// probe that says what a ray hits; the step returns the turn and selection to apply and changes
// the rig's scale through setScale. Tests drive it with scripted poses.

#include "geo/DepthScale.h"
#include "quakes/QuakeRecord.h"
#include "xr/HeadsetRig.h"

#include <QQuaternion>
#include <QVector2D>
#include <QVector3D>
#include <array>
#include <deque>
#include <functional>
#include <optional>

namespace xr {

inline constexpr double FIST_BEND_DEG = 50;
inline constexpr double FIST_MS = 150;
inline constexpr double CLICK_BEND_DEG = 28;
inline constexpr double CLICK_MS = 450;
inline constexpr double JAB_MIN = 0.025;
inline constexpr double JAB_MAX = 0.08;
inline constexpr double PRESS_MOVE_M = 0.02; // a selecting press moves less than this
inline constexpr double QUIET_MS = 300;
inline constexpr double RAY_HISTORY_MS = 160;
inline constexpr double BEND_HISTORY_MS = 300;
inline constexpr double WAIT_MS = 200;
inline constexpr double LABEL_FULL_AT = 0.4;
inline constexpr double PRESS_ON = 0.5; // trigger and grip values that count as held
inline constexpr double STICK_DEAD = 0.15;
inline constexpr double STICK_ZOOM_DEAD = 0.2;

struct Pose
{
    QVector3D position;
    QQuaternion orientation;
    QVector3D forward() const { return orientation.rotatedVector({0, 0, -1}); }
};

// XR_EXT_hand_tracking joint order.
enum HandJoint {
    PALM,
    WRIST,
    THUMB_METACARPAL,
    THUMB_PROXIMAL,
    THUMB_DISTAL,
    THUMB_TIP,
    INDEX_METACARPAL,
    INDEX_PROXIMAL,
    INDEX_INTERMEDIATE,
    INDEX_DISTAL,
    INDEX_TIP,
    MIDDLE_METACARPAL,
    MIDDLE_PROXIMAL,
    MIDDLE_INTERMEDIATE,
    MIDDLE_DISTAL,
    MIDDLE_TIP,
    RING_METACARPAL,
    RING_PROXIMAL,
    RING_INTERMEDIATE,
    RING_DISTAL,
    RING_TIP,
    LITTLE_METACARPAL,
    LITTLE_PROXIMAL,
    LITTLE_INTERMEDIATE,
    LITTLE_DISTAL,
    LITTLE_TIP,
    HAND_JOINT_COUNT
};

struct HandJoints
{
    std::array<QVector3D, HAND_JOINT_COUNT> position{};
    std::array<QQuaternion, HAND_JOINT_COUNT> orientation{};
    std::array<float, HAND_JOINT_COUNT> radius{};
    std::array<bool, HAND_JOINT_COUNT> valid{};
};

// What the runtime reported for one slot this frame.
struct SlotInput
{
    bool connected = false;
    bool tracked = false; // a tracked hand rather than a controller
    bool rayVisible = false;
    Pose ray;
    float trigger = 0, grip = 0;
    QVector2D stick; // OpenXR axes: +y is up
    bool hasStick = false;
    bool faceButton = false; // A/B or X/Y
    bool left = false;       // handedness
    HandJoints hand;
};

enum class Target { Board, MoveBarButton, TimeBar, QuakeLabel, YearBar, MoveStrip, Quake };

struct PointerHit
{
    Target target = Target::Quake;
    double distance = 0; // metres along the ray
    std::optional<quakes::QuakeRecord> quake;
};

// What a ray would hit of one kind of target, nearest first; nothing when it misses.
using TargetProbe = std::function<std::optional<PointerHit>(Target, const Pose& rayRoom)>;
// The first target hit in the order boards, then (unless the slot holds the globe) the move-bar
// buttons, time bar, quake labels, year bar, move bar strip, and last a quake.
std::optional<PointerHit> firstHit(const TargetProbe& probe, const Pose& rayRoom, bool holdsGlobe);

// Turns the globe (orientation relative to the scene) by yaw about the vertical and pitch about
// the viewer's horizontal axis, keeping north up and the tilt within [-1.2, 1.2] rad.
QQuaternion turnGlobe(const QQuaternion& globe, double facing, double yaw, double pitch);

// Knuckle bend of a finger in degrees (from metacarpal, proximal and intermediate joints), or -1.
double knuckleBendDeg(const HandJoints& hand, int metacarpal);
bool fistClosed(const HandJoints& hand);
bool thumbTucked(const HandJoints& hand);
bool pinching(const HandJoints& hand);

enum class PokeState { Idle, Down, Wait };

struct Slot
{
    bool grab = false;
    QVector3D last;            // ray position in scene units
    QVector3D lastRoom;        // and in room metres
    double yaw = 0, pitch = 0; // turning velocity, rad/s
    bool triggerHeld = false, faceHeld = false, pinchHeld = false;
    double pressMs = -1;
    QVector3D pressAt;
    std::optional<quakes::QuakeRecord> pressQuake;
    bool fist = false;
    double fistAtMs = 0;
    // finger click
    struct RaySample
    {
        double ms;
        Pose ray;
        QVector3D tip;
    };
    struct BendSample
    {
        double ms;
        double index, middle;
    };
    std::deque<RaySample> rays;
    std::deque<BendSample> bends;
    PokeState poke = PokeState::Idle;
    double pokeAtMs = 0, baseBend = 0, quietUntilMs = 0;
    Pose lockedAim;
    std::optional<PointerHit> pointing;
};

struct GestureState
{
    std::array<Slot, 2> slotStates;
    bool zooming = false;
    double zoomStartDist = 0, zoomStartScale = 0;
    bool zoomHands = false;
    double coastYaw = 0, coastPitch = 0;
    std::optional<double> growTo; // the animated zoom toward a selected quake
    bool boardsVisible = true;
};

struct GestureFrame
{
    RigState& rig;
    double deltaS = 0;
    double nowMs = 0;
    QVector3D head; // room metres
    TargetProbe probe;
};

struct GestureResult
{
    double yaw = 0, pitch = 0; // turn to apply to the globe this frame
    std::optional<quakes::QuakeRecord> selected;
    bool boardsToggled = false;
    std::array<bool, 2> buzz{};
};

GestureResult stepGestures(GestureState& state, const std::array<SlotInput, 2>& input,
                           const GestureFrame& frame);
// Lets every slot go (the session hid or ended): no hold, no zoom, no coasting that was not begun.
void releaseAll(GestureState& state);

} // namespace xr
