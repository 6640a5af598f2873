/*
 * Checks the small decisions wall generation rests on, without generating any walls: how many
 * walls a surface gets, which nozzle diameter applies, which polylines become paths and how walls
 * are reordered. The first two are asked of a PerimeterGenerator built from a WallFixture's input;
 * the other two are free functions fed with literal data. Each test builds what it needs, so none
 * depends on another having run.
 */
#include "engine/walls/InnerOuterInnerOrder.hpp"
#include "engine/walls/tests/WallFixture.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Plyvex::walls_test {
namespace {

TEST(WallRecord, WallCountRule) {
    struct Case {
        const char* name;
        int32_t loops;
        uint16_t extra;
        int32_t layer;
        bool alternate, first_layer_one, top_one, has_upper, spiral;
        double density;
        // One less than the number of walls: 3 loops give 2, 3 loops with 2 extra perimeters give
        // 4, and no loops give -1. The alternate wall adds one on odd layers, so layer 5 gives 3
        // and layer 4 stays at 2.
        int32_t expected;
    } cases[] = {
        {"plain", 3, 0, 5, false, false, false, true, false, 15, 2},
        {"extra perimeters of the surface", 3, 2, 5, false, false, false, true, false, 15, 4},
        {"no walls asked", 0, 0, 5, false, false, false, true, false, 15, -1},
        {"alternate on an odd layer", 3, 0, 5, true, false, false, true, false, 15, 3},
        {"alternate on an even layer", 3, 0, 4, true, false, false, true, false, 15, 2},
        {"alternate without infill", 3, 0, 5, true, false, false, true, false, 0.5, 2},
        {"alternate on a spiral layer", 3, 0, 5, true, false, false, true, true, 15, 2},
        {"one wall on the first layer", 3, 0, 0, false, true, false, true, false, 15, 0},
        {"one wall on the first layer even with none asked", 0, 0, 0, false, true, false, true,
         false, 15, 0},
        {"top layer with one top wall", 3, 0, 5, false, false, true, false, false, 15, 0},
        {"one top wall below another layer", 3, 0, 5, false, false, true, true, false, 15, 2},
        {"single wall asked on the top layer", 1, 0, 5, false, false, true, false, false, 15, 0},
    };
    for (const Case& c : cases) {
        WallFixture f;
        f.region.wall_loops.value = c.loops;
        f.region.alternate_extra_wall.value = c.alternate;
        f.region.only_one_wall_first_layer.value = c.first_layer_one;
        f.region.only_one_wall_top.value = c.top_one;
        f.region.sparse_infill_density.value = c.density;
        f.has_upper = c.has_upper;
        f.layer_id = c.layer;
        PerimeterGeneratorInput in = f.input();
        // The spiral flag is set on the input itself, so it has to be in place before the
        // generator is built from it.
        in.spiral_layer = c.spiral;
        const PerimeterGenerator g(in);
        Surface s(SurfaceType::Internal, ExPolygon(rectangle(0, 0, mm, mm)));
        s.extra_perimeters = c.extra;
        EXPECT_EQ(g.wall_count(s), c.expected) << c.name;
    }
}

TEST(WallRecord, NozzleOfTheWallFilamentFallsBackToTheFirst) {
    WallFixture f;
    f.print.nozzle_diameter.values = {0.4, 0.6};
    // Filaments count from 1: number 2 takes the second diameter, 0.6, while 3 is past the end of
    // the list and gets the first, 0.4.
    f.region.wall_filament.value = 2;
    EXPECT_EQ(PerimeterGenerator(f.input()).wall_nozzle_diameter(), 0.6);
    f.region.wall_filament.value = 3;
    EXPECT_EQ(PerimeterGenerator(f.input()).wall_nozzle_diameter(), 0.4);
}

TEST(WallRecord, PolylinesOfTwoPointsOrMoreBecomePaths) {
    // The middle polyline has a single point and is dropped, so paths[1] below comes from the
    // third one, with its three points.
    Polylines lines{Polyline{{0, 0}, {10, 0}}, Polyline{{5, 5}}, Polyline{{0, 0}, {0, 10}, {5, 5}}};
    ExtrusionPaths paths;
    append_paths_from_polylines(paths, lines, ExtrusionRole::OverhangWall, 0.1, 0.45f, 0.2f, 3, 1);
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[1].polyline.points.size(), 3u);
    EXPECT_EQ(paths[1].overhang_degree, 3);
    EXPECT_EQ(paths[1].curve_degree, 1);
    EXPECT_EQ(paths[1].role(), ExtrusionRole::OverhangWall);
    EXPECT_TRUE(paths[0].can_reverse());
}

// Each 0 starts a new stretch. Within a stretch of three or more walls the deeper ones come first,
// then the outer wall 0, then wall 1: 0 1 2 3 becomes 3 2 0 1.
TEST(WallRecord, InnerOuterInnerOrder) {
    struct Case {
        std::vector<int> walls;
        std::vector<int> expected;
    } cases[] = {
        {{0, 1, 2, 3}, {3, 2, 0, 1}},
        {{0, 1, 2, 0, 1, 2}, {2, 0, 1, 2, 0, 1}},
        // Fewer than three walls: nothing to put between.
        {{0, 1, 0, 1}, {0, 1, 0, 1}},
        // A thin wall (-1) is held back with the deeper walls of its stretch.
        {{0, -1, 1, 2}, {2, 0, 1, -1}},
        // The second stretch lacks a second wall and keeps its order.
        {{0, 1, 2, 0, 1}, {2, 0, 1, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inner_outer_inner_order(c.walls, [](int w) { return int64_t(w); }), c.expected);
}

} // namespace
} // namespace Plyvex::walls_test
