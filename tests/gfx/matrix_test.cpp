#include "gfx/Camera.h"
#include "gfx/Node.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

void expectNear(QVector3D actual, QVector3D expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << "x";
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << "y";
    EXPECT_NEAR(actual.z(), expected.z(), tolerance) << "z";
}

TEST(NodeMatrix, ChildComposesWithParentRotationAndScale)
{
    auto root = gfx::makeGroup("root");
    auto parent = gfx::makeGroup("parent");
    parent->position = {10, 0, 0};
    parent->quaternion = QQuaternion::fromAxisAndAngle(0, 1, 0, 90);
    parent->scale = {2, 2, 2};
    auto child = gfx::makeGroup("child");
    child->position = {1, 0, 0};
    child->scale = {1, 3, 1};
    root->add(parent);
    parent->add(child);
    root->updateWorldMatrix();

    // Scaled by 2 to (2,0,0), a quarter turn about +Y takes +X to -Z, then moved by (10,0,0).
    expectNear(child->worldMatrix.map(QVector3D(0, 0, 0)), {10, 0, -2});
    // The child's own Y scale multiplies the parent's.
    expectNear(child->worldMatrix.mapVector(QVector3D(0, 1, 0)), {0, 6, 0});
    expectNear(child->worldMatrix.mapVector(QVector3D(0, 0, 1)), {2, 0, 0});
    EXPECT_EQ(child->worldMatrix, parent->worldMatrix * child->localMatrix());
}

TEST(NodeMatrix, LocalMatrixIsTranslateRotateScale)
{
    gfx::Node node;
    node.position = {1, 2, 3};
    node.quaternion = QQuaternion::fromAxisAndAngle(0, 0, 1, 90);
    node.scale = {2, 1, 1};
    // (1,0,0) -> scaled (2,0,0) -> rotated about Z to (0,2,0) -> moved.
    expectNear(node.localMatrix().map(QVector3D(1, 0, 0)), {1, 4, 3});
}

TEST(NodeTree, AddMovesAChildBetweenParentsAndRemoveClearsParent)
{
    auto a = gfx::makeGroup("a");
    auto b = gfx::makeGroup("b");
    auto child = gfx::makeGroup("child");
    a->add(child);
    b->add(child);
    EXPECT_TRUE(a->children.empty());
    ASSERT_EQ(b->children.size(), 1u);
    EXPECT_EQ(child->parent, b.get());
    b->remove(child);
    EXPECT_EQ(child->parent, nullptr);
    b->add(child);
    b.reset(); // the parent dies while the child lives on
    EXPECT_EQ(child->parent, nullptr);
}

TEST(Camera, ProjectionMatchesHandComputedValues)
{
    gfx::PerspectiveCamera camera(90, 2, 1, 101);
    const QMatrix4x4 p = camera.projectionMatrix();
    // cot(45 deg) = 1; x scaled by 1/aspect; depth maps [near, far] to [-1, 1].
    EXPECT_NEAR(p(0, 0), 0.5f, 1e-5f);
    EXPECT_NEAR(p(1, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(p(2, 2), -102.0f / 100.0f, 1e-5f);
    EXPECT_NEAR(p(2, 3), -2.0f * 101.0f / 100.0f, 1e-5f);
    EXPECT_NEAR(p(3, 2), -1.0f, 1e-5f);
    EXPECT_NEAR(p(3, 3), 0.0f, 1e-5f);

    camera.zoom = 2;
    camera.updateProjection();
    EXPECT_NEAR(camera.projectionMatrix()(1, 1), 2.0f, 1e-5f);
}

TEST(Camera, LookAtBuildsTheViewMatrix)
{
    gfx::PerspectiveCamera camera;
    camera.position = {10, 0, 0};
    camera.lookAt({0, 0, 0});
    expectNear(camera.worldDirection(), {-1, 0, 0});
    const QMatrix4x4 view = camera.viewMatrix();
    expectNear(view.map(QVector3D(0, 0, 0)), {0, 0, -10});
    expectNear(view.map(QVector3D(0, 1, 0)), {0, 1, -10});  // up stays up
    expectNear(view.map(QVector3D(0, 0, -1)), {1, 0, -10}); // -Z is on the camera's right
    expectNear(view.map(camera.position), {0, 0, 0});
}

TEST(Camera, LookAtAlongTheUpVectorStillGivesAValidOrientation)
{
    gfx::PerspectiveCamera camera;
    camera.position = {0, -5, 0};
    camera.lookAt({0, 0, 0});
    expectNear(camera.worldDirection(), {0, 1, 0});
    EXPECT_NEAR(camera.quaternion.length(), 1.0f, 1e-5f);
}

TEST(Camera, ProjectAndUnprojectRoundTrip)
{
    gfx::PerspectiveCamera camera(60, 1.5f, 0.5f, 200);
    camera.position = {3, 4, 20};
    camera.lookAt({0, 1, 0});
    camera.updateProjection();
    for (const QVector3D p : {QVector3D(0, 0, 0), QVector3D(2, -1, 5), QVector3D(-4, 3, -30)})
        expectNear(camera.unproject(camera.project(p)), p, 1e-3f);

    // The near and far planes map to NDC depth -1 and 1.
    const QVector3D forward = camera.worldDirection();
    EXPECT_NEAR(camera.project(camera.position + forward * 0.5f).z(), -1.0f, 1e-4f);
    EXPECT_NEAR(camera.project(camera.position + forward * 200.0f).z(), 1.0f, 1e-4f);
    EXPECT_GT(camera.project(camera.position - forward * 5.0f).z(), 1.0f); // behind the camera
}

TEST(Camera, RayFromNdcStartsAtTheCameraThroughThePixel)
{
    gfx::PerspectiveCamera camera(90, 1, 0.1f, 100);
    camera.position = {0, 0, 10};
    camera.lookAt({0, 0, 0});
    camera.updateProjection();

    const gfx::Ray centre = camera.rayFromNdc({0, 0});
    expectNear(centre.origin, camera.position);
    expectNear(centre.direction, {0, 0, -1});

    // With a 90 degree field of view the right edge is 45 degrees off the axis.
    const gfx::Ray edge = camera.rayFromNdc({1, 0});
    expectNear(edge.direction, QVector3D(1, 0, -1).normalized());
    expectNear(edge.at(std::sqrt(200.0f)), {10, 0, 0}, 1e-3f);
}

TEST(Camera, ViewOffsetMovesTheImageAndTheRaysTogether)
{
    gfx::PerspectiveCamera camera(50, 1, 0.1f, 100);
    camera.position = {0, 0, 10};
    camera.lookAt({0, 0, 0});
    camera.viewOffsetY = -0.2f; // the view moved down the window
    camera.updateProjection();

    EXPECT_NEAR(camera.project({0, 0, 0}).y(), -0.2f, 1e-5f);
    EXPECT_NEAR(camera.project({0, 0, 0}).z(),
                gfx::PerspectiveCamera(50, 1, 0.1f, 100).projectionMatrix().map(QVector3D(0, 0, -10)).z(),
                1e-5f);
    // The ray through the shifted centre still passes through the origin.
    const gfx::Ray ray = camera.rayFromNdc({0, -0.2f});
    expectNear(ray.at(10), {0, 0, 0}, 1e-3f);
}

} // namespace
