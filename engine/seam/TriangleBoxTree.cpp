#include "engine/seam/TriangleBoxTree.hpp"

#include "engine/seam/MedianSelect.hpp"
#include "engine/seam/RayTriangleTest.hpp"
#include "engine/utils/PowerOfTwo.hpp"

#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>

namespace Plyvex {

namespace {

// Nodes over this many triangles build their halves side by side.
constexpr size_t parallel_build_min = 2048;

// Build input: one per triangle, dropped once the tree stands.
struct TriangleBoxEntry {
    size_t triangle;
    Box3f box;
    Vec3f centroid;
};

void build_box_node(std::vector<BoxNode>& nodes, std::span<TriangleBoxEntry> entries, size_t node,
                    size_t left, size_t right) {
    if (left == right) {
        nodes[node].item = int64_t(entries[left].triangle);
        nodes[node].box = entries[left].box;
        return;
    }
    Box3f box;
    for (size_t i = left; i <= right; ++i)
        box.extend(entries[i].box);
    const Vec3f extent = box.max - box.min;
    const int axis = extent.z() > extent.x() && extent.z() > extent.y() ? 2
                     : extent.y() > extent.x()                          ? 1
                                                                        : 0;
    const size_t center = (left + right) / 2;
    median_select(entries, left, right, center,
                  [axis](const TriangleBoxEntry& e) { return e.centroid[axis]; });
    nodes[node].item = BoxNode::inner;
    nodes[node].box = box;
    const auto build_left = [&] { build_box_node(nodes, entries, 2 * node + 1, left, center); };
    const auto build_right = [&] {
        build_box_node(nodes, entries, 2 * node + 2, center + 1, right);
    };
    // The halves fill their own slots from their own entries.
    if (right - left >= parallel_build_min) {
        tbb::parallel_invoke(build_left, build_right);
    } else {
        build_left();
        build_right();
    }
}

inline bool plain_triangle_hit(const PlainVector& origin, const PlainVector& direction,
                               const PlainVector& a, const PlainVector& b, const PlainVector& c,
                               double epsilon, RayHit& hit) {
    ScaledTriangleHit scaled;
    if (!scaled_triangle_hit(origin, direction, a, b, c, epsilon, scaled))
        return false;
    hit.t = scaled_hit_t(scaled);
    hit.u = float(scaled.u_det / scaled.det);
    hit.v = float(scaled.v_det / scaled.det);
    return true;
}

PlainVector plain_of(const Vec3d& v) {
    return {v.x(), v.y(), v.z()};
}

// Robust slab test (Williams et al. 2005) of the ray against a box over the open
// interval (t0, t1); the entry parameter goes to `entry`. Forced inline: it is
// the traversal's innermost step, and as a call it cost a tenth of a query.
[[gnu::always_inline]] inline bool slab_overlap(const double origin[3], const double inverse[3],
                                                const bool negative[3], const Box3f& box, double t0,
                                                double t1, double& entry) {
    const float* lo = box.min.data();
    const float* hi = box.max.data();
    const auto side = [&](int axis, bool far) {
        return double(far != negative[axis] ? hi[axis] : lo[axis]);
    };
    double tmin = (side(0, false) - origin[0]) * inverse[0];
    double tmax = (side(0, true) - origin[0]) * inverse[0];
    const double tymin = (side(1, false) - origin[1]) * inverse[1];
    const double tymax = (side(1, true) - origin[1]) * inverse[1];
    if (tmin > tymax || tymin > tmax)
        return false;
    tmin = std::max(tmin, tymin);
    tmax = std::min(tmax, tymax);
    const double tzmin = (side(2, false) - origin[2]) * inverse[2];
    const double tzmax = (side(2, true) - origin[2]) * inverse[2];
    if (tzmin > tmax || tmin > tzmax)
        return false;
    entry = std::max(tmin, tzmin);
    return entry < t1 && std::min(tmax, tzmax) > t0;
}

using Double2 = double __attribute__((vector_size(16)));
using Int2 = int64_t __attribute__((vector_size(16)));

inline Double2 splat(double x) {
    return Double2{x, x};
}

// `slab_overlap` on both boxes of a pair at once (an empty slot's NaN bounds
// fail every comparison, so its entry is never below t1), lane by lane the same
// operations and comparisons (std::max(a, b) is a < b ? b : a, std::min(a, b)
// is b < a ? b : a, so NaNs fall the same way). Bit k of the result tells
// whether child k overlaps; its entry parameter goes to `entry[k]`.
[[gnu::always_inline]] inline int pair_overlap(const ChildBoxPair& pair, const Double2 origin[3],
                                               const Double2 inverse[3], const int near[3],
                                               double t0, double t1, double entry[2]) {
    const auto bound = [&](int side, int axis) {
        const float* b = pair.bounds[side][axis];
        return Double2{double(b[0]), double(b[1])};
    };
    Double2 tmin = (bound(near[0], 0) - origin[0]) * inverse[0];
    Double2 tmax = (bound(1 - near[0], 0) - origin[0]) * inverse[0];
    const Double2 tymin = (bound(near[1], 1) - origin[1]) * inverse[1];
    const Double2 tymax = (bound(1 - near[1], 1) - origin[1]) * inverse[1];
    Int2 fail = (tmin > tymax) | (tymin > tmax);
    tmin = tmin < tymin ? tymin : tmin;
    tmax = tymax < tmax ? tymax : tmax;
    const Double2 tzmin = (bound(near[2], 2) - origin[2]) * inverse[2];
    const Double2 tzmax = (bound(1 - near[2], 2) - origin[2]) * inverse[2];
    fail |= (tzmin > tmax) | (tmin > tzmax);
    const Double2 enter = tmin < tzmin ? tzmin : tmin;
    const Double2 leave = tzmax < tmax ? tzmax : tmax;
    const Int2 open = ~fail & (enter < splat(t1)) & (leave > splat(t0));
    entry[0] = enter[0];
    entry[1] = enter[1];
    return int(open[0] & 1) | int(open[1] & 2);
}

// The best hit of a first-hit search: its place among the leaves (left to
// right) settles ties, `limit` is the interval's end the boxes are tested with.
struct NearestHit {
    RayHit hit;
    size_t key = 0;
    double limit = std::numeric_limits<double>::infinity();

    NearestHit() { hit.t = std::numeric_limits<float>::infinity(); }
};

// Where a walk over the box pairs stands: the slot in hand and the slots
// waiting with their entry parameter (a full tree of 2^31 leaves is 32 deep).
struct PairWalk {
    struct Waiting {
        size_t node;
        int64_t item;
        double entry;
    };
    std::array<Waiting, 72> stack;
    size_t top = 0;
    Waiting current{0, 0, 0};
};

// The ray of one query with what every node test needs.
struct BoxTreeRay {
    const IndexedMesh& mesh;
    const std::vector<BoxNode>& nodes;
    const std::vector<ChildBoxPair>& pairs;
    PlainVector plain_origin;
    PlainVector plain_direction;
    double origin[3];
    double inverse[3];
    bool negative[3];
    // The same per axis for the pair tests: origin and inverse twice, the
    // near side's index (0 minimum, 1 maximum).
    Double2 origin2[3];
    Double2 inverse2[3];
    int near[3];
    double epsilon;
    // Depth of the deepest slots: orders leaves from left to right.
    int depth;

    BoxTreeRay(const IndexedMesh& mesh, const TriangleBoxTree& tree, const Vec3d& o, const Vec3d& d,
               double epsilon)
        : mesh(mesh), nodes(tree.nodes), pairs(tree.child_pairs), plain_origin(plain_of(o)),
          plain_direction(plain_of(d)), epsilon(epsilon), depth(std::bit_width(nodes.size()) - 1) {
        for (int k = 0; k < 3; ++k) {
            origin[k] = o[k];
            inverse[k] = 1. / d[k];
            negative[k] = inverse[k] < 0;
            origin2[k] = splat(origin[k]);
            inverse2[k] = splat(inverse[k]);
            near[k] = negative[k] ? 1 : 0;
        }
    }

    [[gnu::always_inline]] bool overlaps(const BoxNode& node, double t0, double t1,
                                         double& entry) const {
        return node.item != BoxNode::empty &&
               slab_overlap(origin, inverse, negative, node.box, t0, t1, entry);
    }

    // Left-to-right position of a slot among the deepest slots below or at it.
    size_t order_key(size_t node) const {
        const int node_depth = std::bit_width(node + 1) - 1;
        return (node + 1) << (depth - node_depth);
    }

    // The leaf's triangle hit with t > 0, written to `hit`.
    bool leaf_hit(int64_t triangle, RayHit& hit) const {
        const auto f = size_t(triangle);
        if (!plain_triangle_hit(plain_origin, plain_direction, plain_corner(mesh, f, 0),
                                plain_corner(mesh, f, 1), plain_corner(mesh, f, 2), epsilon, hit) ||
            !(hit.t > 0))
            return false;
        hit.face = int32_t(triangle);
        return true;
    }

    // The nearest hit improving on the best so far (smaller t, or the same t
    // further left), nearer child first: the same hit as a left-first walk,
    // found with fewer box tests. Iterative, with boxes waiting on a stack
    // with their entry parameter (a full tree of 2^31 leaves is 32 deep).
    void first_hit(NearestHit& nearest) const {
        double entry = 0;
        if (!overlaps(nodes[0], 0, nearest.limit, entry))
            return;
        if (pairs.empty()) {
            walk_single_boxes(nearest, entry);
            return;
        }
        PairWalk walk;
        walk.current = {0, nodes[0].item, entry};
        walk_box_pairs(nearest, walk, [](size_t) { return true; });
    }

    void leaf_step(NearestHit& nearest, size_t node, int64_t triangle) const {
        RayHit hit;
        if (!leaf_hit(triangle, hit))
            return;
        const size_t key = order_key(node);
        if (hit.t < nearest.hit.t || (hit.t == nearest.hit.t && key < nearest.key)) {
            nearest.hit = hit;
            nearest.key = key;
            // Boxes entered exactly at the best t may still hold a tie further left.
            nearest.limit = std::nextafter(double(hit.t), std::numeric_limits<double>::infinity());
        }
    }

    // The nearest of the listed triangles' hits (smaller t, then further
    // left), taken as the walk's answer without the walk where the walk is
    // sure to reach its leaf; false, with `nearest` left as it was, where it
    // is not. Until the walk reaches that leaf its best hit is another one,
    // no nearer than the runner-up, so its limit is never below the one the
    // runner-up sets. Box tests free of NaN are monotone in the box and in the
    // interval's end: when the leaf's own box is entered before that limit,
    // so is every box above it before any limit the walk holds meanwhile, and
    // every such box waits with an entry no later than the best hit. The walk
    // then reaches the leaf, and nothing it finds can replace it. `triangles`
    // must hold every triangle the ray hits up to the runner-up, which then
    // is the walk's own.
    bool nearest_listed_hit(std::span<const uint32_t> triangles,
                            const std::vector<uint32_t>& leaf_of, NearestHit& nearest) const {
        NearestHit best;
        size_t best_leaf = 0;
        float runner_up = std::numeric_limits<float>::infinity();
        for (const uint32_t triangle : triangles) {
            RayHit hit;
            if (!leaf_hit(triangle, hit))
                continue;
            const size_t leaf = leaf_of[triangle];
            const size_t key = order_key(leaf);
            if (hit.t < best.hit.t || (hit.t == best.hit.t && key < best.key)) {
                runner_up = best.hit.t;
                best.hit = hit;
                best.key = key;
                best_leaf = leaf;
            } else {
                runner_up = std::min(runner_up, hit.t);
            }
        }
        if (best.hit.face >= 0) {
            const double limit =
                std::nextafter(double(runner_up), std::numeric_limits<double>::infinity());
            double entry = 0;
            if (!tests_free_of_nan(best_leaf) || !overlaps(nodes[best_leaf], 0, limit, entry))
                return false;
            best.limit =
                std::nextafter(double(best.hit.t), std::numeric_limits<double>::infinity());
        }
        nearest = best;
        return true;
    }

    // Whether no box test from `leaf` up to the root meets a NaN: the ray is
    // finite, and along an axis it runs parallel to (an infinite inverse) no
    // box on the way has a side on the origin's plane, where 0 * inf arises.
    bool tests_free_of_nan(size_t leaf) const {
        // Squared lengths overflow before a component does: a stricter test.
        if (!std::isfinite(plain_dot(plain_origin, plain_origin)) ||
            !std::isfinite(plain_dot(plain_direction, plain_direction)))
            return false;
        for (int k = 0; k < 3; ++k) {
            if (std::isfinite(inverse[k]))
                continue;
            for (size_t node = leaf;; node = (node - 1) / 2) {
                const Box3f& box = nodes[node].box;
                if (double(box.min[k]) == origin[k] || double(box.max[k]) == origin[k])
                    return false;
                if (node == 0)
                    break;
            }
        }
        return true;
    }

    void walk_single_boxes(NearestHit& nearest, double root_entry) const {
        struct Waiting {
            size_t node;
            double entry;
        };
        std::array<Waiting, 72> stack;
        size_t top = 0;
        stack[top++] = {0, root_entry};
        while (top > 0) {
            const Waiting waiting = stack[--top];
            // Entered after the best hit: nothing better in there.
            if (waiting.entry > nearest.hit.t)
                continue;
            const BoxNode& n = nodes[waiting.node];
            if (n.item >= 0) {
                leaf_step(nearest, waiting.node, n.item);
                continue;
            }
            const size_t left = 2 * waiting.node + 1, right = left + 1;
            double left_entry = 0, right_entry = 0;
            const bool left_open = overlaps(nodes[left], 0, nearest.limit, left_entry);
            const bool right_open = overlaps(nodes[right], 0, nearest.limit, right_entry);
            // The nearer one goes on top.
            if (left_open && right_open && right_entry < left_entry) {
                stack[top++] = {left, left_entry};
                stack[top++] = {right, right_entry};
            } else {
                if (right_open)
                    stack[top++] = {right, right_entry};
                if (left_open)
                    stack[top++] = {left, left_entry};
            }
        }
    }

    // Both children of a slot at a time from the pair copy. The walk goes on
    // into the nearer open child at once (its entry lies below the limit, so
    // the best hit cannot have passed it) while the farther one waits. Starts
    // from `walk`'s current slot, which `keep` must accept; children it turns
    // down count as closed: nothing the walk is after lies below them, and
    // the best hit cannot change before the walk would have dropped them.
    template <class Keep>
    [[gnu::always_inline]] void walk_box_pairs(NearestHit& nearest, PairWalk& walk,
                                               const Keep& keep) const {
        PairWalk::Waiting* stack = walk.stack.data();
        size_t top = walk.top;
        PairWalk::Waiting current = walk.current;
        for (;;) {
            if (current.item < 0) {
                const ChildBoxPair& pair = pairs[current.node];
                const size_t left = 2 * current.node + 1;
                double entries[2];
                int open = pair_overlap(pair, origin2, inverse2, near, 0, nearest.limit, entries);
                if (open != 0)
                    open &= int(keep(left)) | int(keep(left + 1)) << 1;
                if (open == 3) {
                    // Equal entries: left first.
                    const int nearer = entries[1] < entries[0] ? 1 : 0;
                    stack[top++] = {left + size_t(1 - nearer), pair.items[1 - nearer],
                                    entries[1 - nearer]};
                    current = {left + size_t(nearer), pair.items[nearer], entries[nearer]};
                    continue;
                }
                if (open != 0) {
                    const int only = open >> 1;
                    current = {left + size_t(only), pair.items[only], entries[only]};
                    continue;
                }
            } else {
                leaf_step(nearest, current.node, current.item);
            }
            // Entered after the best hit: nothing better in there.
            do {
                if (top == 0)
                    return;
                current = stack[--top];
            } while (current.entry > nearest.hit.t);
        }
    }

    void all_hits(size_t node, std::vector<RayHit>& hits) const {
        const BoxNode& n = nodes[node];
        double entry = 0;
        if (!overlaps(n, 0, std::numeric_limits<double>::infinity(), entry))
            return;
        if (n.item >= 0) {
            RayHit hit;
            if (leaf_hit(n.item, hit))
                hits.push_back(hit);
            return;
        }
        all_hits(2 * node + 1, hits);
        all_hits(2 * node + 2, hits);
    }
};

bool box_contains(const Box3f& box, const Vec3f& p) {
    return (p.array() >= box.min.array()).all() && (p.array() <= box.max.array()).all();
}

float box_squared_distance(const Box3f& box, const Vec3f& p) {
    float d = 0;
    for (int k = 0; k < 3; ++k) {
        const float gap = p[k] < box.min[k]   ? box.min[k] - p[k]
                          : p[k] > box.max[k] ? p[k] - box.max[k]
                                              : 0.f;
        d += gap * gap;
    }
    return d;
}

Vec3f normalised_or_zero(const Vec3f& v) {
    const float n2 = v.squaredNorm();
    return n2 > 0 ? Vec3f(v / std::sqrt(n2)) : v;
}

} // namespace

TriangleBoxTree build_triangle_box_tree(const IndexedMesh& mesh, float inflation) {
    TriangleBoxTree tree;
    const size_t n = mesh.indices.size();
    if (n == 0)
        return tree;
    std::vector<TriangleBoxEntry> entries(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec3f& a = mesh.corner(i, 0);
        const Vec3f& b = mesh.corner(i, 1);
        const Vec3f& c = mesh.corner(i, 2);
        entries[i].triangle = i;
        entries[i].box.min = a.cwiseMin(b).cwiseMin(c) - Vec3f::Constant(inflation);
        entries[i].box.max = a.cwiseMax(b).cwiseMax(c) + Vec3f::Constant(inflation);
        entries[i].centroid = (a + b + c) / 3.f;
    }
    tree.nodes.resize(2 * size_t(round_up_to_power_of_two(n)) - 1);
    build_box_node(tree.nodes, entries, 0, 0, n - 1);
    tree.leaf_of.resize(n);
    for (size_t i = 0; i < tree.nodes.size(); ++i)
        if (tree.nodes[i].item >= 0)
            tree.leaf_of[size_t(tree.nodes[i].item)] = uint32_t(i);
    if (tree.nodes.size() / 2 + 1 > TriangleBoxTree::paired_leaves_max)
        return tree;
    tree.child_pairs.resize(tree.nodes.size() / 2);
    for (size_t i = 0; i < tree.child_pairs.size(); ++i) {
        ChildBoxPair& pair = tree.child_pairs[i];
        for (int k = 0; k < 2; ++k) {
            const BoxNode& child = tree.nodes[2 * i + 1 + size_t(k)];
            pair.items[k] = child.item;
            // NaN closes an empty slot without a test of its item.
            const bool empty = child.item == BoxNode::empty;
            for (int axis = 0; axis < 3; ++axis) {
                pair.bounds[0][axis][k] =
                    empty ? std::numeric_limits<float>::quiet_NaN() : child.box.min[axis];
                pair.bounds[1][axis][k] =
                    empty ? std::numeric_limits<float>::quiet_NaN() : child.box.max[axis];
            }
        }
    }
    return tree;
}

bool ray_box_overlap(const Vec3d& origin, const Vec3d& inverse_direction, const Box3f& box,
                     double t0, double t1) {
    if (box.min.x() > box.max.x())
        return false;
    const double o[3] = {origin.x(), origin.y(), origin.z()};
    const double inverse[3] = {inverse_direction.x(), inverse_direction.y(), inverse_direction.z()};
    const bool negative[3] = {inverse[0] < 0, inverse[1] < 0, inverse[2] < 0};
    double entry = 0;
    return slab_overlap(o, inverse, negative, box, t0, t1, entry);
}

std::optional<RayHit> ray_triangle_hit(const Vec3d& origin, const Vec3d& direction, const Vec3d& a,
                                       const Vec3d& b, const Vec3d& c, double epsilon) {
    RayHit hit;
    if (!plain_triangle_hit(plain_of(origin), plain_of(direction), plain_of(a), plain_of(b),
                            plain_of(c), epsilon, hit))
        return std::nullopt;
    return hit;
}

std::optional<RayHit> ray_first_hit(const IndexedMesh& mesh, const TriangleBoxTree& tree,
                                    const Vec3d& origin, const Vec3d& direction, double epsilon) {
    if (tree.empty())
        return std::nullopt;
    const BoxTreeRay ray(mesh, tree, origin, direction, epsilon);
    NearestHit nearest;
    ray.first_hit(nearest);
    if (nearest.hit.face < 0)
        return std::nullopt;
    return nearest.hit;
}

std::optional<RayHit> ray_first_hit_among(const IndexedMesh& mesh, const TriangleBoxTree& tree,
                                          const Vec3d& origin, const Vec3d& direction,
                                          double epsilon, std::span<const uint32_t> hit_triangles) {
    if (tree.empty() || hit_triangles.empty())
        return std::nullopt;
    const BoxTreeRay ray(mesh, tree, origin, direction, epsilon);
    NearestHit nearest;
    if (ray.pairs.empty()) {
        ray.first_hit(nearest);
    } else if (!ray.nearest_listed_hit(hit_triangles, tree.leaf_of, nearest)) {
        double entry = 0;
        if (!ray.overlaps(tree.nodes[0], 0, nearest.limit, entry))
            return std::nullopt;
        // A slot is kept when it lies on the way from the root to a hit leaf:
        // the leaf's number (slots counted from 1), shifted up by the depth
        // between them. The hit leaves are looked up once, not at every slot.
        struct HitLeaf {
            size_t number;
            int depth;
        };
        constexpr size_t held_leaves = 16;
        std::array<HitLeaf, held_leaves> held;
        std::vector<HitLeaf> spilled;
        const std::span<HitLeaf> leaves =
            hit_triangles.size() <= held_leaves
                ? std::span<HitLeaf>(held.data(), hit_triangles.size())
                : std::span<HitLeaf>((spilled.resize(hit_triangles.size()), spilled));
        for (size_t i = 0; i < hit_triangles.size(); ++i) {
            const size_t number = size_t(tree.leaf_of[hit_triangles[i]]) + 1;
            leaves[i] = {number, int(std::bit_width(number))};
        }
        const auto on_a_hit_path = [&](size_t node) {
            const int depth = std::bit_width(node + 1);
            for (const HitLeaf& leaf : leaves)
                if (leaf.depth >= depth && (leaf.number >> (leaf.depth - depth)) == node + 1)
                    return true;
            return false;
        };
        PairWalk walk;
        walk.current = {0, tree.nodes[0].item, entry};
        ray.walk_box_pairs(nearest, walk, on_a_hit_path);
    }
    if (nearest.hit.face < 0)
        return std::nullopt;
    return nearest.hit;
}

bool ray_all_hits(const IndexedMesh& mesh, const TriangleBoxTree& tree, const Vec3d& origin,
                  const Vec3d& direction, std::vector<RayHit>& hits, double epsilon) {
    hits.clear();
    if (tree.empty())
        return false;
    hits.reserve(8);
    const BoxTreeRay ray(mesh, tree, origin, direction, epsilon);
    ray.all_hits(0, hits);
    std::sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) {
        return a.t < b.t || (a.t == b.t && a.face < b.face);
    });
    return !hits.empty();
}

Vec3f closest_point_on_triangle(const Vec3f& p, const Vec3f& a, const Vec3f& b, const Vec3f& c) {
    const Vec3f ab = b - a;
    const Vec3f ac = c - a;
    const Vec3f ap = p - a;
    const float d1 = ab.dot(ap);
    const float d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const Vec3f bp = p - b;
    const float d3 = ab.dot(bp);
    const float d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    // A zero edge a-b has no region of its own (d1 - d3 would be 0).
    if (a != b && vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const Vec3f cp = p - c;
    const float d5 = ab.dot(cp);
    const float d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float s = 1.f / (va + vb + vc);
    return a + ab * (vb * s) + ac * (vc * s);
}

void closest_triangle_search(const IndexedMesh& mesh, const TriangleBoxTree& tree, size_t node,
                             const Vec3f& p, float lower_bound, float& upper_bound,
                             int64_t& best_face, Vec3f& best_point) {
    if (lower_bound > upper_bound)
        return;
    const BoxNode& n = tree.nodes[node];
    if (n.item >= 0) {
        const size_t f = size_t(n.item);
        const Vec3f c =
            closest_point_on_triangle(p, mesh.corner(f, 0), mesh.corner(f, 1), mesh.corner(f, 2));
        const float d = (p - c).squaredNorm();
        if (d < upper_bound) {
            upper_bound = d;
            best_face = n.item;
            best_point = c;
        }
        return;
    }
    if (n.item != BoxNode::inner)
        return;
    const size_t children[2] = {2 * node + 1, 2 * node + 2};
    bool looked[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        const BoxNode& child = tree.nodes[children[k]];
        if (child.item != BoxNode::empty && box_contains(child.box, p)) {
            closest_triangle_search(mesh, tree, children[k], p, lower_bound, upper_bound, best_face,
                                    best_point);
            looked[k] = true;
        }
    }
    float distance[2];
    for (int k = 0; k < 2; ++k) {
        const BoxNode& child = tree.nodes[children[k]];
        distance[k] = child.item == BoxNode::empty ? std::numeric_limits<float>::infinity()
                                                   : box_squared_distance(child.box, p);
    }
    const int order[2] = {distance[1] > distance[0] ? 0 : 1, distance[1] > distance[0] ? 1 : 0};
    for (const int k : order)
        if (!looked[k] && distance[k] < upper_bound)
            closest_triangle_search(mesh, tree, children[k], p, lower_bound, upper_bound, best_face,
                                    best_point);
}

bool any_triangle_within(const IndexedMesh& mesh, const TriangleBoxTree& tree, const Vec3f& point,
                         float squared_radius) {
    if (tree.empty())
        return false;
    float upper = squared_radius;
    int64_t face = -1;
    Vec3f best = Vec3f::Constant(std::numeric_limits<float>::quiet_NaN());
    closest_triangle_search(mesh, tree, 0, point, 0.f, upper, face, best);
    return best.allFinite();
}

Vec3f triangle_unit_normal(const IndexedMesh& mesh, size_t face) {
    const Vec3f& a = mesh.corner(face, 0);
    const Vec3f& b = mesh.corner(face, 1);
    const Vec3f& c = mesh.corner(face, 2);
    return normalised_or_zero(normalised_or_zero((b - a).cross(c - b)));
}

} // namespace Plyvex
