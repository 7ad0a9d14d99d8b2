#pragma once
// A bounding hierarchy over one marker batch, so that picking visits the few markers near a ray
// or a tap instead of every one. A marker sits at its globe point blended towards its map point by
// the eased morph; the blend is linear in each coordinate, so a node keeps the box of its markers'
// globe points and the box of their map points, and the same blend of the two boxes holds every
// blended point at any morph: one hierarchy serves the globe, the map and every step between.
//
// The markers are ordered along a Morton curve of their map points (longitude, latitude and
// depth), so neighbours on the map, and therefore on the globe, share leaves; groups of
// consecutive leaves and nodes make the levels above. The hierarchy answers only which markers
// may be near; the picker tests each one it is handed exactly as a pass over all of them would.

#include <QVector3D>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace render {

// A node's bounds blended by a morph value: an axis-aligned box in quakeGroup space.
struct MarkerBox
{
    QVector3D lo, hi;
};

class MarkerIndex
{
  public:
    static constexpr std::size_t LEAF_SIZE = 16; // markers a leaf
    static constexpr std::size_t FAN_OUT = 8;    // children a node

    MarkerIndex() = default;
    // Over the markers 0..slotOf.size()-1 of a batch, marker k in slot slotOf[k] of the batch's
    // globe and map points (3 floats a slot) and radii; a marker whose slot lies outside them is
    // left out. The index answers those marker numbers.
    MarkerIndex(std::span<const float> sphere, std::span<const float> flat, std::span<const float> radius,
                std::span<const int> slotOf);

    // The markers it was made over (0 for none).
    std::size_t markers() const { return m_markers; }

    // Walks the hierarchy nearest first (least bound first). bound(box, maxRadius) answers a lower bound of
    // the key the caller ranks markers by for a node whose blended box is `box` and whose largest own radius
    // is maxRadius, or infinity when no marker below it can qualify; nodes whose bound exceeds limit() (read
    // again before each node) are skipped; visit(local) is called for every marker of each leaf reached, in
    // no particular order.
    template <class Bound, class Limit, class Visit>
    void search(float easedMorph, Bound&& bound, Limit&& limit, Visit&& visit) const;

  private:
    struct Node
    {
        QVector3D sphereLo, sphereHi, flatLo, flatHi;
        float maxRadius = 0;
    };

    MarkerBox blended(const Node& node, float m) const
    {
        return {node.sphereLo + (node.flatLo - node.sphereLo) * m,
                node.sphereHi + (node.flatHi - node.sphereHi) * m};
    }

    std::size_t m_markers = 0;
    std::vector<std::uint32_t> m_order;    // batch-local marker numbers, leaf by leaf
    std::vector<Node> m_nodes;             // level by level, leaves first, the root last
    std::vector<std::size_t> m_levelStart; // level k is m_nodes[m_levelStart[k], m_levelStart[k + 1])
};

template <class Bound, class Limit, class Visit>
void MarkerIndex::search(float easedMorph, Bound&& bound, Limit&& limit, Visit&& visit) const
{
    if (m_nodes.empty()) return;
    struct Entry
    {
        float key;
        std::uint32_t level, node;
        bool operator<(const Entry& other) const { return key > other.key; } // the least key on top
    };
    // Infinity rules a node out even while the limit is infinite too.
    const auto admitted = [](float key, float within) {
        return key < std::numeric_limits<float>::infinity() && key <= within;
    };
    std::vector<Entry> heap;
    heap.reserve(64);
    const std::size_t rootLevel = m_levelStart.size() - 2;
    const Node& root = m_nodes[m_levelStart[rootLevel]];
    const float rootKey = bound(blended(root, easedMorph), root.maxRadius);
    if (!admitted(rootKey, limit())) return;
    heap.push_back({rootKey, std::uint32_t(rootLevel), 0});
    // Nearest first: once the least key left exceeds the limit, nothing left can qualify.
    while (!heap.empty() && admitted(heap.front().key, limit())) {
        std::pop_heap(heap.begin(), heap.end());
        const Entry entry = heap.back();
        heap.pop_back();
        if (entry.level == 0) {
            const std::size_t first = std::size_t(entry.node) * LEAF_SIZE;
            const std::size_t end = std::min(first + LEAF_SIZE, m_order.size());
            for (std::size_t k = first; k < end; ++k)
                visit(m_order[k]);
            continue;
        }
        const std::size_t childLevel = entry.level - 1;
        const std::size_t levelBegin = m_levelStart[childLevel];
        const std::size_t levelCount = m_levelStart[childLevel + 1] - levelBegin;
        const std::size_t firstChild = std::size_t(entry.node) * FAN_OUT;
        const std::size_t endChild = std::min(firstChild + FAN_OUT, levelCount);
        const float within = limit();
        for (std::size_t c = firstChild; c < endChild; ++c) {
            const Node& child = m_nodes[levelBegin + c];
            const float key = bound(blended(child, easedMorph), child.maxRadius);
            if (!admitted(key, within)) continue;
            heap.push_back({key, std::uint32_t(childLevel), std::uint32_t(c)});
            std::push_heap(heap.begin(), heap.end());
        }
    }
}

} // namespace render
