/*
 * Checks the extra walls laid over unsupported infill, from the free functions up to the
 * generator. Two tests give extra_walls_over_overhangs an infill rectangle and the lower layer's
 * outlines, and differ in where the support lies. Two more pin down path ordering and end joining
 * with hand-made input. The last calls PerimeterGenerator on a fixture and reads the result back
 * from the fixture's walls and fill surfaces. Coordinates are whole units, a million to the
 * millimetre.
 */
#include "engine/walls/OverhangExtraWalls.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/walls/tests/WallFixture.hpp"

#include "engine/geometry/PolygonList.hpp"

#include <gtest/gtest.h>

namespace Plyvex::walls_test {
namespace {

ExtrusionPath path_of(Points points) {
    ExtrusionPath p(ExtrusionRole::OverhangWall);
    p.polyline = Polyline(std::move(points));
    return p;
}

TEST(OverhangExtraWalls, BridgeableOverhangStaysInfill) {
    // Supported at both ends, open in the middle: a bridge spans it.
    const ExPolygons infill{ExPolygon(rectangle(0, 0, 30 * mm, 10 * mm))};
    const Polygons lower{rectangle(-mm, -mm, 8 * mm, 11 * mm),
                         rectangle(22 * mm, -mm, 31 * mm, 11 * mm)};
    const Flow flow = wall_flow();
    const ExtraWalls extra = extra_walls_over_overhangs(infill, lower, 3, flow, 0.08);
    // The outer vector must hold something even when no path is made, or the loop below would pass
    // without checking a list.
    ASSERT_FALSE(extra.path_lists.empty());
    for (const ExtrusionPaths& list : extra.path_lists)
        EXPECT_TRUE(list.empty());
    // 1e6 square units is a millionth of a square millimetre, so only rounding slivers may count
    // as covered.
    EXPECT_LT(std::abs(polygons_signed_area(extra.covered)), 1e6);
}

TEST(OverhangExtraWalls, CantileverGetsAnchoredPasses) {
    // Supported on the left only: 6 mm hang out into the air.
    const ExPolygons infill{ExPolygon(rectangle(0, 0, 16 * mm, 10 * mm))};
    const Polygons lower{rectangle(-mm, -mm, 10 * mm, 11 * mm)};
    const Flow flow = wall_flow();
    // Spacing converted from millimetres to whole units, the scale in which path lengths are
    // measured below.
    const double s = int32_t(flow.spacing() / 1e-6);
    const ExtraWalls extra = extra_walls_over_overhangs(infill, lower, 3, flow, 0.08);
    size_t paths = 0;
    for (const ExtrusionPaths& list : extra.path_lists)
        for (const ExtrusionPath& p : list) {
            ++paths;
            EXPECT_EQ(p.role(), ExtrusionRole::OverhangWall);
            EXPECT_GT(p.length(), 3 * s);
        }
    EXPECT_GT(paths, 0u);
    // 1e12 square units is 1 square millimetre, a low bar against the 6 x 10 mm overhang.
    EXPECT_GT(polygons_signed_area(extra.covered), 1e12);
}

TEST(OverhangExtraWalls, OrderDropsShortPathsAndJoinsCloseOnes) {
    // With d at 0.4 mm, the dropped path is 2.75 d long and the kept one 3.25 d, which brackets a
    // limit of three d.
    const double d = 400000;
    const ExtrusionPaths paths{
        path_of({{0, 0}, {10 * mm, 0}}),
        // Starts 0.5 mm from the first one's end: merged into it.
        path_of({{10 * mm, 500000}, {20 * mm, 500000}}),
        // Far away and only 1.1 mm long: dropped.
        path_of({{0, 50 * mm}, {1100000, 50 * mm}}),
        // Far away and 1.3 mm long: kept.
        path_of({{0, 80 * mm}, {1300000, 80 * mm}}),
    };
    const ExtrusionPaths ordered = order_extra_walls(paths, 1, d);
    ASSERT_EQ(ordered.size(), 2u);
    // The merge keeps all four points, so the 0.5 mm jump becomes a segment of the path.
    EXPECT_EQ(ordered[0].polyline.points,
              (Points{{0, 0}, {10 * mm, 0}, {10 * mm, 500000}, {20 * mm, 500000}}));
    EXPECT_EQ(ordered[1].polyline.points.size(), 2u);
}

TEST(OverhangExtraWalls, JoinPolylineEnds) {
    // The limit is 10 and both gaps are 5. The second line must be reversed to continue from 100
    // to 105, the third reversed to lead into 0. The empty line vanishes, and the last one, 500
    // away, stays alone.
    const Polylines joined = join_polyline_ends(
        {Polyline{{0, 0}, {100, 0}}, Polyline{{300, 0}, {105, 0}}, Polyline{{-5, 0}, {-100, 0}},
         Polyline{}, Polyline{{0, 500}, {100, 500}}},
        10);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0].points, (Points{{-100, 0}, {-5, 0}, {0, 0}, {100, 0}, {105, 0}, {300, 0}}));
}

TEST(OverhangExtraWalls, IslandWithoutWallsGetsACollectionOfItsOwn) {
    WallFixture f;
    f.has_lower = true;
    f.lower = {ExPolygon(rectangle(-mm, -mm, 10 * mm, 11 * mm))};
    f.region.detect_overhang_wall.value = true;
    f.region.extra_perimeters_on_overhangs.value = true;
    const ExPolygons infill{ExPolygon(rectangle(0, 0, 16 * mm, 10 * mm))};
    f.fill_surfaces.append_expolygons(ExPolygons(infill),
                                      Surface(SurfaceType::Internal, ExPolygon()));
    PerimeterGenerator g(f.input());
    // The two generator fields are set by hand here because the step is called directly.
    g.lower_islands_grown = offset_polygons(f.lower, 200000.f);
    g.overhang_mm3_per_mm = 0.08;
    g.add_overhang_extra_walls(infill);
    ASSERT_EQ(f.walls.entities.size(), 1u);
    EXPECT_TRUE(f.walls.entities[0]->is_collection());
    double filled = 0;
    for (const Surface& s : f.fill_surfaces.surfaces)
        filled += s.expolygon.net_area();
    // The infill starts at 160 square millimetres and must lose more than one.
    EXPECT_LT(filled, infill[0].net_area() - 1e12) << "the covered area left the fill surfaces";
}

} // namespace
} // namespace Plyvex::walls_test
