#pragma once
// Geometry: CPU-side vertex data that the renderer mirrors into GL buffers.
//
// Attributes are named float arrays (or bytes read as 0..1); a name is matched to the shader
// input of the same name (`in vec3 position;`, `normal`, `uv`, `color`, or any custom one such as
// `instanceOffset`).
// Every change bumps a revision: the renderer uploads a buffer only when it is new or its
// revision moved, so editing `attribute(name)->data` in place needs a `markDirty(name)`.
// Changing instanceCount, drawStart or drawCount uploads nothing.
#include <QVector3D>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gfx {

struct Sphere
{
    QVector3D center;
    float radius = -1.0f; // negative: empty (nothing to bound, never culled)

    bool isEmpty() const { return radius < 0.0f; }
};

// The axis-aligned box of the points added to it; empty (lo above hi) until the first one.
struct PointBox
{
    QVector3D lo{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity()};
    QVector3D hi = -lo;

    bool isEmpty() const { return lo.x() > hi.x(); }
    void add(const QVector3D& p)
    {
        lo = QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()), std::min(lo.z(), p.z()));
        hi = QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()), std::max(hi.z(), p.z()));
    }
    // The sphere around the box; empty for an empty box.
    Sphere sphere() const
    {
        if (isEmpty()) return {};
        return {(lo + hi) * 0.5f, (hi - lo).length() * 0.5f};
    }
};

struct Attribute
{
    std::vector<float> data;
    // Unsigned bytes that the shader reads as 0..1 (byte / 255), in place of `data`: a colour in
    // a quarter of the memory. Set by setInstanceByteAttribute, which leaves `data` empty.
    std::vector<std::uint8_t> bytes;
    bool normalizedBytes = false;
    int components = 3;         // 1..4 values per vertex (or per instance)
    bool instanced = false;     // divisor 1: one value per instance
    std::uint64_t revision = 0; // bumped by setAttribute / markDirty

    std::size_t valueCount() const { return normalizedBytes ? bytes.size() : data.size(); }
    int count() const { return int(valueCount() / std::size_t(components)); }
};

struct Geometry
{
    // Returns false (and changes nothing) if components is not 1..4 or the size is not a
    // multiple of it. Setting "position" recomputes the bounding sphere.
    bool setAttribute(const std::string& name, std::vector<float> data, int components);
    bool setInstanceAttribute(const std::string& name, std::vector<float> data, int components);
    // Per-instance bytes that the shader reads as 0..1 (byte / 255).
    bool setInstanceByteAttribute(const std::string& name, std::vector<std::uint8_t> bytes, int components);
    Attribute* attribute(const std::string& name);
    const Attribute* attribute(const std::string& name) const;
    void removeAttribute(const std::string& name);
    // Flags an attribute edited in place for re-upload ("position" also recomputes the bound).
    void markDirty(const std::string& name);
    const std::map<std::string, Attribute>& attributes() const { return m_attributes; }

    // Draws with the per-instance attributes of `source` (null: none) besides its own, which win
    // on a shared name: the renderer binds the source's buffers, so nothing is copied or uploaded
    // twice. One level only (the source's own source is not read).
    void shareInstances(std::shared_ptr<Geometry> source);
    const std::shared_ptr<Geometry>& instanceSource() const { return m_instanceSource; }

    void setIndex(std::vector<std::uint32_t> index);
    const std::vector<std::uint32_t>& index() const { return m_index; }
    bool hasIndex() const { return !m_index.empty(); }
    std::uint32_t maxIndex() const { return m_maxIndex; }

    // Smallest count over the per-vertex attributes (0 without any).
    int vertexCount() const;
    // Smallest count over the per-instance attributes, the shared ones included (0 without any).
    int instanceCapacity() const;
    // Instances to draw: -1 = the full capacity; always clamped to instanceCapacity().
    int instanceCount = -1;
    int instancesToDraw() const;

    // Range of vertices (or indices when indexed) to draw; drawCount -1 = to the end.
    int drawStart = 0;
    int drawCount = -1;
    // The effective [first, first + count) after clamping to the available elements.
    std::pair<int, int> drawRange() const;

    // Bound of "position" in local space, used for frustum culling and distance sorting.
    // Builders and setAttribute("position") fill it; set it by hand when a shader moves
    // vertices (e.g. instance offsets) outside it.
    Sphere boundingSphere;
    void computeBoundingSphere();

    // Revisions the renderer compares with what it uploaded.
    std::uint64_t layoutRevision() const { return m_layoutRevision; }
    std::uint64_t indexRevision() const { return m_indexRevision; }

  private:
    bool set(const std::string& name, std::vector<float> data, std::vector<std::uint8_t> bytes,
             bool normalized, int components, bool instanced);

    std::map<std::string, Attribute> m_attributes;
    std::shared_ptr<Geometry> m_instanceSource;
    std::vector<std::uint32_t> m_index;
    std::uint32_t m_maxIndex = 0;
    std::uint64_t m_revision = 0;
    std::uint64_t m_layoutRevision = 0;
    std::uint64_t m_indexRevision = 0;
};
using GeometryPtr = std::shared_ptr<Geometry>;

// UV sphere centred on the origin with "position", "normal" and "uv" (u = 0..1 around the
// Y axis starting at -X through +Z, +X, -Z; v = 0 at the south pole (-Y) to 1 at the north).
GeometryPtr makeSphereGeometry(float radius, int widthSegments = 32, int heightSegments = 16);
// Rectangle in the XY plane facing +Z, uv (0,0) at the lower-left corner.
GeometryPtr makePlaneGeometry(float width, float height);
// Annulus in the XY plane facing +Z; uv maps the outer square [-outer, outer]^2 to [0, 1]^2.
GeometryPtr makeCircleRingGeometry(float innerRadius, float outerRadius, int segments = 32);

} // namespace gfx
