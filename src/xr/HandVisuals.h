#pragma once
// How the two input slots look in the headset: a tracked hand as an edge-lit ghost of the skinned
// hand model (or, when the model cannot be read, of its joints), a controller as a small grip
// ball, and each slot's pointer ray.

#include "gfx/Gfx.h"
#include "xr/Gestures.h"
#include "xr/HandModel.h"

#include <QByteArray>
#include <array>
#include <optional>

namespace xr {

inline constexpr float RAY_LENGTH_M = 1.0f;
inline constexpr unsigned HAND_COLOR = 0xdcefff;
inline constexpr unsigned RAY_COLOR = 0x3fd0ff;
inline constexpr float DEFAULT_JOINT_RADIUS = 0.008f;

class HandVisuals
{
  public:
    // Builds the drawings under the rig (whose unit is one room metre) from the left and right
    // hand models (binary glTF); a model that cannot be read leaves that hand to its joints.
    HandVisuals(gfx::Node& rig, const QByteArray& leftModel, const QByteArray& rightModel);
    void update(const std::array<SlotInput, 2>& inputs, const GestureState& gestures);
    bool handShown(int slot) const;
    bool controllerShown(int slot) const;
    bool modelLoaded(int slot) const { return m_slots[std::size_t(slot)].mesh.has_value(); }
    // Stops hand drawing for the rest of the run (after an error while drawing them).
    void disable() { m_disabled = true; }

  private:
    struct SlotVisual
    {
        gfx::NodePtr hand;
        std::array<gfx::NodePtr, HAND_JOINT_COUNT> joints;
        gfx::NodePtr controller;
        gfx::NodePtr ray;
        std::optional<HandMesh> mesh;
        gfx::NodePtr model;
        std::vector<float> positions, normals;
    };
    std::array<SlotVisual, 2> m_slots;
    bool m_disabled = false;
};

} // namespace xr
