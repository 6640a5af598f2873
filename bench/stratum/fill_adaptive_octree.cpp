// The adaptive cubic octree of the refined elephant (x100, 88,928 facets) at
// 20 % density (0.45 mm lines: 6.75 mm line spacing), beside the same
// refinement done with CGAL's AABB tree: the tree built over the facets, then
// one box query per candidate child cube, descending where a query hits.

#include "engine/fill/AdaptiveOctree.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

namespace Plyvex {
namespace {

using namespace FillAdaptive;

constexpr double octree_spacing = 0.45 / (0.2 * 0.3333333432674408);

// The elephant in millimetres, turned into the octree frame.
const IndexedMesh* octree_elephant(benchmark::State& state) {
    // Runs on the first call and keeps even a missing mesh, so both benchmarks share one rotated
    // copy and neither times loading or rotation.
    static const std::optional<IndexedMesh> mesh = [] {
        std::optional<IndexedMesh> m = test::refined_elephant_on_bed();
        if (m)
            indexed_mesh_transform(*m, Transform3d(octree_rotation().toRotationMatrix()), false);
        return m;
    }();
    if (!mesh)
        state.SkipWithError("libcgal-demo is not installed: no refined elephant");
    return mesh ? &*mesh : nullptr;
}

// Counts the cube itself plus the cubes below it; a leaf gives 1. The cube passed in must not be
// null, as only children are checked.
size_t cube_count(const OctreeCube* cube) {
    size_t n = 1;
    for (const OctreeCube* child : cube->children)
        if (child != nullptr)
            n += cube_count(child);
    return n;
}

void BM_AdaptiveOctreeBuild(benchmark::State& state) {
    const IndexedMesh* mesh = octree_elephant(state);
    if (mesh == nullptr)
        return;
    size_t cubes = 0;
    for (auto _ : state) {
        const AdaptiveOctreePtr octree = build_adaptive_octree(*mesh, {}, octree_spacing, false);
        // The count walks the octree's nodes, so it has to come before octree goes out of scope at
        // the end of the pass. The walk and the release are timed along with the build.
        cubes = cube_count(octree->root);
        benchmark::DoNotOptimize(octree.get());
    }
    state.counters["cubes"] = double(cubes);
}
BENCHMARK(BM_AdaptiveOctreeBuild)->Unit(benchmark::kMillisecond);

using CgalKernel = CGAL::Simple_cartesian<double>;
using CgalTriangles = std::vector<CgalKernel::Triangle_3>;
using CgalPrimitive = CGAL::AABB_triangle_primitive<CgalKernel, CgalTriangles::const_iterator>;
using CgalTree = CGAL::AABB_tree<CGAL::AABB_traits<CgalKernel, CgalPrimitive>>;

// Children are refined like the octree does: boxes overlapping by 0.0002.
size_t cgal_refine(const CgalTree& tree, const Vec3d& centre, const Vec3d& min, const Vec3d& max,
                   const std::vector<CubeLevel>& levels, int depth) {
    size_t cubes = 0;
    // A child with edge e has its centre e/2 from the parent's along each axis. depth must be at
    // least 1, since levels is indexed with depth - 1.
    const double half = 0.5 * levels[size_t(depth - 1)].edge;
    for (int i = 0; i < 8; ++i) {
        Vec3d lo, hi, child = centre;
        for (int k = 0; k < 3; ++k) {
            // Bits 0, 1 and 2 of i choose the upper half in x, y and z: i = 5 means upper x, lower
            // y, upper z.
            const bool plus = (i >> k) & 1;
            // The overlap lets a facet lying exactly on the dividing plane reach the children on
            // both sides.
            lo[k] = plus ? centre[k] - 0.0001 : min[k];
            hi[k] = plus ? max[k] : centre[k] + 0.0001;
            child[k] += plus ? half : -half;
        }
        if (!tree.do_intersect(CGAL::Bbox_3(lo.x(), lo.y(), lo.z(), hi.x(), hi.y(), hi.z())))
            continue;
        ++cubes;
        // Children of a cube at depth 1 are at level 0, the smallest, and end the recursion.
        if (depth - 1 > 0)
            cubes += cgal_refine(tree, child, lo, hi, levels, depth - 1);
    }
    return cubes;
}

void BM_CgalAabbTreeRefinement(benchmark::State& state) {
    const IndexedMesh* mesh = octree_elephant(state);
    if (mesh == nullptr)
        return;
    const BoundingBox3Base<Vec3f> bounds(mesh->vertices);
    const Vec3d origin = bounds.midpoint().cast<double>();
    const std::vector<CubeLevel> levels =
        make_cube_levels(double(bounds.extent().maxCoeff()), octree_spacing);
    size_t cubes = 0;
    for (auto _ : state) {
        // The tree refers to these triangles by iterator, so they must be complete before it is
        // built and must outlive it; declaring them first ensures the latter.
        CgalTriangles triangles;
        triangles.reserve(mesh->indices.size());
        auto point = [](const Vec3f& v) { return CgalKernel::Point_3(v.x(), v.y(), v.z()); };
        for (size_t f = 0; f < mesh->indices.size(); ++f)
            triangles.emplace_back(point(mesh->corner(f, 0)), point(mesh->corner(f, 1)),
                                   point(mesh->corner(f, 2)));
        CgalTree tree(triangles.begin(), triangles.end());
        tree.accelerate_distance_queries();
        const double half = 0.5 * levels.back().edge;
        // The added 1 is the root, which is not queried itself, to match cube_count. With 5 levels
        // the recursion starts at depth 4 and the first children use levels[3].
        cubes = 1 + cgal_refine(tree, origin, origin - Vec3d::Constant(half),
                                origin + Vec3d::Constant(half), levels, int(levels.size()) - 1);
        benchmark::DoNotOptimize(cubes);
    }
    state.counters["cubes"] = double(cubes);
}
BENCHMARK(BM_CgalAabbTreeRefinement)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex
