// The hand models shipped in assets/vendor/hands, and broken ones.
#include "xr/HandModel.h"
#include "xr/HandVisuals.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace xr;

namespace {

QByteArray readAsset(const char* path)
{
    // VELLORA_ASSETS_DIR is a string literal joined to the slash at compile time, so every path is
    // taken relative to the assets directory.
    QFile file(QStringLiteral(VELLORA_ASSETS_DIR "/") + QLatin1String(path));
    // A file that cannot be opened gives an empty array rather than an error. A missing asset then
    // shows up later as a parse failure, or as the explicit isEmpty check in the broken-model
    // test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(HandModel, TheShippedHandsNameEveryJointAndFollowTheTrackedWrist)
{
    // Both hands go through the same checks, and each failure message carries the path of the hand
    // that failed.
    for (const char* path : {"vendor/hands/left.glb", "vendor/hands/right.glb"}) {
        const auto mesh = parseHandModel(readAsset(path));
        ASSERT_TRUE(mesh) << path << ": " << mesh.error().toStdString();
        // jointOf holds one entry per skin joint: the tracked hand joint it drives, or a negative
        // value when it drives none. Exactly 25 skin joints must map to hand joints.
        EXPECT_EQ(std::count_if(mesh->jointOf.begin(), mesh->jointOf.end(), [](int j) { return j >= 0; }),
                  25);
        EXPECT_EQ(mesh->positions.size(), mesh->normals.size());
        EXPECT_FALSE(mesh->index.empty());

        // Every joint where the bind pose has it: the skinned mesh is the bind mesh.
        HandJoints bind;
        for (std::size_t j = 0; j < mesh->jointOf.size(); ++j) {
            const int joint = mesh->jointOf[j];
            if (joint < 0) continue;
            // Inverting a joint's inverse bind matrix gives that joint's bind-pose transform. Its
            // translation (the origin mapped) and its 3×3 rotation part become the tracked pose,
            // so skinning with this pose should leave every vertex where the mesh stores it.
            const QMatrix4x4 world = mesh->inverseBind[j].inverted();
            bind.valid[std::size_t(joint)] = true;
            bind.position[std::size_t(joint)] = world.map(QVector3D());
            bind.orientation[std::size_t(joint)] =
                QQuaternion::fromRotationMatrix(world.toGenericMatrix<3, 3>());
        }
        std::vector<float> positions, normals;
        // skinHand fills the two output vectors, and the second call below reuses them. The size
        // check shows the output matches the mesh's flat array of floats.
        skinHand(*mesh, bind, positions, normals);
        ASSERT_EQ(positions.size(), mesh->positions.size());
        // A stride of 97 samples a spread of x, y and z values instead of checking all of them.
        for (std::size_t i = 0; i < positions.size(); i += 97)
            EXPECT_NEAR(positions[i], mesh->positions[i], 1e-4) << path << " vertex value " << i;

        // Moved 1 m up: every vertex follows.
        HandJoints moved = bind;
        for (auto& p : moved.position)
            p += QVector3D(0, 1, 0);
        skinHand(*mesh, moved, positions, normals);
        // Positions are flat xyz triples, so starting at 1 and stepping 3 × 41 = 123 keeps i ≡ 1
        // (mod 3). Indices 1, 124, 247 and so on are all y values, which must rise by exactly the
        // 1 m added to every joint.
        for (std::size_t i = 1; i < positions.size(); i += 3 * 41)
            EXPECT_NEAR(positions[i], mesh->positions[i] + 1, 1e-3);
    }
}

TEST(HandModel, BrokenModelsGiveAReasonAndTheJointsStandIn)
{
    const QByteArray good = readAsset("vendor/hands/left.glb");
    ASSERT_FALSE(good.isEmpty());
    // The four cases are empty input, text that is not a binary glTF, the shipped file cut in
    // half, and 1000 zero bytes. Each one must fail with a non-empty reason.
    const QByteArray cases[] = {QByteArray(), QByteArray("glTF not really"), good.left(good.size() / 2),
                                QByteArray(1000, '\0')};
    for (const QByteArray& bytes : cases) {
        const auto mesh = parseHandModel(bytes);
        EXPECT_FALSE(mesh);
        EXPECT_FALSE(mesh.error().isEmpty());
    }
    gfx::Node rig;
    // The left model is given only the first 200 bytes of the file, so it fails to parse, while
    // the right model gets the full file. Slot 0 is the left hand and slot 1 the right.
    HandVisuals visuals(rig, good.left(200), good);
    EXPECT_FALSE(visuals.modelLoaded(0));
    EXPECT_TRUE(visuals.modelLoaded(1));

    // The left hand is drawn by its joints instead.
    std::array<SlotInput, 2> inputs{};
    // Only the wrist is marked valid, which is enough for the left hand to be shown from its
    // joints even though it has no mesh. It is not shown as a controller.
    inputs[0].connected = inputs[0].tracked = true;
    inputs[0].hand.valid[WRIST] = true;
    GestureState gestures;
    visuals.update(inputs, gestures);
    EXPECT_TRUE(visuals.handShown(0));
    EXPECT_FALSE(visuals.controllerShown(0));
}

namespace {

// The shipped left hand with its JSON chunk edited (each edit must apply) and words of its binary
// chunk overwritten, put back together as a binary glTF file.
QByteArray editedHand(const std::vector<std::pair<QByteArray, QByteArray>>& jsonEdits,
                      const std::vector<std::pair<std::size_t, float>>& binWords)
{
    // The layout is the binary glTF one: a 12-byte header of magic, version and total length, then
    // chunks that each start with a 4-byte length and a 4-byte type.
    const QByteArray glb = readAsset("vendor/hands/left.glb");
    const auto word = [&](qsizetype at) {
        std::uint32_t v;
        std::memcpy(&v, glb.constData() + at, 4);
        return qsizetype(v);
    };
    // The JSON chunk's length is the first word after the header, at byte 12, and its data starts
    // at byte 20.
    const qsizetype jsonLength = word(12);
    QByteArray json = glb.mid(20, jsonLength);
    // The BIN chunk header follows the JSON data. Its length is the word at 20 + jsonLength, and
    // its data starts 8 bytes later.
    QByteArray bin = glb.mid(20 + jsonLength + 8, word(20 + jsonLength));
    for (const auto& [from, to] : jsonEdits) {
        EXPECT_TRUE(json.contains(from)) << from.toStdString();
        // QByteArray::replace changes every occurrence. The expectation just above fails the test
        // when an edit would silently change nothing.
        json.replace(from, to);
    }
    for (const auto& [offset, value] : binWords)
        std::memcpy(bin.data() + offset, &value, 4);
    // Chunk data must be 4-byte aligned, and glTF pads JSON with spaces. The total length below is
    // 12 + 8 + JSON + 8 + BIN.
    while (json.size() % 4)
        json.append(' ');
    const auto appendWord = [](QByteArray& out, std::uint32_t v) {
        out.append(reinterpret_cast<const char*>(&v), 4);
    };
    QByteArray out("glTF");
    appendWord(out, 2);
    appendWord(out, std::uint32_t(12 + 8 + json.size() + 8 + bin.size()));
    appendWord(out, std::uint32_t(json.size()));
    out.append("JSON").append(json);
    appendWord(out, std::uint32_t(bin.size()));
    out.append(QByteArray("BIN\0", 4)).append(bin);
    return out;
}

} // namespace

// A controller model from the runtime goes through the same reader: counts, offsets and joint or
// index values that would wrap, or that no integer holds, are refused before any conversion.
TEST(HandModel, ForgedCountsAndValuesAreRefused)
{
    // These are the shipped file's own accessor texts, matched byte for byte. glTF component types
    // 5121, 5123, 5125 and 5126 are unsigned byte, unsigned short, unsigned int and float.
    const QByteArray jointsAccessor = R"({"bufferView":3,"componentType":5121,"count":1360,"type":"VEC4"})";
    const QByteArray indexAccessor = R"({"bufferView":5,"componentType":5123,"count":6942,"type":"SCALAR"})";
    // The index accessor reading the first three floats of the positions instead.
    const QByteArray floatIndex = R"({"bufferView":0,"componentType":5126,"count":3,"type":"SCALAR"})";
    // The bin pairs overwrite one 4-byte float at a byte offset in the BIN chunk. With floatIndex,
    // offset 0 is the first value read as an index.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<std::pair<QByteArray, QByteArray>> json;
        std::vector<std::pair<std::size_t, float>> bin;
        const char* error;
    };
    // Worked example for the first case: a VEC4 of unsigned bytes has a stride of 4, and 4 × (2^62
    // + 1) = 2^64 + 4, which wraps to 4 in 64 bits. The second case's offset is 616 below 2^64, so
    // adding the view's start wraps as well.
    const Case cases[] = {
        {"a joint count of 2^62 + 1 wraps stride × count and the element count",
         {{jointsAccessor,
           R"({"bufferView":3,"componentType":5121,"count":4611686018427387905,"type":"VEC4"})"}},
         {},
         "missing or broken"},
        {"an accessor offset far past its view",
         {{jointsAccessor,
           R"({"bufferView":3,"byteOffset":18446744073709551000,"componentType":5121,"count":1360,"type":"VEC4"})"}},
         {},
         "missing or broken"},
        {"joints read as 32-bit integers from the bits of the weights (values like 1.06e9)",
         {{jointsAccessor, R"({"bufferView":4,"componentType":5125,"count":1360,"type":"VEC4"})"}},
         {},
         "a joint the skin lacks"},
        {"joints as floats, one of them NaN",
         {{jointsAccessor, R"({"bufferView":4,"componentType":5126,"count":1360,"type":"VEC4"})"}},
         {{48960, nan}},
         "a joint the skin lacks"},
        {"an index of NaN", {{indexAccessor, floatIndex}}, {{0, nan}}, "an index beyond"},
        {"an index of 1e30 (beyond every integer type)",
         {{indexAccessor, floatIndex}},
         {{0, 1e30f}},
         "an index beyond"},
        {"a negative index", {{indexAccessor, floatIndex}}, {{0, -1.0f}}, "an index beyond"},
    };
    for (const Case& c : cases) {
        const auto mesh = parseHandModel(editedHand(c.json, c.bin));
        EXPECT_FALSE(mesh) << c.what;
        // Only a fragment of the reason is matched, so the rest of the message can change without
        // breaking the test.
        EXPECT_TRUE(mesh.error().contains(QLatin1String(c.error)))
            << c.what << ": " << mesh.error().toStdString();
    }
    // Unedited, the same assembly reads: the cases fail by their edit alone.
    const auto unedited = parseHandModel(editedHand({}, {}));
    // Reassembly alone must parse. Otherwise the failures above could come from editedHand rather
    // than from the edits.
    EXPECT_TRUE(unedited) << unedited.error().toStdString();
}
