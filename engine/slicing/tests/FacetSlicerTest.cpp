#include "engine/slicing/FacetSlicer.hpp"

#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/slicing/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <map>
#include <stdexcept>

namespace Plyvex {
namespace {

// The cube [0, side]^3.
IndexedMesh corner_cube(float side) {
    return test::cube(side, Vec3f(side / 2, side / 2, side / 2));
}

const Vec3i32 vertex_ids{10, 11, 12};
const Vec3i32 edge_ids{20, 21, 22};

FacetLineResult classify(float z, const FacetCorners& c, SliceLine& line) {
    return slice_facet_at_plane(z, c, vertex_ids, edge_ids, facet_extent(c).lowest, line);
}

TEST(FacetSlicer, VertexEndsTruncateAndCrossingsRoundHalfUp) {
    struct Case {
        const char* name;
        FacetCorners corners;
        Point start, end;
        int32_t start_vertex, end_vertex, start_edge, end_edge;
    };
    const Case cases[] = {
        // Corner 1 on the plane at (-2.7, 2.7); the opposite edge crosses at
        // x = 2.5 between corners 2 (below) and 0 (above).
        {"vertex end truncates, crossing rounds 2.5 up",
         {{Vec3f(0, 10, 1), Vec3f(-2.7f, 2.7f, 0), Vec3f(5, 0, -1)}},
         Point(-2, 2),
         Point(3, 5),
         11,
         -1,
         -1,
         22},
        // The same with the crossing at x = -2.5: rounds to -2.
        {"crossing at -2.5 rounds to -2",
         {{Vec3f(0, 10, 1), Vec3f(-2.7f, 2.7f, 0), Vec3f(-5, 0, -1)}},
         Point(-2, 2),
         Point(-2, 5),
         11,
         -1,
         -1,
         22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliceLine line;
        ASSERT_EQ(classify(0, c.corners, line), FacetLineResult::SlicingLine);
        EXPECT_EQ(line.edge_kind, SliceEdgeKind::Crossing);
        // One end is the vertex, the other the crossing; which one starts
        // depends on the walk, so compare as a set of ends.
        const bool vertex_first = line.start_vertex != -1;
        const Point vertex_point = vertex_first ? line.start : line.end;
        const Point edge_point = vertex_first ? line.end : line.start;
        EXPECT_EQ(vertex_point, c.start);
        EXPECT_EQ(edge_point, c.end);
        EXPECT_EQ(vertex_first ? line.start_vertex : line.end_vertex, c.start_vertex);
        EXPECT_EQ(vertex_first ? line.end_edge : line.start_edge, c.end_edge);
    }
}

TEST(FacetSlicer, EdgesInThePlane) {
    // Edge 0 -> 1 lies in z = 0.
    SliceLine line;
    const FacetCorners below{{Vec3f(0, 0, 0), Vec3f(10, 0, 0), Vec3f(5, 5, -1)}};
    ASSERT_EQ(classify(0, below, line), FacetLineResult::SlicingLine);
    EXPECT_EQ(line.edge_kind, SliceEdgeKind::TopEdge);
    // From vertex k + 1 to vertex k.
    EXPECT_EQ(line.start, Point(10, 0));
    EXPECT_EQ(line.end, Point(0, 0));
    EXPECT_EQ(line.start_vertex, 11);
    EXPECT_EQ(line.end_vertex, 10);
    EXPECT_EQ(line.start_edge, -1);
    EXPECT_EQ(line.end_edge, -1);

    SliceLine above_line;
    const FacetCorners above{{Vec3f(0, 0, 0), Vec3f(10, 0, 0), Vec3f(5, 5, 1)}};
    ASSERT_EQ(classify(0, above, above_line), FacetLineResult::EdgeLineAbove);
    EXPECT_EQ(above_line.edge_kind, SliceEdgeKind::BottomEdge);
    EXPECT_EQ(above_line.start_vertex, 10);
    EXPECT_EQ(above_line.end_vertex, 11);

    // The line makers keep the top edge and drop the bottom edge.
    const std::vector<Vec3f> vertices{
        {0, 0, 0}, {10e-6f, 0, 0}, {5e-6f, 5e-6f, -1}, {5e-6f, 5e-6f, 1}};
    IndexedMesh pair;
    pair.vertices = vertices;
    pair.indices = {{0, 1, 2}, {1, 0, 3}};
    const auto lines = make_slice_lines(vertices, pair.indices, indexed_mesh_edge_ids(pair), {0.f},
                                        VertexPlacement::scaled(), [] {});
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 1u);
    EXPECT_EQ(lines[0][0].edge_kind, SliceEdgeKind::TopEdge);
}

TEST(FacetSlicer, TouchingAndHorizontalFacetsGiveNoLine) {
    SliceLine untouched;
    untouched.flags = 7;
    const SliceLine before = untouched;
    // One vertex on the plane, the others on the same side.
    EXPECT_EQ(classify(0, {{Vec3f(0, 0, 0), Vec3f(10, 0, 1), Vec3f(0, 10, 2)}}, untouched),
              FacetLineResult::NoLine);
    EXPECT_EQ(untouched, before);
    // A plane missing the facet.
    EXPECT_EQ(classify(5, {{Vec3f(0, 0, 0), Vec3f(10, 0, 1), Vec3f(0, 10, 2)}}, untouched),
              FacetLineResult::NoLine);

    // A horizontal facet lying in the plane gives nothing in either maker.
    IndexedMesh flat;
    flat.vertices = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    flat.indices = {{0, 1, 2}};
    const auto ids = indexed_mesh_edge_ids(flat);
    FaceMask all(1);
    all.set(0);
    EXPECT_TRUE(make_slice_lines(flat.vertices, flat.indices, ids, {1.f}, {}, [] {})[0].empty());
    EXPECT_TRUE(make_slice_lines_at_plane(flat.vertices, flat.indices, ids, 1.f, all, {}).empty());
}

TEST(FacetSlicer, ExtentAndPlaneRange) {
    // Lowest z shared by corners 0 and 1: the walk starts at corner 1.
    EXPECT_EQ(facet_extent({{Vec3f(0, 0, 1), Vec3f(1, 0, 1), Vec3f(0, 1, 3)}}).lowest, 1);
    EXPECT_EQ(facet_extent({{Vec3f(0, 0, 1), Vec3f(1, 0, 2), Vec3f(0, 1, 1)}}).lowest, 2);
    EXPECT_EQ(facet_extent({{Vec3f(0, 0, 0), Vec3f(1, 0, 2), Vec3f(0, 1, 1)}}).lowest, 0);

    // Planes exactly at min_z and max_z are both inside the range.
    const std::vector<float> zs{0.5f, 1.f, 2.f, 3.f, 3.5f};
    EXPECT_EQ(facet_plane_range(zs, 1.f, 3.f), std::make_pair(size_t(1), size_t(4)));
    EXPECT_EQ(facet_plane_range(zs, 3.6f, 4.f), std::make_pair(size_t(5), size_t(5)));
    EXPECT_EQ(facet_plane_range(zs, 0.f, 0.4f), std::make_pair(size_t(0), size_t(0)));
}

TEST(FacetSlicer, ClosedBoxLinesPairUpByEdgeWithSolidOnTheLeft) {
    const IndexedMesh cube = corner_cube(10);
    const auto ids = indexed_mesh_edge_ids(cube);
    // At the bottom face the side facets only give bottom edges, which the
    // makers drop; at the top face they give top edges.
    const std::vector<float> zs{0.f, 5.f, 10.f};
    const auto lines =
        make_slice_lines(cube.vertices, cube.indices, ids, zs, VertexPlacement::scaled(), [] {});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].empty());
    const auto& mid = lines[1];
    ASSERT_EQ(mid.size(), 8u);
    std::map<int32_t, int> starts, ends;
    for (const SliceLine& l : mid) {
        EXPECT_EQ(l.edge_kind, SliceEdgeKind::Crossing);
        ++starts[l.start_edge];
        ++ends[l.end_edge];
        // The box centre lies to the left of every line.
        const double cross = double(l.end.x - l.start.x) * (5e6 - l.start.y) -
                             double(l.end.y - l.start.y) * (5e6 - l.start.x);
        EXPECT_GT(cross, 0);
    }
    EXPECT_EQ(starts, ends);
    for (const auto& [edge, count] : starts) {
        EXPECT_NE(edge, -1);
        EXPECT_EQ(count, 1);
    }
    // The top plane cuts only through top edges of the side facets.
    for (const SliceLine& l : lines[2])
        EXPECT_EQ(l.edge_kind, SliceEdgeKind::TopEdge);
    EXPECT_EQ(lines[2].size(), 4u);
}

TEST(FacetSlicer, EmptyInputsAndCancellation) {
    const IndexedMesh cube = corner_cube(1);
    const auto ids = indexed_mesh_edge_ids(cube);
    EXPECT_EQ(make_slice_lines({}, {}, {}, {0.f, 1.f}, {}, [] {}).size(), 2u);
    EXPECT_TRUE(make_slice_lines(cube.vertices, cube.indices, ids, {}, {}, [] {}).empty());
    EXPECT_TRUE(make_slice_lines_at_plane(cube.vertices, cube.indices, ids, 0.5f, FaceMask(12), {})
                    .empty());
    EXPECT_THROW(make_slice_lines(cube.vertices, cube.indices, ids, {0.5f}, {},
                                  [] { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // An unset callback aborts like a cancellation.
    EXPECT_THROW(make_slice_lines(cube.vertices, cube.indices, ids, {0.5f}, {}, {}),
                 std::bad_function_call);
}

TEST(FacetSlicer, VerticesBeyondTheIntegerRangeAreRefused) {
    const IndexedMesh cube = corner_cube(1);
    const auto ids = indexed_mesh_edge_ids(cube);
    for (const float bad : {1074.f, -1074.f, std::nanf("")}) {
        SCOPED_TRACE(bad);
        std::vector<Vec3f> vertices = cube.vertices;
        vertices[6].x() = bad;
        EXPECT_THROW(make_slice_lines(vertices, cube.indices, ids, {0.5f}, {}, [] {}),
                     SlicingError);
        vertices[6].x() = 0;
        vertices[6].y() = bad;
        EXPECT_THROW(make_slice_lines_at_plane(vertices, cube.indices, ids, 0.5f, FaceMask(12), {}),
                     SlicingError);
    }
    // 1073 mm still fits.
    std::vector<Vec3f> vertices = cube.vertices;
    vertices[6].x() = 1073.f;
    EXPECT_NO_THROW(make_slice_lines(vertices, cube.indices, ids, {0.5f}, {}, [] {}));
}

TEST(FacetSlicer, PlacementsAgree) {
    const IndexedMesh cube = corner_cube(10);
    const auto ids = indexed_mesh_edge_ids(cube);
    std::vector<Vec3f> placed = cube.vertices;
    for (Vec3f& v : placed)
        v = Vec3f(v.x() / 1e-6f, v.y() / 1e-6f, v.z());
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    m(0, 0) = m(1, 1) = 1e6f;
    const auto scaled = make_slice_lines(cube.vertices, cube.indices, ids, {5.f}, {}, [] {});
    EXPECT_EQ(
        make_slice_lines(placed, cube.indices, ids, {5.f}, VertexPlacement::unchanged(), [] {}),
        scaled);
    EXPECT_EQ(make_slice_lines(cube.vertices, cube.indices, ids, {5.f}, VertexPlacement::affine(m),
                               [] {}),
              scaled);
    // The single-plane maker gives the same lines in the same (facet) order.
    FaceMask all(12);
    for (size_t f = 0; f < 12; ++f)
        all.set(f);
    EXPECT_EQ(make_slice_lines_at_plane(cube.vertices, cube.indices, ids, 5.f, all, {}), scaled[0]);
}

// Runs of planes give each plane the list all planes at once give it: facets
// that cross several runs (the cube's sides), that end inside one, that lie
// flat (its top and bottom) or between the planes.
TEST(FacetSlicer, RunsOfPlanesGiveEveryPlaneItsLines) {
    IndexedMesh mesh = corner_cube(10);
    const IndexedMesh sphere = test::sphere(3, 12, 24);
    const int base = int(mesh.vertices.size());
    for (const Vec3f& v : sphere.vertices)
        mesh.vertices.push_back(v + Vec3f(20, 5, 5));
    for (const Vec3i32& f : sphere.indices)
        mesh.indices.push_back(f + Vec3i32(base, base, base));
    const auto ids = indexed_mesh_edge_ids(mesh);
    std::vector<float> zs;
    for (int i = 0; i < 45; ++i)
        zs.push_back(-0.5f + 0.25f * float(i));
    const auto all = make_slice_lines(mesh.vertices, mesh.indices, ids, zs, {}, [] {});
    for (const size_t run : {size_t(0), size_t(1), size_t(3), size_t(7), size_t(45), size_t(100)}) {
        SCOPED_TRACE(run);
        std::vector<SliceLines> joined;
        for_each_slice_line_run(
            mesh.vertices, mesh.indices, ids, zs, {}, run, [] {},
            [&](size_t first, std::vector<SliceLines>& lines) {
                EXPECT_EQ(first, joined.size());
                EXPECT_EQ(lines.size(), std::min(std::max<size_t>(run, 1), zs.size() - first));
                for (SliceLines& l : lines)
                    joined.push_back(std::move(l));
            });
        EXPECT_EQ(joined, all);
    }
    size_t runs = 0;
    for_each_slice_line_run(
        mesh.vertices, mesh.indices, ids, {}, {}, 4, [] {},
        [&](size_t, std::vector<SliceLines>&) { ++runs; });
    EXPECT_EQ(runs, 0u);
}

TEST(FacetSlicer, SameLinesOnOneAndEightThreads) {
    const IndexedMesh sphere = test::sphere(20, 60, 120);
    const auto ids = indexed_mesh_edge_ids(sphere);
    std::vector<float> zs;
    for (float z = -20; z <= 20; z += 0.5f)
        zs.push_back(z);
    auto run = [&](size_t threads) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        return make_slice_lines(sphere.vertices, sphere.indices, ids, zs, {}, [] {});
    };
    const auto one = run(1);
    // SliceLine has no padding: equal fields are equal bytes.
    EXPECT_EQ(one, run(8));

    // Each list holds its lines in facet order, across the blocks the facets
    // are filed in.
    std::vector<SliceLines> in_order(zs.size());
    const std::vector<Vec3f> placed = place_vertices(sphere.vertices, VertexPlacement::scaled());
    for (size_t f = 0; f < sphere.indices.size(); ++f) {
        const Vec3i32& face = sphere.indices[f];
        const FacetCorners c{placed[size_t(face[0])], placed[size_t(face[1])],
                             placed[size_t(face[2])]};
        const FacetExtent e = facet_extent(c);
        if (e.horizontal())
            continue;
        for (size_t i = 0; i < zs.size(); ++i) {
            SliceLine line;
            if (slice_facet_at_plane(zs[i], c, face, ids[f], e.lowest, line) ==
                FacetLineResult::SlicingLine)
                in_order[i].push_back(line);
        }
    }
    EXPECT_EQ(one, in_order);
}

} // namespace
} // namespace Plyvex
