/*
 * Turns a scene and camera into a sorted draw list. A recursive walk composes world matrices,
 * skips invisible subtrees and nodes with nothing to draw, and culls drawables whose world
 * bounding sphere lies outside the frustum. Each kept drawable goes into an opaque or transparent
 * bucket together with its camera distance. Both buckets sort by inherited group order, then node
 * renderOrder, then distance, then creation id. Opaque items come first, and opaqueCount marks
 * where the transparent ones begin.
 */
#include "gfx/RenderList.h"

#include <QVector4D>
#include <algorithm>
#include <array>
#include <cmath>

namespace gfx {
namespace {

using Frustum = std::array<QVector4D, 6>;

// Planes (a, b, c, d) with a*x + b*y + c*z + d >= 0 inside, normalised so that d is a distance.
Frustum frustumPlanes(const QMatrix4x4& viewProjection)
{
    // A clip-space point is inside when -w <= x, y, z <= w. Each test is (row3 ± row i) · p >= 0,
    // which gives the six planes left, right, bottom, top, near and far.
    const QVector4D r0 = viewProjection.row(0), r1 = viewProjection.row(1), r2 = viewProjection.row(2),
                    r3 = viewProjection.row(3);
    Frustum planes{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (QVector4D& plane : planes) {
        const float length = plane.toVector3D().length();
        // A degenerate plane is left unnormalised instead of dividing by zero.
        if (length > 0.0f) plane /= length;
    }
    return planes;
}

bool outside(const Frustum& planes, const Sphere& sphere)
{
    // A sphere counts as outside only when its centre lies more than radius behind some single
    // plane; spheres near frustum corners may pass and simply get drawn.
    for (const QVector4D& plane : planes)
        if (QVector3D::dotProduct(plane.toVector3D(), sphere.center) + plane.w() < -sphere.radius)
            return true;
    return false;
}

// Uses the longest basis column, so a scale of (2, 1, 1) turns a radius of 1 into 2 and the sphere
// still encloses the scaled geometry.
float largestAxisScale(const QMatrix4x4& m)
{
    const float sx = m.column(0).toVector3D().lengthSquared();
    const float sy = m.column(1).toVector3D().lengthSquared();
    const float sz = m.column(2).toVector3D().lengthSquared();
    return std::sqrt(std::max({sx, sy, sz}));
}

bool hasSomethingToDraw(const Node& node)
{
    if (node.kind == Node::Group || !node.geometry || !node.material) return false;
    // Skips nodes whose draw range covers no vertices, and instanced nodes with no instances to
    // draw.
    if (node.geometry->drawRange().second <= 0) return false;
    return !node.instanced() || node.geometry->instancesToDraw() > 0;
}

struct Walk
{
    const Frustum& frustum;
    QVector3D cameraPosition;
    std::vector<RenderItem>& opaque;
    std::vector<RenderItem>& transparent;

    void visit(const Node& node, const QMatrix4x4& parentWorld, int groupOrder)
    {
        if (!node.visible) return;
        const QMatrix4x4 world = parentWorld * node.localMatrix();
        // Only groups set the inherited order, and a group with order 0 keeps its ancestor's, so a
        // non-zero group order covers its subtree until a deeper group overrides it.
        if (node.kind == Node::Group && node.renderOrder != 0) groupOrder = node.renderOrder;
        if (hasSomethingToDraw(node)) {
            const Sphere& local = node.geometry->boundingSphere;
            // Without a local bounding sphere, the bound sits at the node's origin with radius -1,
            // and that origin still gives the sort distance.
            Sphere bound{world.map(QVector3D()), -1.0f};
            if (!local.isEmpty())
                bound = Sphere{world.map(local.center), local.radius * largestAxisScale(world)};
            if (!node.frustumCulled || bound.isEmpty() || !outside(frustum, bound)) {
                const bool isTransparent = node.material->transparent;
                float distance = (bound.center - cameraPosition).length();
                if (!std::isfinite(distance)) distance = 0.0f; // keeps the sort a strict weak order
                (isTransparent ? transparent : opaque)
                    .push_back({&node, world, distance, groupOrder, isTransparent});
            }
        }
        for (const NodePtr& child : node.children)
            if (child) visit(*child, world, groupOrder);
    }
};

} // namespace

RenderList buildRenderList(const Scene& scene, const PerspectiveCamera& camera)
{
    RenderList list;
    if (!scene.root) return list;
    const Frustum frustum = frustumPlanes(camera.projectionMatrix() * camera.viewMatrix());
    std::vector<RenderItem> opaque, transparent;
    Walk{frustum, camera.position, opaque, transparent}.visit(*scene.root, QMatrix4x4(), 0);

    // Builds one comparator for each direction so both buckets share the same tie-break chain.
    auto order = [](bool farToNear) {
        return [farToNear](const RenderItem& a, const RenderItem& b) {
            if (a.groupOrder != b.groupOrder) return a.groupOrder < b.groupOrder;
            if (a.node->renderOrder != b.node->renderOrder) return a.node->renderOrder < b.node->renderOrder;
            if (a.distance != b.distance)
                return farToNear ? a.distance > b.distance : a.distance < b.distance;
            // The unique id makes the order total, so equal items keep the same order from frame
            // to frame.
            return a.node->id < b.node->id;
        };
    };
    // Opaque items go near to far, so the depth test can reject hidden fragments early;
    // transparent items go far to near, so blending composites the back layers first.
    std::sort(opaque.begin(), opaque.end(), order(false));
    std::sort(transparent.begin(), transparent.end(), order(true));
    list.opaqueCount = int(opaque.size());
    list.items = std::move(opaque);
    // Transparent items are appended after all opaque ones, so blended surfaces draw over a
    // complete depth buffer.
    list.items.insert(list.items.end(), transparent.begin(), transparent.end());
    return list;
}

} // namespace gfx
