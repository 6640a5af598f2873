#pragma once

// A KD tree over a fixed list of 3-D points that answers radius and
// closest-point queries. It stores point indices only, 32 bits each (the seam
// placer keeps a tree per layer through the export), in one implicit array
// (children of slot k at 2k + 1 and 2k + 2; a slot at depth h splits on axis
// h mod 3), and reads coordinates through an accessor, so the points stay in
// their own list, which must outlive the tree unchanged.
//
// Built once, the tree is only read; queries keep their state per call and
// may run concurrently.

#include "engine/geometry/Vec.hpp"
#include "engine/seam/MedianSelect.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

namespace Plyvex {

// Which children of a slot a query visits next.
enum class KdVisit : int32_t {
    // Only the subtree of smaller coordinates.
    Left = 0,
    // Only the subtree of larger coordinates.
    Right = 1,
    // Both, the left one first.
    Both = 2,
};

// Subtrees of at least this many points are built beside each other, smaller ones on the
// thread that reaches them: the seam samples' tree (30,000 points) was built on one thread
// while the other workers of the slicing waited. The tree does not depend on the order.
inline constexpr size_t kd_parallel_build_points = size_t(1) << 12;

// Coordinates of the points of a list, the accessor of a tree over a list.
struct PointListPositions {
    const std::vector<Vec3f>* points = nullptr;
    float operator()(size_t index, int axis) const { return (*points)[index][axis]; }
};

// `Accessor` is called as accessor(index, axis) and gives coordinate `axis`
// (0 x, 1 y, 2 z) of point `index` as a float.
template <class Accessor>
class PointKdTree {
public:
    static constexpr size_t npos = std::numeric_limits<size_t>::max();
    // A slot of `nodes()` without a point.
    static constexpr uint32_t empty_slot = std::numeric_limits<uint32_t>::max();

    explicit PointKdTree(Accessor accessor = {}) : m_accessor(accessor) {}

    // Builds over the points 0 .. count - 1 (count below empty_slot),
    // replacing what was there.
    void build(size_t count);

    const std::vector<uint32_t>& nodes() const { return m_nodes; }
    float coordinate(size_t index, int axis) const { return m_accessor(index, axis); }
    Vec3f point(size_t index) const {
        return {m_accessor(index, 0), m_accessor(index, 1), m_accessor(index, 2)};
    }

    // Hands each slot's point to `visitor(index, axis)` in pre-order; the
    // visitor answers which children to walk.
    template <class Visitor>
    void visit(Visitor& visitor) const {
        visit_from(0, 0, visitor);
    }

private:
    void build_range(std::span<uint32_t> indices, size_t lo, size_t hi, size_t node, int axis);

    template <class Visitor>
    void visit_from(size_t node, int axis, Visitor& visitor) const {
        // The right subtree by iteration, the left one by recursion.
        for (;;) {
            if (node >= m_nodes.size() || m_nodes[node] == empty_slot)
                return;
            const KdVisit next = visitor(size_t(m_nodes[node]), axis);
            axis = axis == 2 ? 0 : axis + 1;
            if (next != KdVisit::Right)
                visit_from(2 * node + 1, axis, visitor);
            if (next == KdVisit::Left)
                return;
            node = 2 * node + 2;
        }
    }

    Accessor m_accessor;
    std::vector<uint32_t> m_nodes;
};

template <class Accessor>
void PointKdTree<Accessor>::build(size_t count) {
    m_nodes.clear();
    if (count == 0)
        return;
    std::vector<uint32_t> indices(count);
    std::iota(indices.begin(), indices.end(), uint32_t(0));
    // The smallest power of two strictly above count.
    size_t slots = 1;
    while (slots <= count)
        slots *= 2;
    m_nodes.assign(slots, empty_slot);
    build_range(indices, 0, count - 1, 0, 0);
}

template <class Accessor>
void PointKdTree<Accessor>::build_range(std::span<uint32_t> indices, size_t lo, size_t hi,
                                        size_t node, int axis) {
    for (;;) {
        if (lo == hi) {
            m_nodes[node] = indices[lo];
            return;
        }
        const size_t mid = (lo + hi) / 2;
        median_select(indices, lo, hi, mid,
                      [this, axis](uint32_t i) { return m_accessor(size_t(i), axis); });
        m_nodes[node] = indices[mid];
        axis = axis == 2 ? 0 : axis + 1;
        if (lo < mid && mid < hi && hi - lo >= kd_parallel_build_points) {
            parallel_invoke_whole([&] { build_range(indices, lo, mid - 1, 2 * node + 1, axis); },
                                  [&] { build_range(indices, mid + 1, hi, 2 * node + 2, axis); });
            return;
        }
        if (lo < mid)
            build_range(indices, lo, mid - 1, 2 * node + 1, axis);
        if (mid == hi)
            return;
        lo = mid + 1;
        node = 2 * node + 2;
    }
}

// Replaces `found` by the indices of the points whose squared distance to
// `point` is strictly below radius^2, in pre-order (left subtrees first). A
// caller asking many times passes the same list, which keeps its room.
template <class Accessor>
void points_within_radius(const PointKdTree<Accessor>& tree, const Vec3f& point, float radius,
                          std::vector<size_t>& found) {
    found.clear();
    const float r2 = radius * radius;
    auto visitor = [&](size_t index, int axis) {
        const Vec3f p = tree.point(index);
        if (r2 > (point - p).squaredNorm())
            found.push_back(index);
        const float diff = point[axis] - p[axis];
        if (r2 + 0.0001f > diff * diff)
            return KdVisit::Both;
        return diff > 0 ? KdVisit::Right : KdVisit::Left;
    };
    tree.visit(visitor);
}

// The same as a new list.
template <class Accessor>
std::vector<size_t> points_within_radius(const PointKdTree<Accessor>& tree, const Vec3f& point,
                                         float radius) {
    std::vector<size_t> found;
    points_within_radius(tree, point, radius, found);
    return found;
}

// The index of the point nearest to `point` (of equally near points the one
// visited last), or npos for an empty tree.
template <class Accessor>
size_t closest_point_index(const PointKdTree<Accessor>& tree, const Vec3f& point) {
    size_t best = PointKdTree<Accessor>::npos;
    float best_d2 = std::numeric_limits<float>::max();
    auto visitor = [&](size_t index, int axis) {
        const Vec3f p = tree.point(index);
        const float d2 = (point - p).squaredNorm();
        if (d2 <= best_d2) {
            best = index;
            best_d2 = d2;
        }
        const float diff = point[axis] - p[axis];
        if (best_d2 + 0.0001f > diff * diff)
            return KdVisit::Both;
        return diff > 0 ? KdVisit::Right : KdVisit::Left;
    };
    tree.visit(visitor);
    return best;
}

} // namespace Plyvex
