// The colour segmentation of a real model under random paintings: whatever
// the painting, the extruders' areas of a layer never overlap, stay inside the
// layer and, with every facet painted, cover it.

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/multimaterial/LayerInput.hpp"
#include "engine/multimaterial/tests/PaintedObjectFixture.hpp"
#include "engine/multimaterial/tests/PaintedPrism.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace Plyvex {
namespace {

using PaintedElephant = test::PaintedObject;

// Facets coloured by the nearest of a few random points of the model's box:
// patches of paint, like a user's.
std::vector<std::string> elephant_patches(const IndexedMesh& mesh, uint64_t seed, int colours) {
    testing_support::SplitMix random(seed);
    Vec3f low = mesh.vertices.front(), high = low;
    for (const Vec3f& v : mesh.vertices) {
        low = low.cwiseMin(v);
        high = high.cwiseMax(v);
    }
    std::vector<std::pair<Vec3f, int>> seeds;
    for (int k = 0; k < 12; ++k) {
        const Vec3f t(float(random.unit()), float(random.unit()), float(random.unit()));
        seeds.push_back(
            {low + (high - low).cwiseProduct(t), 1 + int(random.below(uint32_t(colours)))});
    }
    std::vector<std::string> paint;
    for (const Vec3i32& facet : mesh.indices) {
        const Vec3f middle = (mesh.vertices[size_t(facet[0])] + mesh.vertices[size_t(facet[1])] +
                              mesh.vertices[size_t(facet[2])]) /
                             3;
        float best = std::numeric_limits<float>::max();
        int colour = 0;
        for (const auto& [at, c] : seeds)
            if (const float d = (at - middle).squaredNorm(); d < best) {
                best = d;
                colour = c;
            }
        paint.push_back(test::painted_state_hex(colour));
    }
    return paint;
}

TEST_F(PaintedElephant, AreasAreDisjointInsideAndCoverEveryLayer) {
    const std::optional<IndexedMesh> elephant = test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo (the refined elephant) is not installed";
    float top = 0;
    for (const Vec3f& v : elephant->vertices)
        top = std::max(top, v.z());
    // Thick layers keep the run short; the segmentation does not care.
    const size_t layers = size_t(top / 1.f);
    make(*elephant, elephant_patches(*elephant, 69, 4), 4, layers, 1.0);
    const ColorSegmentsByLayer result = segment();
    ASSERT_EQ(result.size(), layers);
    for (size_t i = 0; i < layers; ++i) {
        SCOPED_TRACE(i);
        const ExPolygons input = prepare_layer_input(*object->layers()[i]);
        const double whole = test::net_area_of(input);
        // The merge closes hairline gaps by growing and shrinking a little.
        const ExPolygons near_input = offset_to_expolygons(input, float(0.02 * test::mm));
        ExPolygons all;
        double sum = 0;
        for (size_t k = 0; k < 4; ++k) {
            sum += test::net_area_of(result[i][k]);
            EXPECT_LE(test::net_area_of(clip_diff_expolygons(result[i][k], near_input)),
                      1e-6 * whole);
            for (size_t m = k + 1; m < 4; ++m)
                EXPECT_LE(test::net_area_of(clip_intersect_expolygons(result[i][k], result[i][m])),
                          1e-4 * whole);
            all.insert(all.end(), result[i][k].begin(), result[i][k].end());
        }
        EXPECT_NEAR(test::net_area_of(clip_union_expolygons(all)), whole, 0.005 * whole);
        EXPECT_NEAR(sum, whole, 0.005 * whole);
    }
}

} // namespace
} // namespace Plyvex
