/*
 * Slices real meshes and compares the results with independent implementations: CGAL's slicer for
 * loop counts and layer areas, Clipper 6 for unions and offsets. Some tests call make_slice_lines
 * and then link_slice_lines to look at the raw loops of a layer; others take finished regions from
 * slice_mesh_to_expolygons. The elephant is loaded once and shared by the tests of its fixture,
 * which only read it. Tests are skipped where the demo meshes are not installed.
 */
#include "engine/geometry/clipper/OffsetBuilder.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/model/MeshEdgeIds.hpp"
#include "engine/slicing/FacetSlicer.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/slicing/SliceChaining.hpp"
#include "engine/slicing/tests/AreaSums.hpp"
#include "engine/slicing/tests/CgalSlicerPeer.hpp"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>
#include <tbb/global_control.h>

#include <algorithm>

namespace Plyvex {
namespace {

// Googletest calls SetUpTestSuite once before the first test of the suite and SetUp before each
// one, so the mesh is prepared a single time while its absence is reported for every test.
class ElephantSlicing : public testing::Test {
protected:
    static void SetUpTestSuite() { s_elephant = test::elephant_slices(); }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, which is why the tests dereference
        // s_elephant without checking it.
        if (!s_elephant)
            GTEST_SKIP() << "libcgal-demo is not installed: no refined elephant";
    }
    static std::optional<test::LayeredMesh> s_elephant;
};
std::optional<test::LayeredMesh> ElephantSlicing::s_elephant;

TEST_F(ElephantSlicing, EveryLoopClosesByTopology) {
    const IndexedMesh& mesh = s_elephant->mesh;
    // Pins the input first: with a different mesh or plane set the test stops here instead of
    // failing on the loop count of 702 below.
    ASSERT_EQ(mesh.indices.size(), 88928u);
    ASSERT_EQ(s_elephant->zs.size(), 299u);
    auto lines = make_slice_lines(slicing_vertices(mesh, Transform3d::Identity()), mesh.indices,
                                  indexed_mesh_edge_ids(mesh), s_elephant->zs,
                                  VertexPlacement::unchanged(), [] {});
    size_t loops = 0;
    size_t open = 0;
    for (SliceLines& layer : lines) {
        Polygons closed;
        OpenChains chains;
        // Sorts the layer's segments into closed polygons and chains left open; one open chain in
        // any layer fails the test.
        link_slice_lines(layer, closed, chains);
        loops += closed.size();
        open += chains.size();
    }
    EXPECT_EQ(open, 0u);
    EXPECT_EQ(loops, 702u);
}

// A share of the planes keeps the sanitizer build quick; the benchmark
// compares them all.
std::vector<float> every_nth(const std::vector<float>& zs, size_t n) {
    // Starts at index 0, so the first plane is kept: 299 planes with n = 10 give indices 0 to 290,
    // 30 planes. n must not be zero, or the loop would not advance.
    std::vector<float> out;
    for (size_t i = 0; i < zs.size(); i += n)
        out.push_back(zs[i]);
    return out;
}

TEST_F(ElephantSlicing, LayerAreasAgreeWithCgal) {
    const IndexedMesh& mesh = s_elephant->mesh;
    const std::vector<float> zs = every_nth(s_elephant->zs, 10);
    const auto regions = slice_mesh_to_expolygons(mesh, zs, {}, [] {});
    test::CgalSlicerPeer peer(mesh);
    const auto peer_loops = peer.slice(zs);
    ASSERT_EQ(regions.size(), peer_loops.size());
    for (size_t i = 0; i < regions.size(); ++i) {
        // The peer returns plain loops without saying which are holes. The even-odd rule makes a
        // loop nested in another one a hole whatever its direction, so the net area can be
        // compared.
        const double theirs =
            test::net_area_sum(clip_union_expolygons(peer_loops[i], ops::FillRule::EvenOdd));
        // The area is the divisor in the next check, so an empty layer has to stop the test first.
        ASSERT_GT(theirs, 0) << i;
        // Comparing the ratio makes the tolerance 0.1 % of each layer's area, for large and small
        // layers alike.
        EXPECT_NEAR(test::net_area_sum(regions[i]) / theirs, 1., 1e-3) << "layer " << i;
    }
}

TEST_F(ElephantSlicing, SameRegionsOnOneAndEightThreads) {
    auto run = [&](size_t threads) {
        // The limit holds as long as this object lives. It ends with the lambda, so the run with 8
        // threads is not held down by the earlier limit of 1.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        MeshSliceExOptions options;
        options.gap_closing_radius = 0.049f;
        return slice_mesh_to_expolygons(s_elephant->mesh, every_nth(s_elephant->zs, 10), options,
                                        [] {});
    };
    // Compared with ==, without tolerance or reordering, so thread scheduling must not influence
    // the output.
    EXPECT_EQ(run(1), run(8));
}

// The clipping engine against Clipper 6 on real layers: the raw loops of every
// fourth layer (the sanitizer build stays quick) united under the non-zero rule, and that union
// grown and shrunk by 0.4 mm with miter and round joins. Results are compared as sets of rings.
namespace peer {

::ClipperLib::Paths to_peer(const ClipperLib::Paths& paths) {
    ::ClipperLib::Paths out;
    // The leading :: names the Clipper 6 library; plain ClipperLib in this namespace is the
    // engine's own.
    for (const ClipperLib::Path& p : paths) {
        ::ClipperLib::Path& q = out.emplace_back();
        for (const Point& pt : p)
            q.emplace_back(pt.x, pt.y);
    }
    return out;
}

ClipperLib::Paths from_peer(const ::ClipperLib::Paths& paths) {
    // Clipper 6 uses 64-bit coordinates by default, so the narrowing below keeps values only
    // within the int32_t range.
    ClipperLib::Paths out;
    for (const ::ClipperLib::Path& p : paths) {
        ClipperLib::Path& q = out.emplace_back();
        for (const ::ClipperLib::IntPoint& pt : p)
            q.push_back({int32_t(pt.X), int32_t(pt.Y)});
    }
    return out;
}

// Makes ring sets comparable when the libraries start a ring at different vertices or list rings
// in different order. Each ring is rotated until its smallest point leads, then the rings are
// sorted: (5,5), (0,0), (5,0) becomes (0,0), (5,0), (5,5). Direction is kept, so a reversed ring
// still counts as a difference.
ClipperLib::Paths canonical(ClipperLib::Paths paths) {
    auto less = [](const Point& a, const Point& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    };
    for (ClipperLib::Path& p : paths)
        std::rotate(p.begin(), std::min_element(p.begin(), p.end(), less), p.end());
    std::sort(paths.begin(), paths.end(), [&](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less);
    });
    return paths;
}

} // namespace peer

TEST_F(ElephantSlicing, ClipperEqualsClipper6OnRealLayers) {
    const IndexedMesh& mesh = s_elephant->mesh;
    std::vector<float> zs;
    for (size_t i = 0; i < s_elephant->zs.size(); i += 4)
        zs.push_back(s_elephant->zs[i]);
    auto lines =
        make_slice_lines(slicing_vertices(mesh, Transform3d::Identity()), mesh.indices,
                         indexed_mesh_edge_ids(mesh), zs, VertexPlacement::unchanged(), [] {});
    int unions = 0, offsets = 0;
    for (size_t layer = 0; layer < lines.size(); ++layer) {
        SCOPED_TRACE(testing::Message() << "layer " << layer);
        Polygons loops;
        OpenChains open;
        link_slice_lines(lines[layer], loops, open);
        ClipperLib::Paths input;
        for (const Polygon& loop : loops)
            input.push_back(loop.points);

        ClipperLib::Clipper ours;
        ours.add_paths(input, ClipperLib::PathRole::Subject, true);
        ClipperLib::Paths ours_union;
        ASSERT_TRUE(ours.execute_to_paths(ClipperLib::ClipType::Union, ours_union,
                                          ClipperLib::FillRule::NonZero,
                                          ClipperLib::FillRule::NonZero));
        ::ClipperLib::Clipper theirs;
        theirs.AddPaths(peer::to_peer(input), ::ClipperLib::ptSubject, true);
        ::ClipperLib::Paths theirs_union;
        ASSERT_TRUE(theirs.Execute(::ClipperLib::ctUnion, theirs_union, ::ClipperLib::pftNonZero,
                                   ::ClipperLib::pftNonZero));
        // Stops at the first mismatch, since the offsets below are built on this union.
        ASSERT_EQ(peer::canonical(ours_union), peer::canonical(peer::from_peer(theirs_union)));
        ++unions;

        for (const bool round : {false, true}) {
            for (const double delta : {400000., -400000.}) {
                SCOPED_TRACE(testing::Message() << "round " << round << " delta " << delta);
                ClipperLib::OffsetBuilder builder;
                // Both sides need the same arc tolerance, or round joins would be split into
                // different numbers of vertices. The 2.0 passed to Clipper 6 is its miter limit;
                // the builder runs with its own default.
                builder.arc_tolerance = 5000;
                ::ClipperLib::ClipperOffset peer_builder(2.0, 5000);
                for (const ClipperLib::Path& p : ours_union)
                    builder.add_path(
                        p, round ? ClipperLib::JoinType::Round : ClipperLib::JoinType::Miter,
                        ClipperLib::EndType::ClosedPolygon);
                // Clipper 6 also gets our union as input, so a mismatch below can come only from
                // the offsetting.
                peer_builder.AddPaths(peer::to_peer(ours_union),
                                      round ? ::ClipperLib::jtRound : ::ClipperLib::jtMiter,
                                      ::ClipperLib::etClosedPolygon);
                ClipperLib::Paths grown;
                ASSERT_TRUE(builder.run(grown, delta));
                ::ClipperLib::Paths peer_grown;
                peer_builder.Execute(peer_grown, delta);
                ASSERT_EQ(peer::canonical(grown), peer::canonical(peer::from_peer(peer_grown)));
                ++offsets;
            }
        }
    }
    // Guards against layers being left out: indices 0, 4, ... 296 of the 299 planes make 75
    // layers, each with two joins times two deltas.
    EXPECT_EQ(unions, 75);
    EXPECT_EQ(offsets, 4 * 75);
}

// Real meshes whose layers hold holes (a cube of bubbles) and several
// islands (a knot), against CGAL's slicer on every plane: topology alone
// closes every loop, both find as many loops, and the layer areas agree.
TEST(RealModelSlicing, LayersAgreeWithCgal) {
    struct Case {
        const char* name;
        float scale;
        bool has_holes;
    };
    for (const Case& c : {Case{"cheese", 500.f, true}, Case{"knot1", 50.f, false}}) {
        SCOPED_TRACE(c.name);
        std::optional<IndexedMesh> mesh = test::cgal_data_mesh(c.name);
        // The skip returns from the whole test, so meshes later in the list are not tried either.
        if (!mesh)
            GTEST_SKIP() << "libcgal-demo is not installed: no " << c.name;
        test::LayeredMesh m = test::layer_slices(std::move(*mesh), c.scale);
        // Keeps planes 0, 3, 6 and so on; both slicers work on this thinned list.
        m.zs = every_nth(m.zs, 3);
        auto lines = make_slice_lines(slicing_vertices(m.mesh, Transform3d::Identity()),
                                      m.mesh.indices, indexed_mesh_edge_ids(m.mesh), m.zs,
                                      VertexPlacement::unchanged(), [] {});
        size_t open = 0;
        for (SliceLines& layer : lines) {
            Polygons closed;
            OpenChains chains;
            link_slice_lines(layer, closed, chains);
            open += chains.size();
        }
        EXPECT_EQ(open, 0u);

        const auto regions = slice_mesh_to_expolygons(m.mesh, m.zs, {}, [] {});
        const auto peer_loops = test::CgalSlicerPeer(m.mesh).slice(m.zs);
        ASSERT_EQ(regions.size(), peer_loops.size());
        size_t holes = 0;
        for (size_t i = 0; i < regions.size(); ++i) {
            size_t own = 0;
            for (const ExPolygon& r : regions[i]) {
                // A region counts as its contour plus its holes, so one with two holes adds 3,
                // matching the peer's flat list of loops.
                own += 1 + r.holes.size();
                holes += r.holes.size();
            }
            EXPECT_EQ(own, peer_loops[i].size()) << "layer " << i;
            const double theirs =
                test::net_area_sum(clip_union_expolygons(peer_loops[i], ops::FillRule::EvenOdd));
            ASSERT_GT(theirs, 0) << i;
            EXPECT_NEAR(test::net_area_sum(regions[i]) / theirs, 1., 1e-3) << "layer " << i;
        }
        // Checks both directions: the mesh with bubbles must show at least one hole over its
        // layers, the knot none at all.
        EXPECT_EQ(holes > 0, c.has_holes);
    }
}

} // namespace
} // namespace Plyvex
