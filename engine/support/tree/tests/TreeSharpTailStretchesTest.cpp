// Sharp tails followed by stretches against one serial pass on the same stack.

#include "engine/support/tree/TreeSharpTailStretches.hpp"
#include "engine/support/layered/OverhangDetection.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <vector>

namespace Plyvex {
namespace {

using support_test::rect;

// A 20 mm block `count` layers high with 3 mm islands floating beside it:
// each starts in mid-air at `from` and stands on itself up to `to`.
struct FloatingColumn {
    size_t from;
    size_t to;
    double x;
};

std::vector<ExPolygons> tail_stretch_stack(const std::vector<FloatingColumn>& columns,
                                           size_t count) {
    std::vector<ExPolygons> slices(count, ExPolygons{rect(0, 0, 20, 20)});
    for (const FloatingColumn& c : columns)
        for (size_t n = c.from; n <= c.to && n < count; ++n)
            // The column widens once, so one layer also gets an unsupported strip.
            slices[n].push_back(rect(c.x, 0, c.x + 3, n >= c.from + 6 ? 4 : 3));
    return slices;
}

struct TailResult {
    std::vector<ExPolygons> overhangs;
    std::vector<ExPolygons> tails;
    std::vector<std::vector<double>> heights;
};

TailResult follow_tails(const std::vector<ExPolygons>& slices, bool by_stretches, size_t threads) {
    support_test::SupportStack stack;
    stack.object->config().support_type.value = stTreeAuto;
    stack.build_layers(slices);
    TreeSupportGenerator generator(*stack.object, stack.object->slicing_parameters());
    EXPECT_TRUE(generator.detect_layer_overhangs());
    TailResult result;
    result.overhangs.resize(slices.size());
    const double line_width = 420000.;
    {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        if (by_stretches)
            propagate_sharp_tails_by_stretches(*stack.object, line_width, result.overhangs);
        else
            propagate_sharp_tails(*stack.object, 0, line_width, result.overhangs);
    }
    for (const Layer* layer : stack.object->layers()) {
        result.tails.push_back(layer->sharp_tails);
        result.heights.push_back(layer->sharp_tail_heights);
    }
    return result;
}

TEST(TreeSharpTailStretches, SameTailsAsOneSerialPass) {
    const struct {
        const char* name;
        std::vector<FloatingColumn> columns;
    } cases[] = {
        // A tail still climbing where the next stretch starts: that stretch
        // is followed again; one starting close above joins it.
        {"reaching the next start", {{3, 20, 30}, {14, 22, 40}, {16, 18, 50}, {30, 34, 60}}},
        {"stretches apart", {{2, 5, 30}, {12, 15, 40}, {25, 28, 50}}},
        {"starts side by side", {{4, 9, 30}, {5, 12, 40}, {6, 7, 50}}},
        {"one tail", {{1, 36, 30}}},
        {"no tail", {}},
    };
    for (const auto& c : cases) {
        const std::vector<ExPolygons> slices = tail_stretch_stack(c.columns, 40);
        const TailResult serial = follow_tails(slices, false, 1);
        for (const size_t threads : {size_t(1), size_t(8)}) {
            const TailResult stretched = follow_tails(slices, true, threads);
            EXPECT_EQ(stretched.tails, serial.tails) << c.name << ", " << threads << " threads";
            EXPECT_EQ(stretched.heights, serial.heights) << c.name << ", " << threads;
            EXPECT_EQ(stretched.overhangs, serial.overhangs) << c.name << ", " << threads;
        }
    }
    // The first case's lower tail climbs on through the start at layer 14.
    const TailResult crossing = follow_tails(tail_stretch_stack(cases[0].columns, 40), true, 8);
    EXPECT_EQ(crossing.tails[14].size(), 2u);
    ASSERT_EQ(crossing.tails[21].size(), 1u);
    EXPECT_NEAR(crossing.heights[21].front(), 8 * 0.2, 1e-6);
    EXPECT_FALSE(crossing.overhangs[9].empty());
}

} // namespace
} // namespace Plyvex
