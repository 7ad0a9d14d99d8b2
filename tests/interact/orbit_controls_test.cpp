/*
 * Checks OrbitControls, which queue rotate, pan, wheel, dolly and pinch input and apply it to a
 * camera orbiting controls.target on each orbitControlsUpdate. Rotation and pan glide with
 * damping, while zoom input lands at once. The zoom rails bound the camera distance. The drag
 * modes pick a gesture for each button and, for the camera tool, widen the rails and later return
 * a position to fly back to. Input functions return whether anything was queued.
 */
#include "TestCamera.h"
#include "interact/DragMode.h"
#include "interact/ZoomRails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace interact;

namespace {

// View height in pixels; rotate and pan deltas are measured against it.
constexpr double VIEW_H = 1000;

void settle(OrbitControls& controls, gfx::PerspectiveCamera& camera, int ticks = 400)
{
    // At six percent of the remainder per update, 400 updates leave about 0.94^400, roughly 2e-11,
    // of any glide.
    for (int i = 0; i < ticks; ++i)
        orbitControlsUpdate(controls, camera);
}

} // namespace

TEST(OrbitControls, OrbitGlidesSixPercentPerUpdate)
{
    OrbitControls controls;
    gfx::PerspectiveCamera camera = cameraAt({0, 0, 10});
    ASSERT_TRUE(orbitControlsRotate(controls, 100, 0, VIEW_H)); // a tenth of the view height
    // A 100 px drag on a 1000 px view is a tenth of the height, expected to become a tenth of a
    // full turn: -0.2π radians, about -36°, negative for a drag to the right.
    const double total = -2 * std::numbers::pi * 0.1;

    orbitControlsUpdate(controls, camera);
    // After one update only the ORBIT_DAMPING share of the turn has been applied, read as the
    // azimuth atan2(x, z) about Y.
    EXPECT_NEAR(std::atan2(camera.position.x(), camera.position.z()), total * ORBIT_DAMPING, 1e-5);
    settle(controls, camera);
    EXPECT_NEAR(std::atan2(camera.position.x(), camera.position.z()), total, 1e-4);
    EXPECT_NEAR(camera.position.length(), 10, 1e-4);
    EXPECT_NEAR(QVector3D::dotProduct(camera.worldDirection(), -camera.position.normalized()), 1, 1e-5)
        << "aimed at the target";

    // Settled: another update leaves the camera exactly where it is.
    const QVector3D still = camera.position;
    const QQuaternion aim = camera.quaternion;
    orbitControlsUpdate(controls, camera);
    // Exact equality: once settled, the leftover motion must be truly zero and not merely small.
    EXPECT_EQ(camera.position, still);
    EXPECT_EQ(camera.quaternion, aim);
}

TEST(OrbitControls, PolarAngleStopsAtThePole)
{
    OrbitControls controls;
    gfx::PerspectiveCamera camera = cameraAt({0, 0, 10});
    // 3000 px upward asks for three times the view height; the polar angle must clamp at the pole,
    // leaving y near 10 and z not negative.
    orbitControlsRotate(controls, 0, 3 * VIEW_H, VIEW_H); // far past the north pole
    settle(controls, camera);
    EXPECT_GT(camera.position.y(), 9.999f);
    EXPECT_GE(camera.position.z(), 0.0f) << "never flips over the pole";
}

TEST(OrbitControls, WheelNotchDollyPinchAndTheRailClamp)
{
    OrbitControls controls;
    gfx::PerspectiveCamera camera = cameraAt({0, 0, 10});
    orbitControlsWheel(controls, 1);
    orbitControlsUpdate(controls, camera);
    // One notch scales the distance by 0.95^0.5, from 10 to about 9.747, within the first update.
    EXPECT_NEAR(camera.position.length(), 10 * std::pow(0.95, 0.5), 1e-5) << "applied at once";

    orbitControlsWheel(controls, -1);
    orbitControlsDollyDrag(controls, DOLLY_PIXELS_PER_NOTCH); // dragging down moves away
    orbitControlsPinch(controls, 200, 100);                   // fingers together: away
    orbitControlsUpdate(controls, camera);
    // From 9.747, the wheel notch back and a dolly drag of one notch's pixels each multiply by
    // 0.95^-0.5. The pinch from 200 to 100 px multiplies by 2^0.5, giving 10·0.95^-0.5·2^0.5,
    // about 14.51.
    EXPECT_NEAR(camera.position.length(), 10 * std::pow(0.95, -0.5) * std::pow(2.0, 0.5), 1e-4);

    // The start camera lies beyond the maximum rail and is pulled in along its direction.
    camera = cameraAt({0, 4, 16});
    // (0,4,16) is about 16.49 from the target, beyond the globe's maximum rail of about 14.89; the
    // update pulls it in along its own direction, keeping y/z at 0.25.
    applyZoomRails(controls, camera, 0);
    orbitControlsUpdate(controls, camera);
    EXPECT_NEAR(camera.position.length(), 14.89, 0.005);
    EXPECT_NEAR(camera.position.y() / camera.position.z(), 0.25, 1e-5);
    // 200 notches ask far closer than the rail allows, so the distance stops at BASE_MIN_DISTANCE.
    orbitControlsWheel(controls, 200);
    orbitControlsUpdate(controls, camera);
    EXPECT_NEAR(camera.position.length(), BASE_MIN_DISTANCE, 1e-5);
}

TEST(OrbitControls, PanMovesTargetAndCameraParallelToTheScreen)
{
    OrbitControls controls;
    gfx::PerspectiveCamera camera = cameraAt({0, 0, 10});
    orbitControlsPan(controls, camera, 100, 50, VIEW_H);
    settle(controls, camera);
    // World size of one pixel at distance 10 with a 50° vertical field of view: 2·10·tan 25° /
    // 1000, about 0.00933.
    const double pixel = 2 * 10 * std::tan(25 * std::numbers::pi / 180) / VIEW_H;
    // Dragging right and down slides the scene with the pointer: the view moves left and up.
    EXPECT_NEAR(controls.target.x(), -100 * pixel * ORBIT_PAN_SPEED, 1e-4);
    EXPECT_NEAR(controls.target.y(), 50 * pixel * ORBIT_PAN_SPEED, 1e-4);
    EXPECT_NEAR(controls.target.z(), 0, 1e-6);
    // The camera must keep its original (0,0,10) offset from the moved target.
    EXPECT_NEAR((camera.position - controls.target - QVector3D(0, 0, 10)).length(), 0, 1e-4);
}

TEST(OrbitControls, DisabledInputQueuesNothing)
{
    OrbitControls controls;
    controls.enabled = false;
    gfx::PerspectiveCamera camera = cameraAt({0, 0, 10});
    EXPECT_FALSE(orbitControlsRotate(controls, 100, 0, VIEW_H));
    EXPECT_FALSE(orbitControlsPan(controls, camera, 100, 0, VIEW_H));
    EXPECT_FALSE(orbitControlsWheel(controls, 3));
    EXPECT_FALSE(orbitControlsPinch(controls, 100, 200));
    controls.enabled = true;
    // A NaN notch count and a pinch from a zero start distance are refused rather than queued.
    EXPECT_FALSE(orbitControlsWheel(controls, std::nan(""))) << "non-numeric input is ignored";
    EXPECT_FALSE(orbitControlsPinch(controls, 0, 200));
    settle(controls, camera, 5);
    EXPECT_EQ(camera.position, QVector3D(0, 0, 10));
}

TEST(DragModes, TheCameraToolRelaxesTheRailsAndFliesBack)
{
    OrbitControls controls;
    gfx::PerspectiveCamera camera = cameraAt({0, 4, 13});
    applyZoomRails(controls, camera, 0);
    DragState state;

    // Entering Pivot gives no position to fly back to, turns the camera tool on, and widens the
    // rails to CAMERA_TOOL_MIN_DISTANCE and an infinite maximum.
    EXPECT_FALSE(setDragMode(state, controls, camera, 0, DragMode::Pivot).has_value());
    EXPECT_TRUE(state.cameraToolActive);
    EXPECT_EQ(controls.minDistance, CAMERA_TOOL_MIN_DISTANCE);
    EXPECT_TRUE(std::isinf(controls.maxDistance));
    updateGrabRotateSpeed(controls, state.dragMode);
    EXPECT_EQ(controls.rotateSpeed, PIVOT_ORBIT_SPEED);

    // The tool dives to a surface point and moves the pivot there.
    controls.target = QVector3D(0, 0, 5);
    camera.position = QVector3D(0, 0.4f, 5.4f);
    // Leaving the tool returns the camera position held when it was entered, (0,4,13). It also
    // resets the target to the origin and the rails to the globe's, whatever the camera and target
    // are now.
    const auto back = setDragMode(state, controls, camera, 0, DragMode::Rotate);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, QVector3D(0, 4, 13));
    EXPECT_EQ(controls.target, QVector3D());
    EXPECT_NEAR(controls.minDistance, BASE_MIN_DISTANCE, 1e-9);
    EXPECT_NEAR(controls.maxDistance, 14.89, 0.005);
    EXPECT_FALSE(state.cameraToolActive);
    updateGrabRotateSpeed(controls, state.dragMode);
    EXPECT_EQ(controls.rotateSpeed, ORBIT_ROTATE_SPEED);

    // Going from Rotate to Pan leaves no tool, so there is nothing to fly back to.
    EXPECT_FALSE(setDragMode(state, controls, camera, 0, DragMode::Pan).has_value()) << "no tool to leave";
    EXPECT_EQ(dragModeFromString("pivot"), DragMode::Pivot);
    EXPECT_EQ(dragModeFromString("pan"), DragMode::Pan);
    // Any unknown name falls back to Rotate.
    EXPECT_EQ(dragModeFromString("anything"), DragMode::Rotate);
}

TEST(DragModes, WhatEachButtonDoes)
{
    struct Case
    {
        DragMode mode;
        PointerButton button;
        Gesture gesture;
    };
    // Primary and one finger follow the mode; Secondary pans in Rotate and Pivot, and Middle
    // dollies.
    const Case cases[] = {
        {DragMode::Rotate, PointerButton::Primary, Gesture::RotateDrag},
        {DragMode::Rotate, PointerButton::OneFinger, Gesture::RotateDrag},
        {DragMode::Pan, PointerButton::Primary, Gesture::Pan},
        {DragMode::Pan, PointerButton::OneFinger, Gesture::Pan},
        {DragMode::Pivot, PointerButton::Primary, Gesture::Orbit},
        {DragMode::Rotate, PointerButton::Secondary, Gesture::Pan},
        {DragMode::Pivot, PointerButton::Secondary, Gesture::Pan},
        {DragMode::Pan, PointerButton::Middle, Gesture::Dolly},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gestureFor(c.mode, c.button), c.gesture) << int(c.mode) << " " << int(c.button);
}

TEST(DragModes, TheControllerWaitsWhileARotateDragOrAHeadsetSessionRuns)
{
    OrbitControls controls;
    controls.maxDistance = 12;
    gfx::PerspectiveCamera camera = cameraAt({0, 0, 20});
    // The last two arguments are the rotate-drag and headset flags. While either is set, the
    // camera stays at 20 although maxDistance is 12; with both clear, the rail clamp pulls it in
    // to 12.
    updateOrbitControls(controls, camera, true, false);
    updateOrbitControls(controls, camera, false, true);
    EXPECT_EQ(camera.position, QVector3D(0, 0, 20));
    updateOrbitControls(controls, camera, false, false);
    EXPECT_NEAR(camera.position.z(), 12, 1e-5);
}
