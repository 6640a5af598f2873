/*
 * Checks the adaptive infill octree from its geometry up to the layers that draw from it. Meshes
 * are turned into the octree frame, where cubes are axis-aligned, and the built tree is then
 * compared in the world frame, where those cubes stand on a corner. The first tests cover the
 * rotation, the ladder of cube edges and the triangle-box test, and the next ones the trees built
 * from them. The last ones use a print object to check line spacings, which trees get built, and
 * that nothing is drawn outside a tree.
 */
#include "engine/fill/AdaptiveOctree.hpp"
#include "engine/fill/FillAdaptive.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/tests/ObjectStackFixture.hpp"
#include "engine/slicing/Surface.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace Plyvex {
namespace {

using namespace FillAdaptive;

// The mesh turned into the octree frame, as infill preparation hands it over.
IndexedMesh octree_framed(IndexedMesh mesh) {
    indexed_mesh_transform(mesh, Transform3d(octree_rotation().toRotationMatrix()), false);
    return mesh;
}

// Counts the cube itself and all its descendants, so a root without children gives 1. The cube
// must not be null, as its children are read unchecked.
size_t octree_cube_count(const OctreeCube* cube) {
    size_t n = 1;
    for (const OctreeCube* child : cube->children)
        if (child != nullptr)
            n += octree_cube_count(child);
    return n;
}

TEST(AdaptiveOctree, RotationPutsWorldZOnTheCubeDiagonal) {
    const Vec3d z = octree_rotation() * Vec3d::UnitZ();
    const double diagonal = 1. / std::sqrt(3.);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(z[k], diagonal, 1e-5) << k;
    // The angle is 215.264 degrees exactly, so Z lands a little off the diagonal.
    EXPECT_NEAR(z.x(), 0.5773447, 1e-7);
    EXPECT_NEAR(z.y(), 0.5773530, 1e-7);
    EXPECT_NEAR(z.z(), 0.5773530, 1e-7);
    // Turning back has a far tighter tolerance than the diagonal check: the two rotations must
    // undo each other even though Z misses the diagonal slightly.
    const Vec3d back = world_rotation() * z;
    EXPECT_NEAR((back - Vec3d::UnitZ()).norm(), 0., 1e-12);
}

// The smallest edge is twice the spacing, and doubling ends with the first edge beyond max_edge +
// 0.0001. For a limit of 10 and spacing 1, 8 still falls short, so 16 closes the ladder.
TEST(AdaptiveOctree, CubeLevelsDoubleUntilBeyondTheMesh) {
    struct Case {
        double max_edge;
        double spacing;
        std::vector<double> edges;
    };
    const Case cases[] = {
        {10., 1., {2., 4., 8., 16.}},
        // An edge equal to the limit (7.9999 + 0.0001) does not stop the ladder.
        {7.9999, 1., {2., 4., 8., 16.}},
        {8.1, 1., {2., 4., 8., 16.}},
        // Smaller than 2 * spacing - 0.0001: one level.
        {1.9998, 1., {2.}},
    };
    for (const Case& c : cases) {
        const std::vector<CubeLevel> levels = make_cube_levels(c.max_edge, c.spacing);
        std::vector<double> edges;
        for (const CubeLevel& level : levels)
            edges.push_back(level.edge);
        EXPECT_EQ(edges, c.edges) << c.max_edge;
        // These lengths follow from a cube standing on its corner. An edge of 2 gives a height of
        // 3.4641, a face diagonal of 2.8284, a line reach in Z of 1.1547 and a line offset in XY
        // of 0.8165.
        const CubeLevel& l = levels.front();
        EXPECT_DOUBLE_EQ(l.height, l.edge * std::sqrt(3.));
        EXPECT_DOUBLE_EQ(l.face_diagonal, l.edge * std::sqrt(2.));
        EXPECT_DOUBLE_EQ(l.line_z_reach, l.edge / std::sqrt(3.));
        EXPECT_DOUBLE_EQ(l.line_xy_offset, l.edge / std::sqrt(6.));
    }
}

TEST(AdaptiveOctree, TriangleBoxOverlap) {
    const BoundingBox3Base<Vec3d> box(Vec3d(0, 0, 0), Vec3d(1, 1, 1));
    struct Case {
        const char* name;
        Vec3d a, b, c;
        bool overlap;
    };
    // Contact without shared volume counts as apart. The plane x + y + z = 3 meets the unit box at
    // its corner (1, 1, 1) alone and gives no overlap. In the edge axis case the triangle has x +
    // y of at least 2.1 while the box reaches 2, a gap that neither the bounding boxes nor the
    // triangle's plane reveals.
    const Case cases[] = {
        {"inside", {0.2, 0.2, 0.5}, {0.8, 0.2, 0.5}, {0.2, 0.8, 0.5}, true},
        {"beyond x", {1.5, 0, 0}, {2, 0, 0}, {1.5, 1, 1}, false},
        {"touching a face is apart", {1, 0, 0}, {2, 0, 0}, {1, 1, 1}, false},
        {"plane misses the box", {0, 0, 3}, {3, 0, 0}, {0, 3, 0}, false},
        // Boxes overlap, the plane cuts the box, yet an edge axis separates.
        {"edge axis separates", {1.5, 0.6, 0.5}, {0.6, 1.5, 0.5}, {1.5, 1.5, 0.5}, false},
        {"large triangle through the box", {-5, -5, 0.5}, {10, -5, 0.5}, {-5, 10, 0.5}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(triangle_box_overlap(c.a, c.b, c.c, box), c.overlap) << c.name;
}

TEST(AdaptiveOctree, BuildRefinesNearTheSurfaceAndEndsInTheWorldFrame) {
    // The bounds are taken in the octree frame, where the tree is laid out, so their midpoint has
    // to be turned back before it can be compared with the finished root centre.
    const IndexedMesh mesh = octree_framed(test::box({0, 0, 0}, {6, 6, 6}));
    const BoundingBox3Base<Vec3f> bounds(mesh.vertices);
    const Vec3d centre_in_world = world_rotation() * bounds.midpoint().cast<double>();

    // The rotated 6 mm cube spans about 10 mm: edges 2, 4, 8 and 16, root depth 3.
    const AdaptiveOctreePtr octree = build_adaptive_octree(mesh, {}, 1., false);
    ASSERT_EQ(octree->levels.size(), 4u);
    EXPECT_NEAR((octree->root->center - centre_in_world).norm(), 0., 1e-6);
    EXPECT_NEAR((octree->origin - centre_in_world).norm(), 0., 1e-6);
    // Every child sits half its edge from its parent on each octree axis.
    const Eigen::Matrix3d to_octree = octree_rotation().toRotationMatrix();
    // Walks down with the depth of the current cube, whose children belong to levels[depth - 1].
    // From the root at depth 3 the children have edge 8 and lie 4 away on each axis. The bits of
    // the child index choose the sides: bit 0 is x, bit 1 is y and bit 2 is z, so child 5 lies at
    // +x, -y, +z.
    std::function<void(const OctreeCube*, int)> check = [&](const OctreeCube* cube, int depth) {
        for (int i = 0; i < 8; ++i) {
            const OctreeCube* child = cube->children[size_t(i)];
            if (child == nullptr)
                continue;
            // A cube at depth 0 must have no children; stopping here also keeps depth - 1 from
            // becoming a negative index below.
            ASSERT_GT(depth, 0);
            const Vec3d offset = to_octree * (child->center - cube->center);
            const double half = 0.5 * octree->levels[size_t(depth - 1)].edge;
            EXPECT_NEAR(offset.x(), (i & 1) ? half : -half, 1e-9);
            EXPECT_NEAR(offset.y(), (i & 2) ? half : -half, 1e-9);
            EXPECT_NEAR(offset.z(), (i & 4) ? half : -half, 1e-9);
            check(child, depth - 1);
        }
    };
    check(octree->root, 3);
    // A tree that stops one level short holds at most 1 + 8 + 64 = 73 cubes, so a larger count
    // proves that the smallest edge was reached.
    const size_t cubes = octree_cube_count(octree->root);
    // Refined near the faces only: far fewer than a full tree of 1 + 8 + 64 + 512.
    EXPECT_GT(cubes, 73u);
    EXPECT_LT(cubes, 585u);

    // A mesh too small for a second level is the root alone, at its centre.
    const IndexedMesh small = octree_framed(test::box({0, 0, 0}, {1, 1, 1}));
    // However it is turned, a 1 mm cube spans at most its space diagonal of 1.7321 mm, below the
    // smallest edge of 2 mm, so the ladder has one level.
    const AdaptiveOctreePtr lone = build_adaptive_octree(small, {}, 1., false);
    EXPECT_EQ(octree_cube_count(lone->root), 1u);
    EXPECT_NEAR(
        (lone->root->center -
         world_rotation() * BoundingBox3Base<Vec3f>(small.vertices).midpoint().cast<double>())
            .norm(),
        0., 1e-6);

    // The expected text is that of the bounding box constructor: an empty mesh must fail with this
    // error rather than yield an empty tree.
    try {
        build_adaptive_octree(IndexedMesh{}, {}, 1., false);
        FAIL() << "an empty mesh has no box";
    } catch (const InvalidArgument& e) {
        EXPECT_STREQ(e.what(), "Empty point set supplied to BoundingBox3Base constructor");
    }
}

TEST(AdaptiveOctree, SupportOctreeOnlyFollowsUpwardFacesAndBridges) {
    // The mesh's box spans the tree; the facet lies at its middle.
    IndexedMesh mesh;
    // The first two vertices belong to no triangle. They stretch the bounding box to 20 mm, which
    // gives the tree several levels without adding a facet that could refine it.
    mesh.vertices = {{0, 0, 0}, {20, 20, 20}, {4, 4, 10}, {16, 4, 10}, {4, 16, 10}};
    mesh.indices = {{2, 3, 4}};
    const IndexedMesh up = octree_framed(mesh);
    // Swapping two indices reverses the winding. The order 2, 3, 4 has its normal along +Z, and 2,
    // 4, 3 along -Z.
    mesh.indices = {{2, 4, 3}};
    const IndexedMesh down = octree_framed(mesh);
    mesh.indices.clear();
    const IndexedMesh bare = octree_framed(mesh);

    // The downward facet leaves the support tree at its root yet refines the ordinary one, so the
    // last argument is what makes the direction matter.
    EXPECT_GT(octree_cube_count(build_adaptive_octree(up, {}, 1., true)->root), 1u);
    EXPECT_EQ(octree_cube_count(build_adaptive_octree(down, {}, 1., true)->root), 1u);
    EXPECT_GT(octree_cube_count(build_adaptive_octree(down, {}, 1., false)->root), 1u);
    // Bridge triangles refine whatever way they face.
    const Eigen::Matrix3d to_octree = octree_rotation().toRotationMatrix();
    // Bridge triangles come as three consecutive points, already in the octree frame. This one is
    // wound downwards, like the facet that the support tree has just ignored, and the mesh has no
    // facets of its own to refine the tree.
    const std::vector<Vec3d> bridge{to_octree * Vec3d(4, 4, 10), to_octree * Vec3d(4, 16, 10),
                                    to_octree * Vec3d(16, 4, 10)};
    EXPECT_GT(octree_cube_count(build_adaptive_octree(bare, bridge, 1., true)->root), 1u);
}

TEST(AdaptiveOctree, TriangleOnADividingPlaneRefinesBothSides) {
    // Octree frame directly: box (0..16)^3, root centre 8; the facet lies in x = 8.
    IndexedMesh mesh;
    // The overlap test treats touching as apart, so a facet lying exactly in the dividing plane
    // could be lost to both sides. Its y and z stay between 5 and 6, below the centre, which
    // leaves child 7 on the far side untouched.
    mesh.vertices = {{0, 0, 0}, {16, 16, 16}, {8, 5, 5}, {8, 6, 5}, {8, 5, 6}};
    mesh.indices = {{2, 3, 4}};
    const AdaptiveOctreePtr octree = build_adaptive_octree(mesh, {}, 2., false);
    // Children 0 (x -) and 1 (x +) at y, z below the centre.
    EXPECT_NE(octree->root->children[0], nullptr);
    EXPECT_NE(octree->root->children[1], nullptr);
    EXPECT_EQ(octree->root->children[7], nullptr);
}

struct OctreeSpacingStack : test::ObjectStack {};

// Each kind takes the mean width over the mean density times one third, counting its own regions.
// Widths of 0.45 at 20 and 10 percent give 0.45 / (0.15 / 3), about 9 mm. A kind without a region
// that counts gives 0.
TEST_F(OctreeSpacingStack, LineSpacingsAverageTheRegionsThatHaveFillSurfaces) {
    struct Region {
        InfillPattern pattern;
        double density;
        ConfigOptionFloatOrPercent width;
        bool has_fill = true;
    };
    struct Case {
        const char* name;
        std::vector<Region> regions;
        double adaptive;
        double support;
    };
    const ConfigOptionFloatOrPercent w045(0.45, false);
    // One third in single precision.
    const double third = 0.3333333432674408;
    const Case cases[] = {
        {"two adaptive",
         {{ipAdaptiveCubic, 20, w045}, {ipAdaptiveCubic, 10, w045}},
         0.45 / (0.15 * third),
         0},
        {"half the largest nozzle",
         {{ipSupportCubic, 20, ConfigOptionFloatOrPercent(50, true)}},
         0,
         0.2 / (0.2 * third)},
        {"density 0 is neither", {{ipAdaptiveCubic, 0, w045}, {ipSupportCubic, 0, w045}}, 0, 0},
        {"no fill surfaces", {{ipAdaptiveCubic, 20, w045, false}}, 0, 0},
        {"other patterns", {{ipGrid, 20, w045}}, 0, 0},
        {"both kinds",
         {{ipAdaptiveCubic, 20, w045}, {ipSupportCubic, 10, w045}},
         0.45 / (0.2 * third),
         0.45 / (0.1 * third)},
    };
    // A width in percent is taken of the largest diameter: 50 percent of 0.4 is 0.2, which at 20
    // percent density gives a spacing of about 3 mm.
    print.config().nozzle_diameter.values = {0.3, 0.4};
    for (const Case& c : cases) {
        // Each case starts without the layers and regions of the last one. The regions must be in
        // place before the layers are made, since the loop below expects one layer region for each
        // of them.
        object->delete_layers();
        regions.clear();
        for (const Region& r : c.regions) {
            PrintRegionConfig config = region_config();
            config.sparse_infill_pattern.value = r.pattern;
            config.sparse_infill_density.value = r.density;
            config.sparse_infill_line_width = r.width;
            add_region(config);
        }
        make_layers(2);
        for (size_t k = 0; k < c.regions.size(); ++k)
            if (c.regions[k].has_fill)
                surfaces_append(layer(1).layer_regions[k]->fill_surfaces.surfaces,
                                {test::square_at(0, 0, 10 * test::mm)}, SurfaceType::Internal);
        const auto [adaptive, support] = octree_line_spacings(*object);
        EXPECT_NEAR(adaptive, c.adaptive, 1e-12) << c.name;
        EXPECT_NEAR(support, c.support, 1e-12) << c.name;
        // Comparing the pointers is enough, as c refers to an element of cases. The first case is
        // also checked against a literal, so that the single-precision third shows: a double third
        // would give 9.
        if (c.name == cases[0].name) {
            EXPECT_NEAR(adaptive, 8.99999973, 1e-8);
        }
    }
}

// An object made of a 20 mm cube with two layers of one region.
struct AdaptiveDataStack : test::ObjectStack {
    // The model must stay declared before model_object, whose initialiser calls it.
    Model model;
    ModelObject* model_object = model.add_object();

    void make(InfillPattern pattern, double density, bool fill) {
        model_object->add_volume(TriangleMesh(test::box({0, 0, 0}, {20, 20, 20})));
        model_object->add_instance();
        // The print's list is emptied before the object is deleted, so that it never holds a
        // dangling pointer, and takes the replacement once that exists.
        print.objects().clear();
        delete object;
        object = new PrintObject(&print, model_object, Transform3d::Identity(),
                                 {{nullptr, model_object->instances[0], {}}});
        print.objects().push_back(object);
        PrintRegionConfig config = region_config();
        config.sparse_infill_pattern.value = pattern;
        config.sparse_infill_density.value = density;
        config.sparse_infill_line_width = ConfigOptionFloatOrPercent(0.45, false);
        add_region(config);
        make_layers(2);
        // Without this surface the region keeps its pattern and density but has nothing to fill,
        // which is the case that must yield no octree.
        if (fill)
            surfaces_append(layer(1).layer_regions[0]->fill_surfaces.surfaces,
                            {test::square_at(-10 * test::mm, -10 * test::mm, 20 * test::mm)},
                            SurfaceType::Internal);
    }
};

TEST_F(AdaptiveDataStack, OctreesOnlyForTheKindsInUse) {
    // Full density gives a spacing of 1.35 mm and so edges of 2.7, 5.4, 10.8, 21.6 and 43.2 mm.
    // The fourth is still shorter than the turned cube, which makes the fifth necessary.
    make(ipSupportCubic, 100, true);
    // Paired with height 7 below, this surface lies between the cube's bottom at 0 and its top at
    // 20, away from the facets that refine the tree without it.
    const Surface bridge(SurfaceType::InternalSolid,
                         test::square_at(-5 * test::mm, -5 * test::mm, 10 * test::mm));
    const auto [adaptive, support] = object->prepare_adaptive_infill_data({});
    EXPECT_EQ(adaptive, nullptr);
    ASSERT_NE(support, nullptr);
    // Spacing 0.45 / (1 / 3): edges 2.7 to 43.2 mm for the turned 20 mm
    // cube (28 to 35 mm across); its top facets refine the tree.
    EXPECT_EQ(support->levels.size(), 5u);
    const size_t plain = octree_cube_count(support->root);
    EXPECT_GT(plain, 1u);
    // A bridge in mid-air refines the support octree further.
    const auto [none, bridged] = object->prepare_adaptive_infill_data({{&bridge, 7.}});
    EXPECT_EQ(none, nullptr);
    ASSERT_NE(bridged, nullptr);
    EXPECT_GT(octree_cube_count(bridged->root), plain);
}

TEST_F(AdaptiveDataStack, NoOctreeWithoutFillOrWithoutCubicInfill) {
    make(ipAdaptiveCubic, 20, false);
    const auto [adaptive, support] = object->prepare_adaptive_infill_data({});
    EXPECT_EQ(adaptive, nullptr);
    EXPECT_EQ(support, nullptr);
    // One small surface on one layer is enough to bring the tree back, and it may lie on a
    // different layer from the one that make fills.
    surfaces_append(layer(0).layer_regions[0]->fill_surfaces.surfaces,
                    {test::square_at(0, 0, test::mm)}, SurfaceType::Internal);
    EXPECT_NE(object->prepare_adaptive_infill_data({}).first, nullptr);
}

TEST(AdaptiveOctree, FillerDrawsNothingWithoutATreeOrBeyondIt) {
    const ExPolygon square(
        Polygon{Point(0, 0), Point(10000000, 0), Point(10000000, 10000000), Point(0, 10000000)});
    const AdaptiveOctreePtr octree =
        build_adaptive_octree(octree_framed(test::box({0, 0, 0}, {6, 6, 6})), {}, 1., false);
    // The root cube stands on its corner, so it reaches half its height above and below its
    // centre: an edge of 16 mm has a height of 27.71 and reaches 13.86 mm.
    const double reach = octree->levels.back().height * 0.5;
    const double centre = octree->root->center.z();
    Filler filler;
    filler.spacing = 0.5;
    Polylines out;
    // No tree at all.
    filler.z = centre;
    filler.fill_region(InfillParams(), 1, FillDirection(), square, out);
    EXPECT_TRUE(out.empty());
    // Layers below and above the root cube's corners.
    filler.octree = octree.get();
    // The first two heights miss the cube by 0.01 mm. The output is never cleared between calls,
    // so a line drawn at one height would also fail the checks after it.
    for (const double z : {centre - reach - 0.01, centre + reach + 0.01, centre + 1000.}) {
        filler.z = z;
        filler.fill_region(InfillParams(), 1, FillDirection(), square, out);
        EXPECT_TRUE(out.empty()) << z;
    }
}

} // namespace
} // namespace Plyvex
