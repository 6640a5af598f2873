/*
 * Checks that the clipper's batched adds leave it in the same state as adding the outlines one by
 * one with AddPath. State is observed only through results: most tests fill a clipper, run it and
 * compare rings, ring counts or areas, while the degenerate inputs are judged by the add's return
 * value or exception. Inputs mix ordinary rectangles with paths that yield no edges, a source with
 * a wrong count and a coordinate out of range. Each comparison uses a fresh clipper per side, so
 * nothing added for one side reaches the other.
 */
#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/clipper/PathSource.hpp"
#include "engine/geometry/clipper/tests/PathFixtures.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace Plyvex::ClipperLib {

namespace {

using test::clockwise;
using test::rectangle;
using test::total_area;

// A failed run is recorded without stopping the test, so the caller still gets whatever paths were
// written and goes on to its own checks.
Paths unite(Clipper& c) {
    Paths out;
    EXPECT_TRUE(c.execute_to_paths(ClipType::Union, out, FillRule::NonZero, FillRule::NonZero));
    return out;
}

// Announces fewer paths than it yields, as a stale caller-kept total would.
struct UnderCountingSource {
    // Held by reference, so the list must outlive the source.
    const Polygons& list;
    size_t size() const { return 2; }
    template <class F>
    void for_each(F&& f) const {
        for (const Polygon& p : list)
            f(p.points);
    }
};

} // namespace

TEST(BatchedAdd, MatchesSinglePathAdds) {
    // The first point is repeated at the end, so this closed ring arrives with a zero-length
    // closing edge.
    Polygon repeated_end = rectangle(300, 0, 400, 100);
    repeated_end.points.push_back(repeated_end.points.front());
    const Polygons input{rectangle(0, 0, 100, 100), rectangle(50, 50, 150, 150),
                         Polygon{{7, 7}, {9, 9}, {7, 7}}, // two distinct points
                         Polygon{{5, 5}, {5, 5}, {5, 5}}, // all equal
                         // refused by the edge builder; the next path reuses its records
                         Polygon{{0, 200}, {50, 200}, {100, 200}}, repeated_end};
    Clipper batched;
    EXPECT_TRUE(batched.add_polygons(input, PathRole::Subject, true));
    Clipper single;
    for (const Polygon& p : input)
        single.AddPath(p.points, PathRole::Subject, true);
    const Paths a = unite(batched);
    // Compares rings exactly, including their order and starting points, not just the region
    // covered.
    EXPECT_EQ(a, unite(single));
    // The first two squares overlap in 50 x 50, giving 10000 + 10000 - 2500 = 17500; the separate
    // square with the repeated end adds 10000, and the three degenerate paths add nothing.
    EXPECT_DOUBLE_EQ(total_area(a), 17500 + 10000);
}

TEST(BatchedAdd, DegenerateSourcesAddNothing) {
    Clipper c;
    const Polygons flat{Polygon{{0, 0}, {5, 5}}, Polygon{{1, 1}, {1, 1}, {1, 1}}};
    EXPECT_FALSE(c.add_polygons(flat, PathRole::Subject, true));
    EXPECT_FALSE(c.add_source(EmptySource{}, PathRole::Clip, true));
    const Polylines dots{Polyline{{3, 3}}, Polyline{{4, 4}, {4, 4}}};
    EXPECT_FALSE(c.add_polylines(dots, PathRole::Subject, false));
    // These lines are long enough to be usable, so the exception comes from giving open paths the
    // clip role.
    EXPECT_THROW(c.add_polylines(Polylines{Polyline{{0, 0}, {9, 9}}, Polyline{{1, 0}, {9, 0}}},
                                 PathRole::Clip, false),
                 clipperException);
}

TEST(BatchedAdd, CountsPathsItselfWhateverTheSourceAnnounces) {
    // The rectangles lie 10 units apart and cannot merge, so a path dropped after the announced
    // two would show as two rings instead of three.
    const Polygons three{rectangle(0, 0, 10, 10), rectangle(20, 0, 30, 10),
                         rectangle(40, 0, 50, 10)};
    Clipper c;
    EXPECT_TRUE(c.add_source(UnderCountingSource{three}, PathRole::Subject, true));
    EXPECT_EQ(unite(c).size(), 3u);
}

// A path refused with an exception after others were taken must not take
// their edges with it: the clipper still holds them and runs on them.
TEST(BatchedAdd, PathsTakenBeforeARefusedOneStayUsable) {
    // One unit past the highest accepted coordinate, so the second rectangle is the one refused.
    const int32_t far = ClipperEngine::coordinate_high + 1;
    const Polygons input{rectangle(0, 0, 100, 100), rectangle(0, 0, far, 100)};
    Clipper c;
    EXPECT_THROW(c.add_polygons(input, PathRole::Subject, true), clipperException);
    const Paths out = unite(c);
    ASSERT_EQ(out.size(), 1u);
    // The refused rectangle would have covered the first and reached beyond it, so an area of
    // exactly 10000 also shows that none of it was kept.
    EXPECT_DOUBLE_EQ(total_area(out), 10000);
}

// Each named add must hand over every outline of its geometry (contours,
// then holes) with the caller's role: added as the clip of an intersection,
// it must cut the same pieces out of a covering subject as the same outlines
// added one by one.
TEST(BatchedAdd, NamedAddsYieldEveryOutlineWithTheirRole) {
    // Holes run clockwise against their contours, so under the non-zero rule the windings cancel
    // to 0 inside them; a hole left out would be filled and change the result.
    const ExPolygon holed(rectangle(0, 0, 100, 100), {clockwise(rectangle(40, 40, 60, 60))});
    const ExPolygon plain(rectangle(200, 0, 300, 100));
    const ExPolygon two_holes(
        rectangle(400, 0, 500, 100),
        {clockwise(rectangle(410, 10, 430, 30)), clockwise(rectangle(450, 50, 470, 70))});
    const ExPolygons regions{holed, plain, two_holes};
    Polygons polygons;
    for (const ExPolygon& r : regions) {
        // Contour first, then holes, region by region: the same order the batched adds are
        // expected to hand over, which the exact comparison below relies on.
        polygons.push_back(r.contour);
        polygons.insert(polygons.end(), r.holes.begin(), r.holes.end());
    }
    Paths paths;
    Polylines polylines;
    for (const Polygon& p : polygons) {
        paths.push_back(p.points);
        polylines.emplace_back(p.points);
    }
    const Paths holed_outlines{holed.contour.points, holed.holes[0].points};

    struct Case {
        const char* kind;
        std::function<bool(Clipper&)> add;
        // Refers to the lists built above, which must outlive the table.
        const Paths& outlines;
    };
    const Case cases[] = {
        {"expolygon", [&](Clipper& c) { return c.add_expolygon(holed, PathRole::Clip, true); },
         holed_outlines},
        {"expolygons", [&](Clipper& c) { return c.add_expolygons(regions, PathRole::Clip, true); },
         paths},
        {"polygons", [&](Clipper& c) { return c.add_polygons(polygons, PathRole::Clip, true); },
         paths},
        {"paths", [&](Clipper& c) { return c.add_paths(paths, PathRole::Clip, true); }, paths},
        {"polylines", [&](Clipper& c) { return c.add_polylines(polylines, PathRole::Clip, true); },
         paths},
    };
    // Reaches past every region on all sides, so the intersection gives back the clip regions
    // whole.
    const Path cover = rectangle(-10, -10, 600, 200).points;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        Clipper batched;
        batched.AddPath(cover, PathRole::Subject, true);
        EXPECT_TRUE(k.add(batched));
        Clipper single;
        single.AddPath(cover, PathRole::Subject, true);
        for (const Path& p : k.outlines)
            single.AddPath(p, PathRole::Clip, true);
        Paths a, b;
        ASSERT_TRUE(batched.execute_to_paths(ClipType::Intersection, a, FillRule::NonZero,
                                             FillRule::NonZero));
        ASSERT_TRUE(single.execute_to_paths(ClipType::Intersection, b, FillRule::NonZero,
                                            FillRule::NonZero));
        EXPECT_EQ(a, b);
        // Rules out two equal but empty results, as would come out if no outline were added as
        // clip.
        EXPECT_GT(total_area(a), 0);
    }
}

} // namespace Plyvex::ClipperLib
