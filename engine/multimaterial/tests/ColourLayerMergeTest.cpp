// Coloured areas cut to a band along the outline, and the side colouring
// merged with the top and bottom painting.

#include "engine/multimaterial/ColourLayerMerge.hpp"

#include "engine/print/tests/LayerStack.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

double merge_area_mm2(const ExPolygons& areas) {
    double a = 0;
    for (const ExPolygon& r : areas)
        a += r.net_area();
    return a / 1e12;
}

// Four layers of a 10 mm square, all of colour 1.
ColourTable merge_square_table(std::vector<ExPolygons>& inputs) {
    inputs.assign(4, {test::rect(0, 0, 10, 10)});
    ColourTable table(4, std::vector<ExPolygons>(3));
    for (auto& row : table)
        row[1] = {test::rect(0, 0, 10, 10)};
    return table;
}

TEST(ColourRegionWidth, OddLayersTakeTheWidthEvenLayersTheDepth) {
    // A band of w along a 10 mm square: 100 - (10 - 2w)².
    const auto band = [](double w) { return 100 - (10 - 2 * w) * (10 - 2 * w); };
    struct Case {
        double width, depth;
        std::vector<double> areas;
    };
    const std::vector<Case> cases{
        {1, 0, {band(1), band(1), band(1), band(1)}},
        {0, 2, {band(2), 100, band(2), 100}},
        {1, 2, {band(2), band(1), band(2), band(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.depth);
        std::vector<ExPolygons> inputs;
        ColourTable table = merge_square_table(inputs);
        for (size_t i = 0; i < 4; ++i) {
            limit_layer_colour_width(i, inputs[i], table[i], float(c.width * test::mm),
                                     float(c.depth * test::mm));
            EXPECT_NEAR(merge_area_mm2(table[i][1]), c.areas[i], 1e-3) << i;
            EXPECT_TRUE(table[i][0].empty() && table[i][2].empty());
        }
    }
}

TEST(ColourLayerMerge, TopAndBottomOverrideTheSides) {
    std::vector<ExPolygons> inputs;
    const ColourTable table = merge_square_table(inputs);
    // Layer 1: unpainted top skin on the left half; layer 2: extruder 2's top
    // on the right half; layer 3: extruder 1's own top next to its sides.
    std::vector<std::vector<ExPolygons>> top_bottom(3, std::vector<ExPolygons>(4));
    top_bottom[0][1] = {test::rect(0, 0, 5, 10)};
    top_bottom[2][2] = {test::rect(5, 0, 10, 10)};
    top_bottom[1][3] = {test::rect(0, 0, 10, 10)};
    const std::vector<std::pair<double, double>> expected{{100, 0}, {50, 0}, {50, 50}, {100, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(merge_area_mm2(merge_layer_colour(table[i], top_bottom, i, 1)),
                    expected[i].first, 1e-3)
            << i;
        EXPECT_NEAR(merge_area_mm2(merge_layer_colour(table[i], top_bottom, i, 2)),
                    expected[i].second, 1e-3)
            << i;
    }
    EXPECT_EQ(merge_layer_colour(table[3], top_bottom, 3, 1).size(), 1u);
}

} // namespace
} // namespace Plyvex
