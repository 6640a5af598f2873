/*
 * Checks the splitting of a convex outline into a lower and an upper chain, and the point
 * containment test that relies on them. The chains are built once in the constructor, and
 * contains() is then asked about many points. Outlines without width leave both chains empty, and
 * containment is then false.
 */
#include "engine/geometry/ConvexPolygonChains.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

TEST(ConvexPolygonChains, SquareSplitsIntoLowerAndUpperChains) {
    const Vec2ds square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const ConvexPolygonChains chains(square);
    // Both chains run from left to right, and the vertical sides belong to neither: they show only
    // as the gap between the chains' ends.
    EXPECT_EQ(chains.lower, (Vec2ds{{0, 0}, {10, 0}}));
    EXPECT_EQ(chains.upper, (Vec2ds{{0, 10}, {10, 10}}));
}

TEST(ConvexPolygonChains, ContainmentDoesNotDependOnTheStartPoint) {
    struct Case {
        Vec2ds outline;
        Vec2ds inside, outside;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         {{5, 5}, {0, 5}, {10, 5}, {5, 0}, {0, 0}, {10, 10}},
         {{11, 5}, {-1, 5}, {5, 10.5}, {0, 11}, {5, -0.1}}},
        // A hexagon with slanted sides and a single leftmost point.
        {{{0, 5}, {4, 0}, {10, 1}, {14, 6}, {9, 11}, {3, 10}},
         {{7, 5}, {0.5, 5}, {13.5, 6}, {2, 7.5}, {4, 0.5}},
         {{1, 1}, {13, 1}, {13, 9}, {1, 9.5}, {14.1, 6}, {-0.1, 5}}},
    };
    for (const Case& c : cases) {
        // The same ring is started at each of its vertices in turn, so finding the leftmost and
        // rightmost points must also work when a chain wraps past the end of the list. Points on
        // the square's border count as inside.
        for (size_t start = 0; start < c.outline.size(); ++start) {
            SCOPED_TRACE(start);
            Vec2ds rotated = c.outline;
            std::rotate(rotated.begin(), rotated.begin() + ptrdiff_t(start), rotated.end());
            const ConvexPolygonChains chains(rotated);
            for (const Vec2d& p : c.inside)
                EXPECT_TRUE(chains.contains(p)) << p.transpose();
            for (const Vec2d& p : c.outside)
                EXPECT_FALSE(chains.contains(p)) << p.transpose();
        }
    }
}

TEST(ConvexPolygonChains, DegenerateOutlinesContainNothing) {
    const Vec2ds outlines[] = {{}, {{1, 1}}, {{3, 0}, {3, 5}, {3, 9}}, {{2, 2}, {2, 2}}};
    for (const Vec2ds& outline : outlines) {
        const ConvexPolygonChains chains(outline);
        EXPECT_TRUE(chains.lower.empty());
        EXPECT_TRUE(chains.upper.empty());
        // (3, 5) is a vertex of the vertical outline, yet it is not contained, because that
        // outline has no width.
        EXPECT_FALSE(chains.contains({3, 5}));
    }
}

} // namespace
} // namespace Plyvex
