/*
 * Keeps named per-vertex and per-instance attributes behind one revision counter. Every set,
 * removal, index change or markDirty takes the next revision. Changes that alter which buffers
 * exist (a set, a removal, a new index or instance source) also move the layout revision, while
 * markDirty moves only the attribute's own. The three public setters funnel into set, which
 * validates before touching anything. Counts take the minimum over attributes, drawRange and
 * instancesToDraw clamp to them, and each change of "position" refits the bounding sphere.
 */
#include "gfx/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gfx {

bool Geometry::setAttribute(const std::string& name, std::vector<float> data, int components)
{
    return set(name, std::move(data), {}, false, components, false);
}

bool Geometry::setInstanceAttribute(const std::string& name, std::vector<float> data, int components)
{
    return set(name, std::move(data), {}, false, components, true);
}

bool Geometry::setInstanceByteAttribute(const std::string& name, std::vector<std::uint8_t> bytes,
                                        int components)
{
    return set(name, {}, std::move(bytes), true, components, true);
}

bool Geometry::set(const std::string& name, std::vector<float> data, std::vector<std::uint8_t> bytes,
                   bool normalized, int components, bool instanced)
{
    // A byte attribute is checked on its bytes and a float one on its data: 10 floats with 3
    // components are rejected.
    const std::size_t values = normalized ? bytes.size() : data.size();
    if (components < 1 || components > 4 || values % std::size_t(components) != 0) return false;
    // The entry is created only after validation, so a failed call leaves the map untouched; an
    // existing name is replaced whole.
    Attribute& attribute = m_attributes[name];
    attribute.data = std::move(data);
    attribute.bytes = std::move(bytes);
    attribute.normalizedBytes = normalized;
    attribute.components = components;
    attribute.instanced = instanced;
    attribute.revision = ++m_revision;
    // Every set moves the layout revision, since components or instancing may have changed.
    m_layoutRevision = m_revision;
    // Instanced positions are per instance and do not describe the mesh, so only a per-vertex one
    // refits the bound.
    if (name == "position" && !instanced) computeBoundingSphere();
    return true;
}

Attribute* Geometry::attribute(const std::string& name)
{
    auto it = m_attributes.find(name);
    return it == m_attributes.end() ? nullptr : &it->second;
}

const Attribute* Geometry::attribute(const std::string& name) const
{
    auto it = m_attributes.find(name);
    return it == m_attributes.end() ? nullptr : &it->second;
}

void Geometry::removeAttribute(const std::string& name)
{
    // Only an actual removal bumps the revisions.
    if (m_attributes.erase(name) > 0) m_layoutRevision = ++m_revision;
}

void Geometry::markDirty(const std::string& name)
{
    Attribute* dirty = attribute(name);
    if (!dirty) return;
    // An in-place edit may have resized the data; keep only whole elements.
    const std::size_t whole = dirty->valueCount() - dirty->valueCount() % std::size_t(dirty->components);
    if (dirty->normalizedBytes)
        dirty->bytes.resize(whole);
    else
        dirty->data.resize(whole);
    // Only this attribute's revision moves; the layout revision stays, since no buffer was added
    // or removed.
    dirty->revision = ++m_revision;
    if (name == "position" && !dirty->instanced) computeBoundingSphere();
}

void Geometry::setIndex(std::vector<std::uint32_t> index)
{
    m_index = std::move(index);
    // Cached so readers need no rescan; an empty index gives 0, and hasIndex then reports false.
    m_maxIndex = m_index.empty() ? 0 : *std::max_element(m_index.begin(), m_index.end());
    m_indexRevision = ++m_revision;
    m_layoutRevision = m_revision;
}

int Geometry::vertexCount() const
{
    // −1 means no attribute seen yet, so the first sets the count and later ones take the minimum:
    // position of 100 vertices and uv of 98 give 98.
    int count = -1;
    for (const auto& [name, attribute] : m_attributes)
        if (!attribute.instanced) count = count < 0 ? attribute.count() : std::min(count, attribute.count());
    return std::max(count, 0);
}

int Geometry::instanceCapacity() const
{
    int count = -1;
    auto fold = [&count](const Attribute& attribute) {
        if (attribute.instanced) count = count < 0 ? attribute.count() : std::min(count, attribute.count());
    };
    for (const auto& [name, attribute] : m_attributes)
        fold(attribute);
    if (m_instanceSource)
        for (const auto& [name, attribute] : m_instanceSource->m_attributes)
            if (!m_attributes.contains(name)) fold(attribute);
    return std::max(count, 0);
}

void Geometry::shareInstances(std::shared_ptr<Geometry> source)
{
    // A geometry given itself as source stores no source, so it holds no shared_ptr to itself.
    if (source.get() == this) source.reset();
    m_instanceSource = std::move(source);
    m_layoutRevision = ++m_revision;
}

int Geometry::instancesToDraw() const
{
    const int capacity = instanceCapacity();
    // instanceCount 50 with capacity 40 draws 40.
    return instanceCount < 0 ? capacity : std::min(instanceCount, capacity);
}

std::pair<int, int> Geometry::drawRange() const
{
    const int available = hasIndex() ? int(m_index.size()) : vertexCount();
    // With 12 indices, drawStart 10 and drawCount 5 give first 10, count 2; drawStart 20 gives
    // first 12, count 0.
    const int first = std::clamp(drawStart, 0, available);
    const int count = drawCount < 0 ? available - first : std::min(drawCount, available - first);
    return {first, count};
}

void Geometry::computeBoundingSphere()
{
    const Attribute* position = attribute("position");
    // Fewer than 2 components or no vertices leave an empty sphere (radius −1).
    if (!position || position->components < 2 || position->count() == 0) {
        boundingSphere = Sphere{};
        return;
    }
    const int n = position->count();
    const int c = position->components;
    auto point = [&](int i) {
        const float* p = position->data.data() + std::size_t(i) * std::size_t(c);
        // Two-component positions lie on z = 0.
        return QVector3D(p[0], p[1], c > 2 ? p[2] : 0.0f);
    };
    constexpr float inf = std::numeric_limits<float>::infinity();
    QVector3D lo(inf, inf, inf), hi(-inf, -inf, -inf);
    for (int i = 0; i < n; ++i) {
        const QVector3D p = point(i);
        // Non-finite vertices are skipped in both passes, so one bad value does not blow up the
        // bound.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z())) continue;
        lo = QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()), std::min(lo.z(), p.z()));
        hi = QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()), std::max(hi.z(), p.z()));
    }
    // Every vertex was non-finite: the box never grew.
    if (lo.x() > hi.x()) {
        boundingSphere = Sphere{};
        return;
    }
    // The centre is the box's, not the centroid; the radius is the farthest finite vertex from it,
    // never more than half the box diagonal.
    const QVector3D center = (lo + hi) * 0.5f;
    float radiusSquared = 0.0f;
    for (int i = 0; i < n; ++i) {
        const QVector3D p = point(i);
        if (std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()))
            radiusSquared = std::max(radiusSquared, (p - center).lengthSquared());
    }
    boundingSphere = Sphere{center, std::sqrt(radiusSquared)};
}

} // namespace gfx
