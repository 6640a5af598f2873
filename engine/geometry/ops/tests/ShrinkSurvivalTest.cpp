#include "engine/geometry/ops/ShrinkSurvival.hpp"

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace Plyvex {
namespace {

using test::rectangle;

// Both shortcuts against the offset of the outlines as a list, a road that
// takes neither.
::testing::AssertionResult agrees_with_offset(const ExPolygon& region, double by) {
    const bool offset_survives =
        !offset_polygons(expolygon_to_polygons(region), float(-by)).empty();
    if (survives_shrink(region, by) == offset_survives &&
        !(offset_survives && shrink_leaves_nothing(region, by)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "by " << by << ": the offset " << (offset_survives ? "survives" : "vanishes");
}

// A plus sign of arms 1000 wide: its middle lies 707 from the inner corners,
// where the miter joins of a shrink cut deepest.
ExPolygon plus_sign() {
    return ExPolygon(Polygon{{-500, -3000},
                             {500, -3000},
                             {500, -500},
                             {3000, -500},
                             {3000, 500},
                             {500, 500},
                             {500, 3000},
                             {-500, 3000},
                             {-500, 500},
                             {-3000, 500},
                             {-3000, -500},
                             {-500, -500}});
}

TEST(ShrinkSurvival, AgreesWithTheOffset) {
    struct Case {
        std::string name;
        ExPolygon region;
    };
    ExPolygon framed(rectangle(0, 0, 10000, 10000));
    Polygon hole = rectangle(3000, 3000, 7000, 7000);
    hole.orient_clockwise();
    framed.holes.push_back(hole);
    std::vector<Case> cases = {
        {"square", ExPolygon(rectangle(0, 0, 1000, 1000))},
        {"strip", ExPolygon(rectangle(0, 0, 100000, 900))},
        {"plus", plus_sign()},
        // The middle in the hole, or outside the shape.
        {"frame", framed},
        {"L", ExPolygon(
                  Polygon{{0, 0}, {6000, 0}, {6000, 1000}, {1000, 1000}, {1000, 6000}, {0, 6000}})},
        // The middle of the box outside: the wide parts lie in the arms.
        {"U", ExPolygon(Polygon{{0, 0},
                                {12000, 0},
                                {12000, 9000},
                                {8000, 9000},
                                {8000, 2000},
                                {4000, 2000},
                                {4000, 9000},
                                {0, 9000}})},
        {"bent band", ExPolygon(Polygon{{0, 0},
                                        {3000, 0},
                                        {9000, 6000},
                                        {9000, 20000},
                                        {6000, 20000},
                                        {6000, 7500},
                                        {0, 1500}})},
    };
    // Half rings of several widths: the middle of the box lies in the opening.
    for (const double inner : {1000., 6000., 9000.}) {
        Polygon half_ring;
        for (int k = 0; k <= 24; ++k) {
            const double a = k * std::numbers::pi / 24;
            half_ring.points.emplace_back(int32_t(10000 * std::cos(a)),
                                          int32_t(10000 * std::sin(a)));
        }
        for (int k = 24; k >= 0; --k) {
            const double a = k * std::numbers::pi / 24;
            half_ring.points.emplace_back(int32_t(inner * std::cos(a)),
                                          int32_t(inner * std::sin(a)));
        }
        cases.push_back({"half ring " + std::to_string(int(inner)), ExPolygon(half_ring)});
    }
    testing_support::SplitMix random(29);
    for (int i = 0; i < 30; ++i) {
        Polygon star;
        const int corners = int(5 + random.below(30));
        const double outer = 2000 + random.unit() * 20000;
        for (int k = 0; k < corners; ++k) {
            const double a = (k + 0.8 * random.unit()) * 2 * std::numbers::pi / corners;
            const double r = outer * (0.2 + 0.8 * random.unit());
            star.points.emplace_back(int32_t(r * std::cos(a)), int32_t(r * std::sin(a)));
        }
        cases.push_back({"star " + std::to_string(i), ExPolygon(star)});
    }
    for (const Case& c : cases)
        for (double by = 50; by < 12000; by *= 1.09)
            ASSERT_TRUE(agrees_with_offset(c.region, by)) << c.name;
    // Around the plus sign's limits: arms vanish past 500, the middle by
    // about 707 with round joins and sooner with miter joins.
    for (double by = 480; by < 760; by += 4)
        ASSERT_TRUE(agrees_with_offset(plus_sign(), by)) << "plus";
    // Slivers across any direction, at shrinks around half their width: the
    // narrow ones are settled without the offset.
    for (const double degrees : {0., 17., 45., 71.}) {
        const double a = degrees * std::numbers::pi / 180;
        const double c = std::cos(a), s = std::sin(a);
        const auto turned = [&](double x, double y) {
            return Point(int32_t(std::lround(x * c - y * s)), int32_t(std::lround(x * s + y * c)));
        };
        const double width = 2000;
        const ExPolygon strip(
            Polygon{turned(0, 0), turned(60000, 0), turned(60000, width), turned(0, width)});
        // A wedge narrowing to a point, and a strip with a notch.
        const ExPolygon wedge(Polygon{turned(0, 0), turned(60000, 0), turned(0, width)});
        const ExPolygon notched(Polygon{turned(0, 0), turned(60000, 0), turned(60000, width),
                                        turned(30500, width), turned(30000, 300),
                                        turned(29500, width), turned(0, width)});
        for (double by = width / 2 - 300; by < width / 2 + 300; by += 7) {
            ASSERT_TRUE(agrees_with_offset(strip, by)) << "strip at " << degrees;
            ASSERT_TRUE(agrees_with_offset(wedge, by / 3)) << "wedge at " << degrees;
            ASSERT_TRUE(agrees_with_offset(notched, by)) << "notched at " << degrees;
        }
    }
    EXPECT_TRUE(survives_shrink(ExPolygon(rectangle(0, 0, 1000, 1000)), 100));
    EXPECT_FALSE(survives_shrink(ExPolygon(rectangle(0, 0, 1000, 1000)), 600));
}

} // namespace
} // namespace Plyvex
