/*
 * Maintains the node tree's parent links and world transforms, and provides a factory for each
 * node kind. Ownership runs downward through children, while parent is a raw back pointer that
 * add, remove, clear and the destructor keep in step. updateWorldMatrix recurses from the node it
 * is called on, so that node's parent must already hold a current worldMatrix.
 */
#include "gfx/Node.h"

#include <algorithm>
#include <atomic>

namespace gfx {
namespace {

std::uint64_t nextNodeId()
{
    // Atomic, so nodes created on different threads still get distinct ids; the pre-increment
    // makes the first id 1.
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

NodePtr makeDrawable(Node::Kind kind, GeometryPtr geometry, MaterialPtr material)
{
    auto node = std::make_shared<Node>(kind);
    node->geometry = std::move(geometry);
    node->material = std::move(material);
    return node;
}

} // namespace

Node::Node(Kind nodeKind) : kind(nodeKind), id(nextNodeId()) {}

Node::~Node()
{
    // Children can outlive this node through other NodePtr copies, so their back pointers are
    // cleared here instead of being left dangling.
    for (const NodePtr& child : children)
        if (child->parent == this) child->parent = nullptr;
}

void Node::add(NodePtr child)
{
    // Null and self-insertion are ignored.
    if (!child || child.get() == this) return;
    if (child->parent) {
        // Adding an existing child again does nothing, so children never holds the same node
        // twice.
        if (child->parent == this) return;
        // The local child pointer keeps the node alive while the old parent erases its own copy.
        child->parent->remove(child);
    }
    child->parent = this;
    children.push_back(std::move(child));
}

void Node::remove(const NodePtr& child)
{
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return;
    (*it)->parent = nullptr;
    children.erase(it);
}

void Node::clear()
{
    for (const NodePtr& child : children)
        child->parent = nullptr;
    children.clear();
}

QMatrix4x4 Node::localMatrix() const
{
    QMatrix4x4 m;
    m.translate(position);
    m.rotate(quaternion);
    m.scale(scale);
    return m;
}

void Node::updateWorldMatrix()
{
    // A node without a parent uses its local matrix as its world matrix.
    worldMatrix = parent ? parent->worldMatrix * localMatrix() : localMatrix();
    for (const NodePtr& child : children)
        child->updateWorldMatrix();
}

NodePtr makeGroup(std::string name)
{
    auto node = std::make_shared<Node>(Node::Group);
    node->name = std::move(name);
    return node;
}

NodePtr makeMesh(GeometryPtr geometry, MaterialPtr material)
{
    return makeDrawable(Node::Mesh, std::move(geometry), std::move(material));
}

NodePtr makeInstancedMesh(GeometryPtr geometry, MaterialPtr material)
{
    return makeDrawable(Node::InstancedMesh, std::move(geometry), std::move(material));
}

NodePtr makePoints(GeometryPtr geometry, MaterialPtr material)
{
    return makeDrawable(Node::Points, std::move(geometry), std::move(material));
}

NodePtr makeLines(GeometryPtr geometry, MaterialPtr material)
{
    return makeDrawable(Node::Lines, std::move(geometry), std::move(material));
}

NodePtr makeInstancedLines(GeometryPtr geometry, MaterialPtr material)
{
    return makeDrawable(Node::InstancedLines, std::move(geometry), std::move(material));
}

NodePtr makeLineStrip(GeometryPtr geometry, MaterialPtr material)
{
    return makeDrawable(Node::LineStrip, std::move(geometry), std::move(material));
}

} // namespace gfx
