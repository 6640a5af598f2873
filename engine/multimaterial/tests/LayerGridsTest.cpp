#include "engine/multimaterial/LayerGrids.hpp"

#include "engine/print/tests/LayerStack.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(LayerGrids, BoxesTakeNeighbouringLayersAndAMargin) {
    // Layer i is a square of side 10 + 10 i mm from the origin.
    test::LayerStack stack;
    stack.add_region();
    std::vector<std::vector<ExPolygons>> layers;
    std::vector<ExPolygons> inputs;
    for (int i = 0; i < 4; ++i) {
        layers.push_back({{test::rect(0, 0, 10 + 10 * i, 10 + 10 * i)}});
        inputs.push_back(layers.back()[0]);
    }
    stack.build(layers);
    const std::vector<SegmentGrid> grids = build_layer_grids(*stack.object, inputs, {});
    ASSERT_EQ(grids.size(), 4u);
    // Layer 0 takes layer 1; layer 1 takes layer 2 but not layer 0; the last
    // layer takes the one below.
    const int32_t expected_side_mm[] = {20, 30, 40, 40};
    for (size_t i = 0; i < grids.size(); ++i) {
        // The grid pads its box by a few units of its own.
        const BoundingBox& box = grids[i].box();
        EXPECT_NEAR(box.min.x, -2000, 50) << "layer " << i;
        EXPECT_NEAR(box.min.y, -2000, 50) << "layer " << i;
        EXPECT_NEAR(box.max.x, expected_side_mm[i] * test::mm + 2000, 50) << "layer " << i;
        EXPECT_EQ(grids[i].contours().size(), 1u) << "layer " << i;
    }
    EXPECT_TRUE(build_layer_grids(*stack.object, {}, {}).empty());
}

} // namespace
} // namespace Plyvex
