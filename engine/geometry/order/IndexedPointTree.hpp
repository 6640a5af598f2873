#pragma once

// A balanced 2D search tree over points it does not own: it stores indices and
// asks a coordinate function (index, axis) -> double for positions. The build
// order, the visiting order and the tie rule of the nearest search decide which
// of several equally near end points the chaining picks, so they are fixed.

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace Plyvex {

template <typename CoordinateFn>
class IndexedPointTree {
public:
    static constexpr size_t none = std::numeric_limits<size_t>::max();

    // Which subtrees a visitor asks to descend into.
    enum Visit : unsigned { VisitLeft = 1, VisitRight = 2, VisitBoth = 3 };

    explicit IndexedPointTree(CoordinateFn coordinate) : m_coordinate(std::move(coordinate)) {}

    void build(size_t n) {
        m_nodes.clear();
        m_rank.clear();
        if (n == 0)
            return;
        size_t length = 1;
        while (length <= n)
            length *= 2;
        m_nodes.assign(length, none);
        std::vector<size_t> work(n);
        for (size_t i = 0; i < n; ++i)
            work[i] = i;
        if (n == 1)
            m_nodes[0] = 0;
        else
            build_node(work, 0, 0, n - 1, 0);
        m_rank.assign(length, 0);
        size_t next_rank = 0;
        visit_nodes([&](size_t node) { m_rank[node] = next_rank++; }, 0);
    }

    // Visitor (index, axis) -> Visit. Left is always visited before right.
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        visit_node(visitor, 0, 0);
    }

    // The accepted index nearest to (qx, qy); of equally near ones the one
    // visit() reaches last. none when the filter accepts nothing.
    //
    // Equivalent to a left-first visit that keeps the last candidate at the
    // best distance and enters a far side only while best + 0.0001 exceeds
    // the squared distance to the splitting line (a pruned side can only hold
    // farther points). Searching the near side first and breaking ties by
    // the visiting rank gives the same answer without scanning far subtrees.
    template <typename Filter>
    size_t nearest(double qx, double qy, Filter&& filter) const {
        Best best;
        if (!m_nodes.empty())
            nearest_node(0, 0, qx, qy, filter, best);
        return best.index;
    }

    const std::vector<size_t>& nodes() const { return m_nodes; }

private:
    struct Best {
        size_t index = none;
        size_t rank = 0;
        double distance = std::numeric_limits<double>::max();
    };

    template <typename Filter>
    void nearest_node(size_t node, int axis, double qx, double qy, Filter& filter,
                      Best& best) const {
        if (node >= m_nodes.size() || m_nodes[node] == none)
            return;
        const size_t index = m_nodes[node];
        if (filter(index)) {
            const double dx = qx - m_coordinate(index, 0);
            const double dy = qy - m_coordinate(index, 1);
            const double d = dx * dx + dy * dy;
            if (best.index == none || d < best.distance ||
                (d == best.distance && m_rank[node] > best.rank))
                best = {index, m_rank[node], d};
        }
        const double diff = (axis == 0 ? qx : qy) - m_coordinate(index, axis);
        const size_t near = diff > 0 ? 2 * node + 2 : 2 * node + 1;
        const size_t far = diff > 0 ? 2 * node + 1 : 2 * node + 2;
        nearest_node(near, 1 - axis, qx, qy, filter, best);
        if (best.index == none || diff * diff <= best.distance)
            nearest_node(far, 1 - axis, qx, qy, filter, best);
    }

    // Calls f(node) for every filled node in left-first preorder.
    template <typename F>
    void visit_nodes(F&& f, size_t node) const {
        if (node >= m_nodes.size() || m_nodes[node] == none)
            return;
        f(node);
        visit_nodes(f, 2 * node + 1);
        visit_nodes(f, 2 * node + 2);
    }

    void build_node(std::vector<size_t>& work, size_t node, size_t lo, size_t hi, int axis) {
        if (lo == hi) {
            m_nodes[node] = work[lo];
            return;
        }
        const size_t mid = (lo + hi) / 2;
        select_nth(work, lo, hi, mid, axis);
        m_nodes[node] = work[mid];
        const int next_axis = 1 - axis;
        if (lo < mid)
            build_node(work, 2 * node + 1, lo, mid - 1, next_axis);
        build_node(work, 2 * node + 2, mid + 1, hi, next_axis);
    }

    // Median-of-three quickselect placing at k what a full sort would put there.
    void select_nth(std::vector<size_t>& work, size_t left, size_t right, size_t k,
                    int axis) const {
        auto c = [&](size_t pos) { return m_coordinate(work[pos], axis); };
        while (left < right) {
            const size_t center = (left + right) / 2;
            if (c(left) > c(center))
                std::swap(work[left], work[center]);
            if (c(left) > c(right))
                std::swap(work[left], work[right]);
            if (c(center) > c(right))
                std::swap(work[center], work[right]);
            const double pivot = c(center);
            if (right <= left + 2)
                return;
            std::swap(work[center], work[right - 1]);
            size_t i = left;
            size_t j = right - 1;
            for (;;) {
                ++i;
                while (c(i) < pivot)
                    ++i;
                --j;
                while (c(j) > pivot && i < j)
                    --j;
                if (i >= j)
                    break;
                std::swap(work[i], work[j]);
            }
            std::swap(work[i], work[right - 1]);
            if (k < i)
                right = i - 1;
            else if (k == i)
                return;
            else
                left = i + 1;
        }
    }

    template <typename Visitor>
    void visit_node(Visitor& visitor, size_t node, int axis) const {
        if (node >= m_nodes.size() || m_nodes[node] == none)
            return;
        const unsigned answer = visitor(m_nodes[node], axis);
        if (answer & VisitLeft)
            visit_node(visitor, 2 * node + 1, 1 - axis);
        if (answer & VisitRight)
            visit_node(visitor, 2 * node + 2, 1 - axis);
    }

    CoordinateFn m_coordinate;
    std::vector<size_t> m_nodes;
    // Position of each node in the left-first visiting order.
    std::vector<size_t> m_rank;
};

// Coordinate function over a list of records with `x` and `y` members.
template <typename Record>
struct RecordCoordinate {
    const std::vector<Record>* records;
    double operator()(size_t i, int axis) const {
        const Record& r = (*records)[i];
        return axis == 0 ? r.x : r.y;
    }
};

} // namespace Plyvex
