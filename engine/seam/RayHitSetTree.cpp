#include "engine/seam/RayHitSetTree.hpp"

#include "engine/seam/RayTriangleTest.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Plyvex {

namespace {

constexpr uint32_t leaf_size = 4;
constexpr int bin_count = 16;
// Past this depth splits go to the median, which bounds the walk's stack.
constexpr int sah_depth_max = 40;

float half_area(const Box3f& box) {
    if (box.min.x() > box.max.x())
        return 0;
    const Vec3f e = box.max - box.min;
    return e.x() * e.y() + e.y() * e.z() + e.z() * e.x();
}

// Builds the pairs straight from the triangle ranges, depth first, so no
// second node list is held beside them: the tree is built while the slice
// is at its peak memory.
struct Builder {
    RayHitSetTree& tree;
    // Padded triangle boxes.
    std::vector<Box3f> boxes;

    Vec3f centre(uint32_t t) const { return (boxes[t].min + boxes[t].max) / 2.f; }

    Box3f box_of(uint32_t first, uint32_t count) const {
        Box3f box;
        for (uint32_t i = first; i < first + count; ++i)
            box.extend(boxes[tree.triangles[i]]);
        return box;
    }

    // The split position in [first, first + count) after partitioning, or 0
    // to keep the node a leaf.
    uint32_t split(uint32_t first, uint32_t count, int depth) {
        // Two triangles cost about what a box pair does, at half the pairs.
        if (count <= 2)
            return 0;
        uint32_t* begin = tree.triangles.data() + first;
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

    void set_bounds(uint32_t pair, int k, const Box3f& box) {
        for (int axis = 0; axis < 3; ++axis) {
            tree.pairs[pair].bounds[0][axis][k] = box.min[axis];
            tree.pairs[pair].bounds[1][axis][k] = box.max[axis];
        }
    }

    // Side k of `pair` becomes triangles [first, first + count): a leaf, or a
    // new pair holding the two halves.
    void fill_side(uint32_t pair, int k, uint32_t first, uint32_t count, int depth) {
        set_bounds(pair, k, box_of(first, count));
        const uint32_t at = count > 1 ? split(first, count, depth) : 0;
        if (at == 0) {
            tree.pairs[pair].child[k] = first;
            tree.pairs[pair].count[k] = count;
            return;
        }
        const auto inner = uint32_t(tree.pairs.size());
        tree.pairs.emplace_back();
        tree.pairs[pair].child[k] = inner;
        tree.pairs[pair].count[k] = 0;
        fill_side(inner, 0, first, at, depth + 1);
        fill_side(inner, 1, first + at, count - at, depth + 1);
    }
};

using Double2 = double __attribute__((vector_size(16)));
using Int2 = int64_t __attribute__((vector_size(16)));

// The ray of one query: per axis the origin, the inverse direction (a huge
// finite one for a zero component, so that no slab test meets 0 * inf) and
// which side of a box it meets first.
struct SlabRay {
    Double2 origin[3];
    Double2 inverse[3];
    int near[3];

    SlabRay(const Vec3d& o, const Vec3d& d) {
        for (int k = 0; k < 3; ++k) {
            const double inv = d[k] != 0 ? 1. / d[k] : std::copysign(1e300, d[k]);
            origin[k] = Double2{o[k], o[k]};
            inverse[k] = Double2{inv, inv};
            near[k] = inv < 0 ? 1 : 0;
        }
    }

    // Bit k: whether the ray may cross child k's box at t >= 0.
    int may_cross(const RayHitSetTree::Pair& pair) const {
        Double2 enter = {0, 0};
        Double2 leave = {std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::infinity()};
        for (int k = 0; k < 3; ++k) {
            const float* a = pair.bounds[near[k]][k];
            const float* b = pair.bounds[1 - near[k]][k];
            const Double2 ta = (Double2{double(a[0]), double(a[1])} - origin[k]) * inverse[k];
            const Double2 tb = (Double2{double(b[0]), double(b[1])} - origin[k]) * inverse[k];
            enter = ta > enter ? ta : enter;
            leave = tb < leave ? tb : leave;
        }
        const Int2 open = enter <= leave;
        return int(open[0] & 1) | int(open[1] & 2);
    }
};

} // namespace

RayHitSetTree build_ray_hit_set_tree(const IndexedMesh& mesh) {
    RayHitSetTree tree;
    const size_t n = mesh.indices.size();
    if (n == 0)
        return tree;
    Builder builder{tree, std::vector<Box3f>(n)};
    for (size_t i = 0; i < n; ++i) {
        const Vec3f& a = mesh.corner(i, 0);
        const Vec3f& b = mesh.corner(i, 1);
        const Vec3f& c = mesh.corner(i, 2);
        Box3f& box = builder.boxes[i];
        box.min = a.cwiseMin(b).cwiseMin(c);
        box.max = a.cwiseMax(b).cwiseMax(c);
        // Far above the rounding of a hit point or a slab test.
        const Vec3f pad =
            box.min.cwiseAbs().cwiseMax(box.max.cwiseAbs()) * 1e-5f + Vec3f::Constant(1e-4f);
        box.min -= pad;
        box.max += pad;
    }
    tree.triangles.resize(n);
    for (size_t i = 0; i < n; ++i)
        tree.triangles[i] = uint32_t(i);
    // A tree of n leaves has n - 1 inner nodes; reserving keeps the pairs
    // from being copied as they grow.
    tree.pairs.reserve(n);
    tree.pairs.emplace_back();
    const auto count = uint32_t(n);
    const uint32_t at = count > 1 ? builder.split(0, count, 0) : 0;
    if (at == 0) {
        // A root that is a leaf sits beside an empty box (minimum above
        // maximum), which no ray crosses.
        builder.set_bounds(0, 0, builder.box_of(0, count));
        builder.set_bounds(0, 1, Box3f());
        tree.pairs[0].child[0] = 0;
        tree.pairs[0].count[0] = count;
        return tree;
    }
    builder.fill_side(0, 0, 0, at, 1);
    builder.fill_side(0, 1, at, count - at, 1);
    return tree;
}

bool ray_hit_triangles(const IndexedMesh& mesh, const RayHitSetTree& tree, const Vec3d& origin,
                       const Vec3d& direction, double epsilon, std::vector<uint32_t>& hits) {
    hits.clear();
    if (tree.pairs.empty())
        return false;
    const SlabRay ray(origin, direction);
    const PlainVector plain_origin{origin.x(), origin.y(), origin.z()};
    const PlainVector plain_direction{direction.x(), direction.y(), direction.z()};
    std::array<uint32_t, 2 * sah_depth_max + 64> stack;
    size_t top = 0;
    uint32_t current = 0;
    for (;;) {
        const RayHitSetTree::Pair& pair = tree.pairs[current];
        const int open = ray.may_cross(pair);
        for (int k = 0; k < 2; ++k) {
            if (!(open & (1 << k)))
                continue;
            if (pair.count[k] == 0) {
                stack[top++] = pair.child[k];
                continue;
            }
            for (uint32_t i = pair.child[k]; i < pair.child[k] + pair.count[k]; ++i) {
                const uint32_t f = tree.triangles[i];
                ScaledTriangleHit hit;
                if (scaled_triangle_hit(plain_origin, plain_direction, plain_corner(mesh, f, 0),
                                        plain_corner(mesh, f, 1), plain_corner(mesh, f, 2), epsilon,
                                        hit) &&
                    scaled_hit_t(hit) > 0)
                    hits.push_back(f);
            }
        }
        if (top == 0)
            return !hits.empty();
        current = stack[--top];
    }
}

} // namespace Plyvex
