/*
 * Checks the layer that feeds shapes to the clipper and turns its results back into paths, regions
 * or a tree. Shapes of several kinds go through path_source, which lists their rings, then into a
 * boolean operation or an offset. Most results are checked by area, where holes count as negative
 * because they run clockwise. The last test follows a nested shape from a union to a tree and from
 * there to separate regions.
 */
#include "engine/geometry/ops/ClipOps.hpp"
#include "engine/geometry/clipper/tests/PathFixtures.hpp"
#include "engine/geometry/ops/PolyTreeOps.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex::ops {

namespace {

using test::clockwise;
using test::rectangle;
using test::total_area;

// Shows that path_source accepts a caller's own type with an expolygon member, from a vector of
// values or of pointers.
struct FakeSurface {
    int64_t type = 0;
    ExPolygon expolygon;
};

} // namespace

TEST(ClipOps, RegionSourcesYieldContoursThenHoles) {
    const ExPolygon holed(rectangle(0, 0, 100, 100), {clockwise(rectangle(40, 40, 60, 60))});
    ExPolygon bad_hole = holed;
    // A hole of two points encloses nothing; the area must stay at 9600, as if it were not there.
    bad_hole.holes.push_back(Polygon{{1, 1}, {2, 2}});
    const std::vector<FakeSurface> surfaces{{0, holed},
                                            {0, ExPolygon(rectangle(200, 0, 300, 100))}};
    std::vector<const FakeSurface*> pointers{&surfaces[0], &surfaces[1]};
    // Two rings from the holed square and one from the plain one.
    EXPECT_EQ(path_source(surfaces).size(), 3u);

    const Polygons whole{rectangle(-10, -10, 400, 400)};
    // The first square has 100 * 100 less its 20 * 20 hole, the second a full 100 * 100. The clip
    // square covers both, so nothing is cut off.
    const double expected = 9600 + 10000;
    EXPECT_DOUBLE_EQ(total_area(clip_to_paths_direct(ClipType::Intersection, path_source(surfaces),
                                                     path_source(whole), FillRule::NonZero)),
                     expected);
    EXPECT_DOUBLE_EQ(total_area(clip_to_paths_direct(ClipType::Intersection, path_source(pointers),
                                                     path_source(whole), FillRule::NonZero)),
                     expected);
    EXPECT_DOUBLE_EQ(total_area(clip_to_paths_direct(ClipType::Intersection, path_source(bad_hole),
                                                     path_source(whole), FillRule::NonZero)),
                     9600);
}

TEST(ClipOps, SafetyOffsetClosesEdgeToEdgeStrip) {
    const Polygon square = rectangle(0, 0, 1000, 1000);
    // Falls 5 units short of the square at the top, leaving a strip of 1000 * 5 = 5000. The safety
    // offset has to grow the clip by enough to swallow it.
    const Polygon nearly = rectangle(0, 0, 1000, 995);
    const Paths strip = clip_to_paths(ClipType::Difference, path_source(square),
                                      path_source(nearly), FillRule::NonZero, SafetyOffset::No);
    EXPECT_DOUBLE_EQ(total_area(strip), 5000);
    EXPECT_TRUE(clip_to_paths(ClipType::Difference, path_source(square), path_source(nearly),
                              FillRule::NonZero, SafetyOffset::Yes)
                    .empty());
    const ExPolygons one{ExPolygon(square)};
    const ExPolygons clip{ExPolygon(nearly)};
    // Mind the argument order: here the safety offset comes before the fill rule, while
    // clip_to_paths takes it last.
    EXPECT_EQ(clip_to_expolygons(ClipType::Difference, path_source(one), path_source(clip),
                                 SafetyOffset::No, FillRule::NonZero)
                  .size(),
              1u);
    EXPECT_TRUE(clip_to_expolygons(ClipType::Difference, path_source(one), path_source(clip),
                                   SafetyOffset::Yes, FillRule::NonZero)
                    .empty());
    // Nothing to grow: the flag changes nothing.
    EXPECT_EQ(clip_to_paths(ClipType::Difference, path_source(one), EmptySource{},
                            FillRule::NonZero, SafetyOffset::Yes),
              clip_to_paths(ClipType::Difference, path_source(one), EmptySource{},
                            FillRule::NonZero, SafetyOffset::No));
}

TEST(ClipOps, RawOffsetMovesHolesTheOtherWay) {
    const ExPolygon holed(rectangle(0, 0, 100, 100), {clockwise(rectangle(30, 30, 70, 70))});
    // A single delta of 10 widens the contour from 100 to 120 and narrows the hole from 40 to 20.
    // Mitred right angles stay sharp under a limit of 3, so the areas are exact.
    const Paths grown =
        raw_offset(path_source(holed), 10, JoinType::Miter, 3.0, EndType::ClosedPolygon);
    ASSERT_EQ(grown.size(), 2u);
    EXPECT_DOUBLE_EQ(ClipperLib::path_signed_area(grown[0]), 120.0 * 120.0);
    EXPECT_DOUBLE_EQ(ClipperLib::path_signed_area(grown[1]), -20.0 * 20.0);
    EXPECT_TRUE(
        raw_offset(EmptySource{}, 10, JoinType::Miter, 3.0, EndType::ClosedPolygon).empty());
}

TEST(ClipOps, SmallHelpers) {
    Points pts;
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3 and -0.5 gives -1.
    for (const Vec2d& v : {Vec2d(2.5, -2.5), Vec2d(2.4, -2.4), Vec2d(-0.5, 0.49)})
        append_rounded_point(pts, v);
    EXPECT_EQ(pts, (Points{{3, -3}, {2, -2}, {-1, 0}}));

    Paths dst{{{1, 1}}};
    Paths src{{{2, 2}}, {{3, 3}}};
    // The source is left empty, so its paths must be read from the destination afterwards, where
    // they follow those already there.
    append_paths_moving(dst, src);
    EXPECT_TRUE(src.empty());
    EXPECT_EQ(dst, (Paths{{{1, 1}}, {{2, 2}}, {{3, 3}}}));
}

TEST(PolyTreeOps, IslandsInHolesBecomeSeparateRegions) {
    const Paths nested{rectangle(0, 0, 100, 100).points,
                       clockwise(rectangle(20, 20, 80, 80)).points,
                       rectangle(40, 40, 60, 60).points, rectangle(200, 0, 210, 10).points};
    // Only the big square and the small one at x = 200 are at the top level; the island sits two
    // levels down, below the hole.
    PolyTree tree = clip_to_polytree(ClipType::Union, path_source(nested), EmptySource{},
                                     FillRule::NonZero, SafetyOffset::No);
    ASSERT_EQ(tree.children.size(), 2u);
    // The tree is returned by value, yet its nodes must point to the object held here, not to one
    // that is gone.
    for (const PolyNode* child : tree.children)
        EXPECT_EQ(child->parent, &tree);
    // Takes the contours out of the nodes, as the check for empty ones below shows, so a tree can
    // be converted only once.
    const ExPolygons regions = polytree_to_expolygons(tree);
    ASSERT_EQ(regions.size(), 3u);
    // Every outer contour is followed by the islands in its holes.
    const auto holed = std::find_if(regions.begin(), regions.end(),
                                    [](const ExPolygon& r) { return !r.holes.empty(); });
    // The order of the two top-level regions is left open, so the holed one is searched for; its
    // island must come right after it, and the next check makes sure there is an entry to read.
    ASSERT_NE(holed, regions.end());
    ASSERT_NE(holed + 1, regions.end());
    EXPECT_DOUBLE_EQ(holed->net_area(), 10000 - 3600);
    EXPECT_DOUBLE_EQ((holed + 1)->net_area(), 400);
    EXPECT_TRUE((holed + 1)->holes.empty());
    for (const PolyNode* child : tree.children)
        EXPECT_TRUE(child->contour.empty());

    // The clip square covers all the rings, so nothing remains; the root itself is not counted
    // among the nodes.
    EXPECT_TRUE(clip_to_polytree_direct(ClipType::Difference, path_source(nested),
                                        path_source(Polygons{rectangle(-1, -1, 300, 300)}),
                                        FillRule::NonZero)
                    .all_nodes.empty());
}

} // namespace Plyvex::ops
