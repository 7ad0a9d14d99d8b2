/*
 * Tests buildRenderList. The fixture places a camera at z = 10 looking at the origin; add hangs a
 * unit quad with a basic material at a chosen depth, and order lists the drawn names. The tests
 * pin the sort: opaque items near to far, then transparent items far to near, with the nearest
 * non-zero group order and renderOrder ranking above distance, and creation order breaking ties.
 * They also cover visibility, frustum culling and its opt-out, dropping nodes with nothing to
 * draw, and the world matrix and distance stored on each item.
 */
#include "gfx/RenderList.h"

#include <gtest/gtest.h>

namespace {

// A camera at z = 10 looking down -Z at the origin; a small quad per node.
struct DrawOrder : ::testing::Test
{
    gfx::Scene scene;
    gfx::PerspectiveCamera camera{60, 1, 0.1f, 100};
    gfx::GeometryPtr quad = gfx::makePlaneGeometry(1, 1);

    DrawOrder()
    {
        camera.position = {0, 0, 10};
        camera.lookAt({0, 0, 0});
        camera.updateProjection();
    }

    gfx::NodePtr add(const std::string& name, float z, bool transparent, gfx::NodePtr parent = nullptr)
    {
        auto material = gfx::makeMaterial(gfx::Material::Basic);
        material->transparent = transparent;
        auto node = gfx::makeMesh(quad, material);
        node->name = name;
        node->position = {0, 0, z};
        (parent ? parent : scene.root)->add(node);
        return node;
    }

    std::vector<std::string> order() const
    {
        std::vector<std::string> names;
        for (const gfx::RenderItem& item : gfx::buildRenderList(scene, camera).items)
            names.push_back(item.node->name);
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(DrawOrder, OpaqueNearToFarThenTransparentFarToNear)
{
    add("glassNear", 5, true);
    add("rockFar", -5, false);
    add("glassFar", -5, true);
    add("rockNear", 5, false);
    // The distances are 5 (near) and 15 (far). Opaque items draw near first, while transparent
    // items draw far first so they blend over what lies behind them.
    EXPECT_EQ(order(), (Names{"rockNear", "rockFar", "glassFar", "glassNear"}));
    // opaqueCount marks where the transparent part of the list begins.
    EXPECT_EQ(gfx::buildRenderList(scene, camera).opaqueCount, 2);
}

TEST_F(DrawOrder, RenderOrderOutranksDistance)
{
    add("late", -5, true)->renderOrder = 2;
    add("early", 5, true)->renderOrder = 1;
    add("plain", 0, true);
    // Distances give way: plain (order 0) draws first, then early (1), then late (2).
    EXPECT_EQ(order(), (Names{"plain", "early", "late"}));
}

TEST_F(DrawOrder, NearestNonZeroGroupOrderOutranksRenderOrder)
{
    auto outer = gfx::makeGroup("outer");
    outer->renderOrder = 5;
    auto inner = gfx::makeGroup("inner");
    inner->renderOrder = -1;
    auto neutral = gfx::makeGroup("neutral"); // renderOrder 0: keeps the outer group's order
    scene.root->add(outer);
    outer->add(inner);
    outer->add(neutral);
    add("inInner", 0, false, inner)->renderOrder = 100;
    add("inNeutral", 0, false, neutral)->renderOrder = -100;
    add("top", 0, false)->renderOrder = 50;
    // Group order is the primary key and renderOrder only breaks ties within it. inInner takes
    // inner's -1, top sits under the root at 0, and inNeutral takes outer's 5 because neutral's 0
    // is skipped.
    EXPECT_EQ(order(), (Names{"inInner", "top", "inNeutral"}));
}

TEST_F(DrawOrder, EqualDistancesFallBackToCreationOrder)
{
    auto first = add("first", 0, true);
    auto second = add("second", 0, true);
    scene.root->clear();
    scene.root->add(second); // insertion order is not creation order
    scene.root->add(first);
    // Ties fall back to creation order, not to position in the children list.
    EXPECT_EQ(order(), (Names{"first", "second"}));
}

TEST_F(DrawOrder, InvisibleNodeHidesItsSubtree)
{
    auto hidden = gfx::makeGroup("hidden");
    hidden->visible = false;
    scene.root->add(hidden);
    add("child", 0, false, hidden);
    add("shown", 0, false);
    EXPECT_EQ(order(), (Names{"shown"}));
}

TEST_F(DrawOrder, FrustumCullingHonoursTheOptOut)
{
    // z = 20 is behind the camera at 10, and x = 500 is far outside the view. keptBehind is also
    // behind the camera but is drawn because it opts out of culling. inView (distance 10) comes
    // before keptBehind (distance 15).
    add("behindCamera", 20, false);
    add("farAside", 0, false)->position = {500, 0, 0};
    auto kept = add("keptBehind", 25, false);
    kept->frustumCulled = false;
    add("inView", 0, false);
    EXPECT_EQ(order(), (Names{"inView", "keptBehind"}));
}

TEST_F(DrawOrder, CullingUsesTheWorldScaledBound)
{
    // The centre is off screen but the parent's scale makes the quad reach into view.
    auto scaled = gfx::makeGroup("scaled");
    scaled->scale = {40, 40, 40};
    scene.root->add(scaled);
    // The quad's half-diagonal of about 0.71, scaled by 40, reaches about 28, enough to cross from
    // x = 20 into the view, which is roughly 5.8 wide at that depth. The unscaled quad at x = 20
    // stays outside.
    add("big", 0, false, scaled)->position = {0.5f, 0, 0}; // world centre x = 20, radius ~28
    add("small", 0, false)->position = {20, 0, 0};
    EXPECT_EQ(order(), (Names{"big"}));
}

TEST_F(DrawOrder, NothingToDrawIsLeftOut)
{
    auto instanced = gfx::makePlaneGeometry(1, 1);
    // Two instance offsets make two instances; no instanceCount is set here.
    instanced->setInstanceAttribute("instanceOffset", {0, 0, 0, 1, 0, 0}, 3);
    auto mesh = gfx::makeInstancedMesh(instanced, gfx::makeMaterial(gfx::Material::Basic));
    mesh->name = "instances";
    scene.root->add(mesh);
    auto emptyRange = add("emptyRange", 0, false);
    emptyRange->geometry = gfx::makePlaneGeometry(1, 1);
    // A zero draw count leaves an empty range, so the node is dropped.
    emptyRange->geometry->drawCount = 0;
    auto noMaterial = add("noMaterial", 0, false);
    noMaterial->material = nullptr;
    EXPECT_EQ(order(), (Names{"instances"}));

    // With instanceCount 0 the instanced mesh has nothing left to draw either.
    instanced->instanceCount = 0;
    EXPECT_TRUE(order().empty());
}

TEST_F(DrawOrder, ItemsCarryTheirWorldMatrix)
{
    auto group = gfx::makeGroup("moved");
    group->position = {1, 2, 0};
    scene.root->add(group);
    auto node = add("node", 0, false, group);
    node->position = {0, 0, 3};
    const gfx::RenderList list = gfx::buildRenderList(scene, camera);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].worldMatrix.map(QVector3D()), QVector3D(1, 2, 3));
    // The camera sits at (0, 0, 10), so the item at (1, 2, 3) is at distance |(1, 2, -7)|.
    EXPECT_NEAR(list.items[0].distance, QVector3D(1, 2, -7).length(), 1e-4f);
}

} // namespace
