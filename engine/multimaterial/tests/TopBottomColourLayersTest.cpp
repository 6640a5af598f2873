// Top and bottom painting carried into the layers under a top and over a
// bottom.

#include "engine/multimaterial/TopBottomColourLayers.hpp"

#include "engine/multimaterial/LayerInput.hpp"
#include "engine/multimaterial/tests/PaintedObjectFixture.hpp"
#include "engine/multimaterial/tests/PaintedPrism.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

using TopBottomBoxes = test::PaintedObject;

double top_bottom_mm2(const ExPolygons& areas) {
    return test::net_area_of(areas) / 1e12;
}

// The top and bottom areas on 8 threads, checked against one thread.
std::vector<std::vector<ExPolygons>> top_bottom_on_any_threads(const PrintObject& object,
                                                               size_t colours) {
    const std::vector<ExPolygons> inputs = prepare_layer_inputs(object, {});
    std::vector<std::vector<ExPolygons>> serial;
    {
        tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        serial = top_bottom_colour_layers(object, inputs, colours, [] {});
    }
    tbb::global_control eight(tbb::global_control::max_allowed_parallelism, 8);
    auto result = top_bottom_colour_layers(object, inputs, colours, [] {});
    EXPECT_EQ(result, serial);
    return result;
}

TEST_F(TopBottomBoxes, LowerExtruderKeepsOverlapsAndSpreadsShrinkInward) {
    // Two boxes in one place, painted all over with extruders 2 and 1.
    const test::PaintedPrism second =
        test::painted_prism({0, 10}, {0, 2}, [](const Vec3f&) { return 2; });
    const test::PaintedPrism first =
        test::painted_prism({0, 10}, {0, 2}, [](const Vec3f&) { return 1; });
    PrintRegionConfig config = region_config();
    config.top_shell_layers.value = 3;
    config.bottom_shell_layers.value = 3;
    make(second.mesh, second.paint, 2, 10, 0.2, config);
    ModelVolume* volume = model_object->add_volume(TriangleMesh(first.mesh));
    volume->mmu_segmentation_facets.reset();
    for (size_t t = 0; t < first.paint.size(); ++t)
        volume->mmu_segmentation_facets.triangle_from_hex(int(t), first.paint[t]);

    const auto result = top_bottom_on_any_threads(*object, 2);
    ASSERT_EQ(result.size(), 3u);
    for (const auto& colour : result)
        ASSERT_EQ(colour.size(), 10u);
    // The top and bottom layers belong to extruder 1 whole.
    for (size_t i : {0, 9}) {
        EXPECT_NEAR(top_bottom_mm2(result[1][i]), 100, 0.1) << i;
        EXPECT_TRUE(result[2][i].empty()) << i;
    }
    // Each layer further in keeps a square narrowed by one more outer wall
    // and spacing (0.42 + 0.377 mm) on every side.
    const double step = 0.42 + (0.42 - 0.2 * 0.21460183);
    for (size_t k : {1, 2}) {
        const double side = 10 - 2 * double(k) * step;
        EXPECT_NEAR(top_bottom_mm2(result[1][k]), side * side, 0.05) << k;
        EXPECT_NEAR(top_bottom_mm2(result[1][9 - k]), side * side, 0.05) << k;
    }
    for (size_t i = 3; i <= 6; ++i)
        EXPECT_TRUE(result[1][i].empty() && result[2][i].empty()) << i;
    for (const ExPolygons& areas : result[0])
        EXPECT_TRUE(areas.empty());
}

// Three overlapping boxes, each taller and narrower than the last, make a
// stair with tops on layers 4, 5 and 6: a layer under the stair gets spreads
// from several tops at once (and from the bottom), each shrunk by its own
// distance, alike on any number of threads.
TEST_F(TopBottomBoxes, SpreadsOfSeveralLayersMeetOnTheLayersBetween) {
    test::PaintedPrism stair;
    for (const auto& [width, height] : {std::pair{10.f, 1.f}, {7.f, 1.2f}, {4.f, 1.4f}}) {
        const test::PaintedPrism box =
            test::painted_prism({0, width}, {0, height}, [](const Vec3f&) { return 1; });
        const int base = int(stair.mesh.vertices.size());
        stair.mesh.vertices.insert(stair.mesh.vertices.end(), box.mesh.vertices.begin(),
                                   box.mesh.vertices.end());
        for (const Vec3i32& facet : box.mesh.indices)
            stair.mesh.indices.emplace_back(facet[0] + base, facet[1] + base, facet[2] + base);
        stair.paint.insert(stair.paint.end(), box.paint.begin(), box.paint.end());
    }
    PrintRegionConfig config = region_config();
    config.top_shell_layers.value = 4;
    config.bottom_shell_layers.value = 3;
    make(stair.mesh, stair.paint, 1, 7, 0.2, config);

    const auto result = top_bottom_on_any_threads(*object, 1);
    ASSERT_EQ(result.size(), 2u);
    ASSERT_EQ(result[1].size(), 7u);
    // The widest top's square, narrowed by one step per layer down, covers
    // what the narrower tops and the bottom bring, except on layer 1 where
    // the bottom's once narrowed square is the larger.
    const double step = 0.42 + (0.42 - 0.2 * 0.21460183);
    const auto square = [&](int steps) {
        const double side = 10 - 2 * steps * step;
        return side * side;
    };
    const double expected[] = {100, square(1), square(2), square(1), 100, 70, 40};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(top_bottom_mm2(result[1][i]), expected[i], 0.05) << i;
}

// The regions print walls with extruder 1: a box painted with extruder 2,
// which has no shells, keeps its top and bottom on the layers holding them,
// whole and as one clipping result each, on any number of threads.
void expect_skins_on_own_layers(test::PaintedObject& f, float height, size_t layers,
                                const std::vector<size_t>& covered) {
    const test::PaintedPrism box =
        test::painted_prism({0, 10}, {0, height}, [](const Vec3f&) { return 2; });
    f.make(box.mesh, box.paint, 2, layers, 0.2);
    const auto result = top_bottom_on_any_threads(*f.object, 2);
    ASSERT_EQ(result.size(), 3u);
    for (size_t i = 0; i < layers; ++i) {
        const bool skin = std::find(covered.begin(), covered.end(), i) != covered.end();
        EXPECT_NEAR(top_bottom_mm2(result[2][i]), skin ? 100 : 0, 0.1) << i;
        EXPECT_EQ(result[2][i].size(), skin ? 1u : 0u) << i;
        EXPECT_TRUE(result[1][i].empty()) << i;
    }
}

TEST_F(TopBottomBoxes, ColourWithoutWallsKeepsItsSkinsOnTheirOwnLayers) {
    expect_skins_on_own_layers(*this, 2, 10, {0, 9});
}

// A plate one layer thick: its top and bottom meet on that layer as one area.
TEST_F(TopBottomBoxes, ColourWithoutWallsUnitesTopAndBottomOfOneLayer) {
    expect_skins_on_own_layers(*this, 0.2f, 1, {0});
}

TEST_F(TopBottomBoxes, NoShellsSliceNothing) {
    const test::PaintedPrism box =
        test::painted_prism({0, 10}, {0, 2}, [](const Vec3f&) { return 1; });
    PrintRegionConfig config = region_config();
    config.top_shell_layers.value = 0;
    config.bottom_shell_layers.value = 0;
    make(box.mesh, box.paint, 1, 10, 0.2, config);
    const auto result =
        top_bottom_colour_layers(*object, prepare_layer_inputs(*object, {}), 1, [] {});
    for (const auto& colour : result)
        for (const ExPolygons& areas : colour)
            EXPECT_TRUE(areas.empty());
}

} // namespace
} // namespace Plyvex
