#pragma once
// Node: one element of the object tree. A Group only carries a transform and children; the
// other kinds draw their geometry with their material:
//   Mesh, InstancedMesh  GL_TRIANGLES (instanced: geometry.instancesToDraw() instances)
//   Points               GL_POINTS
//   Lines                GL_LINES (pairs of vertices)
//   InstancedLines       GL_LINES, geometry.instancesToDraw() instances of the vertex pairs
//   LineStrip            GL_LINE_STRIP
// Nodes are owned through NodePtr by their parent (or the scene root); `parent` is a
// non-owning back pointer, cleared when the parent lets go or dies.
#include "gfx/Geometry.h"
#include "gfx/Material.h"

#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector3D>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx {

struct Node;
using NodePtr = std::shared_ptr<Node>;

struct Node
{
    enum Kind { Group, Mesh, InstancedMesh, Points, Lines, InstancedLines, LineStrip };

    explicit Node(Kind nodeKind = Group);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Kind kind;
    bool instanced() const { return kind == InstancedMesh || kind == InstancedLines; }
    std::string name;
    QVector3D position;
    QQuaternion quaternion;
    QVector3D scale{1, 1, 1};
    bool visible = true; // false hides the whole subtree
    int renderOrder = 0; // see RenderList.h
    bool frustumCulled = true;
    GeometryPtr geometry;
    MaterialPtr material;

    std::vector<NodePtr> children;
    Node* parent = nullptr;
    // Creation order, unique and increasing: the last tie-break of the draw order.
    const std::uint64_t id;

    // Adding a node that has a parent moves it.
    void add(NodePtr child);
    void remove(const NodePtr& child);
    void clear();

    // translate(position) * rotate(quaternion) * scale(scale)
    QMatrix4x4 localMatrix() const;
    // Recomputes worldMatrix from the parent's (already current) worldMatrix, then the
    // children's. The renderer does this for the whole scene before each frame.
    void updateWorldMatrix();
    QMatrix4x4 worldMatrix;
};

NodePtr makeGroup(std::string name = {});
NodePtr makeMesh(GeometryPtr geometry, MaterialPtr material);
NodePtr makeInstancedMesh(GeometryPtr geometry, MaterialPtr material);
NodePtr makePoints(GeometryPtr geometry, MaterialPtr material);
NodePtr makeLines(GeometryPtr geometry, MaterialPtr material);
NodePtr makeInstancedLines(GeometryPtr geometry, MaterialPtr material);
NodePtr makeLineStrip(GeometryPtr geometry, MaterialPtr material);

} // namespace gfx
