/*
 * Checks the variable-width lines that the skeleton produces from an outline and a beading
 * strategy chain. Simple shapes with a known answer come first: strips whose line widths must add
 * up to their thickness, and a tiny hexagon that yields one small ring. Random stars, slotted
 * rectangles and the sliced elephant layers follow, where the only demand on the junctions is that
 * they stay inside the region. The shape builders and expect_junctions_inside serve those later
 * tests.
 */
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/walls/tests/ArachneFixtures.hpp"
#include "engine/walls/tests/ElephantWalls.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex::arachne_test {
namespace {

// Sum of the widths of the lines crossing the vertical line x, each segment
// counted where it crosses (half-open, so a shared end counts once).
double widths_across(const std::vector<Arachne::VariableWidthLines>& walls, int32_t x) {
    double sum = 0;
    for (const Arachne::VariableWidthLines& lines : walls)
        for (const Arachne::ExtrusionLine& line : lines)
            for (size_t k = 1; k < line.junctions.size(); ++k) {
                const Arachne::ExtrusionJunction& a = line.junctions[k - 1];
                const Arachne::ExtrusionJunction& b = line.junctions[k];
                // Either direction of travel counts. A segment with equal x at both ends never
                // crosses, so the division below cannot be by zero.
                const bool crosses =
                    (a.point.x <= x && x < b.point.x) || (b.point.x <= x && x < a.point.x);
                if (!crosses)
                    continue;
                // The width is interpolated at the crossing: from x 0 to 100 with widths 400 and
                // 480, the line at 25 gives t = 0.25 and a width of 420.
                const double t = double(x - a.point.x) / double(b.point.x - a.point.x);
                sum += double(a.width) + t * double(b.width - a.width);
            }
    return sum;
}

TEST(SkeletonBeads, WidthsAcrossAStripSumToItsThickness) {
    // Narrowest bead 0.1 mm, so that even the thinnest strip is not widened.
    const Arachne::BeadingStrategyPtr chain = stock_chain(6, 100000);
    for (int32_t t = 200000; t <= 3000000; t += 100000) {
        // The second thickness of each pair falls off the round 0.1 mm grid, so the sum must also
        // hold for uneven values.
        for (const int32_t thickness : {t, t + 37017}) {
            const Polygons outline{
                Polygon({{0, 0}, {10 * mm, 0}, {10 * mm, thickness}, {0, thickness}})};
            const std::vector<Arachne::VariableWidthLines> walls = skeleton_lines(outline, *chain);
            // Measured near the middle of the 10 mm strip, about 5 mm from either end, so that the
            // short sides do not affect the sum.
            const double sum = widths_across(walls, 5 * mm + 1234);
            EXPECT_NEAR(sum, double(thickness), 0.01 * thickness) << "strip " << thickness;
            for (size_t i = 0; i < walls.size(); ++i)
                for (const Arachne::ExtrusionLine& line : walls[i]) {
                    // The position in the outer vector and the index stored in the line must
                    // agree.
                    EXPECT_EQ(line.wall_index, i);
                    EXPECT_FALSE(line.is_closed);
                }
        }
    }
}

TEST(SkeletonBeads, IsolatedPeakGetsASixJunctionRing) {
    const Arachne::BeadingStrategyPtr chain = stock_chain(3);
    Polygon hexagon;
    // Corners lie 0.15 mm from the centre, which makes the hexagon about 0.26 mm across its flats,
    // less than the 0.34 mm line width expected below.
    for (int k = 0; k < 6; ++k) {
        const double a = k * std::numbers::pi / 3;
        hexagon.points.emplace_back(int32_t(std::lround(150000 * std::cos(a))),
                                    int32_t(std::lround(150000 * std::sin(a))));
    }
    const std::vector<Arachne::VariableWidthLines> walls = skeleton_lines({hexagon}, *chain);
    ASSERT_FALSE(walls.empty());
    size_t rings = 0;
    // The ring is recognised by its six junctions alone; lines of another length are passed over.
    for (const Arachne::ExtrusionLine& line : walls[0]) {
        if (line.junctions.size() != 6)
            continue;
        ++rings;
        EXPECT_TRUE(line.is_odd);
        // The ring is not flagged as closed, although its junctions go round the centre.
        EXPECT_FALSE(line.is_closed);
        EXPECT_EQ(line.wall_index, 0u);
        for (const Arachne::ExtrusionJunction& j : line.junctions) {
            EXPECT_EQ(j.width, 340000);
            EXPECT_EQ(j.wall_index, 0u);
            // The radius is an eighth of the width, 42500 units; 1.5 units allow for rounding both
            // coordinates.
            EXPECT_NEAR(std::hypot(double(j.point.x), double(j.point.y)), 340000 / 8, 1.5);
        }
    }
    EXPECT_EQ(rings, 1u);
}

// Junctions of every line lie inside the region grown by 10 micrometres.
void expect_junctions_inside(const ExPolygon& region,
                             const std::vector<Arachne::VariableWidthLines>& walls,
                             const std::string& what) {
    const ExPolygons grown = offset_to_expolygons(region, 10000.f);
    // Junctions are counted first and checked once, so a bad region gives one message with its
    // name instead of one per junction.
    size_t outside = 0;
    for (const Arachne::VariableWidthLines& lines : walls)
        for (const Arachne::ExtrusionLine& line : lines)
            for (const Arachne::ExtrusionJunction& j : line.junctions) {
                bool inside = false;
                for (const ExPolygon& g : grown)
                    inside = inside || g.contains_point(j.point, true);
                outside += inside ? 0 : 1;
            }
    EXPECT_EQ(outside, 0u) << what;
}

// Builds a ring whose corners go counter-clockwise round the centre. Each corner moves by at most
// 0.8 of an angular step, so neighbours keep at least 0.2 of a step between them and their order
// holds.
Polygon random_star(testing_support::SplitMix& rng, Point centre, int32_t r_min, int32_t r_max,
                    int corners) {
    Polygon out;
    for (int k = 0; k < corners; ++k) {
        const double a = (k + 0.8 * rng.unit()) * 2 * std::numbers::pi / corners;
        const double r = r_min + rng.unit() * (r_max - r_min);
        const Point p(centre.x + int32_t(r * std::cos(a)), centre.y + int32_t(r * std::sin(a)));
        // Truncation to whole units can make neighbouring corners of a small star coincide; the
        // repeat is left out.
        if (out.points.empty() || out.points.back() != p)
            out.points.push_back(p);
        // A collinear run now and then.
        if (rng.below(4) == 0 && out.points.size() >= 2) {
            // Takes the last corner off, inserts points at a quarter, half and three quarters of
            // the edge, then puts it back. Both ends are copied because the vector changes
            // meanwhile. Division truncates, so an edge from 0 to 10 gets 2, 5 and 7, and a
            // slanted run is collinear only to within a unit.
            const Point q = out.points[out.points.size() - 2];
            const Point last = out.points.back();
            out.points.pop_back();
            for (int s = 1; s < 4; ++s)
                out.points.emplace_back(q.x + int32_t(int64_t(last.x - q.x) * s / 4),
                                        q.y + int32_t(int64_t(last.y - q.y) * s / 4));
            out.points.push_back(last);
        }
    }
    return out;
}

// A rectangle with a slot from its left side to the middle, `gap` units wide.
Polygon slotted(int32_t w, int32_t h, int32_t gap) {
    // The odd unit goes to the upper side so that the slot is exactly gap wide: for 5 the sides
    // lie 3 above and 2 below the middle, for 1 they lie 1 above and 0 below.
    return Polygon({{0, 0},
                    {w, 0},
                    {w, h},
                    {0, h},
                    {0, h / 2 + gap / 2 + gap % 2},
                    {w / 2, h / 2 + gap / 2 + gap % 2},
                    {w / 2, h / 2 - gap / 2},
                    {0, h / 2 - gap / 2}});
}

TEST(SkeletonBeads, RandomOutlinesKeepEveryJunctionInside) {
    // The fixed seed gives the same shapes on every run, so the number in a failure message
    // identifies the star.
    testing_support::SplitMix rng(117);
    const Arachne::BeadingStrategyPtr chain = stock_chain(3);
    for (int i = 0; i < 60; ++i) {
        const int32_t r_max = int32_t(500000 + rng.below(20 * mm));
        const int32_t r_min = int32_t(double(r_max) * (0.2 + 0.6 * rng.unit()));
        ExPolygon region(random_star(rng, {0, 0}, r_min, r_max, int(5 + rng.below(40))));
        // The hole reaches at most a third of r_min from the centre. With five corners, neighbours
        // are less than 129.6 degrees apart, so the outer edges stay beyond about 0.42 r_min and
        // the two rings cannot meet.
        if (i % 2 == 0 && r_min > 3 * mm) {
            Polygon hole = random_star(rng, {0, 0}, r_min / 6, r_min / 3, int(4 + rng.below(12)));
            // random_star winds counter-clockwise, while a hole has to run opposite to the outer
            // ring.
            hole.orient_clockwise();
            region.holes.push_back(hole);
        }
        expect_junctions_inside(region, skeleton_lines(outline_of(region), *chain),
                                "star " + std::to_string(i));
    }
    // From a single unit up to 0.1 mm: the narrowest slots have two long sides that almost
    // coincide.
    for (const int32_t gap : {1, 2, 5, 50, 1000, 100000}) {
        const ExPolygon region(slotted(10 * mm, 6 * mm, gap));
        expect_junctions_inside(region, skeleton_lines(outline_of(region), *chain),
                                "slot " + std::to_string(gap));
        expect_junctions_inside(region, skeleton_lines(outline_of(region), *chain, true),
                                "rotated slot " + std::to_string(gap));
    }
}

TEST(SkeletonElephant, EveryLayerKeepsEveryJunctionInside) {
    const std::optional<walls_test::ElephantStack> stack = walls_test::elephant_stack();
    if (!stack)
        GTEST_SKIP() << "libcgal-demo is not installed: no refined elephant";
    // Unlike the loop test on the same model, this one slices all layers.
    const std::vector<ExPolygons> layers = stack->slice(stack->heights);
    const Arachne::BeadingStrategyPtr chain = stock_chain(3);
    size_t lines = 0;
    for (size_t l = 0; l < layers.size(); ++l)
        for (const ExPolygon& island : layers[l]) {
            const std::vector<Arachne::VariableWidthLines> walls =
                skeleton_lines(outline_of(island), *chain);
            for (const auto& w : walls)
                lines += w.size();
            expect_junctions_inside(island, walls, "layer " + std::to_string(l));
        }
    // Demands more than one line per layer on average, and also fails if there are no layers at
    // all.
    EXPECT_GT(lines, layers.size());
}

} // namespace
} // namespace Plyvex::arachne_test
