// CGAL's refined elephant (x100, millimetres) sliced by dlp_slice beside
// CGAL's mesh slicer whose loops Clipper unites at the same heights.
#include "facetweave/DLPSlice.h"
#include "meshlib/resin/tests/CgalLayerPeer.h"

#include <gtest/gtest.h>

// Cut heights are read back from the record and handed to the peer, so the comparison tests
// sections and not the rule that places the cuts.
TEST(ElephantDlpSlicing, EveryLayerHasTheAreaOfCgalsSlicerAndClipperUnion) {
    std::optional<trimesh::TriMesh> elephant = resintest::elephantOnBed();
    if (!elephant) {
        GTEST_SKIP() << "libcgal-dev's data (refined_elephant.off) is not installed";
    }
    ASSERT_EQ(elephant->faces.size(), 88928u);
    facetweave::DLPSliceParam param;
    param.initial_layer_thickness = 0.05f;
    param.layer_thickness = 0.05f;
    param.initial_layer_count = 1;
    facetweave::DLPData data;
    ASSERT_TRUE(facetweave::dlp_slice({{&*elephant, 0}}, param, data, nullptr));

    resintest::CgalLayerPeer peer(*elephant);
    int compared = 0;
    for (const facetweave::DLPLayer& layer : data.layerList()) {
        const double ours = resintest::pathsArea(layer.paths) / 1e12;
        const double theirs = resintest::pathsArea(peer.layer(double(layer.z) / 1e6)) / 1e12;
        // The tolerance is 0.1% of the peer's area. Where the peer finds nothing it is zero, so
        // the slicer's layer must have no area either.
        EXPECT_NEAR(ours, theirs, 1e-3 * theirs) << "layer at z " << layer.z;
        // Counts layers with material, so that a run of empty layers agreeing with each other
        // cannot pass.
        compared += theirs > 0;
    }
    EXPECT_GT(compared, 1000);
}
