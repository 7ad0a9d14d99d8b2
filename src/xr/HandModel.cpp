/*
 * Loads a skinned hand from binary glTF and poses it from tracked joints. parseHandModel reads the
 * first primitive of the first mesh and the first skin. It checks every accessor's byte range and
 * every joint and index against the data, and maps skin joints to the tracking joint order by node
 * name. skinHand builds one matrix per skin joint from the current joint poses and blends each
 * vertex by its four weights. Its indexing relies on the checks parseHandModel made on the same
 * HandMesh.
 */
#include "xr/HandModel.h"

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>

namespace xr {

namespace {

// Each name's position in this array is its HandJoint value, so the order must follow that enum.
const char* const JOINT_NAMES[HAND_JOINT_COUNT] = {
    "palm",
    "wrist",
    "thumb-metacarpal",
    "thumb-phalanx-proximal",
    "thumb-phalanx-distal",
    "thumb-tip",
    "index-finger-metacarpal",
    "index-finger-phalanx-proximal",
    "index-finger-phalanx-intermediate",
    "index-finger-phalanx-distal",
    "index-finger-tip",
    "middle-finger-metacarpal",
    "middle-finger-phalanx-proximal",
    "middle-finger-phalanx-intermediate",
    "middle-finger-phalanx-distal",
    "middle-finger-tip",
    "ring-finger-metacarpal",
    "ring-finger-phalanx-proximal",
    "ring-finger-phalanx-intermediate",
    "ring-finger-phalanx-distal",
    "ring-finger-tip",
    "pinky-finger-metacarpal",
    "pinky-finger-phalanx-proximal",
    "pinky-finger-phalanx-intermediate",
    "pinky-finger-phalanx-distal",
    "pinky-finger-tip",
};

// The accessor's elements as floats (or integers converted), with bounds checked.
bool readAccessor(const tinygltf::Model& model, int index, int components, std::vector<float>& out)
{
    // Returns false rather than reading when the accessor, buffer view or buffer index is out of
    // range, or when the type has another component count, e.g. a VEC3 where a MAT4 is asked.
    if (index < 0 || index >= int(model.accessors.size())) return false;
    const tinygltf::Accessor& a = model.accessors[std::size_t(index)];
    if (a.bufferView < 0 || a.bufferView >= int(model.bufferViews.size())) return false;
    if (tinygltf::GetNumComponentsInType(std::uint32_t(a.type)) != components) return false;
    const tinygltf::BufferView& view = model.bufferViews[std::size_t(a.bufferView)];
    if (view.buffer < 0 || view.buffer >= int(model.buffers.size())) return false;
    const std::vector<unsigned char>& data = model.buffers[std::size_t(view.buffer)].data;
    const int size = tinygltf::GetComponentSizeInBytes(std::uint32_t(a.componentType));
    if (size <= 0) return false;
    // Every offset and count comes from the file: the range is checked by subtraction only, so
    // no sum or product of them can wrap around (a count of 2^62 + 1 would).
    const std::size_t element = std::size_t(size) * std::size_t(components);
    // A zero byteStride means tightly packed elements.
    const std::size_t stride = view.byteStride ? view.byteStride : element;
    if (view.byteOffset > data.size()) return false;
    // end is cut to the bytes the buffer really holds, so a view that claims more length than
    // exists does not extend the readable range.
    const std::size_t end = view.byteOffset + std::min(view.byteLength, data.size() - view.byteOffset);
    if (a.byteOffset > end - view.byteOffset) return false;
    const std::size_t start = view.byteOffset + a.byteOffset;
    const std::size_t room = end - start;
    // The last element must start within room - element bytes. Example: 10 packed float VEC3
    // elements need 9 × 12 + 12 = 120 bytes of room.
    if (a.count == 0 || element > room || a.count - 1 > (room - element) / stride) return false;
    out.resize(a.count * std::size_t(components));
    for (std::size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < components; ++c) {
            // The range check above keeps stride·i + size·c + size within room for every element i
            // and component c.
            const unsigned char* p = data.data() + start + stride * i + std::size_t(size * c);
            float v = 0;
            switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT:
                std::memcpy(&v, p, 4);
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                v = *p;
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t s;
                std::memcpy(&s, p, 2);
                v = s;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t u;
                std::memcpy(&u, p, 4);
                v = float(u);
                break;
            }
            default:
                // Any other component type, signed and double included, fails the whole read.
                return false;
            }
            out[i * std::size_t(components) + std::size_t(c)] = v;
        }
    return true;
}

} // namespace

base::Result<HandMesh> parseHandModel(const QByteArray& glb)
{
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    // Size is checked before parsing, so an oversized input never reaches the loader.
    if (glb.size() > MAX_HAND_MODEL_BYTES) {
        return base::fail(QStringLiteral("a model larger than %1 bytes").arg(MAX_HAND_MODEL_BYTES));
    }
    // An empty array fails without calling the loader; the loader's error text is passed on in the
    // message.
    if (glb.isEmpty() || !loader.LoadBinaryFromMemory(&model, &err, &warn,
                                                      reinterpret_cast<const unsigned char*>(glb.constData()),
                                                      unsigned(glb.size()))) {
        return base::fail(QStringLiteral("not a binary glTF file: ") + QString::fromStdString(err));
    }
    // Only the first primitive of the first mesh and the first skin are used.
    if (model.meshes.empty() || model.meshes[0].primitives.empty() || model.skins.empty()) {
        return base::fail(QStringLiteral("no skinned mesh"));
    }
    const tinygltf::Primitive& prim = model.meshes[0].primitives[0];
    // Gives the named attribute's accessor index, or -1, which readAccessor rejects.
    const auto attr = [&](const char* name) {
        const auto it = prim.attributes.find(name);
        return it == prim.attributes.end() ? -1 : it->second;
    };
    HandMesh mesh;
    std::vector<float> joints, weights, index;
    if (!readAccessor(model, attr("POSITION"), 3, mesh.positions) ||
        !readAccessor(model, attr("NORMAL"), 3, mesh.normals) ||
        !readAccessor(model, attr("JOINTS_0"), 4, joints) ||
        !readAccessor(model, attr("WEIGHTS_0"), 4, weights) || !readAccessor(model, prim.indices, 1, index)) {
        return base::fail(QStringLiteral("missing or broken vertex data"));
    }
    // The position count sets the vertex count. Normals, joints and weights must each give one
    // entry per vertex, which skinHand's indexing depends on.
    const std::size_t vertices = mesh.positions.size() / 3;
    if (mesh.normals.size() != vertices * 3 || joints.size() != vertices * 4 ||
        weights.size() != vertices * 4) {
        return base::fail(QStringLiteral("vertex attributes of different lengths"));
    }
    const tinygltf::Skin& skin = model.skins[0];
    std::vector<float> inverse;
    // Sixteen floats per skin joint.
    if (!readAccessor(model, skin.inverseBindMatrices, 16, inverse) ||
        inverse.size() != skin.joints.size() * 16) {
        return base::fail(QStringLiteral("no inverse bind matrices"));
    }
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
        const int node = skin.joints[j];
        // A skin joint whose node is out of range or has no known name gets -1, and skinHand
        // leaves it in its bind pose.
        int joint = -1;
        if (node >= 0 && node < int(model.nodes.size()))
            for (int k = 0; k < HAND_JOINT_COUNT; ++k)
                if (model.nodes[std::size_t(node)].name == JOINT_NAMES[k]) joint = k;
        mesh.jointOf.push_back(joint);
        // glTF matrices are column-major; QMatrix4x4 takes rows from a pointer, so transpose.
        mesh.inverseBind.push_back(QMatrix4x4(inverse.data() + j * 16).transposed());
    }
    // Exactly one skin joint may map to the wrist; zero or two fail.
    if (std::count(mesh.jointOf.begin(), mesh.jointOf.end(), WRIST) != 1) {
        return base::fail(QStringLiteral("no joint named like the wrist"));
    }
    for (std::size_t v = 0; v < vertices; ++v) {
        std::array<int, 4> js{};
        std::array<float, 4> ws{};
        for (std::size_t k = 0; k < 4; ++k) {
            // Compared as a float first: converting 3.2e9 or NaN to int is undefined.
            const float joint = joints[v * 4 + k];
            // Joint values index the skin's joint list, not HandJoint: with a five-joint skin, 3
            // passes and 5 fails.
            if (!(joint >= 0 && joint < float(mesh.jointOf.size()))) {
                return base::fail(QStringLiteral("a vertex names a joint the skin lacks"));
            }
            js[k] = int(joint);
            ws[k] = weights[v * 4 + k];
        }
        mesh.joints.push_back(js);
        mesh.weights.push_back(ws);
    }
    // Every index must name an existing vertex before it is converted.
    for (float i : index) {
        if (!(i >= 0 && double(i) < double(vertices))) { // NaN and 1e30 fail before any conversion
            return base::fail(QStringLiteral("an index beyond the vertices"));
        }
        mesh.index.push_back(std::uint32_t(i));
    }
    return mesh;
}

void skinHand(const HandMesh& mesh, const HandJoints& hand, std::vector<float>& positions,
              std::vector<float>& normals)
{
    // Matrices start as identity, so a joint that is skipped leaves its vertices at their model
    // positions.
    std::vector<QMatrix4x4> matrices(mesh.jointOf.size());
    for (std::size_t j = 0; j < mesh.jointOf.size(); ++j) {
        const int joint = mesh.jointOf[j];
        if (joint < 0 || !hand.valid[std::size_t(joint)]) continue; // bind pose
        QMatrix4x4 pose;
        pose.translate(hand.position[std::size_t(joint)]);
        pose.rotate(hand.orientation[std::size_t(joint)]);
        // The inverse bind takes a vertex from model space into the joint's bind frame, and the
        // pose puts it back at the joint's tracked position and orientation.
        matrices[j] = pose * mesh.inverseBind[j];
    }
    // The outputs are resized to match the mesh, so the same vectors can be passed in frame after
    // frame.
    positions.resize(mesh.positions.size());
    normals.resize(mesh.normals.size());
    for (std::size_t v = 0; v < mesh.joints.size(); ++v) {
        const QVector3D p(mesh.positions[v * 3], mesh.positions[v * 3 + 1], mesh.positions[v * 3 + 2]);
        const QVector3D n(mesh.normals[v * 3], mesh.normals[v * 3 + 1], mesh.normals[v * 3 + 2]);
        QVector3D sp, sn;
        for (std::size_t k = 0; k < 4; ++k)
            if (const float w = mesh.weights[v][k]; w > 0) {
                const QMatrix4x4& m = matrices[std::size_t(mesh.joints[v][k])];
                sp += m.map(p) * w;
                sn += m.mapVector(n) * w;
            }
        sn.normalize();
        for (int c = 0; c < 3; ++c) {
            positions[v * 3 + std::size_t(c)] = sp[c];
            normals[v * 3 + std::size_t(c)] = sn[c];
        }
    }
}

} // namespace xr
