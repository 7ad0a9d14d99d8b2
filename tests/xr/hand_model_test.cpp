// The hand models shipped in assets/vendor/hands, and broken ones.
#include "xr/HandModel.h"
#include "xr/HandVisuals.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace xr;

namespace {

QByteArray readAsset(const char* path)
{
    QFile file(QStringLiteral(VELLORA_ASSETS_DIR "/") + QLatin1String(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(HandModel, TheShippedHandsNameEveryJointAndFollowTheTrackedWrist)
{
    for (const char* path : {"vendor/hands/left.glb", "vendor/hands/right.glb"}) {
        QString error;
        const auto mesh = parseHandModel(readAsset(path), error);
        ASSERT_TRUE(mesh) << path << ": " << error.toStdString();
        EXPECT_EQ(std::count_if(mesh->jointOf.begin(), mesh->jointOf.end(), [](int j) { return j >= 0; }),
                  25);
        EXPECT_EQ(mesh->positions.size(), mesh->normals.size());
        EXPECT_FALSE(mesh->index.empty());

        // Every joint where the bind pose has it: the skinned mesh is the bind mesh.
        HandJoints bind;
        for (std::size_t j = 0; j < mesh->jointOf.size(); ++j) {
            const int joint = mesh->jointOf[j];
            if (joint < 0) continue;
            const QMatrix4x4 world = mesh->inverseBind[j].inverted();
            bind.valid[std::size_t(joint)] = true;
            bind.position[std::size_t(joint)] = world.map(QVector3D());
            bind.orientation[std::size_t(joint)] =
                QQuaternion::fromRotationMatrix(world.toGenericMatrix<3, 3>());
        }
        std::vector<float> positions, normals;
        skinHand(*mesh, bind, positions, normals);
        ASSERT_EQ(positions.size(), mesh->positions.size());
        for (std::size_t i = 0; i < positions.size(); i += 97)
            EXPECT_NEAR(positions[i], mesh->positions[i], 1e-4) << path << " vertex value " << i;

        // Moved 1 m up: every vertex follows.
        HandJoints moved = bind;
        for (auto& p : moved.position)
            p += QVector3D(0, 1, 0);
        skinHand(*mesh, moved, positions, normals);
        for (std::size_t i = 1; i < positions.size(); i += 3 * 41)
            EXPECT_NEAR(positions[i], mesh->positions[i] + 1, 1e-3);
    }
}

TEST(HandModel, BrokenModelsGiveAReasonAndTheJointsStandIn)
{
    const QByteArray good = readAsset("vendor/hands/left.glb");
    ASSERT_FALSE(good.isEmpty());
    const QByteArray cases[] = {QByteArray(), QByteArray("glTF not really"), good.left(good.size() / 2),
                                QByteArray(1000, '\0')};
    for (const QByteArray& bytes : cases) {
        QString error;
        EXPECT_FALSE(parseHandModel(bytes, error));
        EXPECT_FALSE(error.isEmpty());
    }
    gfx::Node rig;
    HandVisuals visuals(rig, good.left(200), good);
    EXPECT_FALSE(visuals.modelLoaded(0));
    EXPECT_TRUE(visuals.modelLoaded(1));

    // The left hand is drawn by its joints instead.
    std::array<SlotInput, 2> inputs{};
    inputs[0].connected = inputs[0].tracked = true;
    inputs[0].hand.valid[WRIST] = true;
    GestureState gestures;
    visuals.update(inputs, gestures);
    EXPECT_TRUE(visuals.handShown(0));
    EXPECT_FALSE(visuals.controllerShown(0));
}
