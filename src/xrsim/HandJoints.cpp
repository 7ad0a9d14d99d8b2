#include "HandJoints.h"

#include "SimMath.h"

#include <numbers>

namespace xrsim {

namespace {

struct Finger
{
    float baseX;    // metacarpal joint, across the palm (positive toward the thumb)
    float knuckleX; // proximal joint
    float knuckleZ;
    float lengths[3]; // proximal, intermediate, distal phalanx in metres
};

// Index, middle, ring, little.
const Finger FINGERS[4] = {
    {0.018f, 0.024f, -0.045f, {0.040f, 0.024f, 0.022f}},
    {0.000f, 0.003f, -0.048f, {0.045f, 0.028f, 0.024f}},
    {-0.016f, -0.018f, -0.045f, {0.042f, 0.027f, 0.023f}},
    {-0.030f, -0.037f, -0.038f, {0.033f, 0.019f, 0.021f}},
};

struct Bends
{
    float degrees[3]; // at the proximal, intermediate and distal joints
};

const Bends STRAIGHT{{4, 4, 3}};
const Bends CURLED{{88, 95, 60}};
const Bends RELAXED{{20, 25, 15}};
const Bends PINCHING{{28, 32, 20}};

Bends bendsFor(HandShape shape, int finger)
{
    switch (shape) {
    case HandShape::Fist:
        return CURLED;
    case HandShape::Point:
        return finger == 0 ? STRAIGHT : CURLED;
    case HandShape::Pinch:
        return finger == 0 ? PINCHING : RELAXED;
    default:
        return STRAIGHT;
    }
}

float rad(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

} // namespace

void handJointsLocal(HandShape shape, int hand, XrPosef poses[XR_HAND_JOINT_COUNT_EXT],
                     float radii[XR_HAND_JOINT_COUNT_EXT])
{
    // Seen palm down, the left hand's thumb is on +X and the right hand's on -X.
    const float side = hand == 0 ? 1.0f : -1.0f;
    const XrVector3f up{0, 1, 0};
    const XrVector3f xAxis{1, 0, 0};

    poses[XR_HAND_JOINT_WRIST_EXT] = {identityQuat(), {0, 0, 0.05f}};
    radii[XR_HAND_JOINT_WRIST_EXT] = 0.02f;

    XrVector3f tips[4];
    XrVector3f intermediates[4];
    for (int f = 0; f < 4; ++f) {
        const Finger& finger = FINGERS[f];
        const int first = XR_HAND_JOINT_INDEX_METACARPAL_EXT + f * 5;
        const XrVector3f base{side * finger.baseX, 0, 0.04f};
        const XrVector3f knuckle{side * finger.knuckleX, 0, finger.knuckleZ};
        XrQuaternionf q = lookRotation(knuckle - base, up);
        poses[first] = {q, base};
        radii[first] = 0.011f;
        XrVector3f p = knuckle;
        const Bends bends = bendsFor(shape, f);
        for (int j = 0; j < 3; ++j) {
            // Bending toward the palm turns the bone's -Z toward -Y: a negative turn about +X.
            q = normalized(q * axisAngle(xAxis, -rad(bends.degrees[j])));
            poses[first + 1 + j] = {q, p};
            radii[first + 1 + j] = 0.010f - 0.001f * j;
            p = p + rotate(q, {0, 0, -finger.lengths[j]});
            if (j == 0) intermediates[f] = p;
        }
        poses[first + 4] = {q, p};
        radii[first + 4] = 0.007f;
        tips[f] = p;
    }

    // The palm centre sits on the middle finger's metacarpal, halfway to its knuckle.
    const XrPosef& middleBase = poses[XR_HAND_JOINT_MIDDLE_METACARPAL_EXT];
    poses[XR_HAND_JOINT_PALM_EXT] = {middleBase.orientation,
                                     (middleBase.position + XrVector3f{side * 0.003f, 0, -0.048f}) * 0.5f};
    radii[XR_HAND_JOINT_PALM_EXT] = 0.025f;

    // The thumb runs from two fixed joints at the heel of the hand to a tip that depends on the
    // shape: spread out, on the index tip (pinch), or resting on the curled middle finger.
    const XrVector3f thumbBase{side * 0.022f, -0.012f, 0.035f};
    const XrVector3f thumbProximal{side * 0.042f, -0.02f, 0.008f};
    XrVector3f tip;
    switch (shape) {
    case HandShape::Pinch:
        tip = tips[0] + XrVector3f{side * 0.004f, 0, 0};
        break;
    case HandShape::Fist:
    case HandShape::Point:
        tip = intermediates[1] + XrVector3f{0, -0.022f, -0.008f};
        break;
    default:
        tip = {side * 0.075f, -0.018f, -0.048f};
        break;
    }
    const XrVector3f distal = thumbProximal + (tip - thumbProximal) * 0.55f + XrVector3f{side * 0.006f, 0, 0};
    const XrVector3f chain[4] = {thumbBase, thumbProximal, distal, tip};
    for (int j = 0; j < 4; ++j) {
        const XrVector3f dir = j < 3 ? chain[j + 1] - chain[j] : chain[3] - chain[2];
        poses[XR_HAND_JOINT_THUMB_METACARPAL_EXT + j] = {lookRotation(dir, up), chain[j]};
        radii[XR_HAND_JOINT_THUMB_METACARPAL_EXT + j] = j == 3 ? 0.008f : 0.012f - 0.001f * j;
    }
}

} // namespace xrsim
