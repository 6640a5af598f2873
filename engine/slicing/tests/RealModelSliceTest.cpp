#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/model/MeshEdgeIds.hpp"
#include "engine/slicing/FacetSlicer.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/slicing/SliceChaining.hpp"
#include "engine/slicing/tests/AreaSums.hpp"
#include "engine/slicing/tests/CgalSlicerPeer.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

namespace Plyvex {
namespace {

class ElephantSlicing : public testing::Test {
protected:
    static void SetUpTestSuite() { s_elephant = test::elephant_slices(); }
    void SetUp() override {
        if (!s_elephant)
            GTEST_SKIP() << "libcgal-demo is not installed: no refined elephant";
    }
    static std::optional<test::ElephantSlices> s_elephant;
};
std::optional<test::ElephantSlices> ElephantSlicing::s_elephant;

TEST_F(ElephantSlicing, EveryLoopClosesByTopology) {
    const IndexedMesh& mesh = s_elephant->mesh;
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
        link_slice_lines(layer, closed, chains);
        loops += closed.size();
        open += chains.size();
    }
    EXPECT_EQ(open, 0u);
    EXPECT_EQ(loops, 702u);
}

// Every tenth plane keeps the sanitizer build quick; the benchmark compares
// them all.
std::vector<float> every_tenth(const std::vector<float>& zs) {
    std::vector<float> out;
    for (size_t i = 0; i < zs.size(); i += 10)
        out.push_back(zs[i]);
    return out;
}

TEST_F(ElephantSlicing, LayerAreasAgreeWithCgal) {
    const IndexedMesh& mesh = s_elephant->mesh;
    const std::vector<float> zs = every_tenth(s_elephant->zs);
    const auto regions = slice_mesh_to_expolygons(mesh, zs, {}, [] {});
    test::CgalSlicerPeer peer(mesh);
    const auto peer_loops = peer.slice(zs);
    ASSERT_EQ(regions.size(), peer_loops.size());
    for (size_t i = 0; i < regions.size(); ++i) {
        const double theirs =
            test::net_area_sum(clip_union_expolygons(peer_loops[i], ops::FillRule::EvenOdd));
        ASSERT_GT(theirs, 0) << i;
        EXPECT_NEAR(test::net_area_sum(regions[i]) / theirs, 1., 1e-3) << "layer " << i;
    }
}

TEST_F(ElephantSlicing, SameRegionsOnOneAndEightThreads) {
    auto run = [&](size_t threads) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        MeshSliceExOptions options;
        options.gap_closing_radius = 0.049f;
        return slice_mesh_to_expolygons(s_elephant->mesh, every_tenth(s_elephant->zs), options,
                                        [] {});
    };
    EXPECT_EQ(run(1), run(8));
}

} // namespace
} // namespace Plyvex
