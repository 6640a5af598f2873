#include "engine/print/CurledExtrusions.hpp"
#include "engine/print/tests/ObjectStackFixture.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Plyvex {
namespace {

using test::mm;

// Two layers of one region whose outer walls are straight open lines along
// x from 0 to 10 mm: the lower one on the edge of a 10 mm square island, the
// upper one `offset` mm outside it.
struct CurledWallStack : test::ObjectStack {
    void make(double offset, double layer_height) {
        PrintRegionConfig config = region_config();
        config.outer_wall_line_width = ConfigOptionFloatOrPercent(0.4, false);
        add_region(config);
        for (size_t i = 0; i < 2; ++i) {
            auto* l = new Layer(i, object, layer_height, layer_height * double(i + 1),
                                layer_height * (double(i) + 0.5));
            if (i > 0) {
                l->lower_layer = object->layers().back();
                object->layers().back()->upper_layer = l;
            }
            l->add_region(regions.front().get());
            object->layers().push_back(l);
        }
        layer(0).sliced_polygons = {test::square_at(0, 0, 10 * mm)};
        layer(1).sliced_polygons = {test::square_at(0, int32_t(-offset * mm), 10 * mm)};
        add_wall(0, 0);
        add_wall(1, int32_t(-offset * mm));
    }
    void add_wall(size_t index, int32_t y) {
        ExtrusionPath wall(ExtrusionRole::OuterWall);
        wall.polyline = Polyline({{0, y}, {10 * mm, y}});
        layer(index).layer_regions[0]->perimeters.append_moved(wall);
    }
};

TEST_F(CurledWallStack, OverhangingWallCurlsWithinTheWindow) {
    struct Case {
        double offset;
        double layer_height;
        // Expected curled height of every piece of the upper wall; 0: none.
        float curled;
    };
    const Case cases[] = {
        // ((0.2 + 0.3) / 2 - 0.2) / 2.
        {0.3, 0.2, 0.025f},
        // Beyond 1.1 w = 0.44 mm, and on the wall below: no curl.
        {0.5, 0.2, 0.f},
        {0., 0.2, 0.f},
        // Capped at ten layer heights: 10 * 0.002 instead of 0.0745.
        {0.3, 0.002, 0.02f},
    };
    for (const Case& c : cases) {
        object->delete_layers();
        regions.clear();
        make(c.offset, c.layer_height);
        const SupportSpotsParams defaults({"PLA"}, 1000.f, 0, 0, 0.f);
        SupportSpotsGenerator::estimate_curled_extrusions(object->layers(), defaults);
        // The first layer has nothing below; 0.025 mm is under the tolerance.
        EXPECT_TRUE(layer(0).curled_lines.empty()) << c.offset;
        EXPECT_TRUE(layer(1).curled_lines.empty()) << c.offset;

        SupportSpotsParams fine = defaults;
        fine.curling_tolerance = 0.001f;
        layer(1).curled_lines.push_back({});
        SupportSpotsGenerator::estimate_curled_extrusions(object->layers(), fine);
        EXPECT_TRUE(layer(0).curled_lines.empty()) << c.offset;
        if (c.curled == 0.f) {
            EXPECT_TRUE(layer(1).curled_lines.empty()) << c.offset;
            continue;
        }
        // Two points: a piece of no length at the start, then the wall.
        ASSERT_EQ(layer(1).curled_lines.size(), 2u) << c.offset;
        for (const CurledLine& line : layer(1).curled_lines)
            EXPECT_NEAR(line.curled_height, c.curled, 1e-6) << c.offset;
        EXPECT_EQ(layer(1).curled_lines[1].a, Point(0, int32_t(-c.offset * mm)));
        EXPECT_NEAR(layer(1).curled_lines[1].b.x, 10 * mm, 1);
    }
}

TEST_F(CurledWallStack, WallOverTheIslandBelowStaysCarried) {
    // 0.3 mm from the wall below as in the curling case, but on the island's
    // side of it, more than half a width inside (the island widened so that
    // the wall's ends lie inside it too).
    make(-0.3, 0.2);
    layer(0).sliced_polygons = {test::square_at(-mm, -mm, 12 * mm)};
    SupportSpotsParams fine({"PLA"}, 1000.f, 0, 0, 0.f);
    fine.curling_tolerance = 0.001f;
    SupportSpotsGenerator::estimate_curled_extrusions(object->layers(), fine);
    EXPECT_TRUE(layer(1).curled_lines.empty());
}

TEST(CurledExtrusions, AnnotatedPointsSplitLongPiecesAndMeasureCurvature) {
    const LineAabbIndex<LineD> none;
    // An open wall 40 mm long gets points every 16 mm.
    const std::vector<ExtendedPoint> split =
        annotate_extrusion_points({{0, 0}, {40 * mm, 0}}, none, 16.);
    std::vector<double> xs;
    for (const ExtendedPoint& p : split) {
        xs.push_back(p.position.x());
        EXPECT_EQ(p.distance, std::numeric_limits<float>::infinity());
        EXPECT_EQ(p.curvature, 0.f);
    }
    EXPECT_EQ(xs, (std::vector<double>{0., 16., 32., 40.}));
    EXPECT_TRUE(annotate_extrusion_points({}, none, 16.).empty());

    // Distances to the pieces below; a left turn curves positively, a right
    // turn negatively, over the window that turns most.
    // Points every millimetre along x to 5 mm, then along y (up or down).
    auto corner = [](int32_t turn) {
        Points points;
        for (int32_t i = 0; i <= 5; ++i)
            points.emplace_back(i * mm, 0);
        for (int32_t i = 1; i <= 5; ++i)
            points.emplace_back(5 * mm, turn * i * mm);
        return points;
    };
    const LineAabbIndex<LineD> below({LineD(Vec2d(0, -10), Vec2d(10, -10))});
    const std::vector<ExtendedPoint> left = annotate_extrusion_points(corner(1), below, 0.);
    ASSERT_EQ(left.size(), 11u);
    EXPECT_FLOAT_EQ(left[0].distance, 10.f);
    EXPECT_FLOAT_EQ(left[10].distance, 15.f);
    const std::vector<ExtendedPoint> right = annotate_extrusion_points(corner(-1), below, 0.);
    // Over the 3 mm window the corner turns by pi/2.
    EXPECT_NEAR(left[5].curvature, float(M_PI / 2 / 3), 1e-6);
    EXPECT_NEAR(right[5].curvature, -float(M_PI / 2 / 3), 1e-6);
    EXPECT_EQ(left[2].curvature, 0.f);
}

} // namespace
} // namespace Plyvex
