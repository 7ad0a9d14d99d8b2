#pragma once
// The draw-order rule, as a pure function of the scene and the camera.
//
// buildRenderList walks the tree from scene.root, computing world matrices on the way:
//  - an invisible node hides its whole subtree;
//  - a node draws if it is not a Group and has a geometry and a material; an empty draw range
//    or an instanced node with no instance to draw is left out;
//  - a node with frustumCulled = true whose world bounding sphere (geometry.boundingSphere
//    moved by its world matrix, radius times the largest axis scale) lies entirely outside
//    the camera frustum is left out; a geometry without a bound is never culled.
// Items are then ordered: every opaque item (material.transparent == false) before every
// transparent one, and within each of the two lists by
//   1. group order: renderOrder of the nearest ancestor Group whose renderOrder is non-zero
//      (0 without one), ascending;
//   2. the node's renderOrder, ascending;
//   3. distance from the camera position to the world bounding-sphere centre (the node's world
//      origin without a bound): opaque near-to-far, transparent far-to-near;
//   4. creation order (Node::id), ascending.
#include "gfx/Camera.h"
#include "gfx/Node.h"
#include "gfx/Scene.h"

#include <QMatrix4x4>
#include <vector>

namespace gfx {

struct RenderItem
{
    const Node* node = nullptr;
    QMatrix4x4 worldMatrix;
    float distance = 0.0f;
    int groupOrder = 0;
    bool transparent = false;
};

struct RenderList
{
    std::vector<RenderItem> items; // in draw order
    int opaqueCount = 0;           // items[0, opaqueCount) are opaque
};

RenderList buildRenderList(const Scene& scene, const PerspectiveCamera& camera);

} // namespace gfx
