#pragma once

// A balanced box tree over the triangles of an indexed mesh, stored as one
// implicit array, with the ray and distance queries the seam placer asks of
// meshes: the first hit of a ray, every hit of a ray, and whether any triangle
// comes within a radius of a point.
//
// The tree keeps no geometry: every query takes the mesh the tree was built
// from, which must stay unchanged while the tree is used. Built once, the tree
// is only read; queries keep their state per call and may run concurrently.

#include "engine/geometry/Vec.hpp"
#include "engine/model/IndexedMesh.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace Plyvex {

// Axis-aligned box in single precision; the default box is empty (min above max).
struct Box3f {
    Vec3f min = Vec3f::Constant(std::numeric_limits<float>::max());
    Vec3f max = Vec3f::Constant(-std::numeric_limits<float>::max());

    void extend(const Box3f& other) {
        min = min.cwiseMin(other.min);
        max = max.cwiseMax(other.max);
    }
};

// One slot of the tree array: the children of slot i are 2i + 1 and 2i + 2.
struct BoxNode {
    static constexpr int64_t inner = -2;
    static constexpr int64_t empty = -1;

    // A triangle's index for a leaf, `inner` or `empty`.
    int64_t item = empty;
    // A leaf's triangle box, the union of the boxes below an inner node, an
    // empty box for an empty slot.
    Box3f box;
};

// The two children of one slot side by side, boxes as coordinate pairs (left,
// right): a ray step reads one cache line and tests both boxes together.
struct alignas(64) ChildBoxPair {
    // [0] the boxes' minima, [1] their maxima, per axis.
    float bounds[2][3][2];
    int64_t items[2];
};

struct TriangleBoxTree {
    // 2P - 1 slots for n triangles, P the smallest power of two not below n;
    // none for a mesh without triangles.
    std::vector<BoxNode> nodes;
    // The children of slot i at i, for every slot that has children: a copy of
    // their boxes for the first-hit walk, kept for trees of at most
    // `paired_leaves_max` leaves only. Larger trees outgrow the caches, where
    // testing both boxes in full costs more than the single tests with their
    // early exits (the seam placer's meshes stay below).
    std::vector<ChildBoxPair> child_pairs;
    static constexpr size_t paired_leaves_max = 16384;
    // The slot of each triangle's leaf.
    std::vector<uint32_t> leaf_of;

    bool empty() const { return nodes.empty(); }
};

// A ray crossing a triangle: the point is origin + t * direction, u and v are
// the weights of the triangle's second and third corners there.
struct RayHit {
    int32_t face = -1;
    // Always -1: the meshes here are one group.
    int32_t group = -1;
    float u = 0;
    float v = 0;
    float t = 0;
};

// Splits at the median centroid along the box's longest axis (z only when
// strictly longest, then y when strictly longer than x). Every triangle box
// grows by `inflation` (mm) on all six sides.
TriangleBoxTree build_triangle_box_tree(const IndexedMesh& mesh, float inflation);

// The nearest hit with t > 0 (the direction need not be unit length); of hits
// at the same t the one in the left subtree. Parallel rays (|det| <= epsilon)
// miss.
std::optional<RayHit> ray_first_hit(const IndexedMesh& mesh, const TriangleBoxTree& tree,
                                    const Vec3d& origin, const Vec3d& direction, double epsilon);

// `ray_first_hit` where `hit_triangles` holds every triangle the ray hits at
// 0 < t up to its second-nearest hit (others may be there too): the walk takes
// the same steps but passes over the subtrees without any of them at once,
// which cannot change its answer since they would leave the best hit as it
// is. Most often there is no walk at all: the nearest listed hit is the
// answer when the box tests are sure to let the walk reach it. (Trees without
// the paired boxes are walked in full.)
std::optional<RayHit> ray_first_hit_among(const IndexedMesh& mesh, const TriangleBoxTree& tree,
                                          const Vec3d& origin, const Vec3d& direction,
                                          double epsilon, std::span<const uint32_t> hit_triangles);

// Replaces `hits` by every hit with t > 0, by increasing t (equal t by face);
// true when there is any.
bool ray_all_hits(const IndexedMesh& mesh, const TriangleBoxTree& tree, const Vec3d& origin,
                  const Vec3d& direction, std::vector<RayHit>& hits, double epsilon);

// Whether some triangle has a point strictly closer to `point` than the square
// root of `squared_radius`.
bool any_triangle_within(const IndexedMesh& mesh, const TriangleBoxTree& tree, const Vec3f& point,
                         float squared_radius);

// (B - A) x (C - B) normalised twice (a degenerate triangle gives zero).
Vec3f triangle_unit_normal(const IndexedMesh& mesh, size_t face);

// The building blocks of the queries.

// Robust slab test of a ray (origin, 1 / direction per axis) against a box
// over the open interval (t0, t1) of ray parameters; an empty box never overlaps.
bool ray_box_overlap(const Vec3d& origin, const Vec3d& inverse_direction, const Box3f& box,
                     double t0, double t1);

// Moller-Trumbore without culling, in double precision: the hit at any t, or
// none when the ray passes beside the triangle or parallel to its plane.
std::optional<RayHit> ray_triangle_hit(const Vec3d& origin, const Vec3d& direction, const Vec3d& a,
                                       const Vec3d& b, const Vec3d& c, double epsilon);

// The point of triangle (a, b, c) nearest to p, by the triangle's Voronoi regions.
Vec3f closest_point_on_triangle(const Vec3f& p, const Vec3f& a, const Vec3f& b, const Vec3f& c);

// Branch-and-bound search below `node` for the triangle nearest to p: a
// triangle strictly closer than `upper_bound` (squared) lowers it and becomes
// the best, with its nearest point.
void closest_triangle_search(const IndexedMesh& mesh, const TriangleBoxTree& tree, size_t node,
                             const Vec3f& p, float lower_bound, float& upper_bound,
                             int64_t& best_face, Vec3f& best_point);

} // namespace Plyvex
