/*
 * Covers clipping of open lines and of polygon outlines treated as lines, and the joining of the
 * pieces afterwards. Cutting an outline open at its first point can split a run that is really
 * continuous, so pieces sharing an end are put together again. The last test drives that joining
 * step directly with hand-made pieces.
 */
#include "engine/geometry/ops/OpenPathClip.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex::ops {

namespace {

using test::rectangle;

} // namespace

TEST(OpenPathClip, LinesAcrossARegion) {
    const Polygons clip{rectangle(0, 0, 100, 100)};
    const Polylines lines{Polyline{{-50, 50}, {150, 50}}, Polyline{{10, 10}, {90, 10}},
                          Polyline{{5, 5}, {5, 5}}};
    const Polylines inside =
        clip_open_paths(ClipType::Intersection, path_source(lines), path_source(clip));
    // The first line is cut to x 0..100 and the second is kept whole. The third has two equal
    // points, so it has no length and gives no piece.
    ASSERT_EQ(inside.size(), 2u);
    const Polylines outside =
        clip_open_paths(ClipType::Difference, path_source(lines), path_source(clip));
    // Both pieces come from the first line, one on each side of the square; the second line lies
    // wholly inside and leaves nothing.
    ASSERT_EQ(outside.size(), 2u);
    for (const Polyline& piece : outside)
        for (const Point& p : piece.points)
            EXPECT_TRUE(p.x <= 0 || p.x >= 100);

    const ExPolygon region(rectangle(0, 0, 100, 100),
                           {Polygon{{40, 0}, {40, 100}, {60, 100}, {60, 0}}});
    EXPECT_TRUE(
        clip_open_paths(ClipType::Intersection, path_source(Polylines{}), path_source(region))
            .empty());
}

TEST(OpenPathClip, OutlineCutAtItsStartIsRejoined) {
    // Starts inside the clip, leaves it on the right and comes back.
    const Polygons subject{Polygon{{50, 10}, {150, 10}, {150, 90}, {50, 90}}};
    const Polygons clip{rectangle(0, 0, 100, 100)};
    // The clip leaves (50, 10) to (100, 10) and (100, 90) over (50, 90) to (50, 10). They meet at
    // the outline's start and become one line of four points, the shared one counted once.
    const Polylines pieces = clip_polygons_as_outlines(ClipType::Intersection, subject, clip);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].points.size(), 4u);

    const Polylines whole = clip_polygons_as_outlines(ClipType::Intersection,
                                                      Polygons{rectangle(10, 10, 20, 20)}, clip);
    ASSERT_EQ(whole.size(), 1u);
    // An outline that is never cut comes back as a closed line, with its first point repeated at
    // the end.
    EXPECT_EQ(whole[0].points.front(), whole[0].points.back());
}

TEST(OpenPathClip, RejoinCases) {
    struct Case {
        Polylines in;
        Polylines out;
    };
    // The first four rows cover each way two ends can meet. The earlier piece keeps its direction
    // and the later one is reversed where needed, and the shared point is written once. Pieces
    // without a common end, and an empty piece, stay as they are.
    const Case cases[] = {
        {{Polyline{{0, 0}, {5, 0}}, Polyline{{5, 0}, {5, 5}}}, {Polyline{{0, 0}, {5, 0}, {5, 5}}}},
        {{Polyline{{0, 0}, {5, 0}}, Polyline{{0, 0}, {0, 5}}}, {Polyline{{0, 5}, {0, 0}, {5, 0}}}},
        {{Polyline{{0, 0}, {5, 0}}, Polyline{{9, 9}, {0, 0}}}, {Polyline{{9, 9}, {0, 0}, {5, 0}}}},
        {{Polyline{{0, 0}, {5, 0}}, Polyline{{9, 9}, {5, 0}}}, {Polyline{{0, 0}, {5, 0}, {9, 9}}}},
        {{Polyline{{0, 0}, {5, 0}}, Polyline{{1, 1}, {2, 2}}},
         {Polyline{{0, 0}, {5, 0}}, Polyline{{1, 1}, {2, 2}}}},
        // The piece that moves up into the removed place is compared next.
        {{Polyline{{0, 0}, {1, 0}}, Polyline{{1, 0}, {2, 0}}, Polyline{{2, 0}, {3, 0}}},
         {Polyline{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}},
        {{Polyline{}, Polyline{{1, 1}, {2, 2}}}, {Polyline{}, Polyline{{1, 1}, {2, 2}}}},
    };
    for (const Case& c : cases) {
        // Joining works in place, so each constant case is copied first.
        Polylines l = c.in;
        rejoin_polylines(l);
        ASSERT_EQ(l.size(), c.out.size());
        for (size_t i = 0; i < l.size(); ++i)
            EXPECT_EQ(l[i].points, c.out[i].points);
    }
}

} // namespace Plyvex::ops
