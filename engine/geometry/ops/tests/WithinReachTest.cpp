#include "engine/geometry/ops/WithinReach.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using test::at_mm;
using test::rectangle;

constexpr double reach_mm = 1e6;

// A counter-clockwise 100-gon of radius r (mm) round (x, y) (mm).
Polygon within_reach_circle(double x, double y, double r) {
    Polygon out;
    for (int k = 0; k < 100; ++k) {
        const double t = 2 * std::numbers::pi * k / 100;
        out.points.push_back(at_mm(x + r * std::cos(t), y + r * std::sin(t)));
    }
    return out;
}

BoundingBoxes within_reach_boxes(const Polygons& outlines) {
    BoundingBoxes boxes;
    for (const Polygon& outline : outlines)
        boxes.emplace_back(outline.points);
    return boxes;
}

// The plain road: what of the area the outlines grown by the reach leave.
bool left_by_growth(const ExPolygon& area, const Polygons& outlines, double reach) {
    return !clip_diff_expolygons(area, offset_polygons(outlines, float(reach))).empty();
}

TEST(WithinReach, AnswersAsTheGrowthWhereItSettles) {
    struct Case {
        std::string name;
        ExPolygon area;
        Polygons outlines;
        double reach;
        bool within;
    };
    const Polygon branch = within_reach_circle(0, 0, 2.5);
    // A branch moved by 0.3 mm leaves a crescent beside where it was.
    const ExPolygons crescent =
        clip_diff_expolygons(ExPolygon(within_reach_circle(0.3, 0, 2.5)), Polygons{branch});
    ASSERT_EQ(crescent.size(), 1u);
    // A disk in a hole of 3.1 mm radius: its middle lies 3.1 mm from the hole.
    Polygon hole = within_reach_circle(0, 0, 3.1);
    hole.orient_clockwise();
    const Polygons holed{rectangle(-10000000, -10000000, 10000000, 10000000), hole};
    const ExPolygon disk(within_reach_circle(0, 0, 3));
    // A strip whose ends lie on two squares 10 mm apart: only its corners are
    // near, its middle 5 mm from both.
    const Polygons ends{
        rectangle(at_mm(-1, -1).x, at_mm(-1, -1).y, at_mm(1, 1).x, at_mm(1, 1).y),
        rectangle(at_mm(11, -1).x, at_mm(11, -1).y, at_mm(13, 1).x, at_mm(13, 1).y)};
    const ExPolygon strip(
        rectangle(at_mm(0.5, -0.1).x, at_mm(0.5, -0.1).y, at_mm(11.5, 0.1).x, at_mm(11.5, 0.1).y));
    const std::vector<Case> cases = {
        {"crescent beside its branch", crescent.front(), {branch}, 4 * reach_mm, true},
        {"crescent, too short a reach", crescent.front(), {branch}, 0.2 * reach_mm, false},
        {"far from every outline",
         ExPolygon(within_reach_circle(12, 0, 0.5)),
         {branch},
         4 * reach_mm,
         false},
        {"disk in a hole", disk, holed, 4 * reach_mm, true},
        {"disk in a hole, its middle beyond", disk, holed, 3 * reach_mm, false},
        {"strip held at its ends only", strip, ends, 4 * reach_mm, false},
        {"no outlines", disk, {}, 4 * reach_mm, false},
    };
    for (const Case& c : cases) {
        const bool within =
            within_reach(c.area, c.outlines, within_reach_boxes(c.outlines), c.reach);
        EXPECT_EQ(within, c.within) << c.name;
        if (within) {
            EXPECT_FALSE(left_by_growth(c.area, c.outlines, c.reach)) << c.name;
        }
    }
    // The strip's middle is left by the growth: its corners alone prove nothing.
    EXPECT_TRUE(left_by_growth(strip, ends, 4 * reach_mm));
    EXPECT_TRUE(left_by_growth(disk, holed, 3 * reach_mm));
}

// Branches moved and grown at random: whatever it settles, the growth leaves
// nothing of the area.
TEST(WithinReach, NeverSettlesWhatTheGrowthLeaves) {
    testing_support::SplitMix random(108);
    size_t settled = 0;
    for (int k = 0; k < 60; ++k) {
        const double r = 2.5 + 2.5 * random.unit();
        const double dx = 3 * random.unit() - 1.5;
        const double dy = 3 * random.unit() - 1.5;
        const Polygons held{within_reach_circle(0, 0, r)};
        const double reach = (0.5 + 3.5 * random.unit()) * reach_mm;
        for (const ExPolygon& part : clip_diff_expolygons(
                 ExPolygon(within_reach_circle(dx, dy, r * (0.8 + 0.4 * random.unit()))), held)) {
            if (!within_reach(part, held, within_reach_boxes(held), reach))
                continue;
            ++settled;
            EXPECT_FALSE(left_by_growth(part, held, reach))
                << "case " << k << ": radius " << r << ", moved " << dx << ", " << dy;
        }
    }
    EXPECT_GT(settled, 10u);
}

} // namespace
} // namespace Plyvex
