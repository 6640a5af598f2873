/*
 * Offsets small outlines whose resulting areas can be worked out by hand and checks size, point
 * count and area, then compares random shapes with Clipper 6. A test either goes through the
 * offset helper, which builds a fresh OffsetBuilder per call, or sets up its own builder when it
 * needs other settings, several runs or a thrown exception. Either way the paths and settings go
 * in first, and run then writes the outlines to a Paths. Areas are often compared exactly, which
 * works because the expected corners fall on whole coordinates.
 */
#include "engine/geometry/clipper/OffsetBuilder.hpp"
#include "engine/geometry/clipper/tests/PathFixtures.hpp"
#include "testing/SplitMix.hpp"

#include <polyclipping/clipper.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace Plyvex::ClipperLib {

using testing_support::SplitMix;
namespace {

using test::square_path;
using test::total_area;

// All paths get the same join and end, and the miter limit and shortest edge length stay at the
// builder's defaults. Tests that change those build their own OffsetBuilder.
Paths offset(const Paths& paths, double delta, JoinType join, EndType end,
             double arc_tolerance = 0.25) {
    OffsetBuilder b;
    b.arc_tolerance = arc_tolerance;
    for (const Path& p : paths)
        b.add_path(p, join, end);
    Paths out;
    // An ASSERT macro returns without a value, so it can't be used in a function that returns
    // Paths. A failed run is recorded here and the caller goes on with whatever out holds.
    EXPECT_TRUE(b.run(out, delta));
    return out;
}

TEST(OffsetBuilder, SquareGrowsWithEachJoin) {
    const Paths sq{square_path(0, 0, 100)};
    const Paths miter = offset(sq, 10, JoinType::Miter, EndType::ClosedPolygon);
    // The size is asserted, not just expected, since indexing an empty result below would be
    // undefined.
    ASSERT_EQ(miter.size(), 1u);
    EXPECT_EQ(miter[0].size(), 4u);
    EXPECT_DOUBLE_EQ(path_signed_area(miter[0]), 120.0 * 120.0);

    const Paths cut = offset(sq, 10, JoinType::Square, EndType::ClosedPolygon);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].size(), 8u) << "each corner cut by two points";
    // Each corner adds more than the 50 of a straight cut between the ends of the moved edges
    // (half of 10 by 10) and less than the 100 of a full mitre, so the area lies between 14200 and
    // 14400.
    EXPECT_GT(path_signed_area(cut[0]), 100.0 * 100 + 4 * 100 * 10 + 4 * 50);
    EXPECT_LT(path_signed_area(cut[0]), 120.0 * 120);

    // The square itself, four side strips 100 wide, and four quarter discs that together make one
    // disc of radius 100: about 1431416.
    const double round_area = 1000.0 * 1000 + 4 * 1000 * 100 + std::numbers::pi * 100 * 100;
    const Paths big{square_path(0, 0, 1000)};
    const Paths fine = offset(big, 100, JoinType::Round, EndType::ClosedPolygon);
    const Paths coarse = offset(big, 100, JoinType::Round, EndType::ClosedPolygon, 10);
    ASSERT_EQ(fine.size(), 1u);
    ASSERT_EQ(coarse.size(), 1u);
    EXPECT_GT(fine[0].size(), coarse[0].size()) << "the arc tolerance sets the point count";
    EXPECT_NEAR(path_signed_area(fine[0]), round_area, 1e-3 * round_area);
    // Chords stand in for the arcs, so fewer points mean a larger error in the area.
    EXPECT_LT(std::abs(path_signed_area(fine[0]) - round_area),
              std::abs(path_signed_area(coarse[0]) - round_area));
}

TEST(OffsetBuilder, SquareShrinksAndVanishes) {
    const Paths sq{square_path(0, 0, 100)};
    for (JoinType join : {JoinType::Square, JoinType::Round, JoinType::Miter}) {
        const Paths in = offset(sq, -10, join, EndType::ClosedPolygon);
        ASSERT_EQ(in.size(), 1u);
        // A shrink leaves a convex corner sharp, so the join makes no difference: 10 comes off
        // each side and 80 by 80 remains.
        EXPECT_DOUBLE_EQ(path_signed_area(in[0]), 80.0 * 80.0);
        // Moving each side in by 60 would leave a width of 100 - 120 = -20, so nothing may remain.
        EXPECT_TRUE(offset(sq, -60, join, EndType::ClosedPolygon).empty());
    }
}

TEST(OffsetBuilder, ClockwiseOutlineStillGrowsAndHolesShrink) {
    const Path outer = square_path(0, 0, 100);
    const Path hole{{30, 30}, {30, 70}, {70, 70}, {70, 30}}; // clockwise
    // Both paths are reversed, making the outer square clockwise and the hole counter-clockwise.
    // Growth must follow the direction of the outer path, not an absolute one: the outer side goes
    // from 100 to 110 and the hole's from 40 to 30.
    const Paths grown =
        offset({Path(outer.rbegin(), outer.rend()), Path(hole.rbegin(), hole.rend())}, 5,
               JoinType::Miter, EndType::ClosedPolygon);
    EXPECT_DOUBLE_EQ(total_area(grown), 110.0 * 110 - 30.0 * 30);
    // The same shape in its usual directions must give the same 12100 - 900 = 11200.
    const Paths same = offset({outer, hole}, 5, JoinType::Miter, EndType::ClosedPolygon);
    EXPECT_DOUBLE_EQ(total_area(same), 110.0 * 110 - 30.0 * 30);
}

TEST(OffsetBuilder, ZeroDeltaUnitesClosedPolygonsOnly) {
    OffsetBuilder b;
    b.add_path(square_path(0, 0, 10), JoinType::Miter, EndType::ClosedPolygon);
    b.add_path(square_path(5, 5, 10), JoinType::Miter, EndType::ClosedPolygon);
    b.add_path({{0, 50}, {50, 50}}, JoinType::Miter, EndType::OpenButt);
    b.add_path(square_path(100, 100, 10), JoinType::Miter, EndType::ClosedLine);
    Paths out;
    ASSERT_TRUE(b.run(out, 0));
    ASSERT_EQ(out.size(), 1u);
    // Two squares of 100 overlap in a 5 by 5 corner: 100 + 100 - 25 = 175. The open line and the
    // closed line have no width at delta 0 and add nothing.
    EXPECT_DOUBLE_EQ(path_signed_area(out[0]), 175);
}

TEST(OffsetBuilder, SinglePoint) {
    const Paths round = offset({{{100, 100}}}, 5, JoinType::Round, EndType::OpenRound);
    ASSERT_EQ(round.size(), 1u);
    // The disc's area is about 78.5. At radius 5, rounding its points to whole units shifts the
    // area noticeably, hence the wide tolerance of 6.
    EXPECT_NEAR(path_signed_area(round[0]), std::numbers::pi * 25, 6);
    const Paths sq = offset({{{100, 100}}}, 5, JoinType::Square, EndType::OpenSquare);
    ASSERT_EQ(sq.size(), 1u);
    // With a square end, the point becomes a square reaching 5 units each way, 10 by 10.
    EXPECT_DOUBLE_EQ(path_signed_area(sq[0]), 100);
}

TEST(OffsetBuilder, OpenPathEnds) {
    const Paths line{{{0, 0}, {1000, 0}}};
    // A tolerance of 0 asks for the exact area. Only the round end needs slack, because its arcs
    // are made of chords.
    struct Case {
        EndType end;
        double area;
        double tolerance;
    };
    // The strip is 200 wide. A butt end stops at the line's ends, a square end adds 100 at both,
    // and a round end adds two half discs of radius 100.
    for (const Case& c :
         {Case{EndType::OpenButt, 1000.0 * 200, 0}, Case{EndType::OpenSquare, 1200.0 * 200, 0},
          Case{EndType::OpenRound, 1000.0 * 200 + std::numbers::pi * 10000, 100}}) {
        SCOPED_TRACE(int(c.end));
        const Paths out = offset(line, 100, JoinType::Round, c.end);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(path_signed_area(out[0]), c.area, c.tolerance);
        // An open line has no inside to shrink into, so a negative delta yields nothing.
        EXPECT_TRUE(offset(line, -100, JoinType::Round, c.end).empty());
    }
    // A closed line is offset on both sides: a frame around the square.
    const Paths frame = offset({square_path(0, 0, 100)}, 5, JoinType::Miter, EndType::ClosedLine);
    EXPECT_DOUBLE_EQ(total_area(frame), 110.0 * 110 - 90.0 * 90);
}

TEST(OffsetBuilder, RepeatedOrNearLastPointIsDropped) {
    const Path closing{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    // The last point lies 3 from the first, under the shortest edge length of 5 set below, so it
    // counts as a repeat of it.
    const Path near{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 3}};
    EXPECT_EQ(offset({closing}, 10, JoinType::Miter, EndType::ClosedPolygon)[0].size(), 4u);
    OffsetBuilder b;
    b.shortest_edge_length = 5;
    b.add_path(near, JoinType::Miter, EndType::ClosedPolygon);
    Paths out;
    ASSERT_TRUE(b.run(out, 10));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_DOUBLE_EQ(path_signed_area(out[0]), 120.0 * 120);

    b.reset_paths();
    // Running with no paths succeeds and must also clear the outline that out still holds from the
    // run before.
    ASSERT_TRUE(b.run(out, 10));
    EXPECT_TRUE(out.empty());
    // These points are at most 2.83 apart, below the length of 5, so they merge and no polygon is
    // left to grow.
    b.add_path({{0, 0}, {1, 1}, {2, 2}}, JoinType::Miter, EndType::ClosedPolygon);
    ASSERT_TRUE(b.run(out, 10));
    EXPECT_TRUE(out.empty()) << "fewer than three kept points";
}

// Where a path turns straight back, a spike's tip or a slit's end, the cap
// of a square or mitred corner lies beyond the tip whichever way the path
// runs: mirror images shrink alike, a spike shorter than two deltas leaves
// nothing, and a slit is widened past its end. A folded sliver of a tree
// support area (the points within a thousand units merge, as the engine's
// offsets ask) came back from a 0.2 mm shrink as a 0.07 mm2 region.
TEST(OffsetBuilder, ShrinkTurnsBackAtSpikesAndSlitsAlike) {
    // The path runs out to its second point, folds back through its first point again and ends on
    // the other side. The second and third points are about 6 apart and merge, as do the last two,
    // which leaves folds with almost no area.
    const Path sliver{{8019931, 17158941}, {7857233, 17212150}, {7857227, 17212151},
                      {8019931, 17158941}, {8075228, 17140856}, {8075229, 17140856}};
    for (JoinType join : {JoinType::Square, JoinType::Miter, JoinType::Round}) {
        OffsetBuilder b;
        b.shortest_edge_length = 1000;
        b.miter_limit = 3;
        b.add_path(sliver, join, EndType::ClosedPolygon);
        Paths out;
        ASSERT_TRUE(b.run(out, -200000));
        EXPECT_TRUE(out.empty()) << "join " << int(join) << ": " << total_area(out);
    }

    struct Case {
        const char* name;
        Path right;  // the feature on the square's right side, x = 100
        double area; // after a shrink by 10
    };
    // The short spike is 15 long, less than two deltas, and the long one is 100. Neither has any
    // width, so both must leave just the shrunk square of 6400.
    const Case cases[] = {
        {"short spike",
         {{0, 0}, {100, 0}, {100, 50}, {115, 50}, {100, 50}, {100, 100}, {0, 100}},
         80. * 80},
        {"long spike",
         {{0, 0}, {100, 0}, {100, 50}, {200, 50}, {100, 50}, {100, 100}, {0, 100}},
         80. * 80},
        // Widened to 20 from x = 90 to 10 past its end at x = 50.
        {"slit",
         {{0, 0}, {100, 0}, {100, 50}, {50, 50}, {100, 50}, {100, 100}, {0, 100}},
         80. * 80 - 50 * 20},
    };
    // Round is left out because the slit's expected area, 6400 - 1000 = 5400, assumes a flat end
    // rather than a half disc.
    for (const Case& c : cases)
        for (JoinType join : {JoinType::Square, JoinType::Miter}) {
            // The mirror image, x to 100 - x, runs the other way round: turned back.
            Path left;
            for (const Point& p : c.right)
                left.push_back({100 - p.x, p.y});
            std::reverse(left.begin(), left.end());
            // The cast gives both list elements the type const Path*, without which the loop's
            // initializer list has no single type to deduce.
            for (const Path* path : {&c.right, static_cast<const Path*>(&left)}) {
                const double area = total_area(offset({*path}, -10, join, EndType::ClosedPolygon));
                EXPECT_NEAR(area, c.area, join == JoinType::Miter ? 50 : 0)
                    << c.name << (path == &left ? " on the left" : " on the right") << ", join "
                    << int(join);
            }
        }
}

// The grown corner near 2000000100 would still fit in an int32_t, so the refusal comes from the
// clipper's own narrower range and not from integer overflow.
TEST(OffsetBuilder, OutOfRangeResultIsRejected) {
    OffsetBuilder b;
    b.add_path(square_path(0, 0, 100), JoinType::Miter, EndType::ClosedPolygon);
    Paths out;
    try {
        (void)b.run(out, 2.0e9);
        ADD_FAILURE() << "no exception";
    } catch (const clipperException& e) {
        EXPECT_EQ(std::string(e.what()), "Coordinate outside allowed range");
    }
}

// A distance that is no number is refused, not taken for a shrink that leaves nothing.
TEST(OffsetBuilder, NonFiniteDeltaIsRefused) {
    for (const double delta : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(delta);
        OffsetBuilder b;
        b.add_path(square_path(0, 0, 100), JoinType::Round, EndType::ClosedPolygon);
        // The output starts with a leftover point, so the check after the catch shows that a
        // refused run still empties it.
        Paths out{{{1, 1}}};
        try {
            (void)b.run(out, delta);
            ADD_FAILURE() << "no exception";
        } catch (const clipperException& e) {
            EXPECT_EQ(std::string(e.what()), "Offset distance is not a finite number");
        }
        EXPECT_TRUE(out.empty());
    }
}

// A shrink needs no room beyond its input: shapes at the edge of the range
// shrink as they would anywhere else, while growing them past it still fails.
TEST(OffsetBuilder, ShrinkAtTheEdgeOfTheRange) {
    constexpr int32_t low = ClipperEngine::coordinate_low, high = ClipperEngine::coordinate_high;
    struct Case {
        const char* what;
        Path path;
        // Also selects the check: a positive value is compared exactly, 0 asks only for one
        // outline of positive area, and a negative value means nothing may remain.
        double area; // of the shrunk shape
    };
    const Case cases[] = {
        {"square 5 units inside the top corner", square_path(high - 1005, high - 1005, 1000),
         800.0 * 800},
        {"square on the bottom corner", square_path(low, low, 1000), 800.0 * 800},
        {"square spanning the whole range", square_path(low, low, high - low), 0},
        // The loop the shrink makes around its sharp tip reaches past the
        // range and is pulled back into it.
        {"thin spike with its tip on the edge",
         {{high - 100000, high - 200}, {high, high}, {high - 100000, high - 100}},
         -1},
    };
    // The first two squares lose 100 on each side, 1000 - 200 = 800. The spike is 100 thick at its
    // base, where a shrink of 100 from both sides would need more than 200.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (JoinType join : {JoinType::Miter, JoinType::Square, JoinType::Round}) {
            OffsetBuilder b;
            b.add_path(c.path, join, EndType::ClosedPolygon);
            Paths out;
            ASSERT_TRUE(b.run(out, -100));
            if (c.area > 0) {
                ASSERT_EQ(out.size(), 1u);
                EXPECT_DOUBLE_EQ(path_signed_area(out[0]), c.area);
            } else if (c.area == 0) {
                ASSERT_EQ(out.size(), 1u);
                EXPECT_GT(path_signed_area(out[0]), 0);
            } else {
                EXPECT_TRUE(out.empty()) << "a spike thinner than the shrink vanishes";
            }
        }
        // Growing by 10 takes every case past the range, even the square that starts 5 units
        // inside it.
        OffsetBuilder grow;
        grow.add_path(c.path, JoinType::Miter, EndType::ClosedPolygon);
        Paths out;
        EXPECT_THROW((void)grow.run(out, 10), clipperException);
    }
}

// A delta of 0.1 is lost when points round to whole units: the square keeps its area of 10000 and
// the disc around the single point collapses, which leaves one outline.
TEST(OffsetBuilder, TinyDeltaWithoutArcToleranceStaysFinite) {
    // With arc tolerance 0 a delta below 1/8 unit takes acos outside [-1, 1].
    OffsetBuilder b;
    b.arc_tolerance = 0;
    b.add_path(square_path(0, 0, 100), JoinType::Round, EndType::ClosedPolygon);
    b.add_path({{500, 500}}, JoinType::Round, EndType::OpenRound);
    Paths out;
    ASSERT_TRUE(b.run(out, 0.1));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_DOUBLE_EQ(path_signed_area(out[0]), 10000);
}

// Same settings, same random shapes: the same area as Clipper 6's offset.
TEST(OffsetBuilder, MatchesClipper6) {
    // The fixed seed makes each run draw the same 300 shapes, so a failing round can be repeated.
    SplitMix rng(7);
    // Both bounds are included: the + 1 lets hi itself be drawn.
    auto in = [&rng](int32_t lo, int32_t hi) {
        return lo + int32_t(rng.below(uint32_t(hi - lo + 1)));
    };
    for (int round = 0; round < 300; ++round) {
        Path p;
        const int32_t n = in(3, 10);
        // A braced list is evaluated left to right, so x is drawn before y whatever the compiler.
        // The points are unordered, and many outlines cross themselves.
        for (int32_t k = 0; k < n; ++k)
            p.push_back({in(0, 1000000), in(0, 1000000)});
        const double delta = in(-60000, 60000);
        const int join = in(0, 2);
        const int end = in(0, 4);
        SCOPED_TRACE(testing::Message() << "round " << round << " delta " << delta << " join "
                                        << join << " end " << end);
        OffsetBuilder ours;
        // The same integers are cast to the enums of both libraries, so the enumerators must keep
        // the same order as Clipper 6's. The builder's default miter limit and arc tolerance must
        // likewise match the 2.0 and 0.25 given to the reference.
        ours.add_path(p, JoinType(join), EndType(end));
        Paths got;
        ASSERT_TRUE(ours.run(got, delta));

        ::ClipperLib::ClipperOffset ref(2.0, 0.25);
        ::ClipperLib::Path rp;
        for (const Point& q : p)
            rp.emplace_back(q.x, q.y);
        // The leading :: is required, since a plain ClipperLib would name the enclosing
        // Plyvex::ClipperLib here.
        ref.AddPath(rp, ::ClipperLib::JoinType(join), ::ClipperLib::EndType(end));
        ::ClipperLib::Paths expected;
        ref.Execute(expected, delta);
        double expected_area = 0;
        for (const ::ClipperLib::Path& e : expected)
            expected_area += ::ClipperLib::Area(e);
        // One part in a million allows for rounding on large areas, and the extra 1 keeps the
        // tolerance usable when the expected area is 0.
        EXPECT_NEAR(total_area(got), expected_area, 1e-6 * std::abs(expected_area) + 1);
        // Equal totals could still hide outlines that were split or joined differently, so the
        // count must match too.
        EXPECT_EQ(got.size(), expected.size());
    }
}

} // namespace
} // namespace Plyvex::ClipperLib
