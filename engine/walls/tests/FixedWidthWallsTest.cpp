/*
 * Runs the wall generator on simple and random islands and checks the order, role, winding and
 * position of the loops, and what remains for infill and gap fill. Each test sets options on a
 * fixture, adds islands, runs it and then reads the results from the same fixture. The walls of an
 * island arrive as one nested collection whose order is the order of printing, so the tests
 * compare sequences of wall indices, 0 being the outer wall. The last test relies on that order to
 * check that each contour loop lies within the next.
 */
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/walls/tests/WallFixture.hpp"

#include "engine/geometry/PolygonList.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace Plyvex::walls_test {
namespace {

// A 20 mm square with an 8 mm square hole.
ExPolygon framed_square() {
    // The rectangle comes counter-clockwise like a contour, and a hole has to wind the other way.
    Polygon hole = rectangle(6 * mm, 6 * mm, 14 * mm, 14 * mm);
    std::reverse(hole.points.begin(), hole.points.end());
    return ExPolygon(rectangle(0, 0, 20 * mm, 20 * mm), {hole});
}

// The cast is unchecked and relies on the top-level entities being one collection per island; at()
// throws when there is no such island. The reference is valid only as long as the fixture and its
// walls.
const ExtrusionEntityCollection& island(const WallFixture& f, size_t i) {
    return static_cast<const ExtrusionEntityCollection&>(*f.walls.entities.at(i));
}

std::vector<int32_t> wall_indices(const ExtrusionEntityCollection& c) {
    std::vector<int32_t> out;
    for (const ExtrusionEntity* e : c.entities)
        out.push_back(e->wall_index);
    return out;
}

TEST(FixedWidthWalls, HoleLoopsThenContourLoopsInnerFirst) {
    WallFixture f;
    f.add_island(framed_square());
    f.run();
    ASSERT_EQ(f.walls.entities.size(), 1u);
    const ExtrusionEntityCollection& walls = island(f, 0);
    // The first three belong to the hole and the last three to the contour, each group from the
    // innermost wall to the outer one.
    EXPECT_EQ(wall_indices(walls), (std::vector<int32_t>{2, 1, 0, 2, 1, 0}));
    for (size_t i = 0; i < 6; ++i) {
        const auto& loop = static_cast<const ExtrusionLoop&>(*walls.entities[i]);
        // Role 1 marks the loops around the hole, 2 the innermost contour loop and 0 the other
        // contour loops. The hole loops are turned counter-clockwise too, so winding cannot tell
        // them apart.
        EXPECT_EQ(loop.loop_role, i < 3 ? 1 : (i == 3 ? 2 : 0)) << i;
        EXPECT_GT(loop.polygon().signed_area(), 0) << "counter-clockwise";
        EXPECT_EQ(loop.paths.front().role(),
                  loop.wall_index == 0 ? ExtrusionRole::OuterWall : ExtrusionRole::InnerWall);
    }
    // The last loop runs along the outside, half an outer width in.
    const auto& outer = static_cast<const ExtrusionLoop&>(*walls.entities[5]);
    // With a 0.45 mm wall the centre line lies 225000 units in from x = 0; the 2 units allow for
    // rounding.
    const BoundingBox box = outer.polygon().extents();
    EXPECT_NEAR(box.min.x, int32_t(wall_flow().width() / 2 / 1e-6), 2);

    // Infill inside the innermost loops, overlapping them a little.
    ASSERT_EQ(f.fill_surfaces.surfaces.size(), 1u);
    EXPECT_EQ(f.fill_surfaces.surfaces[0].surface_type, SurfaceType::Internal);
    const double infill = f.fill_surfaces.surfaces[0].expolygon.net_area();
    const double spacing = Flow::spacing(0.45f, 0.2f);
    // The spacing is about 0.407 mm, less than the width because neighbouring beads overlap. The
    // band becomes about 2.08 mm, counting both sides, so the area between the innermost centre
    // lines is about 17.92 * 17.92 - 10.08 * 10.08 = 219.6 square mm. The infill has to lie
    // between half of that and 5 square mm more.
    const double band = 2 * (0.45 / 2 + 2 * spacing) * 1e6; // walls' reach from each outline
    EXPECT_LT(infill, (20e6 - band) * (20e6 - band) - (8e6 + band) * (8e6 + band) + 5e12);
    EXPECT_GT(infill, 0.5 * ((20e6 - band) * (20e6 - band) - (8e6 + band) * (8e6 + band)));
    ASSERT_EQ(f.fill_no_overlap.size(), 1u);
    EXPECT_LT(f.fill_no_overlap[0].net_area(), infill);
}

TEST(FixedWidthWalls, WallSequences) {
    struct Case {
        const char* name;
        WallSequence sequence;
        int32_t layer;
        BrimType brim;
        int32_t loops;
        // Wall indices in printing order. In {3, 2, 0, 1} the inner wall next to the outer one is
        // held back until the outer wall is printed.
        std::vector<int32_t> expected;
    } cases[] = {
        {"inner first", wsInnerOuter, 5, btNoBrim, 4, {3, 2, 1, 0}},
        {"outer first", wsOuterInner, 5, btNoBrim, 4, {0, 1, 2, 3}},
        {"inner-outer-inner", wsInnerOuterInner, 5, btNoBrim, 4, {3, 2, 0, 1}},
        {"inner-outer-inner with two walls stays outer first",
         wsInnerOuterInner,
         5,
         btNoBrim,
         2,
         {0, 1}},
        {"inner-outer-inner on the first layer stays inner first",
         wsInnerOuterInner,
         0,
         btNoBrim,
         3,
         {2, 1, 0}},
        {"outer-only brim on the first layer prints the outer wall first",
         wsInnerOuter,
         0,
         btOuterOnly,
         3,
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        WallFixture f;
        f.region.wall_sequence.value = c.sequence;
        f.region.wall_loops.value = c.loops;
        f.object.brim_type.value = c.brim;
        // Set in every case, so that the brim type and the layer alone decide whether a brim
        // affects the order.
        f.object.brim_width.value = 5;
        f.layer_id = c.layer;
        f.add_island(ExPolygon(rectangle(0, 0, 20 * mm, 20 * mm)));
        f.run();
        ASSERT_EQ(f.walls.entities.size(), 1u) << c.name;
        EXPECT_EQ(wall_indices(island(f, 0)), c.expected) << c.name;
    }
}

TEST(FixedWidthWalls, ThinIslandsGetANarrowLoopOrNone) {
    // 0.5 mm wide and 5 mm long: no room for a normal outer wall.
    WallFixture f;
    f.add_island(ExPolygon(rectangle(0, 0, 5 * mm, 500000)));
    f.run();
    ASSERT_EQ(f.walls.entities.size(), 1u);
    const auto& loop = static_cast<const ExtrusionLoop&>(*island(f, 0).entities.at(0));
    // A loop passes along both long sides, so two normal beads would need about 0.45 + 0.407 =
    // 0.857 mm, more than the 0.5 mm there is.
    EXPECT_LT(loop.paths.front().width, wall_flow().width()) << "the narrowed outer flow";
    EXPECT_TRUE(f.fill_surfaces.surfaces.empty()) << "no room for infill";

    // Narrower than the narrowed wall: nothing at all.
    WallFixture g;
    g.add_island(ExPolygon(rectangle(0, 0, 5 * mm, 100000)));
    g.run();
    // An island without loops adds no empty collection, so callers may take each entry as having
    // walls.
    EXPECT_TRUE(g.walls.entities.empty());
    EXPECT_TRUE(g.fill_surfaces.surfaces.empty());
}

TEST(FixedWidthWalls, GapBetweenWallsIsFilled) {
    // 3.5 mm wide: three loops from each side leave a strip too narrow for
    // another loop but wide enough for gap fill.
    WallFixture f;
    f.region.wall_loops.value = 4;
    f.add_island(ExPolygon(rectangle(0, 0, 30 * mm, 3500000)));
    f.run();
    EXPECT_FALSE(f.gap_fill.entities.empty());
    for (const ExtrusionEntity* e : f.gap_fill.entities)
        EXPECT_EQ(e->role(), ExtrusionRole::GapInfill);
    f.region.filter_out_gap_fill.value = 1000;
    WallFixture g;
    // Carries over the wall count as well as the filter, so the two runs differ in the filter
    // alone.
    g.region = f.region;
    g.add_island(ExPolygon(rectangle(0, 0, 30 * mm, 3500000)));
    g.run();
    EXPECT_TRUE(g.gap_fill.entities.empty()) << "shorter than the filter";
}

TEST(FixedWidthWalls, InstalledGeneratorRunsBothRoads) {
    install_wall_generator();
    for (const WallGeneratorRoad road :
         {WallGeneratorRoad::FixedWidth, WallGeneratorRoad::VariableWidth}) {
        WallFixture g;
        g.add_island(ExPolygon(rectangle(0, 0, 20 * mm, 20 * mm)));
        run_wall_generator(g.input(), road);
        EXPECT_EQ(g.walls.entities.size(), 1u);
    }
    // The generator is installed for the whole process, so it is removed again for the tests that
    // follow. The check in the loop is an EXPECT, which lets a failure still reach this line.
    set_wall_generator(nullptr);
}

// Random star-shaped islands, some with a hole: every loop lies inside its
// island, every inner loop inside the loop around it.
TEST(FixedWidthWalls, LoopsStayInsideTheirIslandAndNest) {
    // The fixed seed gives the same twelve islands on each run, so a reported round can be
    // repeated.
    std::mt19937 rng(2024);
    for (int round = 0; round < 12; ++round) {
        Points points;
        const int n = 5 + int(rng() % 20);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            // Radii run from 6 to 15.99 mm at evenly spaced, rising angles, so the outline winds
            // counter-clockwise without crossing itself. Even with five points its sides stay at
            // least 6 * cos(36°) = 4.85 mm from the origin, beyond the hole's corners at 2.83 mm.
            const double r = (6 + double(rng() % 1000) / 100) * mm;
            points.emplace_back(int32_t(r * std::cos(a)), int32_t(r * std::sin(a)));
        }
        ExPolygon region{Polygon(points)};
        if (round % 2 == 0) {
            Polygon hole = rectangle(-2 * mm, -2 * mm, 2 * mm, 2 * mm);
            std::reverse(hole.points.begin(), hole.points.end());
            region.holes.push_back(hole);
        }
        WallFixture f;
        f.add_island(region);
        f.run();
        ASSERT_EQ(f.walls.entities.size(), 1u) << round;
        const Polygons outline{region.contour};
        Polygons previous_contour;
        for (const ExtrusionEntity* e : island(f, 0).entities) {
            const auto& loop = static_cast<const ExtrusionLoop&>(*e);
            const Polygons ring{loop.polygon()};
            // Adds up the length of loop that lies beyond the contour or in the hole; under 10
            // units passes as rounding.
            double outside = 0;
            for (const Polyline& piece :
                 clip_diff_polylines(loop.as_polyline(), ExPolygons{region}))
                outside += piece.total_length();
            EXPECT_LT(outside, 10) << round;
            if (loop.loop_role != 1) {
                // Contours come innermost first: each lies inside the next.
                if (!previous_contour.empty()) {
                    // What the previous loop has outside this one may cover less than 1e6 square
                    // units, a square of 0.001 mm. This needs the inner-first order; outer first,
                    // the difference would be the whole ring between two loops.
                    EXPECT_LT(polygons_signed_area(clip_diff(previous_contour, ring)), 1e6)
                        << round;
                }
                previous_contour = ring;
            }
        }
        // By now previous_contour holds the last contour loop, the outermost. The infill's holes
        // are left out of the comparison.
        for (const Surface& s : f.fill_surfaces.surfaces)
            EXPECT_LT(std::abs(polygons_signed_area(
                          clip_diff(Polygons{s.expolygon.contour}, previous_contour))),
                      1e6)
                << "infill inside the walls, round " << round;
    }
}

} // namespace
} // namespace Plyvex::walls_test
