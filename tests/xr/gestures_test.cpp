// Gestures from scripted poses: turning with coasting, selecting by a short press, two-hand zoom,
// sticks and face buttons, hand clicks and fists, and the order in which targets are hit.
#include "xr/Gestures.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace xr;

namespace {

constexpr double DT = 1.0 / 90;

quakes::QuakeRecord quake(const char* place)
{
    quakes::QuakeRecord q;
    q.setPlace(QString::fromLatin1(place));
    return q;
}

SlotInput controller(QVector3D at, bool left = false)
{
    SlotInput in;
    in.connected = true;
    in.rayVisible = true;
    in.left = left;
    in.ray.position = at;
    return in;
}

// A scripted session: poses in, results out, one frame at a time.
struct Script
{
    RigState rig;
    GestureState state;
    double nowMs = 0;
    std::optional<PointerHit> under; // what every ray hits
    std::array<SlotInput, 2> in{controller({-0.2f, 1.2f, -0.5f}, true), controller({0.2f, 1.2f, -0.5f})};

    GestureResult frame()
    {
        nowMs += DT * 1000;
        GestureFrame f{rig, DT, nowMs, QVector3D(0, 1.6f, 0),
                       [this](Target t, const Pose&) -> std::optional<PointerHit> {
                           if (under && under->target == t) return under;
                           return std::nullopt;
                       }};
        return stepGestures(state, in, f);
    }
    GestureResult frames(int n)
    {
        GestureResult sum;
        for (int i = 0; i < n; ++i) {
            const GestureResult r = frame();
            sum.yaw += r.yaw;
            sum.pitch += r.pitch;
            if (r.selected) sum.selected = r.selected;
            sum.boardsToggled = sum.boardsToggled || r.boardsToggled;
        }
        return sum;
    }
};

double tiltOf(const QQuaternion& q)
{
    const QVector3D pole = q.rotatedVector({0, 1, 0});
    return std::atan2(pole.z(), pole.y());
}

} // namespace

TEST(Gestures, TurningKeepsNorthUpAndTheTiltWithinItsLimit)
{
    QQuaternion q;
    q = turnGlobe(q, 0, 0.5, 0);
    EXPECT_NEAR(tiltOf(q), 0, 1e-6);
    // The pole never rolls sideways, whatever is turned.
    for (int i = 0; i < 20; ++i) {
        q = turnGlobe(q, 0.3, 0.2, 0.1);
        EXPECT_NEAR(q.rotatedVector({0, 1, 0}).x() * std::cos(0.3) -
                        q.rotatedVector({0, 1, 0}).z() * std::sin(0.3),
                    0, 1e-5);
    }
    q = turnGlobe(QQuaternion(), 0, 0, 1.2);
    const QQuaternion further = turnGlobe(q, 0, 0, 0.5);
    EXPECT_NEAR(tiltOf(further), 1.2, 1e-5);
    EXPECT_NEAR(tiltOf(turnGlobe(QQuaternion(), 0, 0, -3)), -1.2, 1e-5);
}

TEST(Gestures, ATriggerDragTurnsTheGlobeThenItCoastsToAStop)
{
    Script s;
    s.in[1].trigger = 1;
    s.frame();
    double yaw = 0;
    for (int i = 0; i < 20; ++i) {
        s.in[1].ray.position += QVector3D(0.005f, 0, 0); // sideways, across the line to the globe
        yaw += s.frame().yaw;
    }
    // 10 cm at scale 15 is 1.5 scene units; a controller turns 1.8/5 per unit.
    EXPECT_NEAR(yaw, 0.1 * 15 * 1.8 / 5, 1e-3);
    s.in[1].trigger = 0;
    const double coastFirst = s.frame().yaw;
    EXPECT_GT(coastFirst, 0);
    const GestureResult later = s.frames(90 * 4);
    EXPECT_GT(later.yaw, 0);
    // Stopped: the velocity fell below 0.01 rad/s.
    EXPECT_DOUBLE_EQ(s.frame().yaw, 0);
}

TEST(Gestures, AShortStillPressOnAQuakeSelectsIt)
{
    struct Case
    {
        const char* name;
        int heldFrames;
        float moveM;
        bool selects;
    };
    const Case cases[] = {
        {"quick and still", 20, 0, true},  // 222 ms
        {"held for 500 ms", 45, 0, false}, // longer than 450 ms
        {"moved 3 cm", 20, 0.03f, false},  // more than 2 cm
        {"moved 1 cm", 20, 0.01f, true},
    };
    for (const Case& c : cases) {
        Script s;
        s.under = PointerHit{Target::Quake, 0.5, quake("Off the coast")};
        s.in[1].trigger = 1;
        s.frame();
        s.under.reset(); // what is under the ray at the release does not matter
        for (int i = 0; i < c.heldFrames; ++i) {
            s.in[1].ray.position.setY(1.2f + c.moveM * float(i + 1) / float(c.heldFrames));
            s.frame();
        }
        s.in[1].trigger = 0;
        const GestureResult r = s.frame();
        EXPECT_EQ(r.selected.has_value(), c.selects) << c.name;
        if (c.selects) {
            EXPECT_EQ(r.selected->place(), QStringLiteral("Off the coast"));
        }
    }
}

TEST(Gestures, SelectingGrowsASmallGlobeButNeverShrinksIt)
{
    Script s;
    s.rig.scale = 30;
    s.under = PointerHit{Target::Quake, 0.5, quake("near")};
    s.in[1].trigger = 1;
    s.frame();
    s.in[1].trigger = 0;
    ASSERT_TRUE(s.frame().selected);
    s.frames(200);
    // Head 1.6 m up at the origin, globe at (0, 1.3, -1): want = 5 / (0.4 * 1.1 * 1.044).
    const double dist = std::hypot(0.3, 1.0);
    EXPECT_NEAR(s.rig.scale, 5 / (0.4 * 1.1 * dist), 0.06);

    Script big;
    big.rig.scale = 8;
    big.under = s.under;
    big.in[1].trigger = 1;
    big.frame();
    big.in[1].trigger = 0;
    big.frames(100);
    EXPECT_DOUBLE_EQ(big.rig.scale, 8);
}

TEST(Gestures, TwoHandsApartZoomByADampedPowerOfTheirSpread)
{
    struct Case
    {
        bool hands;
        double factor; // scale after doubling the spread
    };
    for (const Case c : {Case{false, std::pow(2.0, -0.8)}, Case{true, std::pow(2.0, -0.5)}}) {
        Script s;
        if (c.hands) {
            // Two fists: all four fingers bent past 50 degrees at the knuckle.
            for (SlotInput& in : s.in) {
                in.tracked = true;
                for (int f : {INDEX_METACARPAL, MIDDLE_METACARPAL, RING_METACARPAL, LITTLE_METACARPAL}) {
                    in.hand.valid[std::size_t(f)] = in.hand.valid[std::size_t(f + 1)] =
                        in.hand.valid[std::size_t(f + 2)] = true;
                    in.hand.position[std::size_t(f)] = in.ray.position;
                    in.hand.position[std::size_t(f + 1)] = in.ray.position + QVector3D(0, 0, -0.05f);
                    in.hand.position[std::size_t(f + 2)] = in.ray.position + QVector3D(0, -0.03f, -0.05f);
                }
            }
            s.frames(20); // held past 150 ms
        } else {
            s.in[0].trigger = s.in[1].trigger = 1;
            s.frame();
        }
        ASSERT_TRUE(s.state.zooming) << (c.hands ? "fists" : "triggers");
        const double start = s.rig.scale;
        s.in[0].ray.position.setX(-0.4f);
        s.in[1].ray.position.setX(0.4f);
        s.frames(200);
        EXPECT_NEAR(s.rig.scale / start, c.factor, 1e-3) << (c.hands ? "fists" : "triggers");
    }
}

TEST(Gestures, AFistHeldOnly100MsNeitherGrabsNorClicks)
{
    Script s;
    s.under = PointerHit{Target::Quake, 0.5, quake("q")};
    SlotInput& in = s.in[1];
    in.tracked = true;
    for (int f : {INDEX_METACARPAL, MIDDLE_METACARPAL, RING_METACARPAL, LITTLE_METACARPAL}) {
        in.hand.valid[std::size_t(f)] = in.hand.valid[std::size_t(f + 1)] =
            in.hand.valid[std::size_t(f + 2)] = true;
        in.hand.position[std::size_t(f)] = QVector3D(0, 1.2f, -0.4f);
        in.hand.position[std::size_t(f + 1)] = QVector3D(0, 1.2f, -0.45f);
        in.hand.position[std::size_t(f + 2)] = QVector3D(0, 1.17f, -0.45f);
    }
    const GestureResult r = s.frames(9); // 100 ms
    EXPECT_FALSE(s.state.slotStates[1].grab);
    EXPECT_FALSE(r.selected);
    s.frames(6); // past 150 ms
    EXPECT_TRUE(s.state.slotStates[1].grab);
}

TEST(Gestures, PinchClicksUnlessTheThumbRestsOnTheMiddleFinger)
{
    for (const bool tucked : {false, true}) {
        Script s;
        s.under = PointerHit{Target::Quake, 0.5, quake("pinched")};
        SlotInput& in = s.in[1];
        in.tracked = true;
        in.hand.valid[INDEX_TIP] = in.hand.valid[THUMB_TIP] = in.hand.valid[MIDDLE_PROXIMAL] = true;
        in.hand.position[INDEX_TIP] = QVector3D(0, 1.2f, -0.5f);
        in.hand.position[MIDDLE_PROXIMAL] = QVector3D(0.05f, 1.1f, -0.45f);
        in.hand.position[THUMB_TIP] = QVector3D(0.04f, 1.15f, -0.45f);
        s.frames(20);
        // The thumb closes on the index tip (or, tucked, stays on the middle finger).
        in.hand.position[THUMB_TIP] = tucked ? in.hand.position[MIDDLE_PROXIMAL] + QVector3D(0.01f, 0, 0)
                                             : QVector3D(0.01f, 1.2f, -0.5f);
        if (tucked) in.hand.position[INDEX_TIP] = in.hand.position[THUMB_TIP] + QVector3D(0.01f, 0, 0);
        const GestureResult r = s.frames(3);
        EXPECT_EQ(r.selected.has_value(), !tucked) << (tucked ? "tucked" : "pinch");
    }
}

TEST(Gestures, AForwardJabClicks)
{
    Script s;
    s.under = PointerHit{Target::Quake, 0.5, quake("jabbed")};
    SlotInput& in = s.in[1];
    in.tracked = true;
    in.hand.valid[INDEX_TIP] = true;
    in.hand.position[INDEX_TIP] = QVector3D(0, 1.2f, -0.4f);
    s.frames(20);
    // 5 cm forward along the ray (-z) within a tenth of a second.
    GestureResult r;
    for (int i = 0; i < 9 && !r.selected; ++i) {
        in.hand.position[INDEX_TIP] += QVector3D(0, 0, -0.05f / 9);
        r = s.frame();
    }
    EXPECT_TRUE(r.selected);
    // A slow push of the same length does not.
    Script slow;
    slow.under = s.under;
    slow.in[1] = in;
    slow.in[1].hand.position[INDEX_TIP] = QVector3D(0, 1.2f, -0.4f);
    slow.frames(20);
    GestureResult none;
    for (int i = 0; i < 90; ++i) {
        slow.in[1].hand.position[INDEX_TIP] += QVector3D(0, 0, -0.05f / 90);
        if (slow.frame().selected) none.selected = quake("x");
    }
    EXPECT_FALSE(none.selected);
}

TEST(Gestures, SticksAndFaceButtons)
{
    // Right stick fully up at 90 Hz from scale 15 reaches the largest globe after about 1/3 s.
    Script s;
    s.in[1].hasStick = true;
    s.in[1].stick = QVector2D(0, 1);
    int frames = 0;
    while (s.rig.scale > SCALE_MIN && frames < 200) {
        s.frame();
        ++frames;
    }
    EXPECT_NEAR(frames / 90.0, 0.34, 0.03);
    s.frames(30);
    EXPECT_DOUBLE_EQ(s.rig.scale, SCALE_MIN);

    // Inside the dead zone nothing moves; the left stick turns.
    Script t;
    t.in[0].hasStick = t.in[1].hasStick = true;
    t.in[1].stick = QVector2D(0, 0.15f);
    t.in[0].stick = QVector2D(1, 0.1f);
    const GestureResult r = t.frames(90);
    EXPECT_DOUBLE_EQ(t.rig.scale, SCALE_HOME);
    EXPECT_NEAR(r.yaw, 3.2, 1e-6);
    EXPECT_DOUBLE_EQ(r.pitch, 0);

    // Face buttons toggle both boards on the press edge only.
    Script b;
    b.in[0].faceButton = true;
    EXPECT_TRUE(b.frames(10).boardsToggled);
    EXPECT_FALSE(b.state.boardsVisible);
    b.in[0].faceButton = false;
    b.frame();
    b.in[1].faceButton = true;
    b.frame();
    EXPECT_TRUE(b.state.boardsVisible);
}

TEST(Gestures, TargetsAreHitInTheirOrder)
{
    const std::vector<Target> order{Target::Board,      Target::MoveBarButton, Target::TimeBar,
                                    Target::QuakeLabel, Target::YearBar,       Target::MoveStrip,
                                    Target::Quake};
    // With every target under the ray, each one wins over all that come after it.
    for (std::size_t first = 0; first < order.size(); ++first) {
        const TargetProbe probe = [&](Target t, const Pose&) -> std::optional<PointerHit> {
            for (std::size_t i = first; i < order.size(); ++i)
                if (order[i] == t) return PointerHit{t, 1.0, std::nullopt};
            return std::nullopt;
        };
        const auto hit = firstHit(probe, Pose{}, false);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->target, order[first]);
        // Holding the globe, only a board can be hit.
        EXPECT_EQ(firstHit(probe, Pose{}, true).has_value(), first == 0);
    }
}
