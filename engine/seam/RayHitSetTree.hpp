#pragma once

// Which triangles of a mesh a ray hits, found through a surface-area split box
// tree: the set that lets a first-hit walk of a TriangleBoxTree skip every
// subtree without a hit. The walk's own median tree holds its tie order; this
// one only has to find the hits fast, and most probes hit nothing at all.
//
// Boxes are padded well beyond the rounding of the slab tests, so no triangle
// whose own test reports a hit is ever passed over.

#include "engine/model/IndexedMesh.hpp"
#include "engine/seam/TriangleBoxTree.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

struct RayHitSetTree {
    // The two children of an inner node side by side, so that one step tests
    // both boxes together: bounds as [minimum, maximum][axis][child].
    struct Pair {
        float bounds[2][3][2];
        // A child's pair index when its count is 0, else its first triangle in
        // `triangles`.
        uint32_t child[2] = {0, 0};
        uint32_t count[2] = {0, 0};
    };
    std::vector<Pair> pairs;
    std::vector<uint32_t> triangles;
};

RayHitSetTree build_ray_hit_set_tree(const IndexedMesh& mesh);

// Replaces `hits` by the triangles `ray_triangle_hit` hits at t > 0, in no
// particular order; true when there is any.
bool ray_hit_triangles(const IndexedMesh& mesh, const RayHitSetTree& tree, const Vec3d& origin,
                       const Vec3d& direction, double epsilon, std::vector<uint32_t>& hits);

} // namespace Plyvex
