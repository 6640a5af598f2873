#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/tests/SpanChecks.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace Plyvex {
namespace {

using test::circle_points;
using test::spans_tile;

constexpr double radius = 1000000;

// A straight lead-in, a counter-clockwise quarter arc of radius 1 mm about
// the origin sampled every 10 degrees, then a straight tail.
Polyline fitted_quarter_circle() {
    Polyline pl{{int32_t(radius), -500000}};
    for (const Point& p : circle_points(radius, 0, 90, 10))
        pl.points.push_back(p);
    pl.points.push_back({-500000, int32_t(radius)});
    pl.fit_arcs_and_reduce(5000);
    return pl;
}

size_t arc_span_index(const Polyline& pl) {
    for (size_t i = 0; i < pl.fitting.size(); ++i)
        if (pl.fitting[i].is_arc())
            return i;
    return pl.fitting.size();
}

// Distance of a point from the fitted circle of an arc.
double off_circle(const Point& p, const FittedArc& arc) {
    return std::abs(distance(p, arc.center) - arc.radius);
}

TEST(PolylineCutting, FixtureHasAnArcBetweenTwoLines) {
    const Polyline pl = fitted_quarter_circle();
    ASSERT_EQ(pl.fitting.size(), 3u);
    EXPECT_EQ(arc_span_index(pl), 1u);
    EXPECT_TRUE(spans_tile(pl));
}

TEST(PolylineCutting, EveryEditKeepsSpansTiling) {
    const std::pair<const char*, std::function<void(Polyline&)>> edits[] = {
        {"shorten end into the tail", [](Polyline& p) { p.shorten_end(100000); }},
        {"shorten end into the arc", [](Polyline& p) { p.shorten_end(900000); }},
        {"shorten end past the arc", [](Polyline& p) { p.shorten_end(2500000); }},
        {"shorten start into the arc", [](Polyline& p) { p.shorten_start(900000); }},
        {"lengthen end", [](Polyline& p) { p.lengthen_end(1000); }},
        {"lengthen start", [](Polyline& p) { p.lengthen_start(1000); }},
        {"append point",
         [](Polyline& p) {
             p.append_point({-600000, 0});
         }},
        {"prepend point",
         [](Polyline& p) {
             p.prepend_point({0, 0});
         }},
        {"reverse", [](Polyline& p) { p.reverse_direction(); }},
        {"append itself reversed",
         [](Polyline& p) {
             Polyline r = p;
             r.reverse_direction();
             p.append_polyline(r);
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        Polyline pl = fitted_quarter_circle();
        edit(pl);
        EXPECT_TRUE(spans_tile(pl));
    }

    const Polyline pl = fitted_quarter_circle();
    for (size_t i = 0; i < pl.points.size(); ++i) {
        SCOPED_TRACE(i);
        Polyline p1, p2;
        ASSERT_TRUE(pl.split_at_index(i, p1, p2));
        EXPECT_TRUE(spans_tile(p1));
        EXPECT_TRUE(spans_tile(p2));
    }
    for (double d : {0.0, 300000.0, 1000000.0, 1500000.0, pl.total_length()}) {
        SCOPED_TRACE(d);
        Polyline p1, p2;
        ASSERT_TRUE(pl.split_at_length(d, p1, p2));
        EXPECT_TRUE(spans_tile(p1));
        EXPECT_TRUE(spans_tile(p2));
    }
}

TEST(PolylineCutting, ShortenEnd) {
    struct Case {
        double distance;
        Points expected;
    };
    const Case cases[] = {
        {50, {{0, 0}, {100, 0}, {150, 0}}}, {100, {{0, 0}, {100, 0}}}, {200, {{0, 0}}}, {300, {}},
        {0, {{0, 0}, {100, 0}, {200, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Polyline pl{{0, 0}, {100, 0}, {200, 0}};
        pl.fitting = {FittedSpan::linear(0, 2)};
        pl.shorten_end(c.distance);
        EXPECT_EQ(pl.points, c.expected);
        EXPECT_TRUE(spans_tile(pl));
        EXPECT_EQ(pl.fitting.empty(), c.expected.empty());
    }

    // Ending exactly on a vertex keeps the span that starts there.
    Polyline on_vertex{{0, 0}, {100, 0}, {200, 0}};
    on_vertex.fitting = {FittedSpan::linear(0, 1), FittedSpan::linear(1, 2)};
    on_vertex.shorten_end(100);
    EXPECT_EQ(on_vertex.fitting, (FittedSpans{FittedSpan::linear(0, 1), FittedSpan::linear(1, 1)}));

    Polyline start{{0, 0}, {100, 0}, {200, 0}};
    start.shorten_start(50);
    EXPECT_EQ(start.points, (Points{{50, 0}, {100, 0}, {200, 0}}));
}

TEST(PolylineCutting, ShortenIntoAnArcEndsOnTheCircle) {
    Polyline pl = fitted_quarter_circle();
    // Past the 500,000 tail and 400,000 into the arc.
    pl.shorten_end(900000);
    ASSERT_EQ(pl.fitting.size(), 2u);
    const FittedSpan& arc = pl.fitting.back();
    EXPECT_TRUE(arc.is_arc());
    EXPECT_EQ(arc.arc_data.end_point, pl.points.back());
    EXPECT_LE(off_circle(pl.points.back(), arc.arc_data), 1.5);
    EXPECT_LT(arc.arc_data.angle_radians, std::numbers::pi / 2);
    EXPECT_TRUE(spans_tile(pl));
}

TEST(PolylineCutting, Lengthen) {
    Polyline pl{{0, 0}, {10, 0}};
    pl.lengthen_end(5.9);
    EXPECT_EQ(pl.points, (Points{{0, 0}, {10, 0}, {15, 0}}));
    pl.lengthen_start(3);
    EXPECT_EQ(pl.points.front(), Point(-3, 0));
    Polyline same{{0, 0}, {10, 0}, {10, 0}};
    same.lengthen_end(5);
    EXPECT_EQ(same.points.size(), 3u);
}

TEST(PolylineCutting, SplitAtIndex) {
    const Polyline pl{{0, 0}, {100, 0}, {200, 0}};
    Polyline p1{{9, 9}}, p2{{8, 8}};
    EXPECT_FALSE(pl.split_at_index(3, p1, p2));
    EXPECT_EQ(p1.points, (Points{{9, 9}}));
    EXPECT_EQ(p2.points, (Points{{8, 8}}));
    ASSERT_TRUE(pl.split_at_index(0, p1, p2));
    EXPECT_EQ(p1.points, (Points{{0, 0}}));
    EXPECT_EQ(p2, pl);
    ASSERT_TRUE(pl.split_at_index(1, p1, p2));
    EXPECT_EQ(p1.points, (Points{{0, 0}, {100, 0}}));
    EXPECT_EQ(p2.points, (Points{{100, 0}, {200, 0}}));

    // Inside an arc: both pieces keep a clipped arc and share a joint on the
    // circle.
    const Polyline fitted = fitted_quarter_circle();
    ASSERT_EQ(arc_span_index(fitted), 1u);
    const FittedSpan& arc = fitted.fitting[1];
    const size_t inside = (arc.start_index + arc.end_index) / 2;
    ASSERT_GT(inside, arc.start_index);
    ASSERT_TRUE(fitted.split_at_index(inside, p1, p2));
    ASSERT_EQ(p1.fitting.size(), 2u);
    ASSERT_EQ(p2.fitting.size(), 2u);
    EXPECT_TRUE(p1.fitting[1].is_arc());
    EXPECT_TRUE(p2.fitting[0].is_arc());
    EXPECT_EQ(p1.points.back(), p2.points.front());
    EXPECT_EQ(p1.fitting[1].arc_data.end_point, p1.points.back());
    EXPECT_EQ(p2.fitting[0].arc_data.start_point, p2.points.front());
    EXPECT_LE(off_circle(p1.points.back(), arc.arc_data), 1.5);
    EXPECT_NEAR(p1.fitting[1].arc_data.angle_radians + p2.fitting[0].arc_data.angle_radians,
                arc.arc_data.angle_radians, 1e-5);
}

TEST(PolylineCutting, SplitAtPointAndLength) {
    const Polyline pl{{0, 0}, {1000, 0}};
    Polyline p1, p2;
    pl.split_at_point({500, 30}, p1, p2);
    EXPECT_EQ(p1.points, (Points{{0, 0}, {500, 30}}));
    EXPECT_EQ(p2.points, (Points{{500, 30}, {1000, 0}}));

    const Polyline bent{{0, 0}, {100, 0}, {100, 100}};
    bent.split_at_point({110, -10}, p1, p2); // nearest place is the corner
    EXPECT_EQ(p1.points, (Points{{0, 0}, {100, 0}, {110, -10}}));
    EXPECT_EQ(p2.points, (Points{{110, -10}, {100, 0}, {100, 100}}));
    bent.split_at_point({100, 0}, p1, p2);
    EXPECT_EQ(p1.points, (Points{{0, 0}, {100, 0}}));
    EXPECT_EQ(p2.points, (Points{{100, 0}, {100, 100}}));

    struct Case {
        double distance;
        bool ok;
        Points first, second;
    };
    const Case cases[] = {
        {50, true, {{0, 0}}, {{0, 0}, {1000, 0}}},
        {950, true, {{0, 0}, {1000, 0}}, {{1000, 0}}},
        {400, true, {{0, 0}, {400, 0}}, {{400, 0}, {1000, 0}}},
        {1000.5, false, {{7, 7}}, {{7, 7}}},
        {-1, false, {{7, 7}}, {{7, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Polyline a{{7, 7}}, b{{7, 7}};
        EXPECT_EQ(pl.split_at_length(c.distance, a, b), c.ok);
        EXPECT_EQ(a.points, c.first);
        EXPECT_EQ(b.points, c.second);
    }
    Polyline a, b;
    ASSERT_TRUE((Polyline{{0, 0}, {1000, 0}, {1000, 1000}}).split_at_length(1500, a, b));
    EXPECT_EQ(a.points, (Points{{0, 0}, {1000, 0}, {1000, 500}}));
    EXPECT_EQ(b.points, (Points{{1000, 500}, {1000, 1000}}));

    // The cut is b t + a (1 - t), truncated; a + t (b - a) lands a unit off
    // here.
    ASSERT_TRUE((Polyline{{780219, 0}, {-440531, 0}}).split_at_length(854525, a, b));
    EXPECT_EQ(a.points.back(), Point(-74305, 0));
    EXPECT_EQ(b.points.front(), Point(-74305, 0));
}

TEST(PolylineCutting, PiecesAndSamples) {
    const Polyline line{{0, 0}, {300, 0}};
    const Polylines pieces = line.split_into_pieces(100);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].points, (Points{{0, 0}, {100, 0}}));
    EXPECT_EQ(pieces[1].points, (Points{{100, 0}, {200, 0}}));
    EXPECT_EQ(pieces[2].points, (Points{{200, 0}, {300, 0}}));

    const Polyline bent{{0, 0}, {100, 0}, {100, 150}};
    const Polylines bent_pieces = bent.split_into_pieces(120);
    ASSERT_EQ(bent_pieces.size(), 3u);
    EXPECT_EQ(bent_pieces[0].points, (Points{{0, 0}, {100, 0}, {100, 20}}));
    EXPECT_EQ(bent_pieces[1].points, (Points{{100, 20}, {100, 140}}));
    EXPECT_EQ(bent_pieces[2].points, (Points{{100, 140}, {100, 150}}));

    EXPECT_EQ(line.split_into_pieces(1000).size(), 1u);
    EXPECT_TRUE((Polyline{{0, 0}, {10, 0}, {0, 0}}).split_into_pieces(100).empty());
    EXPECT_TRUE((Polyline{{5, 5}}).split_into_pieces(100).empty());

    const Polyline ten{{0, 0}, {10, 0}};
    EXPECT_EQ(ten.sample_every(4), (Points{{0, 0}, {4, 0}, {8, 0}}));
    EXPECT_EQ(ten.sample_every(5), (Points{{0, 0}, {5, 0}, {10, 0}}));
    EXPECT_EQ(bent.sample_every(60), (Points{{0, 0}, {60, 0}, {100, 20}, {100, 80}, {100, 140}}));
}

TEST(PolylineCutting, NonPositiveLengthsAreRejected) {
    const Polyline line{{0, 0}, {300, 0}};
    for (double bad : {0.0, -5.0, std::nan("")}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(line.split_into_pieces(bad), InvalidArgument);
        EXPECT_THROW(line.sample_every(bad), InvalidArgument);
    }
}

} // namespace
} // namespace Plyvex
