// Grid-snapped support areas: growth within grid cells, the object as a
// wall, tracing back, and the guards against grids that cannot be built.

#include "engine/support/layered/SupportRaster.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex::support_test {
namespace {

// Cells of 2.9 mm at 0.4 mm lines: 7 pixels of 2.9 / 7 mm per cell.
SupportRasterParams raster_params(double angle = 0) {
    SupportRasterParams p;
    p.style = smsGrid;
    p.grid_resolution = 2.9;
    p.angle = angle;
    p.extrusion_width = 0.4;
    p.closing_radius = 2.0;
    p.slice_expansion = 205005;
    p.propagate_expansion = -3;
    return p;
}

bool raster_pixel_at(const SupportRaster& raster, double x_mm, double y_mm) {
    const auto x =
        int32_t(std::floor((x_mm * mm - raster.raster_box().min.x) / raster.pixel_size()));
    const auto y =
        int32_t(std::floor((y_mm * mm - raster.raster_box().min.y) / raster.pixel_size()));
    return raster.support_pixel(x, y);
}

TEST(SupportRasterGrid, OneSeedFillsItsWholeCell) {
    const Polygons support = rect_polygons(1.0, 1.0, 1.2, 1.2);
    const Polygons nothing;
    const SupportRaster raster(support, nothing, raster_params());
    ASSERT_TRUE(raster.snaps());
    EXPECT_EQ(raster.pixels_per_cell(), 7);
    for (const int32_t offset : {0, 100000, -3}) {
        SCOPED_TRACE(offset);
        const Polygons out = raster.extract(offset, true);
        ASSERT_EQ(out.size(), 1u);
        const BoundingBox box(out[0].points);
        // The cell from 0 to 2.9 mm on both axes, grown by the offset.
        EXPECT_NEAR(box.min.x, -offset, 2);
        EXPECT_NEAR(box.min.y, -offset, 2);
        EXPECT_NEAR(box.max.x, int32_t(2.9 * mm) + offset, 2);
        EXPECT_NEAR(box.max.y, int32_t(2.9 * mm) + offset, 2);
        EXPECT_EQ(out[0].points.size(), 4u);
    }
}

TEST(SupportRasterGrid, ThinObjectLetsGrowthPassAndAWideOneStopsIt) {
    const SupportRasterParams params = raster_params();
    const double pixel_mm = 2.9 / 7;
    struct Case {
        const char* name;
        double wall_pixels;
        bool far_side_set;
    };
    for (const Case c : {Case{"one pixel", 0.5, true}, Case{"three pixels", 3.2, false}}) {
        SCOPED_TRACE(c.name);
        // The seed at the left of the cell, a wall across the cell at 1.1 mm.
        const Polygons support = rect_polygons(0.1, 1.0, 0.3, 1.2);
        const Polygons wall = rect_polygons(1.1, -5, 1.1 + c.wall_pixels * pixel_mm, 8);
        const SupportRaster raster(support, wall, params);
        EXPECT_TRUE(raster_pixel_at(raster, 0.1, 2.7));
        EXPECT_EQ(raster_pixel_at(raster, 2.8, 2.7), c.far_side_set);
        // The far side never reaches the output: it is cut off by the wall and
        // holds no point of the real support.
        for (const Polygon& p : raster.extract(0, false))
            EXPECT_LT(BoundingBox(p.points).max.x, 1.2 * mm);
    }
}

TEST(SupportRasterGrid, CornersLieOnThePixelGridAtAngleZero) {
    // Two cells apart: two islands; the grown object cuts a notch from one.
    const Polygons support = {rect(0.5, 0.5, 0.7, 0.7).contour, rect(6.2, 0.5, 6.4, 0.7).contour};
    const Polygons object = rect_polygons(2.4, 2.4, 3.4, 3.4);
    const SupportRaster raster(support, object, raster_params());
    const Polygons out = raster.extract(0, true);
    ASSERT_EQ(out.size(), 2u);
    for (const Polygon& polygon : out)
        for (const Point& p : polygon.points) {
            const double ix = double(p.x - raster.raster_box().min.x) / raster.pixel_size();
            const double iy = double(p.y - raster.raster_box().min.y) / raster.pixel_size();
            const bool on_grid_x = std::abs(std::floor(std::round(ix) * raster.pixel_size()) -
                                            double(p.x - raster.raster_box().min.x)) < 0.5;
            const bool on_grid_y = std::abs(std::floor(std::round(iy) * raster.pixel_size()) -
                                            double(p.y - raster.raster_box().min.y)) < 0.5;
            // Object corners come from the object itself.
            const bool object_corner = p.x == int32_t(2.4 * mm) || p.y == int32_t(2.4 * mm);
            EXPECT_TRUE((on_grid_x && on_grid_y) || object_corner) << p.x << "," << p.y;
        }
    // Turned by 90 degrees, the grid is the same up to rounding.
    Polygons turned = support;
    rotate_polygons(turned, std::numbers::pi / 2);
    Polygons turned_object = object;
    rotate_polygons(turned_object, std::numbers::pi / 2);
    const Polygons rotated =
        SupportRaster(turned, turned_object, raster_params(std::numbers::pi / 2)).extract(0, true);
    EXPECT_NEAR(area_mm2(rotated), area_mm2(out), 1e-3);
}

TEST(SupportRasterGrid, RastersAliveTogetherKeepTheirOwnMasks) {
    // A raster made and traced while another is alive, on the same thread,
    // leaves the first one's masks alone.
    const Polygons first = rect_polygons(1.0, 1.0, 1.2, 1.2);
    const Polygons second = {rect(1.0, 1.0, 9.0, 9.0).contour, rect(20.0, 4.0, 21.0, 5.0).contour};
    const Polygons wall = rect_polygons(4.0, 0.0, 5.5, 12.0);
    const SupportRasterParams params = raster_params();
    const Polygons alone = SupportRaster(first, wall, params).extract(params.slice_expansion, true);
    const SupportRaster kept(first, wall, params);
    const std::vector<uint64_t> mask = kept.support_mask();
    {
        const SupportRaster other(second, wall, params);
        EXPECT_FALSE(other.extract(params.propagate_expansion, false).empty());
        EXPECT_NE(other.support_mask(), mask);
    }
    const SupportRaster after(second, wall, params);
    EXPECT_EQ(kept.support_mask(), mask);
    EXPECT_EQ(kept.extract(params.slice_expansion, true), alone);
}

TEST(SupportRasterGrid, ExtractionsOfOneRasterMatchFreshRastersInAnyOrder) {
    // One-pixel cells of 0.5 mm: two seeds one empty cell apart join only
    // when gaps are closed, so both tracings are told apart.
    SupportRasterParams params = raster_params();
    params.grid_resolution = 0.5;
    const Polygons support = {rect(1.1, 1.1, 1.4, 1.4).contour, rect(2.1, 1.1, 2.4, 1.4).contour};
    const Polygons nothing;
    const auto fresh = [&](int32_t offset, bool close_gaps) {
        return SupportRaster(support, nothing, params).extract(offset, close_gaps);
    };
    ASSERT_EQ(fresh(0, true).size(), 1u);
    ASSERT_EQ(fresh(0, false).size(), 2u);
    const SupportRaster shared(support, nothing, params);
    struct Step {
        int32_t offset;
        bool close_gaps;
    };
    for (const Step step : {Step{params.slice_expansion, true}, Step{0, false},
                            Step{params.propagate_expansion, true},
                            Step{params.propagate_expansion, false}, Step{0, true}}) {
        SCOPED_TRACE(testing::Message() << step.offset << (step.close_gaps ? " closed" : " open"));
        EXPECT_EQ(shared.extract(step.offset, step.close_gaps),
                  fresh(step.offset, step.close_gaps));
    }
}

TEST(SupportRasterGrid, RingOfCellsTracesItsOutlineAndItsHole) {
    // One-pixel cells of 0.5 mm: eight seeds around an empty cell.
    SupportRasterParams params = raster_params();
    params.grid_resolution = 0.5;
    Polygons support;
    for (int cy = 0; cy < 3; ++cy)
        for (int cx = 0; cx < 3; ++cx)
            if (cx != 1 || cy != 1) {
                const double x = 1.1 + 0.5 * cx, y = 1.1 + 0.5 * cy;
                support.push_back(rect(x, y, x + 0.3, y + 0.3).contour);
            }
    const Polygons nothing;
    const Polygons out = SupportRaster(support, nothing, params).extract(0, false);
    ASSERT_EQ(out.size(), 2u);
    // The outline runs counter-clockwise round nine cells, the hole clockwise round one.
    EXPECT_EQ(out[0].points.size(), 4u);
    EXPECT_EQ(out[1].points.size(), 4u);
    EXPECT_NEAR(out[0].signed_area(), 1.5 * 1.5 * mm * mm, 1e-6 * mm * mm);
    EXPECT_NEAR(out[1].signed_area(), -0.5 * 0.5 * mm * mm, 1e-6 * mm * mm);
}

TEST(SupportRasterGrid, PiecesTheObjectCutsOffWithoutSupportAreDropped) {
    // A 0.4 mm object strip across the cell (one pixel: growth passes it)
    // cuts the grown cell in two; only pieces holding real support stay.
    const Polygons strip = rect_polygons(1.5, -1.0, 1.9, 4.0);
    struct Case {
        const char* name;
        Polygons support;
        size_t pieces;
    };
    const Case cases[] = {
        {"support left of the strip", rect_polygons(1.0, 1.0, 1.2, 1.2), 1},
        {"support on both sides",
         {rect(1.0, 1.0, 1.2, 1.2).contour, rect(2.2, 1.0, 2.4, 1.2).contour},
         2},
        {"support across the strip", rect_polygons(1.0, 1.0, 2.4, 1.2), 2},
    };
    for (const Case& c : cases) {
        const SupportRaster raster(c.support, strip, raster_params());
        for (const int32_t offset : {205005, 0, -3}) {
            SCOPED_TRACE(testing::Message() << c.name << " offset " << offset);
            const Polygons out = raster.extract(offset, true);
            ASSERT_EQ(out.size(), c.pieces);
            // The left piece runs from the cell's edge to the strip.
            BoundingBox left(out[0].points);
            for (const Polygon& piece : out)
                if (BoundingBox(piece.points).min.x < left.min.x)
                    left = BoundingBox(piece.points);
            EXPECT_NEAR(left.min.x, -offset, 2);
            EXPECT_NEAR(left.max.x, 1.5 * mm, 2);
        }
    }
}

TEST(SupportRasterGrid, SupportOfNoRealAreaGivesNothing) {
    // A degenerate support polygon (two points) yields no reference point.
    const Polygons support = {Polygon({{0, 0}, {1000000, 0}})};
    const Polygons nothing;
    EXPECT_TRUE(SupportRaster(support, nothing, raster_params()).extract(100, true).empty());
}

TEST(SupportRasterGrid, GridsThatCannotBeBuiltSnapNothing) {
    const Polygons support = rect_polygons(1.0, 1.0, 3.0, 3.0);
    const Polygons nothing;
    struct Case {
        const char* name;
        double grid;
        double width;
        const char* logged;
    };
    const Case cases[] = {
        {"zero step", 0., 0.4, "gives no grid"},
        {"negative step", -2., 0.4, "gives no grid"},
        {"not a number", std::nan(""), 0.4, "gives no grid"},
        // 0.0001 mm cells over 2 mm: far above 64 Mpx.
        {"too many pixels", 1e-4, -1., "exceed the limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scrivo::ScopedCapture log;
        SupportRasterParams params = raster_params();
        params.grid_resolution = c.grid;
        params.extrusion_width = c.width;
        const SupportRaster raster(support, nothing, params);
        EXPECT_FALSE(raster.snaps());
        EXPECT_TRUE(log.contains(c.logged));
        // The support itself, grown by the offset.
        EXPECT_NEAR(area_mm2(raster.extract(500000, true)), 9.0, 1e-6);
    }
}

TEST(SupportRasterSnug, ClosesAndSimplifiesWhateverTheOffset) {
    SupportRasterParams params = raster_params();
    params.style = smsSnug;
    // Two squares 1 mm apart close into one outline with the 2 mm radius.
    const Polygons support = {rect(0, 0, 3, 3).contour, rect(4, 0, 7, 3).contour};
    const Polygons nothing;
    const SupportRaster raster(support, nothing, params);
    const Polygons a = raster.extract(0, true);
    const Polygons b = raster.extract(300000, false);
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NEAR(area_mm2(a), 21., 0.2);
}

} // namespace
} // namespace Plyvex::support_test
