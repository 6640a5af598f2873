/*
 * Tests how a print draws its skirt around the first layer, and the first-layer queries next to
 * it: wipe tower corners, islands, convex hull, extruders and flow. The fixture holds one print; a
 * test adjusts its config, adds objects whose layers get their islands directly instead of from a
 * mesh, calls the function under test and reads the result back from the same print. Config
 * lengths are in mm, while coordinates are integers with a million units per mm, so results are
 * scaled before they are compared.
 */
#include "engine/config/Exception.hpp"
#include "engine/geometry/BoundingBox.hpp"
#include "engine/print/FirstLayerFootprint.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Plyvex {
namespace {

// One millimetre in coordinate units. An int32_t reaches about 2147 mm at this scale, and
// multiplying a coordinate by 1e-6 gives mm again.
constexpr int32_t skirt_mm = 1000000;

// The corners run counter-clockwise from the lower left one, so the square is a filled outline and
// not a hole.
ExPolygon skirt_square(int32_t x0, int32_t y0, int32_t side) {
    return ExPolygon(Polygon({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}}));
}

// A print of objects made of layers with given islands, on one plate.
struct SkirtPrint : ::testing::Test {
    // GoogleTest constructs the fixture anew for each test, so config changes and objects do not
    // carry over from one test to the next.
    Print print;

    SkirtPrint() {
        PrintConfig& c = print.config();
        c.nozzle_diameter.values = {0.4};
        c.filament_diameter.values = {1.75};
        // With false the number is a width in mm; with true it is a percentage, as the flow test
        // at the end uses it.
        c.initial_layer_line_width = ConfigOptionFloatOrPercent(0.5, false);
        c.initial_layer_print_height.value = 0.2;
        c.skirt_loops.value = 3;
        c.skirt_distance.value = 2;
        c.skirt_height.value = 1;
        c.draft_shield.value = dsDisabled;
        c.wipe_tower_x.values = {100};
        c.wipe_tower_y.values = {50};
        c.prime_tower_width.value = 20;
    }
    // Layer i of the object holds islands[i]; one instance per shift.
    PrintObject* add_object(const std::vector<ExPolygons>& islands,
                            const Points& shifts = {{0, 0}}) {
        auto* object = new PrintObject(&print);
        print.objects().push_back(object);
        for (size_t i = 0; i < islands.size(); ++i) {
            // For i = 1 the layer is 0.2 thick with its top at 0.4 and its middle at 0.3, so the
            // layers stack from z 0 without gaps. An empty list of islands gives an object with no
            // layers at all.
            Layer* layer =
                object->create_layer(int32_t(i), 0.2, 0.2 * double(i + 1), 0.2 * double(i) + 0.1);
            layer->sliced_polygons = islands[i];
        }
        // Shifts are in coordinate units. The instances have no model instance behind them, only
        // the object and its offset.
        for (const Point& shift : shifts)
            object->instances().push_back(PrintInstance{object, nullptr, shift});
        return object;
    }
    // Taken from the flow itself and not written as a number, so the tests check how loops are
    // stepped and do not depend on the spacing formula.
    double spacing() const {
        return double(Flow::new_from_config_width(
                          FlowRole::InnerWall, print.config().initial_layer_line_width, 0.4f, 0.2f)
                          .spacing());
    }
    // The box encloses the points of the path without any line width, so expected distances run to
    // the middle of the printed line.
    static BoundingBox box_of(const ExtrusionEntity& loop) {
        Points points;
        loop.collect_points(points);
        return BoundingBox(points);
    }
};

TEST_F(SkirtPrint, LoopsStepOutwardBySpacingAndTheOutlineLiesBeyondTheLast) {
    add_object({{skirt_square(0, 0, 10 * skirt_mm)}});
    print.make_skirt();
    const double s = spacing();
    ASSERT_EQ(print.skirt().entities.size(), 3u);
    // Outermost first: 2 + s/2 + 2s, 2 + s/2 + s, 2 + s/2.
    for (size_t i = 0; i < 3; ++i) {
        // i is at most 2, so the unsigned subtraction cannot wrap.
        const double expected = 2 + s / 2 + double(2 - i) * s;
        const BoundingBox box = box_of(*print.skirt().entities[i]);
        // The square starts at 0 and ends at 10 mm: on the right its side is subtracted, at the
        // bottom the negated minimum already is the distance.
        EXPECT_NEAR((box.max.x - 10 * skirt_mm) * 1e-6, expected, 0.002) << i;
        EXPECT_NEAR(-box.min.y * 1e-6, expected, 0.002) << i;
        // The collection holds base class pointers; the assertion ends the test before a null
        // result of the cast is used.
        const auto* loop = dynamic_cast<const ExtrusionLoop*>(print.skirt().entities[i]);
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->paths.size(), 1u);
        EXPECT_EQ(loop->paths[0].role(), ExtrusionRole::Skirt);
        // A closed loop repeats its first point at the end.
        EXPECT_EQ(loop->paths[0].polyline.points.front(), loop->paths[0].polyline.points.back());
        EXPECT_FLOAT_EQ(loop->paths[0].height, 0.2f);
    }
    // The outermost loop runs at 2 + 2.5s, and half a spacing more reaches its outer edge at 2 +
    // 3s.
    const BoundingBox outline(print.skirt_convex_hull());
    EXPECT_NEAR((outline.max.x - 10 * skirt_mm) * 1e-6, 2 + 3 * s, 0.002);
    // The object's own loop lies 1 mm around it.
    ASSERT_EQ(print.objects()[0]->object_extrusions().entities.size(), 1u);
    const BoundingBox own = box_of(*print.objects()[0]->object_extrusions().entities[0]);
    EXPECT_NEAR((own.max.x - 10 * skirt_mm) * 1e-6, 1, 0.002);
}

// With no loops, 2 + 3s shrinks to the bare distance of 2 mm. The outline is still set, and the
// object's own loop does not depend on the loop count.
TEST_F(SkirtPrint, WithoutLoopsOnlyTheOutlineAtTheSkirtDistanceAndTheObjectLoops) {
    print.config().skirt_loops.value = 0;
    add_object({{skirt_square(0, 0, 10 * skirt_mm)}});
    print.make_skirt();
    EXPECT_TRUE(print.skirt().entities.empty());
    const BoundingBox outline(print.skirt_convex_hull());
    EXPECT_NEAR((outline.max.x - 10 * skirt_mm) * 1e-6, 2, 0.002);
    EXPECT_EQ(print.objects()[0]->object_extrusions().entities.size(), 1u);
}

TEST_F(SkirtPrint, ACopiedObjectWidensTheSkirtButKeepsOneLoopInItsOwnFrame) {
    add_object({{skirt_square(0, 0, 10 * skirt_mm)}}, {{0, 0}, {30 * skirt_mm, 0}});
    print.make_skirt();
    const BoundingBox outer = box_of(*print.skirt().entities[0]);
    // The second instance covers x from 30 to 40 mm, so a skirt around both must pass 40.
    EXPECT_GT(outer.max.x, 40 * skirt_mm);
    ASSERT_EQ(print.objects()[0]->object_extrusions().entities.size(), 1u);
    // The loop is stored once in object coordinates and ends near 11 mm; applying the 30 mm shift
    // to it would break the bound of 12.
    EXPECT_LT(box_of(*print.objects()[0]->object_extrusions().entities[0]).max.x, 12 * skirt_mm);
}

TEST_F(SkirtPrint, SkirtHeightZeroSurroundsTheFirstLayerOnly) {
    print.config().skirt_height.value = 0;
    print.config().draft_shield.value = dsLimited;
    print.config().skirt_loops.value = 1;
    // The second layer is 50 mm wide. Counting it would push the loop past 50, while the first
    // layer alone keeps it just beyond 12.
    add_object({{skirt_square(0, 0, 10 * skirt_mm)}, {skirt_square(0, 0, 50 * skirt_mm)}});
    print.make_skirt();
    ASSERT_EQ(print.skirt().entities.size(), 1u);
    EXPECT_LT(box_of(*print.skirt().entities[0]).max.x, 14 * skirt_mm);
}

TEST_F(SkirtPrint, FullHeightSkirtReachesTheTallestLayerAndDrawsOneLoop) {
    print.config().skirt_loops.value = 0;
    print.config().draft_shield.value = dsLimited;
    print.config().ooze_prevention.value = true;
    print.config().filament_diameter.values = {1.75, 1.75};
    // Walls use filament 1 and infill, at a density above 0, filament 2, so two filaments are in
    // use together with ooze prevention.
    PrintRegionConfig rc;
    rc.wall_loops.value = 1;
    rc.wall_filament.value = 1;
    rc.sparse_infill_density.value = 10;
    rc.sparse_infill_filament.value = 2;
    PrintRegion region(rc, 0);
    // The print keeps a pointer to a local of this test and outlives it, hence the clear() at the
    // end.
    print.regions().push_back(&region);
    add_object({{skirt_square(0, 0, 10 * skirt_mm)}, {skirt_square(0, 0, 50 * skirt_mm)}});
    EXPECT_TRUE(print.skirt_on_every_layer());
    print.make_skirt();
    ASSERT_EQ(print.skirt().entities.size(), 1u);
    // skirt_height is still 1 from the fixture, so it is the full-height rule that brings in the
    // wide second layer.
    EXPECT_GT(box_of(*print.skirt().entities[0]).max.x, 50 * skirt_mm);
    print.regions().clear();
}

TEST_F(SkirtPrint, FirstLayerHullJoinsOnlyWithoutDraftShield) {
    print.first_layer_convex_hull() = Polygon({{-20 * skirt_mm, -20 * skirt_mm},
                                               {-19 * skirt_mm, -20 * skirt_mm},
                                               {-20 * skirt_mm, -19 * skirt_mm}});
    add_object({{skirt_square(0, 0, 10 * skirt_mm)}});
    print.make_skirt();
    EXPECT_LT(box_of(*print.skirt().entities[0]).min.x, -20 * skirt_mm);

    // Emptied so that entities[0] can only come from the second call. Without the hull at -20 mm
    // the loop stays a little over 3 mm from the object.
    print.skirt().clear();
    print.config().draft_shield.value = dsLimited;
    print.make_skirt();
    EXPECT_GT(box_of(*print.skirt().entities[0]).min.x, -5 * skirt_mm);
}

TEST_F(SkirtPrint, NothingToSurroundGivesNoSkirt) {
    // One object has a layer without islands, the other has no layer; neither gives a point to
    // surround.
    add_object({{}});
    add_object({});
    print.make_skirt();
    EXPECT_TRUE(print.skirt().entities.empty());
    EXPECT_TRUE(print.skirt_convex_hull().empty());
    EXPECT_TRUE(print.objects()[0]->object_extrusions().entities.empty());
}

TEST_F(SkirtPrint, WipeTowerCorners) {
    print.wipe_tower_results().depth = 10;
    print.wipe_tower_results().brim_width = 1;
    // No tool changes: no tower with the check, its corners without.
    print.config().enable_prime_tower.value = true;
    print.config().filament_diameter.values = {1.75, 1.75};
    EXPECT_TRUE(print.first_layer_wipe_tower_corners(true).empty());
    const Points corners = print.first_layer_wipe_tower_corners(false);
    ASSERT_EQ(corners.size(), 4u);
    // Position (100, 50), width 20, depth 10 and brim 1: corner 0 is (100 - 1, 50 - 1) and the
    // opposite corner 2 is (100 + 20 + 1, 50 + 10 + 1).
    EXPECT_EQ(corners[0], Point(99 * skirt_mm, 49 * skirt_mm));
    EXPECT_EQ(corners[2], Point(121 * skirt_mm, 61 * skirt_mm));

    print.wipe_tower_results().tool_changes.resize(1);
    EXPECT_EQ(print.first_layer_wipe_tower_corners(true).size(), 4u);
    // A single filament gives no tower even though a tool change is still listed. With spiral mode
    // and smooth timelapse set below, the corners return.
    print.config().filament_diameter.values = {1.75};
    EXPECT_TRUE(print.first_layer_wipe_tower_corners(true).empty());
    print.config().spiral_mode.value = true;
    print.config().timelapse_type.value = tlSmooth;
    EXPECT_EQ(print.first_layer_wipe_tower_corners(true).size(), 4u);

    // A quarter turn takes (-w + W, -w) to (w, -w + W); a plate past the list
    // uses the first position.
    print.config().wipe_tower_rotation_angle.value = 90;
    print.set_plate_index(3);
    const Points turned = print.first_layer_wipe_tower_corners(false);
    // Corner 1 lies at (21, -1) from the tower position; the quarter turn makes that (1, 21), and
    // adding (100, 50) gives (101, 71).
    EXPECT_EQ(turned[1], Point(101 * skirt_mm, 71 * skirt_mm));
}

TEST_F(SkirtPrint, FirstLayerHullTakesIslandsOnlyWithoutASkirtOutline) {
    add_object({{skirt_square(0, 0, 10 * skirt_mm)}}, {{0, 0}, {20 * skirt_mm, 0}});
    add_object({});
    // One island per instance; the object without layers adds none.
    EXPECT_EQ(print.first_layer_islands().size(), 2u);
    print.finalize_first_layer_convex_hull();
    EXPECT_EQ(BoundingBox(print.first_layer_convex_hull().points).max.x, 30 * skirt_mm);

    // Cleared so that the second result shows only its own source. With a skirt outline present,
    // the islands reaching 30 mm are left out and the hull ends at 1 mm.
    print.first_layer_convex_hull().points.clear();
    print.skirt_convex_hull() = {{0, 0}, {skirt_mm, 0}, {0, skirt_mm}};
    print.finalize_first_layer_convex_hull();
    EXPECT_EQ(BoundingBox(print.first_layer_convex_hull().points).max.x, skirt_mm);
}

TEST_F(SkirtPrint, FirstLayerIslandsIncludeTheFirstSupportLayer) {
    PrintObject* object = add_object({{skirt_square(0, 0, 10 * skirt_mm)}});
    SupportLayer* support = object->add_support_layer(0, 0, 0.2, 0.2);
    support->support_type = 1;
    support->sliced_polygons = {skirt_square(20 * skirt_mm, 0, skirt_mm)};
    EXPECT_EQ(print.first_layer_islands().size(), 2u);
    // The same polygons no longer count once the support type is 2.
    support->support_type = 2;
    EXPECT_EQ(print.first_layer_islands().size(), 1u);
}

TEST_F(SkirtPrint, FirstLayerExtrudersAndFlow) {
    PrintRegionConfig rc;
    rc.wall_filament.value = 2;
    rc.inner_wall_line_width = ConfigOptionFloatOrPercent(0, false);
    PrintRegion region(rc, 0);
    print.regions().push_back(&region);
    print.config().filament_diameter.values = {1.75, 1.75, 1.75};
    print.config().nozzle_diameter.values = {0.4, 0.6};
    PrintObject* plain = add_object({{skirt_square(0, 0, skirt_mm)}});
    PrintObject* walled = add_object({{skirt_square(0, 0, skirt_mm)}});
    RegionLayer* region_layer = walled->layers()[0]->add_region(&region);
    // The path has no points; an entry among the perimeters is enough for the region's wall
    // filament to count.
    region_layer->perimeters.entities.push_back(new ExtrusionPath(ExtrusionRole::InnerWall));
    PrintObject* listed = add_object({});
    listed->first_layer_wall_extruders() = {1};
    const auto extruders = object_first_layer_extruders(print);
    // Neither a listed extruder nor perimeters: the result is 3, here the number of filaments.
    EXPECT_EQ(extruders.at(plain->id()), 3u);
    EXPECT_EQ(extruders.at(walled->id()), 2u);
    EXPECT_EQ(extruders.at(listed->id()), 1u);

    // First-layer width, then the region's inner wall width, then the
    // object's line width; the nozzle of the region's wall filament.
    print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(0, false);
    // Both widths tried earlier are 0, which counts as not set, so this one is used. Wall filament
    // 2 selects the second nozzle, 0.6.
    plain->config().line_width = ConfigOptionFloatOrPercent(0.7, false);
    Flow flow = first_layer_flow(print);
    EXPECT_FLOAT_EQ(flow.width(), 0.7f);
    EXPECT_FLOAT_EQ(flow.nozzle_diameter(), 0.6f);
    // 100 percent of the 0.6 nozzle.
    print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(100, true);
    EXPECT_FLOAT_EQ(first_layer_flow(print).width(), 0.6f);
    print.config().nozzle_diameter.values.clear();
    EXPECT_THROW(first_layer_flow(print), ConfigurationError);
    print.regions().clear();
}

} // namespace
} // namespace Plyvex
