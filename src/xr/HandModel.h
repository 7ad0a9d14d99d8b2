#pragma once
// A skinned hand model (binary glTF) posed by the tracked joints: every bone named like a hand
// joint ("wrist", "index-finger-phalanx-proximal", ...) takes that joint's pose, and the mesh is
// skinned on the CPU (about 1,400 vertices a hand) into room metres.

#include "base/Result.h"

#include "gfx/Gfx.h"
#include "xr/Gestures.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace xr {

struct HandMesh
{
    std::vector<float> positions; // bind pose, xyz per vertex
    std::vector<float> normals;
    std::vector<std::uint32_t> index;
    std::vector<std::array<int, 4>> joints; // per vertex: indices into jointOf
    std::vector<std::array<float, 4>> weights;
    std::vector<int> jointOf;            // skin joint -> HandJoint (-1: not a hand joint)
    std::vector<QMatrix4x4> inverseBind; // per skin joint
};

// Hand and controller models are a few hundred KB; a runtime that hands over more is refused.
inline constexpr qsizetype MAX_HAND_MODEL_BYTES = 64 * 1024 * 1024;

// Reads a hand model (also one from the runtime: nothing in it is trusted); a failure, with its
// reason, when the file is not a usable skinned glTF hand.
base::Result<HandMesh> parseHandModel(const QByteArray& glb);
// The skinned positions and normals for the tracked joints (a joint not reported keeps its bind pose).
void skinHand(const HandMesh& mesh, const HandJoints& hand, std::vector<float>& positions,
              std::vector<float>& normals);

} // namespace xr
