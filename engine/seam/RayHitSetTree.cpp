#include "engine/seam/RayHitSetTree.hpp"

#include "engine/seam/FloatLanes.hpp"
#include "engine/seam/RayTriangleTest.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace Plyvex {

namespace {

constexpr uint32_t leaf_size = 4;
constexpr int bin_count = 16;
// Past this depth splits go to the median, which bounds the walk's stack.
constexpr int sah_depth_max = 40;
// Nodes over this many triangles build their subtrees side by side.
constexpr uint32_t parallel_build_min = 2048;
// The boxes' widening for ray pairs, as a share of the mesh's size and place.
constexpr float pair_widening_share = 2e-6f;

float half_area(const Box3f& box) {
    if (box.min.x() > box.max.x())
        return 0;
    const Vec3f e = box.max - box.min;
    return e.x() * e.y() + e.y() * e.z() + e.z() * e.x();
}

// Builds the nodes straight from the triangle ranges, depth first. The
// subtrees of a node over many triangles are built side by side, each into a
// list of its own (their triangle ranges are apart), and appended in order:
// the same nodes in the same places as one walk would lay down.
struct Builder {
    std::vector<RayHitSetTree::Node>& nodes;
    std::vector<uint32_t>& triangles;
    // Padded triangle boxes.
    const std::vector<Box3f>& boxes;

    Vec3f centre(uint32_t t) const { return (boxes[t].min + boxes[t].max) / 2.f; }

    Box3f box_of(uint32_t first, uint32_t count) const {
        Box3f box;
        for (uint32_t i = first; i < first + count; ++i)
            box.extend(boxes[triangles[i]]);
        return box;
    }

    // The split position in [first, first + count) after partitioning, or 0
    // to keep the node a leaf.
    uint32_t split(uint32_t first, uint32_t count, int depth) {
        // A triangle's ray test costs more than a node's box tests: only a
        // lone triangle is a leaf from the start.
        if (count <= 1)
            return 0;
        uint32_t* begin = triangles.data() + first;
        uint32_t* end = begin + count;
        Box3f centre_box;
        for (uint32_t* t = begin; t != end; ++t)
            centre_box.extend(Box3f{centre(*t), centre(*t)});
        const Vec3f extent = centre_box.max - centre_box.min;
        int axis = 0;
        if (extent.y() > extent[axis])
            axis = 1;
        if (extent.z() > extent[axis])
            axis = 2;
        if (!(extent[axis] > 0))
            return count > leaf_size ? median(begin, end, axis) : 0;
        if (depth >= sah_depth_max)
            return median(begin, end, axis);
        const float low = centre_box.min[axis];
        const float scale = float(bin_count) / extent[axis];
        const auto bin_of = [&](uint32_t t) {
            return std::min(bin_count - 1, int((centre(t)[axis] - low) * scale));
        };
        std::array<Box3f, bin_count> bin_boxes;
        std::array<uint32_t, bin_count> bin_sizes{};
        for (uint32_t* t = begin; t != end; ++t) {
            const int b = bin_of(*t);
            bin_boxes[size_t(b)].extend(boxes[*t]);
            ++bin_sizes[size_t(b)];
        }
        std::array<float, bin_count> right_cost{};
        Box3f right;
        uint32_t right_size = 0;
        for (int b = bin_count - 1; b > 0; --b) {
            right.extend(bin_boxes[size_t(b)]);
            right_size += bin_sizes[size_t(b)];
            right_cost[size_t(b)] = half_area(right) * float(right_size);
        }
        Box3f left;
        uint32_t left_size = 0;
        float best = std::numeric_limits<float>::max();
        int best_bin = 0;
        for (int b = 1; b < bin_count; ++b) {
            left.extend(bin_boxes[size_t(b - 1)]);
            left_size += bin_sizes[size_t(b - 1)];
            if (left_size == 0 || left_size == count)
                continue;
            const float cost = half_area(left) * float(left_size) + right_cost[size_t(b)];
            if (cost < best) {
                best = cost;
                best_bin = b;
            }
        }
        Box3f whole;
        for (const Box3f& box : bin_boxes)
            whole.extend(box);
        // A leaf tests its triangles at about the cost of a box each.
        if (count <= leaf_size && !(best < half_area(whole) * float(count)))
            return 0;
        if (best_bin == 0)
            return median(begin, end, axis);
        uint32_t* middle =
            std::partition(begin, end, [&](uint32_t t) { return bin_of(t) < best_bin; });
        return uint32_t(middle - begin);
    }

    uint32_t median(uint32_t* begin, uint32_t* end, int axis) {
        uint32_t* middle = begin + (end - begin) / 2;
        std::nth_element(begin, middle, end, [&](uint32_t a, uint32_t b) {
            const float ca = centre(a)[axis], cb = centre(b)[axis];
            return ca < cb || (ca == cb && a < b);
        });
        return uint32_t(middle - begin);
    }

    void set_bounds(uint32_t node, size_t k, const Box3f& box) {
        for (int axis = 0; axis < 3; ++axis) {
            nodes[node].bounds[0][axis][k] = box.min[axis];
            nodes[node].bounds[1][axis][k] = box.max[axis];
        }
    }

    // A new node over triangles [first, first + count), split at `at`: its
    // children are the two halves' halves, or a half itself where that stays
    // a leaf. Returns the node's index.
    uint32_t make_node(uint32_t first, uint32_t count, uint32_t at, int depth) {
        struct Range {
            uint32_t first, count, at;
        };
        std::array<Range, 4> children;
        size_t used = 0;
        for (const auto& [half_first, half_count] :
             {std::pair{first, at}, std::pair{first + at, count - at}}) {
            const uint32_t half_at = half_count > 1 ? split(half_first, half_count, depth + 1) : 0;
            if (half_at == 0) {
                children[used++] = {half_first, half_count, 0};
                continue;
            }
            for (const auto& [quarter_first, quarter_count] :
                 {std::pair{half_first, half_at},
                  std::pair{half_first + half_at, half_count - half_at}})
                children[used++] = {
                    quarter_first, quarter_count,
                    quarter_count > 1 ? split(quarter_first, quarter_count, depth + 2) : 0};
        }
        const auto node = uint32_t(nodes.size());
        nodes.emplace_back();
        std::array<std::vector<RayHitSetTree::Node>, 4> subtrees;
        if (count >= parallel_build_min)
            tbb::parallel_for(size_t(0), used, [&](size_t k) {
                const Range& range = children[k];
                if (range.at == 0)
                    return;
                subtrees[k].reserve(range.count);
                Builder{subtrees[k], triangles, boxes}.make_node(range.first, range.count, range.at,
                                                                 depth + 2);
            });
        for (size_t k = 0; k < 4; ++k) {
            if (k >= used) {
                set_bounds(node, k, Box3f());
                continue;
            }
            const Range& range = children[k];
            set_bounds(node, k, box_of(range.first, range.count));
            if (range.at == 0) {
                nodes[node].child[k] = range.first;
                nodes[node].count[k] = range.count;
                continue;
            }
            const uint32_t inner = subtrees[k].empty()
                                       ? make_node(range.first, range.count, range.at, depth + 2)
                                       : append_subtree(subtrees[k]);
            nodes[node].child[k] = inner;
            nodes[node].count[k] = 0;
        }
        return node;
    }

    // Appends a subtree built on its own (its root first) and returns where
    // its root went. An inner child slot points at a node after its root,
    // so a node index of 0 is an empty slot and stays one.
    uint32_t append_subtree(std::vector<RayHitSetTree::Node>& subtree) {
        const auto offset = uint32_t(nodes.size());
        for (RayHitSetTree::Node& n : subtree)
            for (size_t k = 0; k < 4; ++k)
                if (n.count[k] == 0 && n.child[k] != 0)
                    n.child[k] += offset;
        nodes.insert(nodes.end(), subtree.begin(), subtree.end());
        subtree = std::vector<RayHitSetTree::Node>();
        return offset;
    }
};

// The far side of a slab is taken this much further: a slab test in single
// precision rounds three times per side, and this covers their relative error
// (1 + 2 gamma(3) suffices), so no box the exact ray meets is ever rejected.
constexpr float far_widening = 1.000001f;

// The ray of one query: per axis the origin, the inverse direction (a huge
// finite one for a zero component, so that no slab test meets 0 * inf) and
// which side of a box it meets first; and how far along it a box still
// matters.
struct SlabRay {
    Float4 origin[3];
    Float4 inverse[3];
    int near[3];
    // Boxes entered past this are skipped: the ray's second-nearest hit so
    // far. A triangle's hit point lies in its padded box, so a box holding a
    // hit up to there is entered before it, and the widening of the far side
    // covers the rounding of that entry too.
    float limit = std::numeric_limits<float>::infinity();

    SlabRay() = default;
    SlabRay(const Vec3f& o, const Vec3f& d) {
        for (int k = 0; k < 3; ++k) {
            const float inv = d[k] != 0 ? 1.f / d[k] : std::copysign(1e30f, d[k]);
            origin[k] = Float4{} + o[k];
            inverse[k] = Float4{} + inv;
            near[k] = inv < 0 ? 1 : 0;
        }
    }

    // Bit k: whether the ray may cross child k's box at 0 <= t <= limit. A
    // NaN bound (a component too small to invert meeting a zero distance)
    // never narrows the span.
    int may_cross(const RayHitSetTree::Node& node) const {
        Float4 enter = {0, 0, 0, 0};
        Float4 leave = Float4{} + limit;
        for (int k = 0; k < 3; ++k) {
            const Float4 a = load_float4(node.bounds[near[k]][k]);
            const Float4 b = load_float4(node.bounds[1 - near[k]][k]);
            const Float4 ta = (a - origin[k]) * inverse[k];
            const Float4 tb = (b - origin[k]) * inverse[k];
            enter = ta > enter ? ta : enter;
            leave = tb < leave ? tb : leave;
        }
        return lane_mask(enter <= leave * far_widening);
    }
};

void lay_out_leaf_triangles(const IndexedMesh& mesh, RayHitSetTree& tree) {
    tree.leaf_triangles.resize(tree.triangles.size());
    for (size_t i = 0; i < tree.triangles.size(); ++i) {
        const size_t f = tree.triangles[i];
        const PlainVector a = plain_corner(mesh, f, 0);
        tree.leaf_triangles[i] = {a, plain_minus(plain_corner(mesh, f, 1), a),
                                  plain_minus(plain_corner(mesh, f, 2), a)};
    }
}

} // namespace

RayHitSetTree build_ray_hit_set_tree(const IndexedMesh& mesh) {
    RayHitSetTree tree;
    const size_t n = mesh.indices.size();
    if (n == 0)
        return tree;
    std::vector<Box3f> boxes(n);
    Builder builder{tree.nodes, tree.triangles, boxes};
    Box3f whole;
    for (size_t i = 0; i < n; ++i) {
        const Vec3f& a = mesh.corner(i, 0);
        const Vec3f& b = mesh.corner(i, 1);
        const Vec3f& c = mesh.corner(i, 2);
        Box3f& box = boxes[i];
        box.min = a.cwiseMin(b).cwiseMin(c);
        box.max = a.cwiseMax(b).cwiseMax(c);
        // Far above the rounding of a hit point or a slab test.
        const Vec3f pad =
            box.min.cwiseAbs().cwiseMax(box.max.cwiseAbs()) * 1e-5f + Vec3f::Constant(1e-4f);
        box.min -= pad;
        box.max += pad;
        whole.extend(box);
    }
    // Millionths of the mesh's size and of its distance from the origin: far
    // above the rounding of a coordinate there, below the padding.
    const Vec3f far = whole.min.cwiseAbs().cwiseMax(whole.max.cwiseAbs());
    tree.pair_widening = ((whole.max - whole.min).norm() + far.norm()) * pair_widening_share;
    for (Box3f& box : boxes) {
        box.min -= Vec3f::Constant(tree.pair_widening);
        box.max += Vec3f::Constant(tree.pair_widening);
    }
    tree.centre = (whole.min + whole.max) / 2.f;
    tree.reach = (whole.max - whole.min).norm() / 2.f + tree.pair_widening;
    tree.triangles.resize(n);
    for (size_t i = 0; i < n; ++i)
        tree.triangles[i] = uint32_t(i);
    // Every inner node has two children or more, so there are fewer inner
    // nodes than leaves, which hold a triangle or more; reserving keeps the
    // nodes from being copied as they grow (the pages never reached stay
    // untouched).
    tree.nodes.reserve(n);
    const auto count = uint32_t(n);
    const uint32_t at = count > 1 ? builder.split(0, count, 0) : 0;
    if (at == 0) {
        // A root that is a leaf sits beside empty boxes, which no ray crosses.
        tree.nodes.emplace_back();
        builder.set_bounds(0, 0, builder.box_of(0, count));
        for (size_t k = 1; k < 4; ++k)
            builder.set_bounds(0, k, Box3f());
        tree.nodes[0].child[0] = 0;
        tree.nodes[0].count[0] = count;
    } else {
        builder.make_node(0, count, at, 0);
    }
    lay_out_leaf_triangles(mesh, tree);
    return tree;
}

namespace {

// The rays from `origin` along each of `directions`, in one walk: a node is
// entered when any of the first `Walked` rays (all, or just the first) may
// cross its box before its second-nearest hit found so far (the latest of
// those of all rays when only the first is walked), and each triangle there
// is tested against the rays whose own box test let it through (the first
// ray's when only it is walked).
template <size_t N, size_t Walked>
void collect_hits(const RayHitSetTree& tree, const Vec3f& origin,
                  const std::array<const Vec3f*, N>& directions, double epsilon,
                  const std::array<std::vector<uint32_t>*, N>& hits) {
    static_assert(Walked == N || Walked == 1);
    for (std::vector<uint32_t>* h : hits)
        h->clear();
    if (tree.nodes.empty())
        return;
    const PlainVector plain_origin{origin.x(), origin.y(), origin.z()};
    std::array<SlabRay, Walked> rays;
    std::array<float, N> nearest, second;
    nearest.fill(std::numeric_limits<float>::infinity());
    second.fill(std::numeric_limits<float>::infinity());
    std::array<PlainVector, N> plain_directions;
    for (size_t r = 0; r < N; ++r) {
        if (r < Walked)
            rays[r] = SlabRay(origin, *directions[r]);
        const Vec3f& d = *directions[r];
        plain_directions[r] = {d.x(), d.y(), d.z()};
    }
    // A node takes up two levels of splits and leaves at most three children
    // waiting.
    std::array<uint32_t, 3 * (sah_depth_max + 64) / 2 + 4> stack;
    size_t top = 0;
    uint32_t current = 0;
    for (;;) {
        const RayHitSetTree::Node& node = tree.nodes[current];
        std::array<int, Walked> opens;
        int open = 0;
        for (size_t r = 0; r < Walked; ++r)
            open |= opens[r] = rays[r].may_cross(node);
        for (; open != 0; open &= open - 1) {
            const auto k = size_t(std::countr_zero(unsigned(open)));
            if (node.count[k] == 0) {
                stack[top++] = node.child[k];
                continue;
            }
            for (uint32_t i = node.child[k]; i < node.child[k] + node.count[k]; ++i) {
                const RayHitSetTree::LeafTriangle& triangle = tree.leaf_triangles[i];
                const TriangleFrame frame =
                    edge_triangle_frame(plain_origin, triangle.a, triangle.e1, triangle.e2);
                const double t_det = plain_dot(frame.e2, frame.q);
                for (size_t r = 0; r < N; ++r) {
                    ScaledTriangleHit hit;
                    if (!(opens[Walked == 1 ? 0 : r] >> k & 1) ||
                        !scaled_frame_hit_ahead(frame, t_det, plain_directions[r], epsilon, hit))
                        continue;
                    const float t = scaled_hit_t(hit);
                    if (!(t > 0))
                        continue;
                    hits[r]->push_back(tree.triangles[i]);
                    if (t < nearest[r]) {
                        second[r] = nearest[r];
                        nearest[r] = t;
                    } else if (t < second[r]) {
                        second[r] = t;
                    }
                    if constexpr (Walked == N)
                        rays[r].limit = second[r];
                    else
                        rays[0].limit = *std::max_element(second.begin(), second.end());
                }
            }
        }
        if (top == 0)
            return;
        current = stack[--top];
    }
}

// Whether every hit of the ray from `origin` along `second` lies within half
// the tree's pair widening of the ray along `first` at the same parameter:
// a hit lies within the tree's reach of its centre.
bool pair_within_widening(const RayHitSetTree& tree, const Vec3f& origin, const Vec3f& first,
                          const Vec3f& second) {
    const Vec3d o = origin.cast<double>(), w1 = first.cast<double>(), w2 = second.cast<double>();
    const double farthest = (o - tree.centre.cast<double>()).norm() + double(tree.reach);
    const double length = w2.norm();
    // Twice over for the rounding of this test and of the widened boxes.
    return length > 0 && 2 * farthest * (w1 - w2).norm() / length <= 0.5 * tree.pair_widening;
}

} // namespace

bool ray_hit_triangles(const RayHitSetTree& tree, const Vec3f& origin, const Vec3f& direction,
                       double epsilon, std::vector<uint32_t>& hits) {
    collect_hits<1, 1>(tree, origin, {&direction}, epsilon, {&hits});
    return !hits.empty();
}

void ray_pair_hit_triangles(const RayHitSetTree& tree, const Vec3f& origin, const Vec3f& first,
                            const Vec3f& second, double epsilon, std::vector<uint32_t>& first_hits,
                            std::vector<uint32_t>& second_hits) {
    if (pair_within_widening(tree, origin, first, second))
        collect_hits<2, 1>(tree, origin, {&first, &second}, epsilon, {&first_hits, &second_hits});
    else
        collect_hits<2, 2>(tree, origin, {&first, &second}, epsilon, {&first_hits, &second_hits});
}

} // namespace Plyvex
