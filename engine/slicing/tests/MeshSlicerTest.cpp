#include "engine/slicing/MeshSlicer.hpp"

#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/slicing/FacetSlicer.hpp"
#include "engine/slicing/tests/AreaSums.hpp"
#include "engine/slicing/tests/MeshFixtures.hpp"
#include "engine/slicing/tests/NoCancel.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

using testing_support::mm2;

// Axis-aligned box from its lower corner and its sides, wound outward.
IndexedMesh box_at(float x, float y, float z, float sx, float sy, float sz) {
    IndexedMesh m = test::cube(1);
    for (Vec3f& v : m.vertices)
        v = Vec3f(x + (v.x() + 0.5f) * sx, y + (v.y() + 0.5f) * sy, z + (v.z() + 0.5f) * sz);
    return m;
}

IndexedMesh merged(IndexedMesh a, const IndexedMesh& b) {
    indexed_mesh_merge(a, b);
    return a;
}

// A 20 mm box with a 10 mm box cut out of its middle (inner faces reversed).
IndexedMesh hollow_box() {
    IndexedMesh inner = box_at(5, 5, 5, 10, 10, 10);
    indexed_mesh_flip_triangles(inner);
    return merged(box_at(0, 0, 0, 20, 20, 20), inner);
}

// A prism over a regular polygon of `sides` corners and radius 10 mm, 10 mm
// high, each side split by a diagonal into two facets; the top ring turned
// by `twist` radians, which bends the sides.
IndexedMesh split_side_prism(int sides, double twist) {
    IndexedMesh m;
    for (int level = 0; level < 2; ++level)
        for (int s = 0; s < sides; ++s) {
            const double a = 2 * std::numbers::pi * s / sides + level * twist;
            m.vertices.push_back(
                {float(10 * std::cos(a)), float(10 * std::sin(a)), float(10 * level)});
        }
    for (int s = 0; s < sides; ++s) {
        const int n = (s + 1) % sides;
        m.indices.push_back({s, n, sides + n});
        m.indices.push_back({s, sides + n, sides + s});
        if (s > 0 && n > 0) {
            m.indices.push_back({0, n, s});
            m.indices.push_back({sides, sides + s, sides + n});
        }
    }
    return m;
}

using test::no_cancel;

TEST(MeshSlicer, SliceMeshGivesLoopsPerPlane) {
    const IndexedMesh cube = box_at(0, 0, 0, 10, 10, 10);
    const auto layers = slice_mesh(cube, {-1.f, 2.f, 5.f, 11.f}, {}, no_cancel);
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_TRUE(layers[0].empty());
    EXPECT_TRUE(layers[3].empty());
    for (size_t i : {1, 2}) {
        ASSERT_EQ(layers[i].size(), 1u);
        EXPECT_DOUBLE_EQ(layers[i][0].signed_area(), 100 * mm2);
    }
    // One plane takes the on-the-fly placement and agrees.
    EXPECT_EQ(slice_mesh(cube, {5.f}, {}, no_cancel)[0], layers[2]);
    EXPECT_EQ(slice_mesh_at_plane(cube, 5.f, {}), layers[2]);

    EXPECT_TRUE(slice_mesh(cube, {}, {}, no_cancel).empty());
    EXPECT_EQ(slice_mesh(IndexedMesh{}, {1.f, 2.f}, {}, no_cancel), std::vector<Polygons>(2));
    EXPECT_THROW(slice_mesh(cube, {1.f, 2.f}, {}, {}), std::bad_function_call);
}

TEST(MeshSlicer, TransformsMoveTheMesh) {
    const IndexedMesh cube = box_at(0, 0, 0, 10, 10, 10);
    MeshSliceOptions shifted;
    shifted.transform = Transform3d(Eigen::Translation3d(100, -50, -5));
    for (const auto& layer : {slice_mesh(cube, {0.f, 2.f}, shifted, no_cancel)[1],
                              slice_mesh(cube, {2.f}, shifted, no_cancel)[0],
                              slice_mesh_at_plane(cube, 2.f, shifted)}) {
        ASSERT_EQ(layer.size(), 1u);
        const BoundingBox bb = layer[0].extents();
        EXPECT_EQ(bb.min, Point(100000000, -50000000));
        EXPECT_EQ(bb.max, Point(110000000, -40000000));
    }
    Transform3d t = Transform3d::Identity();
    EXPECT_TRUE(transform_is_identity(t));
    t(0, 3) = std::nan("");
    EXPECT_FALSE(transform_is_identity(t));
}

TEST(MeshSlicer, BothScalingsAreKept) {
    // x * 1e6 and x / 1e-6 differ by one unit in single precision here.
    IndexedMesh one;
    one.vertices = {{5.37140274f, 0, 0}};
    EXPECT_EQ(int32_t(slicing_vertices(one, Transform3d::Identity())[0].x()), 5371402);
    EXPECT_EQ(int32_t(place_vertices(one.vertices, VertexPlacement::scaled())[0].x()), 5371403);
}

TEST(MeshSlicer, AtPlaneSkipsFacesOnOneSide) {
    // A pyramid standing on its base: its apex only touches z = 10.
    IndexedMesh pyramid;
    pyramid.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 10}};
    pyramid.indices = {{0, 2, 1}, {0, 3, 2}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    EXPECT_TRUE(slice_mesh_at_plane(pyramid, 10.f, {}).empty());
    EXPECT_TRUE(slice_mesh_at_plane(pyramid, 11.f, {}).empty());
    const Polygons half = slice_mesh_at_plane(pyramid, 5.f, {});
    ASSERT_EQ(half.size(), 1u);
    EXPECT_NEAR(half[0].signed_area(), 25 * mm2, 1e-6 * mm2);
}

TEST(MeshSlicer, LoopModesOfRegions) {
    const IndexedMesh hollow = hollow_box();
    const std::vector<float> zs{10.f};
    struct Case {
        LoopMode mode;
        size_t regions;
        double area_mm2;
    };
    for (const Case& c : {Case{LoopMode::AsSliced, 1, 300}, Case{LoopMode::EvenOdd, 1, 300},
                          Case{LoopMode::AllOuter, 1, 400}, Case{LoopMode::LargestOuter, 1, 400}}) {
        SCOPED_TRACE(int(c.mode));
        MeshSliceExOptions options;
        options.loop_mode = c.mode;
        const auto layers = slice_mesh_to_expolygons(hollow, zs, options, no_cancel);
        ASSERT_EQ(layers[0].size(), c.regions);
        EXPECT_DOUBLE_EQ(test::net_area_sum(layers[0]), c.area_mm2 * mm2);
    }

    // Of two islands the largest-outer mode keeps the larger one, through
    // both entries.
    const IndexedMesh islands = merged(box_at(0, 0, 0, 10, 10, 10), box_at(20, 0, 0, 5, 5, 10));
    MeshSliceExOptions largest;
    largest.loop_mode = LoopMode::LargestOuter;
    const auto regions = slice_mesh_to_expolygons(islands, zs, largest, no_cancel);
    ASSERT_EQ(regions[0].size(), 1u);
    EXPECT_DOUBLE_EQ(regions[0][0].net_area(), 100 * mm2);
    const auto loops = slice_mesh(islands, {5.f}, largest, no_cancel);
    ASSERT_EQ(loops[0].size(), 1u);
    EXPECT_DOUBLE_EQ(loops[0][0].signed_area(), 100 * mm2);
}

// The lower layers' mode holds by layer number across the whole stack, also
// past the first run of planes the lines are made in.
TEST(MeshSlicer, LowerLayerModeHoldsThroughTheStack) {
    const IndexedMesh hollow = hollow_box();
    std::vector<float> zs;
    for (int i = 0; i < 100; ++i)
        zs.push_back(5.05f + 0.1f * float(i));
    MeshSliceExOptions options;
    options.loop_mode = LoopMode::AsSliced;
    options.lower_loop_mode = LoopMode::AllOuter;
    options.lower_layer_count = 50;
    const auto layers = slice_mesh_to_expolygons(hollow, zs, options, no_cancel);
    ASSERT_EQ(layers.size(), zs.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(test::net_area_sum(layers[i]), (i < 50 ? 400 : 300) * mm2);
    }
}

TEST(MeshSlicer, GapClosingAndGrowth) {
    // Two 10 mm boxes 0.08 mm apart.
    const IndexedMesh cracked =
        merged(box_at(0, 0, 0, 10, 10, 10), box_at(10.08f, 0, 0, 10, 10, 10));
    struct Case {
        const char* name;
        float radius;
        float grow;
        size_t regions;
        // Expected bounding box in mm: x0, x1 (y spans the same offset).
        double x0, x1;
    };
    const Case cases[] = {
        {"nothing", 0, 0, 2, 0, 20.08},
        {"closing leaves straight edges", 0.05f, 0, 1, 0, 20.08},
        {"growth beyond the radius", 0.05f, 0.1f, 1, -0.1, 20.18},
        {"equal radius and growth", 0.1f, 0.1f, 1, -0.1, 20.18},
        {"shrink", 0, -0.5f, 2, 0.5, 19.58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshSliceExOptions options;
        options.gap_closing_radius = c.radius;
        options.grow_offset = c.grow;
        const auto layers = slice_mesh_to_expolygons(cracked, {5.f}, options, no_cancel);
        ASSERT_EQ(layers[0].size(), c.regions);
        const BoundingBox bb = extents_of_expolygons(layers[0]);
        EXPECT_NEAR(bb.min.x, c.x0 * 1e6, 2);
        EXPECT_NEAR(bb.max.x, c.x1 * 1e6, 2);
        EXPECT_NEAR(bb.max.y - bb.min.y, (10 + 2 * (c.x0 == 0 ? 0 : -c.x0)) * 1e6, 4);
        if (c.regions == 1 && c.grow == 0) {
            EXPECT_NEAR(test::net_area_sum(layers[0]), 20.08 * 10 * mm2, 1e-3 * mm2);
        }
    }
}

TEST(MeshSlicer, PrismLayersGiveOneOutline) {
    std::vector<float> zs;
    for (int i = 0; i < 40; ++i)
        zs.push_back(0.13f + 0.243f * float(i));
    // The crossings of the diagonals lie on the straight sides between the
    // corners, at another place on every plane: the loops keep the corners
    // only, the same on every layer.
    const auto straight = slice_mesh(split_side_prism(24, 0), zs, {}, no_cancel);
    for (size_t i = 0; i < zs.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(straight[i].size(), 1u);
        EXPECT_EQ(straight[i][0].points.size(), 24u);
        EXPECT_EQ(straight[i], straight[0]);
    }
    // A single plane places the vertices its own way, alike for any height.
    const Polygons at_plane = slice_mesh_at_plane(split_side_prism(24, 0), zs[7], {});
    ASSERT_EQ(at_plane.size(), 1u);
    EXPECT_EQ(at_plane[0].points.size(), 24u);
    EXPECT_EQ(slice_mesh(split_side_prism(24, 0), {zs[3]}, {}, no_cancel)[0], at_plane);

    // Bent sides: the crossing lies off the line between the corners' points
    // and stays.
    const auto twisted = slice_mesh(split_side_prism(24, 0.05), zs, {}, no_cancel);
    for (size_t i = 0; i < zs.size(); ++i) {
        ASSERT_EQ(twisted[i].size(), 1u);
        EXPECT_EQ(twisted[i][0].points.size(), 48u) << i;
    }
}

TEST(MeshSlicer, RepeatedLoopsShareTheirRegions) {
    // A prism with a box beside it over part of its height: three runs of
    // layers with the same loops.
    const IndexedMesh mesh = merged(split_side_prism(24, 0), box_at(15, -2, 4, 4, 4, 3));
    std::vector<float> zs;
    for (int i = 0; i < 40; ++i)
        zs.push_back(0.13f + 0.243f * float(i));
    MeshSliceExOptions options;
    options.gap_closing_radius = 0.049f;
    const auto regions = slice_mesh_to_expolygons(mesh, zs, options, no_cancel);
    const auto loops = slice_mesh(mesh, zs, options, no_cancel);
    ASSERT_EQ(regions.size(), zs.size());
    for (size_t i = 0; i < zs.size(); ++i) {
        SCOPED_TRACE(i);
        ExPolygons expected;
        loops_to_expolygons(loops[i], options.gap_closing_radius, 0, ops::FillRule::NonZero,
                            expected);
        EXPECT_EQ(regions[i], expected);
        EXPECT_EQ(regions[i].size(), zs[i] > 4 && zs[i] < 7 ? 2u : 1u);
    }
}

TEST(MeshSlicer, SimplificationAfterRegions) {
    const IndexedMesh ball = test::sphere(10, 30, 90);
    MeshSliceExOptions options;
    const auto fine = slice_mesh_to_expolygons(ball, {0.f}, options, no_cancel);
    options.simplify_tolerance = 0.5;
    const auto coarse = slice_mesh_to_expolygons(ball, {0.f}, options, no_cancel);
    ASSERT_EQ(fine[0].size(), 1u);
    ASSERT_EQ(coarse[0].size(), 1u);
    EXPECT_GE(fine[0][0].contour.points.size(), 90u);
    EXPECT_LT(coarse[0][0].contour.points.size(), 20u);
    EXPECT_NEAR(coarse[0][0].net_area() / fine[0][0].net_area(), 1, 0.1);
}

} // namespace
} // namespace Plyvex
