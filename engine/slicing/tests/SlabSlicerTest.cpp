#include "engine/slicing/SlabSlicer.hpp"

#include "engine/slicing/MeshSlicer.hpp"
#include "engine/slicing/tests/AreaSums.hpp"
#include "engine/slicing/tests/MeshFixtures.hpp"
#include "engine/slicing/tests/NoCancel.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>

namespace Plyvex {
namespace {

using test::no_cancel;
using testing_support::mm2;

// Square base 10 x 10 on z = 0, apex (5, 5, 10).
IndexedMesh pyramid() {
    IndexedMesh m;
    m.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 10}};
    m.indices = {{0, 2, 1}, {0, 3, 2}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    return m;
}

std::vector<double> areas_mm2(const std::vector<Polygons>& layers) {
    std::vector<double> out;
    for (const Polygons& layer : layers)
        out.push_back(test::signed_area_sum(layer) / mm2);
    return out;
}

void expect_areas(const std::vector<Polygons>& layers, const std::vector<double>& expected) {
    const std::vector<double> got = areas_mm2(layers);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-4) << "plane " << i;
}

TEST(SlabSlicer, TopAndBottomOutlines) {
    const std::vector<float> zs{2.5f, 5.f, 7.5f};
    {
        // Up-facing sides seen between the planes: rings, then the apex.
        std::vector<Polygons> top, bottom;
        slice_mesh_slabs(pyramid(), zs, Transform3d::Identity(), &top, &bottom, no_cancel);
        expect_areas(top, {56.25 - 25, 25 - 6.25, 6.25});
        expect_areas(bottom, {100, 0, 0});
    }
    {
        // A box: its top face lies above the last plane, its bottom face
        // below the first; the sides face neither way.
        std::vector<Polygons> top, bottom;
        slice_mesh_slabs(test::cube(10, Vec3f(5, 5, 5)), zs, Transform3d::Identity(), &top, &bottom,
                         no_cancel);
        expect_areas(top, {0, 0, 100});
        expect_areas(bottom, {100, 0, 0});
    }
    {
        // Planes through the box's horizontal faces: the top face lies in the
        // last plane, the bottom face in the first.
        std::vector<Polygons> top, bottom;
        slice_mesh_slabs(test::cube(10, Vec3f(5, 5, 5)), {0.f, 5.f, 10.f}, Transform3d::Identity(),
                         &top, &bottom, no_cancel);
        EXPECT_NEAR(std::abs(areas_mm2(top)[2]), 100, 1e-4);
        EXPECT_NEAR(std::abs(areas_mm2(bottom)[1]), 100, 1e-4);
    }
    // One side alone.
    std::vector<Polygons> top;
    slice_mesh_slabs(pyramid(), zs, Transform3d::Identity(), &top, nullptr, no_cancel);
    expect_areas(top, {56.25 - 25, 25 - 6.25, 6.25});
}

TEST(SlabSlicer, FacetFacings) {
    IndexedMesh m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    m.indices = {{0, 1, 2}, {0, 2, 1}, {0, 1, 3}, {0, 4, 3}};
    const auto placed = slicing_vertices(m, Transform3d::Identity());
    EXPECT_EQ(facet_facings(placed, m.indices, false),
              (std::vector<FacetFacing>{FacetFacing::Upward, FacetFacing::Downward,
                                        FacetFacing::Vertical, FacetFacing::Degenerate}));
    // Under a mirroring transform the winding seen from above flips with the
    // mesh: a facet whose normal points up afterwards is still up-facing.
    Transform3d mirror = Transform3d::Identity();
    mirror(0, 0) = -1;
    std::vector<Polygons> top, bottom;
    slice_mesh_slabs(pyramid(), {2.5f, 5.f, 7.5f}, mirror, &top, &bottom, no_cancel);
    const auto mirrored = areas_mm2(top);
    EXPECT_NEAR(std::abs(mirrored[2]), 6.25, 1e-4);
    EXPECT_NEAR(std::abs(areas_mm2(bottom)[0]), 100, 1e-4);
}

TEST(SlabProjection, SegmentsBetweenPlanesCarryShiftedEdgeIds) {
    // One up-facing triangle, all edges open; edges 1 (B -> C) and 2 (C -> A)
    // cross both planes.
    const std::vector<Vec3f> v{{0, 0, 0}, {10e6f, 0, 0}, {0, 10e6f, 10}};
    const std::vector<Vec3i32> faces{{0, 1, 2}};
    const std::vector<Vec3i32> neighbours{{-1, -1, -1}};
    const std::vector<Vec3i32> ids{{0, 1, 2}};
    const auto [top, bottom] = make_slab_lines(v, faces, neighbours, ids, 3, {FacetFacing::Upward},
                                               {2.5f, 5.f}, true, false, no_cancel);
    EXPECT_TRUE(bottom.at_plane.empty());
    EXPECT_TRUE(bottom.between_planes.empty());
    ASSERT_EQ(top.between_planes.size(), 2u);
    std::vector<std::pair<int32_t, int32_t>> refs;
    for (const SliceLine& l : top.between_planes[0]) {
        EXPECT_EQ(l.edge_kind, SliceEdgeKind::SlabEdge);
        refs.emplace_back(l.start_edge, l.end_edge);
    }
    std::sort(refs.begin(), refs.end());
    // Up the rising edge, down the falling one: both run with the facet.
    EXPECT_EQ(refs, (std::vector<std::pair<int32_t, int32_t>>{{1, 4}, {5, 2}}));
    // At each plane the facet's own crossing line.
    EXPECT_EQ(top.at_plane[0].size(), 1u);
    EXPECT_EQ(top.at_plane[1].size(), 1u);
}

TEST(SlabProjection, SameLinesOnOneAndEightThreads) {
    const IndexedMesh sphere = test::sphere(20, 40, 80);
    std::vector<float> zs;
    for (float z = -19.5f; z < 20; z += 1.f)
        zs.push_back(z);
    auto run = [&](size_t threads) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        std::vector<Polygons> top, bottom;
        slice_mesh_slabs(sphere, zs, Transform3d::Identity(), &top, &bottom, no_cancel);
        return std::make_pair(top, bottom);
    };
    const auto one = run(1);
    EXPECT_EQ(one, run(8));
    // A sphere's top outlines add up to its disc.
    double total = 0;
    for (const Polygons& layer : one.first)
        total += test::signed_area_sum(layer);
    EXPECT_NEAR(total / mm2, 3.14159 * 400, 10);
}

} // namespace
} // namespace Plyvex
