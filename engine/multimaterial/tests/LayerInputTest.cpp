/*
 * Checks how the slices of a layer's regions are fused into one set of islands, first layer by
 * layer with prepare_layer_input, then for a whole object with prepare_layer_inputs. Each test
 * adds its regions to a LayerStack before building the layers from one slice list per region.
 */
#include "engine/multimaterial/LayerInput.hpp"

#include "engine/print/tests/LayerStack.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <stdexcept>
#include <string>

namespace Plyvex {
namespace {

double layer_input_area_mm2(const ExPolygons& regions) {
    double area = 0;
    for (const ExPolygon& r : regions)
        area += r.net_area();
    // The cast keeps the product in floating point: a square millimetre is 1e12 square units, too
    // many for 32 bits.
    return area / (double(test::mm) * test::mm);
}

// `hx` and `hy` are absolute, not measured from `x0`, so a caller that shifts the square must
// shift the hole too.
ExPolygon layer_input_square_with_hole(double x0, double size, double hx, double hy, double hsize) {
    ExPolygon r = test::rect(x0, 0, x0 + size, size);
    ExPolygon h = test::rect(hx, hy, hx + hsize, hy + hsize);
    h.contour.orient_clockwise();
    r.holes.push_back(h.contour);
    return r;
}

TEST(LayerInput, FusesRegionsAndDropsSpecks) {
    struct Case {
        std::string name;
        std::vector<ExPolygons> regions; // one slice list per region
        size_t islands;
        size_t holes;
        double area_mm2;
    };
    const std::vector<Case> cases = {
        {"touching regions", {{test::rect(0, 0, 10, 10)}, {test::rect(10, 0, 20, 10)}}, 1, 0, 200},
        {"regions 0.001 mm apart",
         {{test::rect(0, 0, 10, 10)}, {test::rect(10.001, 0, 20, 10)}},
         1,
         0,
         200},
        {"regions 0.1 mm apart stay apart",
         {{test::rect(0, 0, 10, 10)}, {test::rect(10.1, 0, 20, 10)}},
         2,
         0,
         199},
        {"speck island dropped",
         {{test::rect(0, 0, 10, 10), test::rect(20, 0, 20.05, 0.05)}},
         1,
         0,
         100},
        {"speck hole dropped", {{layer_input_square_with_hole(0, 10, 5, 5, 0.05)}}, 1, 0, 100},
        {"real hole kept", {{layer_input_square_with_hole(0, 10, 4, 4, 2)}}, 1, 1, 96},
        {"no slices", {{}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        test::LayerStack stack;
        for (size_t r = 0; r < c.regions.size(); ++r)
            stack.add_region();
        stack.build({c.regions});
        const ExPolygons input = prepare_layer_input(stack.layer(0));
        ASSERT_EQ(input.size(), c.islands) << c.name;
        size_t holes = 0;
        for (const ExPolygon& r : input)
            holes += r.holes.size();
        EXPECT_EQ(holes, c.holes) << c.name;
        // A speck of 0.05 x 0.05 mm is only 0.0025 mm², within this tolerance, so it is the island
        // and hole counts above that show it was dropped.
        EXPECT_NEAR(layer_input_area_mm2(input), c.area_mm2, 0.01) << c.name;
    }
}

TEST(LayerInput, SameTableOnOneAndEightThreadsAndCancelLeavesNoTable) {
    test::LayerStack stack;
    stack.add_region();
    stack.add_region();
    std::vector<std::vector<ExPolygons>> layers;
    // The second region starts where the first ends, at 10 + 0.1 i, so each layer fuses into one
    // island. Sizes change with i, so a result stored under the wrong layer would show.
    for (int i = 0; i < 40; ++i)
        layers.push_back(
            {{test::rect(0, 0, 10 + 0.1 * i, 10)},
             {layer_input_square_with_hole(10 + 0.1 * i, 8, 12 + 0.1 * i, 3, 1 + 0.05 * i)}});
    stack.build(layers);

    std::vector<ExPolygons> serial;
    {
        // The limit lasts as long as this object. TBB applies the lowest of the active limits, so
        // without the inner scope the second run would also stay on one thread.
        tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        serial = prepare_layer_inputs(*stack.object, {});
    }
    std::vector<ExPolygons> parallel;
    {
        tbb::global_control eight(tbb::global_control::max_allowed_parallelism, 8);
        parallel = prepare_layer_inputs(*stack.object, {});
    }
    ASSERT_EQ(serial.size(), layers.size());
    EXPECT_EQ(serial, parallel);
    for (const ExPolygons& input : serial)
        EXPECT_EQ(input.size(), 1u);

    int calls = 0;
    EXPECT_THROW(prepare_layer_inputs(*stack.object,
                                      [&] {
                                          // Calls one to five return and the sixth throws, so the
                                          // cancel comes in the middle of the run and must still
                                          // reach the caller.
                                          if (++calls > 5)
                                              throw CanceledException();
                                      }),
                 CanceledException);
}

} // namespace
} // namespace Plyvex
