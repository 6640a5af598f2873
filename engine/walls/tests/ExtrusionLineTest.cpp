/*
 * Builds short bead lines by hand and checks their length, winding, conversion to polylines and
 * paths, and simplification. Positions and widths are integers, so several expected values depend
 * on truncation and must match exactly. Dropping junctions is covered in two stages: first the
 * area error of leaving out one junction, then simplify with bounds which such errors stay under
 * or exceed.
 */
#include "engine/walls/arachne/ExtrusionLine.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Plyvex::Arachne {
namespace {

// A closed line does not repeat its first junction at the end. The flag alone stands for the
// closing segment, so the loops below list each corner once.
ExtrusionLine line_of(std::vector<std::pair<Point, int32_t>> junctions, bool closed = false) {
    ExtrusionLine line(0, false);
    line.is_closed = closed;
    for (const auto& [p, w] : junctions)
        line.junctions.emplace_back(p, w, 0);
    return line;
}

TEST(ExtrusionLine, LengthTruncatesEachSegment) {
    // Three segments of sqrt(2) each: 1 + 1 + 1, and the closing one 4.
    ExtrusionLine line = line_of({{{0, 0}, 1}, {{1, 1}, 1}, {{2, 2}, 1}, {{3, 3}, 1}});
    EXPECT_EQ(line.length(), 3);
    line.is_closed = true;
    // From (3, 3) back to (0, 0) is 4.24, cut to 4, and 3 + 4 = 7. Truncating only the total of
    // 8.48 would give 8.
    EXPECT_EQ(line.length(), 7);
    EXPECT_EQ(ExtrusionLine().length(), 0);
}

TEST(ExtrusionLine, ClockwiseOnlyWhenClosed) {
    ExtrusionLine cw = line_of({{{0, 0}, 1}, {{0, 100}, 1}, {{100, 100}, 1}, {{100, 0}, 1}});
    // The points run up, right and down, which is clockwise, but an open line has no winding and
    // answers false.
    EXPECT_FALSE(cw.isClockwiseLoop());
    cw.is_closed = true;
    EXPECT_TRUE(cw.isClockwiseLoop());
    std::reverse(cw.junctions.begin(), cw.junctions.end());
    EXPECT_FALSE(cw.isClockwiseLoop());
}

TEST(ExtrusionLine, ThickPolylineCarriesWidthsPerSegment) {
    const ExtrusionLine line = line_of({{{0, 0}, 400}, {{1000, 0}, 420}, {{2000, 0}, 450}});
    const ThickPolyline thick = toThickPolyline(line);
    EXPECT_EQ(thick.points, (Points{{0, 0}, {1000, 0}, {2000, 0}}));
    // Each segment carries a start and an end width, so n points give 2 * (n - 1) entries and an
    // inner junction's width, here 420, appears twice.
    EXPECT_EQ(thick.width, (std::vector<double>{400, 420, 420, 450}));
    EXPECT_EQ(thick.endpoints, std::make_pair(false, false));
}

TEST(ExtrusionLine, AreaDeviationOfWidthSteps) {
    const ExtrusionJunction a({0, 0}, 400, 0), b({1000, 0}, 400, 0), c({3000, 0}, 401, 0);
    // A step of one unit counts as its length times the step.
    EXPECT_EQ(ExtrusionLine::areaDeviation(a, b, c), 1000);
    // Straight, widths 400 -> 500 -> 400 over 1000 + 1000: the middle bulge is lost.
    const ExtrusionJunction d({0, 0}, 400, 0), e({1000, 0}, 500, 0), f({2000, 0}, 400, 0);
    EXPECT_EQ(ExtrusionLine::areaDeviation(d, e, f), 0) << "the averages balance out";
    // The 2000 expected here comes wholly from cutting the average 566.67 to 566: the lost 2/3
    // adds up over 3000 units of length.
    const ExtrusionJunction g({0, 0}, 400, 0), h({1000, 0}, 600, 0), i({3000, 0}, 600, 0);
    // sum = 1000*500 + 2000*600 = 1,700,000; average 566; 1,700,000 - 3000*566.
    EXPECT_EQ(ExtrusionLine::areaDeviation(g, h, i), 2000);
    // Both segments have length 0, so averaging the width over the length would divide by zero.
    const ExtrusionJunction same({5, 5}, 400, 0), wide({5, 5}, 800, 0);
    EXPECT_EQ(ExtrusionLine::areaDeviation(same, wide, same), 0) << "coincident junctions";
}

TEST(ExtrusionLine, SimplifyDropsWhatChangesNothing) {
    struct Case {
        const char* name;
        ExtrusionLine line;
        size_t expected;
    } cases[] = {
        {"open pair untouched", line_of({{{0, 0}, 400}, {{10, 0}, 400}}), 2},
        {"closed triangle untouched",
         line_of({{{0, 0}, 400}, {{10, 0}, 400}, {{0, 10}, 400}}, true), 3},
        {"collinear equal widths lose the middle",
         line_of({{{0, 0}, 400}, {{5000000, 0}, 400}, {{10000000, 0}, 400}}), 2},
        {"near neighbour dropped whatever the width",
         line_of({{{0, 0}, 400}, {{100, 50}, 900}, {{5000000, 3000000}, 400}}), 2},
        {"collinear with a width step: the area is kept, so dropped",
         line_of({{{0, 0}, 400}, {{2000000, 0}, 600}, {{10000000, 0}, 400}}), 2},
        {"width step of one unit on a bend: deviation over the bound keeps it",
         line_of({{{0, 0}, 400}, {{5000000, 20}, 401}, {{10000000, 0}, 401}}), 3},
        {"a real corner stays",
         line_of({{{0, 0}, 400}, {{5000000, 0}, 400}, {{5000000, 5000000}, 400}}), 3},
    };
    for (Case& c : cases) {
        // Copied beforehand because simplify changes the junctions in place.
        const ExtrusionJunction first = c.line.junctions.front(), last = c.line.junctions.back();
        // In the bend case the segment averages, 400 and 401 after truncation, differ by one unit
        // over 5,000,000 of length, far above the bound of 2000. The 400, 600, 400 case averages
        // 500 on both sides and costs 0.
        c.line.simplify(250000, 625, 2000);
        EXPECT_EQ(c.line.junctions.size(), c.expected) << c.name;
        EXPECT_EQ(c.line.junctions.front(), first) << c.name;
        // A loop has no end of its own, so only its first junction is compared.
        if (!c.line.is_closed) {
            EXPECT_EQ(c.line.junctions.back(), last) << c.name;
        }
    }
}

TEST(ExtrusionLine, SimplifyClosedLoopKeepsItsCornersAndCloses) {
    // A square with extra points on each side.
    ExtrusionLine loop = line_of({{{0, 0}, 400},
                                  {{5000000, 0}, 400},
                                  {{10000000, 0}, 400},
                                  {{10000000, 5000000}, 400},
                                  {{10000000, 10000000}, 400},
                                  {{5000000, 10000000}, 400},
                                  {{0, 10000000}, 400},
                                  {{0, 5000000}, 400}},
                                 true);
    loop.simplify(250000, 625, 2000);
    Points corners;
    for (const ExtrusionJunction& j : loop.junctions)
        corners.push_back(j.point);
    for (const Point& p : {Point(10000000, 0), Point(10000000, 10000000), Point(0, 10000000)})
        EXPECT_NE(std::find(corners.begin(), corners.end(), p), corners.end()) << p.x << "," << p.y;
    // The start (0, 0) is not looked for above, and one junction beyond the four corners is
    // tolerated.
    EXPECT_LE(corners.size(), 5u);
}

TEST(ExtrusionLine, DistanceToInfiniteLineIsNotClamped) {
    // The foot at x = 30 lies past the end at 10. Clamped to the segment it would be (10, 0), and
    // the result 20 * 20 + 10 * 10 = 500.
    const auto [d2, foot] = distance_to_line_squared({30, 10}, {0, 0}, {10, 0});
    EXPECT_EQ(d2, 100.0);
    EXPECT_EQ(foot, Point(30, 0));
    // Both ends coincide, so the line shrinks to a point and the distance is 2 * 2 + 3 * 3 = 13.
    const auto [e2, at] = distance_to_line_squared({3, 4}, {1, 1}, {1, 1});
    EXPECT_EQ(e2, 13.0);
    EXPECT_EQ(at, Point(1, 1));
}

TEST(ExtrusionLine, ZPathsBecomePathsOfTheirWidths) {
    const Flow flow(0.45f, 0.2f, Flow::spacing(0.45f, 0.2f), 0.4f, false);
    ClipperLib_Z::ZPaths paths{{{0, 0, 450000}, {10000000, 0, 450000}}, {{0, 0, 450000}}};
    ExtrusionPaths out;
    appendAsExtrusionPaths(out, paths, ExtrusionRole::OuterWall, flow);
    ASSERT_EQ(out.size(), 1u) << "a one-point path adds nothing";
    // The z value is the bead spacing; the path is as wide as that extrudes.
    EXPECT_NEAR(out[0].width, 0.45f + 0.2f * (1 - 0.25 * M_PI), 1e-5);
    EXPECT_EQ(out[0].polyline.points.front(), Point(0, 0));
    EXPECT_EQ(out[0].polyline.points.back(), Point(10000000, 0));
    // Paths are appended without clearing out, so a line without junctions must leave the one path
    // already there.
    appendAsExtrusionPaths(out, ExtrusionLine(0, false), ExtrusionRole::OuterWall, flow);
    EXPECT_EQ(out.size(), 1u);
}

} // namespace
} // namespace Plyvex::Arachne
