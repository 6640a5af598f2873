#include "engine/geometry/order/NearestEndChaining.hpp"

#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/order/IndexedHeap.hpp"
#include "engine/geometry/order/IndexedPointTree.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Plyvex {

namespace {

constexpr size_t no_index = std::numeric_limits<size_t>::max();

// End point k belongs to item k / 2; k ^ 1 is the item's other end point.
struct ChainEnd {
    double x;
    double y;
    // 0 while unconnected; the fallback walk reuses it as a used mark.
    uint64_t chain_id = 0;
    // Nearest acceptable candidate while chaining, afterwards the end point
    // this one is connected to.
    size_t link = no_index;
    double key = std::numeric_limits<double>::max();
    size_t queue_slot = no_index;
};

double squared_distance(const ChainEnd& a, const ChainEnd& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// One item: entered backwards only when it is nearer to the start by more
// than 1 after dropping differences below 0.01 mm.
ChainSteps chain_single(const Points& end_points, bool reversible,
                        const std::optional<Point>& start) {
    bool reversed = false;
    if (start && reversible) {
        auto coarse = [&](const Point& p) {
            const int32_t dx = int32_t(double(wrapping_sub(p.x, start->x)) * 0.0001);
            const int32_t dy = int32_t(double(wrapping_sub(p.y, start->y)) * 0.0001);
            return double(dx) * double(dx) + double(dy) * double(dy);
        };
        reversed = coarse(end_points[0]) - coarse(end_points[1]) > 1.0;
    }
    return {{0, reversed}};
}

class NearestEndChainer {
public:
    NearestEndChainer(const Points& end_points, const std::vector<bool>& reversible)
        : m_reversible(reversible), m_n(reversible.size()),
          m_tree(RecordCoordinate<ChainEnd>{&m_ends}) {
        m_ends.reserve(end_points.size());
        for (const Point& p : end_points)
            m_ends.push_back({double(p.x), double(p.y)});
        m_tree.build(m_ends.size());
        m_merge.reserve(m_n + 1);
        m_merge.push_back(0);
        m_queue.reserve(2 * m_ends.size() - 1);
    }

    ChainSteps run(const std::optional<Point>& start) {
        size_t first = no_index;
        if (start) {
            first = m_tree.nearest(double(start->x), double(start->y),
                                   [this](size_t k) { return enterable(k); });
            m_ends[first].chain_id = new_id();
        }
        for (size_t k = 0; k < m_ends.size(); ++k) {
            if (k == first)
                continue;
            ChainEnd& e = m_ends[k];
            e.link = m_tree.nearest(
                e.x, e.y, [k, first](size_t j) { return j != first && j != k && j != (k ^ 1); });
            e.key = squared_distance(e, m_ends[e.link]);
        }
        for (size_t k = 0; k < m_ends.size(); ++k)
            if (k != first)
                m_queue.push(m_ends[k]);

        for (size_t connections = 0; connections + 1 < m_n;)
            if (connect_top())
                ++connections;

        if (!start) {
            first = index_of(m_queue.top());
            m_queue.pop();
            m_ends[first].link = no_index;
        }
        const size_t last = index_of(m_queue.top());
        m_ends[last].link = no_index;
        m_queue.pop();

        ChainSteps steps;
        steps.reserve(m_n);
        if (walk(first, steps) || (!start && walk(last, steps)))
            return steps;
        fallback_walk(start ? first : 0, steps);
        return steps;
    }

private:
    bool enterable(size_t k) const { return k % 2 == 0 || m_reversible[k / 2]; }
    size_t index_of(const ChainEnd& e) const { return size_t(&e - m_ends.data()); }

    uint64_t new_id() {
        m_merge.push_back(m_merge.size());
        return m_merge.back();
    }

    // Only the entry the lookup started from is shortened.
    uint64_t root(uint64_t id) {
        if (id == 0)
            return 0;
        uint64_t r = id;
        while (m_merge[r] != r)
            r = m_merge[r];
        m_merge[id] = r;
        return r;
    }

    // Joins the queue's top to its candidate, or re-aims a stale candidate;
    // true when a connection was made.
    bool connect_top() {
        ChainEnd& e1 = m_queue.top();
        const size_t k1 = index_of(e1);
        ChainEnd& e2 = m_ends[e1.link];
        const size_t k2 = e1.link;
        if (e2.chain_id == 0) {
            const uint64_t c1 = root(m_ends[k1 ^ 1].chain_id);
            const uint64_t c2 = root(m_ends[k2 ^ 1].chain_id);
            if (c1 != c2 || c1 == 0) {
                m_queue.pop();
                m_queue.remove(e2.queue_slot);
                e2.link = k1;
                uint64_t id;
                if (c1 == 0 && c2 == 0) {
                    id = new_id();
                } else if (c1 == 0) {
                    id = c2;
                } else if (c2 == 0) {
                    id = c1;
                } else {
                    id = std::min(c1, c2);
                    m_merge[c1] = m_merge[c2] = id;
                }
                e1.chain_id = e2.chain_id = id;
                return true;
            }
        }
        // Re-aim at the nearest free end point that would not close a loop.
        e1.link = no_index;
        const uint64_t own = root(m_ends[k1 ^ 1].chain_id);
        e1.link = m_tree.nearest(e1.x, e1.y, [&](size_t j) {
            return j != k1 && j != (k1 ^ 1) && m_ends[j].chain_id == 0 &&
                   (own != root(m_ends[j ^ 1].chain_id) || own == 0);
        });
        e1.key = squared_distance(e1, m_ends[e1.link]);
        m_queue.update(e1.queue_slot);
        return false;
    }

    // Follows the links from k; false when an item would have to be entered
    // backwards against its rule (or the links do not cover every item).
    bool walk(size_t k, ChainSteps& steps) const {
        steps.clear();
        while (k != no_index && steps.size() < m_n) {
            if (k % 2 == 1 && !m_reversible[k / 2])
                return false;
            steps.push_back({k / 2, k % 2 == 1});
            k = m_ends[k ^ 1].link;
        }
        return k == no_index && steps.size() == m_n;
    }

    // Greedy nearest-neighbour walk that honours the reversal rule.
    void fallback_walk(size_t k, ChainSteps& steps) {
        steps.clear();
        for (ChainEnd& e : m_ends)
            e.chain_id = 0;
        steps.push_back({k / 2, k % 2 == 1});
        m_ends[k].chain_id = 1;
        for (size_t i = 1; i < m_n; ++i) {
            k ^= 1;
            m_ends[k].chain_id = 1;
            const size_t j = m_tree.nearest(m_ends[k].x, m_ends[k].y, [&](size_t c) {
                return c != k && c != (k ^ 1) && m_ends[c].chain_id == 0 && enterable(c);
            });
            m_ends[j].chain_id = 1;
            steps.push_back({j / 2, j % 2 == 1});
            k = j;
        }
    }

    const std::vector<bool>& m_reversible;
    size_t m_n;
    std::vector<ChainEnd> m_ends;
    std::vector<uint64_t> m_merge;
    IndexedPointTree<RecordCoordinate<ChainEnd>> m_tree;
    IndexedHeap<ChainEnd, HeapSlots::Keep> m_queue;
};

} // namespace

ChainSteps chain_end_points(const Points& end_points, const std::vector<bool>& reversible,
                            const std::optional<Point>& start) {
    const size_t n = reversible.size();
    if (n == 0)
        return {};
    if (n == 1)
        return chain_single(end_points, reversible[0], start);
    return NearestEndChainer(end_points, reversible).run(start);
}

} // namespace Plyvex
