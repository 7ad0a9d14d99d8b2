#pragma once
// The 26 joints of XR_EXT_hand_tracking synthesised for a hand shape (open, fist, pinch, point).
// The hand lies at the grip pose: its palm centre at the grip position, fingers pointing along
// the grip's -Z, the back of the hand along +Y (palm down). Each joint's -Z runs along its bone
// toward the finger tip and +Y out of the back of the finger, as the extension defines.

#include "SimDevice.h"

#include <openxr/openxr.h>

namespace xrsim {

// Joint poses in the frame of the grip pose; hand 0 is the left hand.
void handJointsLocal(HandShape shape, int hand, XrPosef poses[XR_HAND_JOINT_COUNT_EXT],
                     float radii[XR_HAND_JOINT_COUNT_EXT]);

} // namespace xrsim
