#pragma once

// Which triangles of a mesh a ray hits, found through a surface-area split box
// tree: the set that lets a first-hit walk of a TriangleBoxTree skip every
// subtree without a hit. The walk's own median tree holds its tie order; this
// one only has to find the hits fast, and most probes hit nothing at all.
//
// Four boxes are tested at once, in single precision with the far side of each
// slab widened past the rounding of the test, so the test never rejects a box
// the exact ray meets. Boxes are padded well beyond the rounding of the
// triangle test besides, so no triangle whose own test reports a hit is ever
// passed over. The tree keeps its own copy of the triangles, in the order its
// leaves list them, so its queries do not read the mesh.

#include "engine/model/IndexedMesh.hpp"
#include "engine/seam/RayTriangleTest.hpp"
#include "engine/seam/TriangleBoxTree.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

struct RayHitSetTree {
    // Up to four children of an inner node side by side, so that one step
    // tests all their boxes together: bounds as [minimum, maximum][axis][child].
    // An unused child has an empty box (minimum above maximum).
    struct alignas(64) Node {
        float bounds[2][3][4];
        // A child's node index when its count is 0, else its first triangle in
        // `triangles`.
        uint32_t child[4] = {0, 0, 0, 0};
        uint32_t count[4] = {0, 0, 0, 0};
    };
    // A leaf's triangle as its ray test reads it, in double precision:
    // its first corner and its two edges from there.
    struct LeafTriangle {
        PlainVector a, e1, e2;
    };
    std::vector<Node> nodes;
    std::vector<uint32_t> triangles;
    // The triangle of each entry of `triangles`, beside it in the walk's
    // order: a leaf reads neither the mesh's corner indices nor its scattered
    // corners.
    std::vector<LeafTriangle> leaf_triangles;
    // Every box is wider by `pair_widening` (mm) than a triangle's own test
    // needs, so that one ray's walk enters every box holding a hit of a second
    // ray from its origin while the two stay within half of that of each other
    // up to the hit (see ray_pair_hit_triangles). `centre` and `reach` (from
    // it past the boxes' farthest corner) bound how far from an origin a hit
    // lies.
    float pair_widening = 0;
    Vec3f centre = Vec3f::Zero();
    float reach = 0;
};

RayHitSetTree build_ray_hit_set_tree(const IndexedMesh& mesh);

// Replaces `hits` by triangles `ray_triangle_hit` hits at t > 0, in no
// particular order: all of them up to the second-nearest hit (the nearest hit
// and its runner-up are all a first-hit query needs), and such further ones
// as the walk meets before it knows those two. True when there is any. The
// ray is given in single precision, as the seam placer's rays are made: the
// box tests then take it exactly.
bool ray_hit_triangles(const RayHitSetTree& tree, const Vec3f& origin, const Vec3f& direction,
                       double epsilon, std::vector<uint32_t>& hits);

// `ray_hit_triangles` for two rays from one origin, in one walk of the tree:
// a node is entered when either ray may cross it in the stretch that still
// matters to that ray, each node fetched once instead of twice. Rays that
// nearly coincide (as the seam placer's pairs do: the same direction but for
// rounding) test the boxes along the first ray only, the widening of the
// boxes covering the second: the walk costs about one ray's.
void ray_pair_hit_triangles(const RayHitSetTree& tree, const Vec3f& origin, const Vec3f& first,
                            const Vec3f& second, double epsilon, std::vector<uint32_t>& first_hits,
                            std::vector<uint32_t>& second_hits);

} // namespace Plyvex
