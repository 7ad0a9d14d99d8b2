#include "quakes/QuakeMerge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

namespace quakes {

namespace {

// |a − b| without overflow, whatever the two times are.
std::uint64_t timeApart(qint64 a, qint64 b)
{
    return a >= b ? std::uint64_t(a) - std::uint64_t(b) : std::uint64_t(b) - std::uint64_t(a);
}

bool withinTime(qint64 a, qint64 b)
{
    return timeApart(a, b) <= std::uint64_t(DUP_TIME_WINDOW_MS);
}

// A position the index can hold: the readers keep only these.
bool onTheGlobe(double lon, double lat)
{
    return std::abs(lon) <= 180.0 && std::abs(lat) <= 90.0;
}

// The duplicate distance as a chord of the unit sphere: for points on the sphere the haversine
// term equals a quarter of the squared chord, so "within DUP_DISTANCE_KM" is "chord at most
// this". Boxes are accepted or rejected by the chord only with a margin far above rounding, so
// every decision near the limit is taken by quakeDistanceKm itself, exactly as without the index.
const double DUP_CHORD = 2.0 * std::sin(DUP_DISTANCE_KM / 12742.0);
const double SURELY_WITHIN = DUP_CHORD * DUP_CHORD * (1 - 1e-9);
const double SURELY_BEYOND = DUP_CHORD * DUP_CHORD * (1 + 1e-9);

// What the comparison needs of a record.
struct Key
{
    qint64 timeMs;
    double lon, lat;
};

Key keyOf(const QuakeRecord& r)
{
    return {timeOrZero(r), r.lon, r.lat};
}

bool duplicates(const Key& p, const Key& s)
{
    return withinTime(p.timeMs, s.timeMs) && quakeDistanceKm(p.lon, p.lat, s.lon, s.lat) <= DUP_DISTANCE_KM;
}

// A record as a point of the unit sphere, with its time.
struct Point
{
    std::array<double, 3> xyz;
    Key key;
};

Point pointOf(const Key& k)
{
    constexpr double toRad = std::numbers::pi / 180.0;
    const double lat = k.lat * toRad, lon = k.lon * toRad;
    return {{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)}, k};
}

// A k-d tree over position and time whose every node keeps the tight box of its points, so a
// crowd of records at one time and one place is one small box, either wholly a duplicate, wholly
// apart, or split further; only the leaves compare record with record.
class PrimaryIndex
{
  public:
    explicit PrimaryIndex(const std::vector<Key>& keys)
    {
        m_points.reserve(keys.size());
        for (const Key& k : keys)
            m_points.push_back(pointOf(k));
        if (!m_points.empty()) build(0, m_points.size());
    }

    bool anyDuplicateOf(const Key& key) const
    {
        const Point s = pointOf(key);
        if (m_nodes.empty()) return false;
        std::vector<std::uint32_t>& stack = m_stack;
        stack.assign(1, 0);
        while (!stack.empty()) {
            const Node& node = m_nodes[stack.back()];
            stack.pop_back();
            // Entirely too early or too late, or entirely too far away.
            if ((node.maxTimeMs < s.key.timeMs && !withinTime(node.maxTimeMs, s.key.timeMs)) ||
                (node.minTimeMs > s.key.timeMs && !withinTime(node.minTimeMs, s.key.timeMs)))
                continue;
            double nearest = 0, farthest = 0;
            for (std::size_t d = 0; d < 3; ++d) {
                const double below = node.min[d] - s.xyz[d], above = s.xyz[d] - node.max[d];
                const double gap = std::max({below, above, 0.0});
                const double reach = std::max(s.xyz[d] - node.min[d], node.max[d] - s.xyz[d]);
                nearest += gap * gap;
                farthest += reach * reach;
            }
            if (nearest > SURELY_BEYOND) continue;
            // All of the box is near enough: the record at either end of its time range is a
            // duplicate when that end is within the window.
            if (farthest < SURELY_WITHIN &&
                (withinTime(node.minTimeMs, s.key.timeMs) || withinTime(node.maxTimeMs, s.key.timeMs)))
                return true;
            if (node.leaf) {
                for (std::size_t i = node.begin; i < node.end; ++i)
                    if (duplicates(m_points[i].key, s.key)) return true;
            } else {
                stack.push_back(node.left);
                stack.push_back(node.left + 1);
            }
        }
        return false;
    }

  private:
    static constexpr std::size_t LEAF_POINTS = 8;

    struct Node
    {
        std::array<double, 3> min, max;
        qint64 minTimeMs, maxTimeMs;
        std::size_t begin, end;
        std::uint32_t left = 0; // the two children are left and left + 1
        bool leaf = true;
    };

    // Builds the tree of points [begin, end) from its root, node 0, without recursion.
    void build(std::size_t begin, std::size_t end)
    {
        struct Task
        {
            std::size_t node, begin, end;
        };
        m_nodes.reserve(2 * (m_points.size() / LEAF_POINTS + 1));
        m_nodes.push_back({});
        std::vector<Task> tasks{{0, begin, end}};
        while (!tasks.empty()) {
            const Task task = tasks.back();
            tasks.pop_back();
            Node node{};
            node.begin = task.begin;
            node.end = task.end;
            node.min = node.max = m_points[task.begin].xyz;
            node.minTimeMs = node.maxTimeMs = m_points[task.begin].key.timeMs;
            for (std::size_t i = task.begin; i < task.end; ++i) {
                const Point& p = m_points[i];
                for (std::size_t d = 0; d < 3; ++d) {
                    node.min[d] = std::min(node.min[d], p.xyz[d]);
                    node.max[d] = std::max(node.max[d], p.xyz[d]);
                }
                node.minTimeMs = std::min(node.minTimeMs, p.key.timeMs);
                node.maxTimeMs = std::max(node.maxTimeMs, p.key.timeMs);
            }
            // Split along the widest extent, time measured against the duplicate window and space
            // against the duplicate distance; a box with no extent at all stays one leaf.
            std::array<double, 4> extent{};
            for (std::size_t d = 0; d < 3; ++d)
                extent[d] = (node.max[d] - node.min[d]) / DUP_CHORD;
            extent[3] = double(timeApart(node.maxTimeMs, node.minTimeMs)) / double(DUP_TIME_WINDOW_MS);
            const std::size_t axis =
                std::size_t(std::max_element(extent.begin(), extent.end()) - extent.begin());
            if (task.end - task.begin > LEAF_POINTS && extent[axis] > 0) {
                const std::size_t mid = task.begin + (task.end - task.begin) / 2;
                const auto first = m_points.begin() + std::ptrdiff_t(task.begin);
                std::nth_element(
                    first, m_points.begin() + std::ptrdiff_t(mid),
                    m_points.begin() + std::ptrdiff_t(task.end), [axis](const Point& a, const Point& b) {
                        return axis == 3 ? a.key.timeMs < b.key.timeMs : a.xyz[axis] < b.xyz[axis];
                    });
                node.leaf = false;
                node.left = std::uint32_t(m_nodes.size());
                m_nodes.push_back({});
                m_nodes.push_back({});
                tasks.push_back({node.left, task.begin, mid});
                tasks.push_back({node.left + 1, mid, task.end});
            }
            m_nodes[task.node] = node;
        }
    }

    std::vector<Point> m_points;
    std::vector<Node> m_nodes;
    mutable std::vector<std::uint32_t> m_stack; // the walk's nodes to visit, kept between walks
};

} // namespace

double quakeDistanceKm(double lon1, double lat1, double lon2, double lat2)
{
    constexpr double toRad = std::numbers::pi / 180.0;
    const double dLat = (lat2 - lat1) * toRad;
    const double dLon = (lon2 - lon1) * toRad;
    const double sinLat = std::sin(dLat / 2.0);
    const double sinLon = std::sin(dLon / 2.0);
    const double s = sinLat * sinLat + std::cos(lat1 * toRad) * std::cos(lat2 * toRad) * sinLon * sinLon;
    return 12742.0 * std::asin(std::sqrt(std::clamp(s, 0.0, 1.0)));
}

std::vector<QuakeRecord> dedupeMergedQuakes(const std::vector<QuakeRecord>& primary,
                                            const std::vector<QuakeRecord>& secondary)
{
    // The primary records in time order: a secondary record is compared one by one with those of
    // its time window while they are at most SCAN_LIMIT (records spread over days, the usual
    // case); with more, it asks the index instead, built once at the first need. Records off the
    // globe (which no reader keeps) are compared one by one in every case, so the result is the
    // same for any input; a record without a finite position matches nothing.
    constexpr std::ptrdiff_t SCAN_LIMIT = 16;
    std::vector<Key> byTime, loose;
    byTime.reserve(primary.size());
    for (const QuakeRecord& r : primary) {
        if (!std::isfinite(r.lon) || !std::isfinite(r.lat)) continue;
        (onTheGlobe(r.lon, r.lat) ? byTime : loose).push_back(keyOf(r));
    }
    std::sort(byTime.begin(), byTime.end(), [](const Key& a, const Key& b) { return a.timeMs < b.timeMs; });
    std::optional<PrimaryIndex> index;
    const auto anyOf = [](auto first, auto last, const Key& s) {
        return std::any_of(first, last, [&](const Key& p) { return duplicates(p, s); });
    };
    const auto duplicateOf = [&](const Key& s) {
        if (anyOf(loose.begin(), loose.end(), s)) return true;
        if (!onTheGlobe(s.lon, s.lat)) return anyOf(byTime.begin(), byTime.end(), s);
        const auto first = std::partition_point(byTime.begin(), byTime.end(), [&](const Key& p) {
            return p.timeMs < s.timeMs && !withinTime(p.timeMs, s.timeMs);
        });
        const auto last = std::partition_point(first, byTime.end(), [&](const Key& p) {
            return p.timeMs <= s.timeMs || withinTime(p.timeMs, s.timeMs);
        });
        if (last - first <= SCAN_LIMIT) return anyOf(first, last, s);
        if (!index) index.emplace(byTime);
        return index->anyDuplicateOf(s);
    };

    std::vector<QuakeRecord> merged;
    merged.reserve(primary.size() + secondary.size());
    merged.insert(merged.end(), primary.begin(), primary.end());
    for (const QuakeRecord& r : secondary)
        if (!std::isfinite(r.lon) || !std::isfinite(r.lat) || !duplicateOf(keyOf(r))) merged.push_back(r);
    return merged;
}

} // namespace quakes
