// Holes dropped before a growth leave the growth as it was.

#include "engine/support/tree/HolesClosedByGrowth.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

Polygon rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool clockwise) {
    Polygon p;
    p.points = {Point(x0, y0), Point(x1, y0), Point(x1, y1), Point(x0, y1)};
    if (clockwise)
        p.orient_clockwise();
    return p;
}

Polygon circle(int32_t cx, int32_t cy, int32_t radius, bool clockwise) {
    Polygon p;
    for (int i = 0; i < 100; ++i) {
        const double a = 2 * std::numbers::pi * (clockwise ? 100 - i : i) / 100;
        p.points.emplace_back(cx + int32_t(std::lround(radius * std::cos(a))),
                              cy + int32_t(std::lround(radius * std::sin(a))));
    }
    return p;
}

TEST(HolesClosedByGrowth, DropsOnlyHolesTheGrowthCloses) {
    // A plate with slots of widths about twice the growth, a round hole, a
    // hole too wide to close, and an outline as narrow as a slot (kept:
    // only holes go). The growth of what is kept is the growth of all.
    constexpr int32_t by = 1500000;
    Polygons polygons{rectangle(0, 0, 60000000, 20000000, false)};
    const int32_t widths[] = {2 * by - 1000, 2 * by - 129, 2 * by - 127, 2 * by, 2 * by + 5000};
    int32_t x = 1000000;
    for (const int32_t width : widths) {
        polygons.push_back(rectangle(x, 2000000, x + width, 18000000, true));
        x += width + 1000000;
    }
    polygons.push_back(circle(45000000, 10000000, by - 100, true));
    polygons.push_back(rectangle(50000000, 2000000, 58000000, 18000000, true));
    polygons.push_back(rectangle(0, 30000000, 2 * by - 1000, 50000000, false));

    const Polygons kept = without_holes_closed_by(polygons, by);
    // The two narrowest slots and the round hole go; the rest stay, in order.
    ASSERT_EQ(kept.size(), polygons.size() - 3);
    EXPECT_EQ(kept[1].points, polygons[3].points);
    EXPECT_EQ(kept.back().points, polygons.back().points);
    for (const JoinType join : {JoinType::Miter, JoinType::Round, JoinType::Square}) {
        const Polygons all = offset_polygons(polygons, float(by), join);
        const Polygons fewer = offset_polygons(kept, float(by), join);
        ASSERT_EQ(fewer.size(), all.size());
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(fewer[i].points, all[i].points);
    }
}

} // namespace
} // namespace Plyvex
