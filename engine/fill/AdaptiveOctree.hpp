#pragma once

// The octree of adaptive and support cubic infill: cubes standing on a
// corner (the octree frame is turned so that world Z runs along the cube
// diagonal), fine near the object's surface and coarse far from it. Built
// once per object before the infill step, then only read, by many layers at
// once.

#include "engine/geometry/BoundingBox3.hpp"
#include "engine/geometry/Vec.hpp"
#include "engine/model/IndexedMesh.hpp"

#include <Eigen/Geometry>
#include <boost/pool/pool.hpp>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace Plyvex {
class PrintObject;
} // namespace Plyvex

namespace Plyvex::FillAdaptive {

// The cubes of one depth, index 0 the smallest (millimetres).
struct CubeLevel {
    double edge;
    // edge * sqrt(3): the height of a cube standing on its corner.
    double height;
    // edge * sqrt(2).
    double face_diagonal;
    // edge / sqrt(3): a cube draws lines only on layers nearer its centre.
    double line_z_reach;
    // edge / sqrt(6).
    double line_xy_offset;
};

struct OctreeCube {
    // Octree frame while the tree is built, world frame afterwards.
    Vec3d center;
    // Child i lies towards (x, y, z) = (bit 0, bit 1, bit 2 of i set ? +1 : -1).
    std::array<OctreeCube*, 8> children{};

    explicit OctreeCube(const Vec3d& c) : center(c) {}
};

struct AdaptiveOctree {
    // Owns every cube; cubes are never freed one by one. Blocks start with
    // room for 32 cubes and double without limit.
    boost::pool<> cube_pool{sizeof(OctreeCube), 32, 0};
    OctreeCube* root;
    // Centre of the mesh's box.
    Vec3d origin;
    // The root has depth levels.size() - 1.
    std::vector<CubeLevel> levels;

    AdaptiveOctree(const Vec3d& origin, std::vector<CubeLevel> levels);
    AdaptiveOctree(const AdaptiveOctree&) = delete;
    AdaptiveOctree& operator=(const AdaptiveOctree&) = delete;

    OctreeCube* new_cube(const Vec3d& center);
    // Refines the subtree below `cube` (of depth >= 1, its box slightly
    // enlarged in `box`) wherever the triangle touches a child's box.
    void insert_triangle(const Vec3d& a, const Vec3d& b, const Vec3d& c, OctreeCube* cube,
                         const BoundingBox3Base<Vec3d>& box, int depth);
};

// Frees the levels and the pool with all cubes, then the record; null is ignored.
void adaptive_octree_delete(AdaptiveOctree* octree);

struct AdaptiveOctreeDeleter {
    void operator()(AdaptiveOctree* octree) const { adaptive_octree_delete(octree); }
};
using AdaptiveOctreePtr = std::unique_ptr<AdaptiveOctree, AdaptiveOctreeDeleter>;

// World coordinates into the octree frame, and back.
Eigen::Quaterniond octree_rotation();
Eigen::Quaterniond world_rotation();

// Edges from 2 * line_spacing, doubling, up to the first edge beyond
// max_edge + 0.0001.
std::vector<CubeLevel> make_cube_levels(double max_edge, double line_spacing);

// Separating-axis test of a triangle against an axis-aligned box; touching
// on the box axes or the triangle's plane counts as apart.
bool triangle_box_overlap(const Vec3d& a, const Vec3d& b, const Vec3d& c,
                          const BoundingBox3Base<Vec3d>& box);

// The octree of a mesh already turned into the octree frame, refined near
// every facet (or, with `upward_only`, near the facets facing up) and near
// `extra_triangles` (three points per triangle, octree frame). Cube centres
// end in the world frame. Throws InvalidArgument for a mesh without vertices.
AdaptiveOctreePtr build_adaptive_octree(const IndexedMesh& mesh,
                                        const std::vector<Vec3d>& extra_triangles,
                                        double line_spacing, bool upward_only);

// The line spacings (mm) of the object's adaptive and support cubic infill,
// averaged over the regions of each kind that have fill surfaces; 0 where no
// octree of that kind is needed.
std::pair<double, double> octree_line_spacings(const PrintObject& object);

} // namespace Plyvex::FillAdaptive
