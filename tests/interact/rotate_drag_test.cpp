/*
 * Tests the globe's rotation by pointer and keyboard. levelNorth rolls an orientation about the
 * view axis until north points up on screen. applyRotateDelta turns the globe so the surface point
 * under the screen centre follows the pointer, and it refuses a pitch that would carry the pole
 * below the horizontal. The begin/update/end drag calls and updateRotateInertia share one
 * RotateDragState that carries the pointer and the velocity from the drag into coasting. Every
 * rotation is written to both groups of the Globe fixture, and toPixels turns world points into
 * pixels of a 1600 x 900 view.
 */
#include "TestCamera.h"
#include "interact/RotateDrag.h"
#include "interact/ZoomRails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace interact;

namespace {

// Height of the view in pixels; toPixels takes the width as VIEW_H * 16 / 9, so 1600.
constexpr double VIEW_H = 900;

// Owns the two scene groups and hands non-owning pointers to GlobeNodes; the tests check after
// each call that both groups carry the same quaternion.
struct Globe
{
    gfx::NodePtr globe = gfx::makeGroup("globe");
    gfx::NodePtr quakes = gfx::makeGroup("quakeGroup");
    // Must stay declared after globe and quakes, because members are built in declaration order
    // and the pointers are read from them here.
    GlobeNodes nodes{globe.get(), quakes.get()};
};

// Rotates the body's +Y axis into world space, which the tests treat as the north pole.
QVector3D pole(const QQuaternion& q)
{
    return q.rotatedVector(QVector3D(0, 1, 0));
}

// Same rotation (q and −q are one orientation).
void expectSameRotation(const QQuaternion& a, const QQuaternion& b)
{
    // For unit quaternions |dot| is 1 exactly when they describe the same orientation, whatever
    // the sign.
    EXPECT_NEAR(std::abs(QQuaternion::dotProduct(a.normalized(), b.normalized())), 1.0, 1e-5);
}

QPointF toPixels(const gfx::PerspectiveCamera& camera, QVector3D world)
{
    // NDC x in [-1, 1] maps to [0, 1600] and y is flipped because pixel rows grow downward; NDC
    // (0, 0) lands at (800, 450).
    const QVector3D ndc = camera.project(world);
    return {(ndc.x() + 1) / 2 * VIEW_H * 16 / 9, (1 - ndc.y()) / 2 * VIEW_H};
}

} // namespace

TEST(LevelNorth, PoleAtTheCameraLeavesTheOrientationAsItIs)
{
    const gfx::PerspectiveCamera camera = cameraAt({0, 0, 16});
    // Rotating 90° about X carries the +Y pole onto ±Z, along the view axis, where north has no
    // screen direction, so levelNorth must return q untouched.
    for (float angle : {90.0f, -90.0f}) { // pole straight at, then straight away from the camera
        const QQuaternion q =
            QQuaternion::fromAxisAndAngle(1, 0, 0, angle) * QQuaternion::fromAxisAndAngle(0, 1, 0, 33);
        const QQuaternion levelled = levelNorth(q, camera);
        EXPECT_EQ(levelled, q) << angle;
    }
}

TEST(LevelNorth, RollsAboutTheViewAxisUntilNorthIsUp)
{
    const gfx::PerspectiveCamera camera = cameraAt({2, 5, 15});
    // A 40° roll about the view direction stacked on a tilt; levelNorth should undo only the roll.
    const QQuaternion rolled = QQuaternion::fromAxisAndAngle(camera.worldDirection(), 40) *
                               QQuaternion::fromAxisAndAngle(1, 0.3f, 0, 25);
    const QQuaternion q = levelNorth(rolled, camera);
    const QVector3D view = camera.worldDirection();
    const QVector3D right = camera.quaternion.rotatedVector(QVector3D(1, 0, 0));
    const QVector3D up = camera.quaternion.rotatedVector(QVector3D(0, 1, 0));
    // A zero component along the camera's right together with a positive component along its up
    // means the pole projects straight up on screen.
    EXPECT_NEAR(QVector3D::dotProduct(pole(q), right), 0, 1e-5) << "north straight up on screen";
    EXPECT_GT(QVector3D::dotProduct(pole(q), up), 0);
    // Only the tilt of the grid changes: the point facing the camera stays where it was.
    const QVector3D facing = -view;
    // Compared in the globe's own frame through the conjugate: equal vectors mean the correction
    // was a pure roll about the view axis.
    EXPECT_NEAR((q.conjugated().rotatedVector(facing) - rolled.conjugated().rotatedVector(facing)).length(),
                0, 1e-5);
}

TEST(RotateDrag, ThePointUnderTheCentreFollowsThePointerNearAndFar)
{
    double previousTurn = 0;
    // The nearest allowed distance and 14.89, the far limit the zoom tests give for a wide window;
    // the drag must hold at both.
    for (double distance : {BASE_MIN_DISTANCE, 14.89}) {
        Globe g;
        const gfx::PerspectiveCamera camera = cameraAt({0, 0, float(distance)});
        // With identity orientation the surface point (0, 0, 5) faces the camera, so its pixel is
        // the starting point of the grabbed point.
        const QPointF centre = toPixels(camera, QVector3D(0, 0, 5));
        const QVector3D grabbed(0, 0, 5); // in the globe's own frame (identity orientation)

        // A 12 px drag to the right must move the grabbed point 12 px on screen, to within 0.05
        // px.
        applyRotateDelta(g.nodes, camera, VIEW_H, 12, 0);
        QPointF moved = toPixels(camera, g.globe->quaternion.rotatedVector(grabbed));
        EXPECT_NEAR(moved.x() - centre.x(), 12, 0.05) << distance;
        EXPECT_NEAR(moved.y() - centre.y(), 0, 0.05) << distance;
        // The scalar part is cos(θ/2), so θ = 2·acos(w); the clamp keeps rounding just above 1
        // from giving NaN.
        const double turn = std::acos(std::clamp(double(g.globe->quaternion.scalar()), -1.0, 1.0)) * 2;
        // From farther away the same 12 px covers a larger arc of the globe. The first pass
        // compares against 0.
        EXPECT_GT(turn, previousTurn) << "turns faster from farther away";
        previousTurn = turn;

        // A fresh globe, so the vertical drag also starts from identity.
        Globe h;
        applyRotateDelta(h.nodes, camera, VIEW_H, 0, 12);
        moved = toPixels(camera, h.globe->quaternion.rotatedVector(grabbed));
        EXPECT_NEAR(moved.y() - centre.y(), 12, 0.05) << "dragging down brings the north toward the viewer";
        EXPECT_GT(pole(h.globe->quaternion).z(), 0);
        EXPECT_EQ(h.quakes->quaternion, h.globe->quaternion);
    }
}

TEST(RotateDrag, APitchPastTheHorizonIsRefusedButTheYawKept)
{
    Globe g;
    const gfx::PerspectiveCamera camera = cameraAt({0, 0, 16});
    // The pole sits at (0, cos 80°, sin 80°), about 10° above the horizontal, so any pitch above
    // 10° would push it below.
    const QQuaternion start = QQuaternion::fromAxisAndAngle(1, 0, 0, 80); // pole tilted toward the camera
    g.globe->quaternion = start;
    const double s = rotateSensitivity(camera, VIEW_H);
    // Confirms a 200 px pitch turns more than 11°, enough for the refusal below to matter.
    ASSERT_GT(200 * s, 11 * std::numbers::pi / 180) << "the pitch would carry the pole below the horizontal";

    applyRotateDelta(g.nodes, camera, VIEW_H, 50, 200);
    // Expected result: only the 50 px yaw, 50·s radians converted to degrees, about the body's Y,
    // then levelled as the drag does.
    const QQuaternion yawOnly = levelNorth(
        start * QQuaternion::fromAxisAndAngle(0, 1, 0, float(50 * s * 180 / std::numbers::pi)), camera);
    expectSameRotation(g.globe->quaternion, yawOnly);
    EXPECT_GE(pole(g.globe->quaternion).y(), 0);
    // The orientation moved away from start, so the refusal did not drop the whole delta.
    EXPECT_GT(std::abs(QQuaternion::dotProduct(g.globe->quaternion, start) - 1), 1e-4) << "the yaw applied";
    EXPECT_EQ(g.quakes->quaternion, g.globe->quaternion);
}

TEST(RotateDrag, DragLifecycleAndInertia)
{
    Globe g;
    OrbitControls controls;
    const gfx::PerspectiveCamera camera = cameraAt({0, 0, 16});
    RotateDragState drag;

    // Pressing at (100, 100) records the pointer and switches the orbit controls off.
    beginRotateDrag(drag, controls, 100, 100);
    EXPECT_TRUE(drag.rotateDragActive);
    EXPECT_FALSE(controls.enabled) << "the controller's input is off during a drag";
    // A move of (10, 3) pixels from the press.
    updateRotateDrag(drag, g.nodes, camera, VIEW_H, 110, 103);
    const QQuaternion afterMove = g.globe->quaternion;
    // A zero delta leaves the globe alone, yet the velocity keeps the last delta that moved.
    updateRotateDrag(drag, g.nodes, camera, VIEW_H, 110, 103); // the pointer rests
    EXPECT_EQ(g.globe->quaternion, afterMove);
    EXPECT_EQ(drag.rotVelX, 10);
    EXPECT_EQ(drag.rotVelY, 3);
    EXPECT_FALSE(updateRotateInertia(drag, g.nodes, camera, VIEW_H)) << "no coasting while dragging";

    endRotateDrag(drag, controls);
    EXPECT_TRUE(controls.enabled);
    EXPECT_TRUE(drag.coasting()) << "coasts with the last delta that moved";
    // The first coasting tick applies the velocity and then damps it: 10 becomes 10 × ROT_DAMPING.
    ASSERT_TRUE(updateRotateInertia(drag, g.nodes, camera, VIEW_H));
    EXPECT_DOUBLE_EQ(drag.rotVelX, 10 * ROT_DAMPING);
    EXPECT_NE(g.globe->quaternion, afterMove);

    // A new press during coasting stops it.
    beginRotateDrag(drag, controls, 0, 0);
    EXPECT_EQ(drag.rotVelX, 0);
    EXPECT_EQ(drag.rotVelY, 0);
}

TEST(RotateDrag, AnArrowKeyImpulseCoastsFor57Ticks)
{
    Globe g;
    const gfx::PerspectiveCamera camera = cameraAt({0, 0, 16});
    RotateDragState drag;
    applyRotateImpulse(drag, KEYBOARD_IMPULSE_PX, 0);
    int ticks = 0;
    double pixels = 0;
    // The 1000-tick cap ends the loop even if coasting never stops; each counted tick adds the
    // velocity it started with.
    while (ticks < 1000) {
        const double v = drag.rotVelX;
        if (!updateRotateInertia(drag, g.nodes, camera, VIEW_H)) break;
        pixels += v;
        ++ticks;
    }
    // The impulse coasts for 57 ticks and covers about 117 px in total.
    EXPECT_EQ(ticks, 57);
    EXPECT_NEAR(pixels, 117, 0.5);
    EXPECT_FALSE(drag.coasting());
    // A purely horizontal impulse only yaws, so the pole stays on +Y.
    EXPECT_GT(pole(g.globe->quaternion).y(), 0.999f) << "a horizontal spin keeps north up";
}
