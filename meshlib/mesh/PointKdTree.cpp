/*
 * Builds a tree of bounding spheres over a point list and answers nearest-neighbour queries on it.
 * The constructor gathers point addresses, and build splits them recursively at the middle of
 * their longest box axis. kNearest enters the nearer side first, so its heap soon holds close
 * points and whole subtrees can be skipped.
 */
#include "trimesh/PointKdTree.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace trimesh {

namespace {
constexpr int kLeafSize = 8;
constexpr int kPoolBlock = 100;
} // namespace

struct PointKdTree::Node {
    // Leaf: points[0..count). Inner: children[0] holds the side below the
    // center on the split axis.
    const Vec<3, float>* points[kLeafSize];
    int count = 0;
    Vec<3, float> center;
    float radius = 0.0f;
    int axis = -1;
    Node* children[2] = {nullptr, nullptr};
};

// Nodes come from blocks of 100, freed together with the tree.
struct PointKdTree::Pool {
    std::vector<std::unique_ptr<Node[]>> blocks;
    // Starting with a full count makes the first take() allocate a block.
    int used = kPoolBlock;
    Node* take() {
        if (used == kPoolBlock) {
            blocks.emplace_back(new Node[kPoolBlock]);
            used = 0;
        }
        return &blocks.back()[used++];
    }
};

// The tree keeps addresses into points, so that vector must outlive the tree and must not
// reallocate.
PointKdTree::PointKdTree(const std::vector<Vec<3, float>>& points) : pool_(new Pool) {
    if (points.empty())
        return;
    std::vector<const Vec<3, float>*> ptrs;
    ptrs.reserve(points.size());
    for (const auto& p : points)
        ptrs.push_back(&p);
    root_ = build(ptrs.data(), static_cast<int>(ptrs.size()));
}

PointKdTree::~PointKdTree() = default;

PointKdTree::Node* PointKdTree::build(const Vec<3, float>** first, int count) {
    Node* node = pool_->take();
    if (count <= kLeafSize) {
        std::copy(first, first + count, node->points);
        node->count = count;
        return node;
    }
    Vec<3, float> lo = *first[0], hi = *first[0];
    for (int i = 1; i < count; ++i) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], (*first[i])[a]);
            hi[a] = std::max(hi[a], (*first[i])[a]);
        }
    }
    Vec<3, float> ext = hi - lo;
    node->center = (lo + hi) * 0.5f;
    // Half the box diagonal, so the sphere encloses all points below this node; the pruning in
    // kNearest depends on it.
    node->radius = 0.5f * len(ext);
    node->axis = (ext[0] > ext[1] && ext[0] > ext[2]) ? 0 : (ext[1] > ext[2] ? 1 : 2);
    const int axis = node->axis;
    const float split = node->center[axis];
    const Vec<3, float>** mid = std::stable_partition(
        first, first + count, [&](const Vec<3, float>* p) { return (*p)[axis] < split; });
    // Nine coincident points give below = 0, as none is less than the split; 9 / 2 then makes
    // leaves of 4 and 5 instead of endless recursion.
    int below = static_cast<int>(mid - first);
    // Coincident points leave one side empty; split by count then.
    if (below == 0 || below == count)
        below = count / 2;
    node->children[0] = build(first, below);
    node->children[1] = build(first + below, count - below);
    return node;
}

namespace {
struct Candidate {
    float d2;
    const Vec<3, float>* p;
    bool operator<(const Candidate& o) const { return d2 < o.d2 || (d2 == o.d2 && p < o.p); }
};
using Heap = std::priority_queue<Candidate>;
} // namespace

std::vector<const Vec<3, float>*> PointKdTree::kNearest(const Vec<3, float>* query, int k) const {
    std::vector<const Vec<3, float>*> result;
    if (!root_ || k <= 0)
        return result;
    Heap heap;
    const Vec<3, float>& q = *query;
    auto visit = [&](auto&& self, const Node* node) -> void {
        const bool full = static_cast<int>(heap.size()) == k;
        if (node->axis < 0) {
            for (int i = 0; i < node->count; ++i) {
                const Vec<3, float>* p = node->points[i];
                // Compared by address: a tree point does not find itself, but another point with
                // equal coordinates counts.
                if (p == query)
                    continue;
                float d2 = dist2(*p, q);
                if (static_cast<int>(heap.size()) < k) {
                    heap.push({d2, p});
                } else if (d2 < heap.top().d2) {
                    heap.pop();
                    heap.push({d2, p});
                }
            }
            return;
        }
        // Nothing in the sphere is nearer than the center distance minus radius. With a worst kept
        // distance of 2 and radius 1, a center 3 away cannot improve the heap.
        if (full && dist(q, node->center) >= std::sqrt(heap.top().d2) + node->radius)
            return;
        float d = q[node->axis] - node->center[node->axis];
        const Node* near = d < 0 ? node->children[0] : node->children[1];
        const Node* far = d < 0 ? node->children[1] : node->children[0];
        self(self, near);
        // The far side starts at least |d| away. The heap size is read again because the near side
        // may have filled it.
        if (static_cast<int>(heap.size()) < k || d * d < heap.top().d2)
            self(self, far);
    };
    visit(visit, root_);
    result.resize(heap.size());
    // The heap yields its farthest point first, so filling from the back puts the nearest at index
    // 0.
    for (std::size_t i = result.size(); i-- > 0;) {
        result[i] = heap.top().p;
        heap.pop();
    }
    return result;
}

} // namespace trimesh
