/*
 * Runs the variable-width wall generator on random stars, sliced model layers and plain squares,
 * and checks properties of the roads instead of exact coordinates. The property test builds an
 * island, turns it into lines with road_tool_paths and hands both to expect_road_walls_inside,
 * which counts the offending junctions. The later tests go through WallFixture and read its walls
 * and fill surfaces after a run. Lengths are integers, 1,000,000 to the millimetre, and areas are
 * in those units squared.
 */
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/walls/arachne/WallToolPaths.hpp"
#include "engine/walls/tests/ElephantWalls.hpp"
#include "engine/walls/tests/WallFixture.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex::walls_test {
namespace {

using Arachne::ExtrusionJunction;
using Arachne::ExtrusionLine;
using Arachne::VariableWidthLines;

// The first pair fits 2 x 0.3 / 0.45 - 1 = 0.3333 and 0.3 / 0.45 = 0.6667. The same sums on the
// next inputs give 1 and 1.5, then -0.11 and 0.002, so both limits, 0.99 and 0.01, are reached.
TEST(WallToolPaths, SplitRatiosAndBeadCapFollowTheWalls) {
    const auto [odd, even] = Arachne::WallToolPaths::splitRatios(0.3, 0.45, 0.45);
    EXPECT_NEAR(odd, 0.3333, 1e-4);
    EXPECT_NEAR(even, 0.6667, 1e-4);
    EXPECT_DOUBLE_EQ(Arachne::WallToolPaths::splitRatios(0.45, 0.45, 0.3).first, 0.99);
    EXPECT_DOUBLE_EQ(Arachne::WallToolPaths::splitRatios(0.45, 0.45, 0.3).second, 0.99);
    EXPECT_DOUBLE_EQ(Arachne::WallToolPaths::splitRatios(0.2, 0.45, 100).first, 0.01);
    EXPECT_DOUBLE_EQ(Arachne::WallToolPaths::splitRatios(0.2, 0.45, 100).second, 0.01);
    EXPECT_EQ(Arachne::WallToolPaths::maxBeadCount(3), 6);
    // Twice 2^40 does not fit 32 bits: the count stops at the largest int32.
    EXPECT_EQ(Arachne::WallToolPaths::maxBeadCount(uint64_t(1) << 40), 2147483647);
}

Arachne::WallParams road_wall_params() {
    PrintConfig print;
    print.nozzle_diameter.values = {0.4};
    return Arachne::wall_params_from_config(1, PrintObjectConfig(), print);
}

// Junctions inside the island grown by 10 micrometres; widths from 0.85 of
// the narrowest bead (0.34 mm: a transition blends two layouts) to twice the
// inner width.
void expect_road_walls_inside(const ExPolygon& island, const std::vector<VariableWidthLines>& walls,
                              const std::string& what) {
    const ExPolygons grown = offset_to_expolygons(island, 10000.f);
    // Counted over the whole island, so a bad one reports two numbers and not a message per
    // junction.
    size_t outside = 0, off_width = 0;
    constexpr int32_t min_width = 289000;
    for (const VariableWidthLines& lines : walls)
        for (const ExtrusionLine& line : lines) {
            EXPECT_GE(line.junctions.size(), 2u) << what;
            for (const ExtrusionJunction& j : line.junctions) {
                // Growing may leave several pieces; lying in one of them is enough.
                bool inside = false;
                for (const ExPolygon& g : grown)
                    inside = inside || g.contains_point(j.point, true);
                outside += inside ? 0 : 1;
                off_width += j.width >= min_width && j.width <= 900000 ? 0 : 1;
            }
        }
    EXPECT_EQ(outside, 0u) << what;
    EXPECT_EQ(off_width, 0u) << what;
}

// Corner k takes its angle from the first 0.8 of slot k, as long as unit() stays within 0 to 1.
// The angles therefore rise, and the outline runs counter-clockwise round the origin without
// crossing itself.
Polygon road_star(testing_support::SplitMix& rng, int32_t r_min, int32_t r_max, int corners) {
    Polygon out;
    for (int k = 0; k < corners; ++k) {
        const double a = (k + 0.8 * rng.unit()) * 2 * std::numbers::pi / corners;
        const double r = r_min + rng.unit() * (r_max - r_min);
        out.points.emplace_back(int32_t(r * std::cos(a)), int32_t(r * std::sin(a)));
    }
    return out;
}

// The contour goes first and the holes after it, in one flat list. The lines are returned by value
// because the WallToolPaths that made them ends here.
std::vector<VariableWidthLines> road_tool_paths(const ExPolygon& island,
                                                const Arachne::WallParams& params) {
    Polygons outline{island.contour};
    outline.insert(outline.end(), island.holes.begin(), island.holes.end());
    Arachne::WallToolPaths paths(outline, 420000, 450000, 3, 0, 0.2, params);
    return paths.toolpaths();
}

TEST(WallToolPathsProperty, WallsStayInsideAndWidthsInRangeOnRandomIslandsAndElephantLayers) {
    const Arachne::WallParams params = road_wall_params();
    testing_support::SplitMix rng(113);
    for (int i = 0; i < 40; ++i) {
        const auto r_max = int32_t(400000 + rng.below(15 * mm));
        const auto r_min = int32_t(double(r_max) * (0.2 + 0.6 * rng.unit()));
        ExPolygon island(road_star(rng, r_min, r_max, int(5 + rng.below(40))));
        // With five corners or more, neighbours are at most 1.8 x 72 = 129.6 degrees apart, so no
        // edge comes nearer the centre than r_min x cos 64.8, about 0.43 r_min. A hole of radius
        // up to r_min / 3 therefore fits inside.
        if (i % 2 == 0 && r_min > 3 * mm) {
            Polygon hole = road_star(rng, r_min / 6, r_min / 3, int(4 + rng.below(9)));
            hole.orient_clockwise();
            island.holes.push_back(hole);
        }
        expect_road_walls_inside(island, road_tool_paths(island, params),
                                 "star " + std::to_string(i));
    }
    // The stars have been checked by now; without the model just the layer part is skipped.
    const std::optional<ElephantStack> stack = elephant_stack();
    if (!stack)
        GTEST_SKIP() << "libcgal-demo is not installed: no refined elephant";
    const std::vector<ExPolygons> layers = stack->slice(stack->heights);
    // Every third layer: the skeleton's own test walks them all.
    for (size_t l = 0; l < layers.size(); l += 3)
        for (const ExPolygon& island : layers[l])
            expect_road_walls_inside(island, road_tool_paths(island, params),
                                     "layer " + std::to_string(l));
}

// Clockwise walls make every loop clockwise; the other directions leave the
// square's loops counter-clockwise, as the conversion makes them.
TEST(VariableWidthWalls, WallDirectionTurnsTheLoops) {
    for (const WallDirection direction : {wdClockwise, wdCounterClockwise, wdAuto}) {
        // A new fixture for each direction, since the walls of a run stay in it.
        WallFixture f;
        f.region.wall_direction.value = direction;
        f.add_island(ExPolygon(rectangle(0, 0, 20 * mm, 20 * mm)));
        f.run_variable_width();
        ASSERT_EQ(f.walls.entities.size(), 1u);
        for (const ExtrusionEntity* e :
             static_cast<const ExtrusionEntityCollection*>(f.walls.entities[0])->entities) {
            const double area = static_cast<const ExtrusionLoop*>(e)->polygon().signed_area();
            if (direction == wdClockwise)
                EXPECT_LT(area, 0);
            else
                EXPECT_GT(area, 0) << int(direction);
        }
    }
}

// Nothing above: the whole square lies under open sky and gets the single
// top wall alone. Covered on its left half: the full walls there, renumbered
// past the single wall, and less infill.
TEST(VariableWidthWalls, SingleTopWallReplacesTheWallsUnderOpenSky) {
    WallFixture open;
    open.region.only_one_wall_top.value = true;
    open.add_island(ExPolygon(rectangle(0, 0, 20 * mm, 20 * mm)));
    open.run_variable_width();
    EXPECT_EQ(open.loop_count(), 1u);
    // One 0.45 mm wall on either side leaves 19.1 mm of the 20 mm square.
    const double side = 20e6 - 2 * 0.45e6;
    EXPECT_GT(open.infill_area(), 0.95 * side * side);

    WallFixture half;
    half.region.only_one_wall_top.value = true;
    // Reaches 1 mm past the square on three sides, so the cover's one edge within it is x = 10 mm.
    half.upper = {ExPolygon(rectangle(-mm, -mm, 10 * mm, 21 * mm))};
    half.add_island(ExPolygon(rectangle(0, 0, 20 * mm, 20 * mm)));
    half.run_variable_width();
    EXPECT_GT(half.loop_count(), 1u);
    EXPECT_LT(half.infill_area(), open.infill_area());
}

} // namespace
} // namespace Plyvex::walls_test
