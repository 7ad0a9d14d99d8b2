#include "render/MarkerIndex.h"

#include "gfx/Geometry.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

constexpr int MORTON_BITS = 7; // a side of the batch's map box in 128 steps
constexpr int DIGIT_BITS = 11; // the 21-bit keys are sorted in two passes

// The bits of v spread to every third place.
std::uint32_t spreadBits(std::uint32_t v)
{
    v &= (1u << MORTON_BITS) - 1;
    v = (v | (v << 16)) & 0x030000ff;
    v = (v | (v << 8)) & 0x0300f00f;
    v = (v | (v << 4)) & 0x030c30c3;
    v = (v | (v << 2)) & 0x09249249;
    return v;
}

using Extent = gfx::PointBox;

// A marker with its sort key and everything its leaf reads, so that the sort moves it whole and
// the leaves are made from one pass in order (reading the points through a permutation would
// miss the cache at almost every marker of a large batch).
struct Item
{
    std::uint32_t key, marker;
    float sphere[3], flat[3], radius;
};

// Items ordered by key: two passes of a counting sort over 11-bit digits.
void sortByKey(std::vector<Item>& items)
{
    const std::size_t n = items.size();
    std::vector<Item> scratch;
    scratch.reserve(n);
    constexpr std::size_t DIGITS = 1u << DIGIT_BITS;
    for (int pass = 0; pass < 2; ++pass) {
        const int shift = pass * DIGIT_BITS;
        std::vector<std::uint32_t> start(DIGITS + 1, 0);
        for (const Item& item : items)
            ++start[((item.key >> shift) & (DIGITS - 1)) + 1];
        for (std::size_t d = 1; d <= DIGITS; ++d)
            start[d] += start[d - 1];
        scratch.resize(n);
        for (const Item& item : items)
            scratch[start[(item.key >> shift) & (DIGITS - 1)]++] = item;
        items.swap(scratch);
    }
}

} // namespace

MarkerIndex::MarkerIndex(std::span<const float> sphere, std::span<const float> flat,
                         std::span<const float> radius, std::span<const int> slotOf)
    : m_markers(slotOf.size())
{
    const std::size_t slotCount = std::min({sphere.size() / 3, flat.size() / 3, radius.size()});
    if (slotOf.empty() || slotOf.size() > std::numeric_limits<std::uint32_t>::max()) return;

    // Each marker read once through its slot; one outside the data is never picked and left out.
    std::vector<Item> items;
    items.reserve(slotOf.size());
    Extent mapExtent;
    for (std::size_t k = 0; k < slotOf.size(); ++k) {
        const int slot = slotOf[k];
        if (slot < 0 || std::size_t(slot) >= slotCount) continue;
        const std::size_t i = std::size_t(slot);
        Item& item = items.emplace_back();
        item.marker = std::uint32_t(k);
        std::copy_n(&sphere[i * 3], 3, item.sphere);
        std::copy_n(&flat[i * 3], 3, item.flat);
        item.radius = radius[i];
        mapExtent.add(QVector3D(item.flat[0], item.flat[1], item.flat[2]));
    }
    if (items.empty()) return;
    const QVector3D span = mapExtent.hi - mapExtent.lo;
    const float steps = float((1 << MORTON_BITS) - 1);
    auto cell = [&](float v, float lo, float extent) {
        const float at = extent > 0 ? (v - lo) / extent * steps : 0.0f;
        return at > 0 ? std::uint32_t(std::min(at, steps)) : std::uint32_t(0);
    };
    for (Item& item : items)
        item.key = spreadBits(cell(item.flat[0], mapExtent.lo.x(), span.x())) |
                   spreadBits(cell(item.flat[1], mapExtent.lo.y(), span.y())) << 1 |
                   spreadBits(cell(item.flat[2], mapExtent.lo.z(), span.z())) << 2;
    sortByKey(items);
    const std::size_t count = items.size();
    m_order.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        m_order[k] = items[k].marker;

    // The leaves, then each level from the one below until a single node is left.
    const std::size_t leaves = (count + LEAF_SIZE - 1) / LEAF_SIZE;
    std::size_t total = leaves;
    for (std::size_t level = leaves; level > 1;) {
        level = (level + FAN_OUT - 1) / FAN_OUT;
        total += level;
    }
    m_nodes.reserve(total);
    m_levelStart.push_back(0);
    for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
        Extent s, f;
        float maxRadius = 0;
        const std::size_t end = std::min((leaf + 1) * LEAF_SIZE, count);
        for (std::size_t k = leaf * LEAF_SIZE; k < end; ++k) {
            const Item& item = items[k];
            s.add(QVector3D(item.sphere[0], item.sphere[1], item.sphere[2]));
            f.add(QVector3D(item.flat[0], item.flat[1], item.flat[2]));
            maxRadius = std::max(maxRadius, item.radius);
        }
        m_nodes.push_back({s.lo, s.hi, f.lo, f.hi, maxRadius});
    }
    m_levelStart.push_back(m_nodes.size());
    while (m_levelStart.back() - m_levelStart[m_levelStart.size() - 2] > 1) {
        const std::size_t begin = m_levelStart[m_levelStart.size() - 2], end = m_levelStart.back();
        for (std::size_t first = begin; first < end; first += FAN_OUT) {
            Extent s, f;
            float maxRadius = 0;
            for (std::size_t c = first; c < std::min(first + FAN_OUT, end); ++c) {
                const Node& child = m_nodes[c];
                s.add(child.sphereLo);
                s.add(child.sphereHi);
                f.add(child.flatLo);
                f.add(child.flatHi);
                maxRadius = std::max(maxRadius, child.maxRadius);
            }
            m_nodes.push_back({s.lo, s.hi, f.lo, f.hi, maxRadius});
        }
        m_levelStart.push_back(m_nodes.size());
    }
}

} // namespace render
