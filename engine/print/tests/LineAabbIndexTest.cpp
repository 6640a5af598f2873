/*
 * Checks a box tree over line segments, using hand-worked answers on small shapes and plain scans
 * over random ones. Helpers build the segments; each test makes an index from them and asks it for
 * nearest lines, lines within a radius, crossings, ray counts or signed distances. The line
 * searches take and return squared distances, while signed_distance gives a plain length. The
 * random generators have fixed seeds, so a failing case can be repeated. Integer points and
 * doubles in millimetres are both covered.
 */
#include "engine/print/LineAabbIndex.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace Plyvex {
namespace {

using testing_support::mm;

// Joins each point to the next and, through the modulo, the last to the first. So n points give n
// segments, segment i starting at point i, and no points give none.
Lines closed_lines(const Points& pts) {
    Lines out;
    for (size_t i = 0; i < pts.size(); ++i)
        out.emplace_back(pts[i], pts[(i + 1) % pts.size()]);
    return out;
}

// A 10 mm square with a 4 mm square hole in its middle.
Lines framed_square() {
    // The outline runs anticlockwise as segments 0 to 3: bottom, right, top, left. The hole
    // follows clockwise as 4 to 7: left, top, right, bottom. Tests expect these indices, so the
    // order of points and rings matters.
    Lines out = closed_lines({{0, 0}, {10 * mm, 0}, {10 * mm, 10 * mm}, {0, 10 * mm}});
    const Lines hole =
        closed_lines({{3 * mm, 3 * mm}, {3 * mm, 7 * mm}, {7 * mm, 7 * mm}, {7 * mm, 3 * mm}});
    out.insert(out.end(), hole.begin(), hole.end());
    return out;
}

// Starts lie from 0 to span on both axes, and ends at most max_len away on each axis in either
// direction. An end can therefore leave the span, and a segment can have no length.
Lines random_segments(std::mt19937& rng, size_t n, int32_t span, int32_t max_len) {
    auto draw = [&rng](int32_t lo, int32_t hi) {
        return lo + int32_t(rng() % uint32_t(hi - lo + 1));
    };
    Lines out;
    for (size_t i = 0; i < n; ++i) {
        const Point a(draw(0, span), draw(0, span));
        out.emplace_back(a, a + Point(draw(-max_len, max_len), draw(-max_len, max_len)));
    }
    return out;
}

TEST(LineAabbIndex, TreeLayoutKeepsUnusedSlotsEmptyAndBoxesCoverTheirSegments) {
    // Without segments there is not even a root node, yet every query still has to give a defined
    // answer.
    const LineAabbIndex<Line> none{Lines{}};
    EXPECT_TRUE(none.nodes().empty());
    EXPECT_TRUE(none.segment_crossings(Line({0, 0}, {5, 5})).empty());
    EXPECT_FALSE(none.point_inside({0, 0}));
    EXPECT_TRUE(none.lines_within({0, 0}, 1e30).empty());
    // Not -1, so that the check below shows the search wrote to it.
    int64_t idx = 7;
    Vec2d foot;
    // Nothing to be near: a distance no search can give, and no segment.
    EXPECT_EQ(none.closest_line(0, 0, idx, foot), -1);
    EXPECT_EQ(idx, -1);
    EXPECT_TRUE(std::isinf(none.signed_distance({0, 0})));
    EXPECT_EQ(none.outside({0, 0}), 1);

    EXPECT_EQ(LineAabbIndex<Line>(Lines{Line({1, 2}, {3, 4})}).nodes().size(), 1u);

    std::mt19937 rng(5);
    const LineAabbIndex<Line> five(random_segments(rng, 5, 1000, 100));
    const auto& nodes = five.nodes();
    // Five leaves need four inner nodes, 9 in use, but the array has room for a full tree with 8
    // places on its lowest level: 8 + 4 + 2 + 1 = 15.
    ASSERT_EQ(nodes.size(), 15u);
    std::vector<int64_t> leaves;
    size_t empty_slots = 0;
    for (size_t k = 0; k < nodes.size(); ++k) {
        // An unused slot is known by its index and has an inverted box, with the smallest x at the
        // top of the range and the largest y at the bottom.
        if (nodes[k].index == LineAabbNode::empty) {
            ++empty_slots;
            EXPECT_EQ(nodes[k].min_x, INT32_MAX);
            EXPECT_EQ(nodes[k].max_y, INT32_MIN);
            continue;
        }
        if (nodes[k].index >= 0) {
            leaves.push_back(nodes[k].index);
            const Line& l = five.lines()[size_t(nodes[k].index)];
            EXPECT_EQ(nodes[k].min_x, std::min(l.a.x, l.b.x));
            EXPECT_EQ(nodes[k].max_y, std::max(l.a.y, l.b.y));
        }
        // Every node lies inside its parent's box.
        if (k > 0) {
            // Slot k has its children at 2k + 1 and 2k + 2, so 5 and 6 both lead back to 2. The
            // root has no parent.
            const LineAabbNode& parent = nodes[(k - 1) / 2];
            EXPECT_EQ(parent.index, LineAabbNode::inner);
            EXPECT_GE(nodes[k].min_x, parent.min_x);
            EXPECT_LE(nodes[k].max_x, parent.max_x);
            EXPECT_GE(nodes[k].min_y, parent.min_y);
            EXPECT_LE(nodes[k].max_y, parent.max_y);
        }
    }
    EXPECT_EQ(empty_slots, 15u - 9u);
    // The order of leaves is up to the index; sorted, they show that each segment sits in exactly
    // one.
    std::sort(leaves.begin(), leaves.end());
    EXPECT_EQ(leaves, (std::vector<int64_t>{0, 1, 2, 3, 4}));
}

TEST(LineAabbIndex, ClosestLineAndLinesWithinMatchAFullScan) {
    std::mt19937 rng(11);
    const Lines segments = random_segments(rng, 300, 50 * mm, 3 * mm);
    const LineAabbIndex<Line> index(segments);
    for (int i = 0; i < 200; ++i) {
        // Some queries lie far outside the segments' box.
        const double px = double(int32_t(rng() % uint32_t(80 * mm)) - 15 * mm);
        const double py = double(int32_t(rng() % uint32_t(80 * mm)) - 15 * mm);
        const Point p{int32_t(px), int32_t(py)};
        double best = INFINITY;
        for (const Line& l : segments)
            best = std::min(best, point_segment_sq_distance(p, l.a, l.b));
        int64_t idx = -1;
        Vec2d foot;
        const double d = index.closest_line(px, py, idx, foot);
        EXPECT_EQ(d, best);
        ASSERT_GE(idx, 0);
        // Several segments can be equally near, so the one found is judged by its distance, not
        // its number.
        EXPECT_EQ(point_segment_sq_distance(p, segments[size_t(idx)].a, segments[size_t(idx)].b),
                  best);
        // The foot is truncated to the grid.
        EXPECT_NEAR((foot - p.to_vec2d()).norm(), std::sqrt(best), 2.0);

        // The searches take the radius squared and leave out a segment exactly that far away,
        // hence the strict comparison in the scan.
        const double r2 = std::pow(double(2 * mm), 2);
        std::vector<int64_t> expected;
        for (size_t s = 0; s < segments.size(); ++s)
            if (point_segment_sq_distance(p, segments[s].a, segments[s].b) < r2)
                expected.push_back(int64_t(s));
        std::vector<int64_t> found = index.lines_within(p, r2);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);

        // Bounded: the same answer inside the bound, nothing at or past it.
        int64_t bounded_idx = 7;
        Vec2d bounded_foot;
        const double bounded = index.closest_line_within(px, py, r2, bounded_idx, bounded_foot);
        if (best < r2) {
            EXPECT_EQ(bounded, d);
            EXPECT_EQ(bounded_idx, idx);
            EXPECT_EQ(bounded_foot, foot);
        } else {
            EXPECT_EQ(bounded, -1);
            EXPECT_EQ(bounded_idx, -1);
        }
        // With the nearest distance itself as the bound nothing is found; to get that segment the
        // bound has to be larger.
        EXPECT_EQ(index.closest_line_within(px, py, best, bounded_idx, bounded_foot), -1);
    }
}

TEST(LineAabbIndex, LinesWithinExcludesTheRadiusItself) {
    // From (50, 0) the first line is 10 away, 100 when squared, so a limit of 100 misses it and
    // 101 finds it. The point (50, 20) is 10 away from both lines.
    const LineAabbIndex<Line> index(Lines{Line({0, 10}, {100, 10}), Line({0, 30}, {100, 30})});
    EXPECT_EQ(index.lines_within({50, 0}, 100.0), std::vector<int64_t>{});
    EXPECT_EQ(index.lines_within({50, 0}, 101.0), std::vector<int64_t>{0});
    EXPECT_EQ(index.lines_within({50, 20}, 101.0).size(), 2u);
}

TEST(LineAabbIndex, SegmentCrossingsAreSortedAndSkipParallels) {
    const LineAabbIndex<Line> index(framed_square());
    // Across the frame and the hole from right to left: 4 crossings.
    const auto across = index.segment_crossings(Line({12 * mm, 5 * mm}, {-2 * mm, 5 * mm}));
    ASSERT_EQ(across.size(), 4u);
    // The query runs towards smaller x, so the hits come with falling x: right side 1, the hole's
    // sides 6 and 4, left side 3.
    const int32_t xs[] = {10 * mm, 7 * mm, 3 * mm, 0};
    const int64_t segs[] = {1, 6, 4, 3};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(across[i].first, Point(xs[i], 5 * mm)) << i;
        EXPECT_EQ(across[i].second, segs[i]) << i;
    }
    // Lying on the bottom edge: parallel to it, so only the two sides it
    // touches at their ends count.
    const auto along = index.segment_crossings(Line({-mm, 0}, {11 * mm, 0}));
    ASSERT_EQ(along.size(), 2u);
    // This query runs towards larger x, so the left side comes first: the order follows the
    // query's direction.
    EXPECT_EQ(along[0], std::make_pair(Point(0, 0), int64_t(3)));
    EXPECT_EQ(along[1], std::make_pair(Point(10 * mm, 0), int64_t(1)));
    // Ending exactly on an edge.
    const auto touching = index.segment_crossings(Line({5 * mm, 1 * mm}, {5 * mm, 3 * mm}));
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_EQ(touching[0].first, Point(5 * mm, 3 * mm));
    EXPECT_TRUE(index.segment_crossings(Line({mm, mm}, {2 * mm, 2 * mm})).empty());
}

TEST(LineAabbIndex, RayCountsTakeLowerEndsOnlyAndInsideTestUsesThem) {
    // A single upward segment from (0, 0) to (0, 10).
    const LineAabbIndex<Line> seg(Lines{Line({0, 0}, {0, 10})});
    // The pair counts segments at larger x, then those at smaller x. Leaving out upper ends makes
    // a vertex between two rising edges count once, not twice.
    EXPECT_EQ(seg.horizontal_crossings({-5, 0}), CrossingCounts(1, 0)) << "lower end counts";
    EXPECT_EQ(seg.horizontal_crossings({-5, 10}), CrossingCounts(0, 0)) << "upper end does not";
    EXPECT_EQ(seg.horizontal_crossings({5, 4}), CrossingCounts(0, 1));
    // On the segment itself both counts are -1, which has to be told apart from a real count
    // before parity is used.
    EXPECT_EQ(seg.horizontal_crossings({0, 4}), CrossingCounts(-1, -1));

    const LineAabbIndex<Line> index(framed_square());
    // An odd count on one side means inside. From (5, 5) mm the ray to larger x meets the hole at
    // 7 and the outline at 10, two in all, so the point is outside. From (1, 3) mm it meets the
    // lower ends of the hole's two upright sides and then the outline, three in all, so that point
    // is inside.
    struct Case {
        Point p;
        bool inside;
    } cases[] = {
        {{1 * mm, 1 * mm}, true},   {{5 * mm, 5 * mm}, false},  // in the hole
        {{8 * mm, 5 * mm}, true},   {{11 * mm, 5 * mm}, false}, // outside
        {{10 * mm, 5 * mm}, false},                             // on the outline
        {{3 * mm, 5 * mm}, false},                              // on the hole
        {{1 * mm, 3 * mm}, true},                               // level with the hole's corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.point_inside(c.p), c.inside) << c.p.x << "," << c.p.y;

    EXPECT_EQ(index.signed_distance({1 * mm, 2 * mm}), -1.0 * mm);
    EXPECT_EQ(index.signed_distance({5 * mm, 6 * mm}), 1.0 * mm) << "in the hole";
    EXPECT_EQ(index.signed_distance({10 * mm, 5 * mm}), 0.0) << "on the outline";
    EXPECT_EQ(index.signed_distance({13 * mm, 5 * mm}), 3.0 * mm);
    EXPECT_TRUE(std::isinf(LineAabbIndex<Line>(Lines{}).signed_distance({0, 0})));
}

TEST(LineAabbIndex, OutsideAndSignedDistanceOfClosedOutlines) {
    const LineAabbIndex<Line> index(framed_square());
    // The result of outside has the sign of the signed distance: -1 inside, 0 on an edge, 1
    // outside. The centre (5, 5) mm is 2 mm from the hole's sides, and positive because a hole is
    // outside.
    struct Case {
        Point p;
        int outside;
        double distance;
    } cases[] = {
        {{1 * mm, 5 * mm}, -1, -1.0 * mm}, {{5 * mm, 5 * mm}, 1, 2.0 * mm},
        {{12 * mm, 5 * mm}, 1, 2.0 * mm},  {{10 * mm, 5 * mm}, 0, 0},
        {{3 * mm, 5 * mm}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(index.outside(c.p), c.outside) << c.p.x << "," << c.p.y;
        EXPECT_DOUBLE_EQ(index.signed_distance(c.p), c.distance) << c.p.x << "," << c.p.y;
    }
}

// Twelve closed nine-point stars of random centres and radii within 50 mm.
Polygons random_stars(std::mt19937& rng) {
    Polygons stars;
    for (int s = 0; s < 12; ++s) {
        Polygon star;
        // Centres go from 0 to 39 mm and radii from 2 to 7 mm, so stars can overlap one another
        // and reach below 0.
        const double cx = double(rng() % 40) * mm, cy = double(rng() % 40) * mm;
        for (int k = 0; k < 9; ++k) {
            const double a = k * 2 * 3.141592653589793 / 9;
            const double r = (2 + double(rng() % 6)) * mm;
            star.points.emplace_back(int32_t(cx + r * std::cos(a)), int32_t(cy + r * std::sin(a)));
        }
        stars.push_back(star);
    }
    return stars;
}

// Closed random star polygons: the crossings of random query segments and
// the inside test against a plain scan of every segment.
TEST(LineAabbIndex, CrossingsAndParityMatchAFullScan) {
    std::mt19937 rng(23);
    const Polygons stars = random_stars(rng);
    const Lines segments = polygons_to_lines(stars);
    const LineAabbIndex<Line> index(segments);
    for (int q = 0; q < 300; ++q) {
        const Point a(int32_t(rng() % uint32_t(50 * mm)) - 5 * mm,
                      int32_t(rng() % uint32_t(50 * mm)) - 5 * mm);
        const Point b(int32_t(rng() % uint32_t(50 * mm)) - 5 * mm,
                      int32_t(rng() % uint32_t(50 * mm)) - 5 * mm);
        std::vector<int64_t> expected;
        // The scan uses the line's own intersection test, so the index has to agree with it on
        // touching ends and parallels too.
        for (size_t i = 0; i < segments.size(); ++i) {
            Point x;
            if (Line(a, b).segment_intersection_point(segments[i], x))
                expected.push_back(int64_t(i));
        }
        const auto found = index.segment_crossings(Line(a, b));
        std::vector<int64_t> got;
        for (size_t k = 0; k < found.size(); ++k) {
            got.push_back(found[k].second);
            // Hits must come nearest to a first, and ties are allowed. This has to be checked
            // before the sort below loses the order.
            if (k > 0) {
                EXPECT_LE(squared_distance(a, found[k - 1].first),
                          squared_distance(a, found[k].first));
            }
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
        // Points off every outline: parity of the index against even-odd containment.
        if (index.outside(a) != 0) {
            // A point in two overlapping stars is outside by the even-odd rule, and the index
            // agrees because it counts the edges of all stars together.
            EXPECT_EQ(index.point_inside(a), polygons_contain_point(stars, a, false))
                << a.x << "," << a.y;
        }
    }
}

// A horizontal ray's counts over many segments are those of each segment
// alone added up (on a segment anywhere, on one overall): for outlines read
// by height bands, for tall segments the bands give up on, at vertex heights,
// on vertices and beyond every segment; in both coordinate types.
TEST(LineAabbIndex, HorizontalCountsAddUpOverSegments) {
    std::mt19937 rng(29);
    const Polygons stars = random_stars(rng);
    Lines tall;
    // Forty steep segments, one per millimetre, from -5 to 50 mm, so the horizontal line through a
    // point between those heights meets all of them.
    for (int32_t k = 0; k < 40; ++k)
        tall.emplace_back(Point(k * mm, -5 * mm), Point(k * mm + mm / 2, 50 * mm));
    for (const Lines& segments : {polygons_to_lines(stars), tall}) {
        const LineAabbIndex<Line> index(segments);
        LinesD in_mm;
        for (const Line& l : segments)
            in_mm.emplace_back(Vec2d(l.a.x, l.a.y) / mm, Vec2d(l.b.x, l.b.y) / mm);
        const LineAabbIndex<LineD> index_mm(in_mm);
        std::vector<Point> queries;
        for (const Line& l : segments) {
            // For each segment: its start, which lies on it, a point 3 mm left at the same height,
            // whose ray runs through that vertex, and a point one unit right of its end.
            queries.push_back(l.a);
            queries.emplace_back(l.a.x - 3 * mm, l.a.y);
            queries.emplace_back(l.b.x + 1, l.b.y);
        }
        for (int q = 0; q < 300; ++q)
            queries.emplace_back(int32_t(rng() % uint32_t(60 * mm)) - 10 * mm,
                                 int32_t(rng() % uint32_t(70 * mm)) - 10 * mm);
        for (const Point& p : queries) {
            // Each coordinate type has its own sum, and the two are not compared: dividing by mm
            // can round a point off a slanted segment.
            CrossingCounts expected{0, 0}, expected_mm{0, 0};
            for (size_t i = 0; i < segments.size(); ++i) {
                const auto add = [](CrossingCounts& sum, const CrossingCounts& one) {
                    // The -1 of a point on a segment sticks, whatever the other segments add.
                    if (sum.first < 0 || one.first < 0)
                        sum = {-1, -1};
                    else
                        sum = {sum.first + one.first, sum.second + one.second};
                };
                add(expected, LineAabbIndex<Line>(Lines{segments[i]}).horizontal_crossings(p));
                add(expected_mm, LineAabbIndex<LineD>(LinesD{in_mm[i]})
                                     .horizontal_crossings(Vec2d(p.x, p.y) / mm));
            }
            EXPECT_EQ(index.horizontal_crossings(p), expected) << p.x << "," << p.y;
            EXPECT_EQ(index_mm.horizontal_crossings(Vec2d(p.x, p.y) / mm), expected_mm)
                << p.x << "," << p.y;
        }
    }
}

TEST(LineAabbIndex, MillimetreInstanceMatchesTheScaledOne) {
    const LinesD square{{{0, 0}, {4, 0}}, {{4, 0}, {4, 4}}, {{4, 4}, {0, 4}}, {{0, 4}, {0, 0}}};
    const LineAabbIndex<LineD> index(square);
    EXPECT_DOUBLE_EQ(index.signed_distance(Vec2d(1, 2)), -1);
    EXPECT_DOUBLE_EQ(index.signed_distance(Vec2d(7, 4)), 3);
    EXPECT_EQ(index.signed_distance(Vec2d(4, 2)), 0);
    EXPECT_TRUE(std::isinf(LineAabbIndex<LineD>(LinesD{}).signed_distance(Vec2d(0, 0))));
    // A nearest point off the grid is kept exactly.
    int64_t idx = -1;
    Vec2d foot;
    // Half a millimetre below the bottom side, squared, is 0.25.
    EXPECT_DOUBLE_EQ(index.closest_line(2.25, -0.5, idx, foot), 0.25);
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(foot, Vec2d(2.25, 0));
    const auto across = index.segment_crossings(LineD({5, 1.5}, {-1, 1.5}));
    ASSERT_EQ(across.size(), 2u);
    EXPECT_EQ(across[0].first, Vec2d(4, 1.5));
    EXPECT_EQ(across[1].second, 3);

    std::mt19937 rng(3);
    LinesD random;
    for (int i = 0; i < 200; ++i) {
        const Vec2d p(double(rng() % 1000) / 10, double(rng() % 1000) / 10);
        random.emplace_back(p,
                            p + Vec2d(double(rng() % 100) / 10 - 5, double(rng() % 100) / 10 - 5));
    }
    const LineAabbIndex<LineD> many(random);
    for (int q = 0; q < 100; ++q) {
        const Vec2d p(double(rng() % 1200) / 10 - 10, double(rng() % 1200) / 10 - 10);
        double best = INFINITY;
        for (const LineD& l : random) {
            Vec2d f;
            best = std::min(best, segmentd_foot_point_sq_distance(l, p, f));
        }
        // Compared exactly, without a tolerance. Only the distance is checked, since two segments
        // can be equally near.
        EXPECT_EQ(many.closest_line(p.x(), p.y(), idx, foot), best);
    }
}

} // namespace
} // namespace Plyvex
