/*
 * Checks the G-code written for a single extrusion path: its feed rate, the travel before it, tags
 * and markers, fan blocks, arcs and extruded amounts. A test changes composer.config, calls
 * start(), and passes paths to path_text(), usually through the small helpers of the fixture
 * class. The composer carries state from one path to the next, such as last_pos, the last role and
 * the open fan block. Tests therefore put last_pos back to the start of the next path wherever a
 * travel would disturb the result.
 */
#include "engine/gcode/PathEmission.hpp"
#include "engine/gcode/tests/ExtrusionFixture.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/slicing/ExtrusionPathSloped.hpp"
#include "engine/utils/Exception.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace Plyvex::extrusion_test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Adds shortcuts for tests that care about role, speed and flow but not about shape. A speed of -1
// stands for none given, so the composer looks up the speed of the role.
class PathEmissionTest : public ExtrusionComposerTest {
protected:
    // A 10 mm line from where the composer stands.
    std::string line(ExtrusionRole role, double speed = -1, double mm3_per_mm = 0.1) {
        // The path starts at (0, 0) whatever last_pos holds, so a caller that does not want a
        // travel in the text must reset last_pos first.
        return path_text(path(role, {Point(0, 0), mm(10, 0)}, mm3_per_mm), "perimeter", speed);
    }
    // The feed rate of the path's F line.
    std::string feedrate(ExtrusionRole role, double speed = -1) {
        // The previous path left the composer at (10, 0); without this reset a second call would
        // begin with a travel.
        composer.last_pos = Point(0, 0);
        const std::vector<std::string> f = lines_starting(line(role, speed), "G1 F");
        // Only the first F line counts, and a path that writes none gives an empty string rather
        // than a read from an empty vector.
        return f.empty() ? "" : f.front();
    }
};

TEST_F(PathEmissionTest, SpeedByRoleAndInvalidSpeed) {
    // Each setting gets a value of its own, so a role that reads the wrong one shows up in its F
    // number. Speeds are in mm/s and F is per minute: 101 x 60 = 6060.
    FullPrintConfig& c = composer.config;
    c.inner_wall_speed.value = 101;
    c.outer_wall_speed.value = 102;
    c.internal_bridge_speed.value = 103;
    // This setting can also be a percentage; the flag makes 103 a plain speed in mm/s.
    c.internal_bridge_speed.percent = false;
    c.bridge_speed.value = 104;
    c.sparse_infill_speed.value = 105;
    c.internal_solid_infill_speed.value = 106;
    c.top_surface_speed.value = 107;
    c.initial_layer_infill_speed.value = 108;
    c.ironing_speed.value = 109;
    c.gap_infill_speed.value = 110;
    c.support_speed.value = 111;
    c.support_interface_speed.value = 112;
    // With the markers on, the F line would carry a suffix such as ;_EXTRUDE_SET_SPEED and the
    // exact comparisons below would fail.
    composer.cooling_markers_enabled = false;
    start();

    // Some roles share a setting: overhang walls, bridges and support transitions all use
    // bridge_speed, 104 x 60 = 6240. The bottom surface uses initial_layer_infill_speed.
    const std::pair<ExtrusionRole, const char*> by_role[] = {
        {ExtrusionRole::InnerWall, "G1 F6060"},
        {ExtrusionRole::OuterWall, "G1 F6120"},
        {ExtrusionRole::InternalBridge, "G1 F6180"},
        {ExtrusionRole::OverhangWall, "G1 F6240"},
        {ExtrusionRole::Bridge, "G1 F6240"},
        {ExtrusionRole::SupportTransition, "G1 F6240"},
        {ExtrusionRole::SparseInfill, "G1 F6300"},
        {ExtrusionRole::InternalSolidInfill, "G1 F6360"},
        {ExtrusionRole::TopSurface, "G1 F6420"},
        {ExtrusionRole::BottomSurface, "G1 F6480"},
        {ExtrusionRole::Ironing, "G1 F6540"},
        {ExtrusionRole::GapInfill, "G1 F6600"},
        {ExtrusionRole::Support, "G1 F6660"},
        {ExtrusionRole::SupportInterface, "G1 F6720"},
    };
    for (const auto& [role, f] : by_role)
        EXPECT_EQ(feedrate(role), f) << int(role);

    // Skirt, brim, tower and the mixed roles have no speed of their own.
    for (ExtrusionRole role :
         {ExtrusionRole::Undefined, ExtrusionRole::Skirt, ExtrusionRole::Brim,
          ExtrusionRole::PrimeTower, ExtrusionRole::Custom, ExtrusionRole::Multiple}) {
        composer.last_pos = Point(0, 0);
        try {
            // The call has to throw, and catching by hand lets the message be compared as well as
            // the type.
            line(role);
            ADD_FAILURE() << "no failure for role " << int(role);
        } catch (const InvalidArgument& e) {
            EXPECT_STREQ(e.what(), "Invalid speed");
        }
    }
    // A given speed is written as given (skirt speed 0 does not replace it).
    c.skirt_speed.value = 0;
    EXPECT_EQ(feedrate(ExtrusionRole::Skirt, 30), "G1 F1800");
    // A skirt speed other than 0 does replace the given 30: 25 x 60 = 1500.
    c.skirt_speed.value = 25;
    EXPECT_EQ(feedrate(ExtrusionRole::Skirt, 30), "G1 F1500");
}

TEST_F(PathEmissionTest, SpeedZeroFollowsTheVolumetricLimitAndNeverWritesABadFeedRate) {
    composer.cooling_markers_enabled = false;
    // Speed 0 asks for the fastest the limit allows: 12 / 0.1 = 120 mm/s, which is F7200. At 500
    // mm/s the flow would be 50 mm³/s, so the same limit applies.
    composer.config.filament_max_volumetric_speed.values = {12};
    start();
    // 12 mm³/s over 0.1 mm² of flow.
    EXPECT_EQ(feedrate(ExtrusionRole::InnerWall, 0), "G1 F7200");
    // The volumetric limit caps a faster given speed too.
    EXPECT_EQ(feedrate(ExtrusionRole::InnerWall, 500), "G1 F7200");

    struct Case {
        const char* name;
        double max_volumetric;
        double speed;
        double mm3_per_mm;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row leaves no usable speed. A flow of 0 would mean dividing 12 by zero, and a flow of
    // -0.1 would give -120 mm/s. NaN compares false with everything, so a plain test for "not
    // above zero" would not catch it. The value -5 is refused although -1 means that no speed was
    // given.
    const Case cases[] = {
        {"speed 0 without a volumetric limit", 0, 0, 0.1},
        {"speed 0 with no flow", 12, 0, 0},
        {"speed 0 with a negative flow", 12, 0, -0.1},
        {"a negative flow under a volumetric limit", 12, 50, -0.1},
        {"a speed that is not a number", 0, nan, 0.1},
        {"an infinite speed", 0, std::numeric_limits<double>::infinity(), 0.1},
        {"a negative speed", 0, -5, 0.1},
    };
    for (const Case& c : cases) {
        composer.config.filament_max_volumetric_speed.values = {c.max_volumetric};
        composer.last_pos = Point(0, 0);
        try {
            const std::string text = line(ExtrusionRole::InnerWall, c.speed, c.mm3_per_mm);
            ADD_FAILURE() << c.name << " wrote " << text;
        } catch (const InvalidArgument& e) {
            EXPECT_STREQ(e.what(), "Invalid speed") << c.name;
        }
    }
}

TEST_F(PathEmissionTest, FirstLayersSlowDown) {
    FullPrintConfig& c = composer.config;
    c.initial_layer_speed.value = 50;
    c.initial_layer_infill_speed.value = 108;
    c.inner_wall_speed.value = 200;
    c.sparse_infill_speed.value = 200;
    composer.cooling_markers_enabled = false;
    start(0.2);

    on_layer(0, 0.2, 0.2);
    EXPECT_EQ(feedrate(ExtrusionRole::BottomSurface), "G1 F6480");
    // Even a speed the caller gives.
    EXPECT_EQ(feedrate(ExtrusionRole::InnerWall, 77), "G1 F3000");
    // On the very first layer sparse infill takes initial_layer_speed, 50 x 60 = 3000; only the
    // bottom surface above got the 108 of the infill setting.
    EXPECT_EQ(feedrate(ExtrusionRole::SparseInfill), "G1 F3000");

    // Layer 2 of 3 slowed layers: 50 x 1/3 + 200 x 2/3; infill blends from its own base.
    c.slow_down_layers.value = 3;
    on_layer(1, 0.4, 0.2);
    // The blend gives 150 mm/s for the wall, hence F9000. For the infill below it is 108 x 1/3 +
    // 200 x 2/3 = 169.33, hence F10160.
    EXPECT_EQ(feedrate(ExtrusionRole::InnerWall), "G1 F9000");
    EXPECT_EQ(feedrate(ExtrusionRole::SparseInfill), "G1 F10160");
    // Layer index 2 is the third layer, where the share of the normal speed reaches 3/3 and the
    // wall runs at its full 200 mm/s.
    on_layer(2, 0.6, 0.2);
    EXPECT_EQ(feedrate(ExtrusionRole::InnerWall), "G1 F12000");
}

TEST_F(PathEmissionTest, TravelOnlyWhenNotAtTheStartOrAfterALayerChange) {
    start();
    const ExtrusionPath wall = path(ExtrusionRole::InnerWall, {Point(0, 0), mm(10, 0)});
    EXPECT_THAT(path_text(wall, "perimeter"), Not(HasSubstr("travel_to")));

    composer.last_pos = Point(0, 0);
    // The pending lift forces a travel even to the point where the composer already stands. The
    // path must clear the flag, or each later path would travel again.
    composer.layer_lift_pending = true;
    EXPECT_THAT(path_text(wall, "perimeter"), HasSubstr("G1 X0 Y0 F6000\n"));
    EXPECT_FALSE(composer.layer_lift_pending);

    // A travel that changes Z carries its comment.
    composer.nominal_z = 0.6;
    composer.last_pos = mm(5, 5);
    const ExtrusionPath bridge = path(ExtrusionRole::Bridge, {Point(0, 0), mm(10, 0)});
    EXPECT_THAT(path_text(bridge, "infill"),
                HasSubstr("; move to first infill (bridge) point travel_to_xyz\n"));
    // Afterwards last_pos is the end of the path; the sloped path below relies on this to start
    // without any XY distance.
    EXPECT_EQ(composer.last_pos, mm(10, 0));

    // A sloped path starting where the composer stands travels to the Z of its start.
    composer.config.scarf_joint_flow_ratio.value = 1;
    // The slope runs from half to full height and flow. With a layer height of 0.2 the start lies
    // at 0.6 - 0.2 x 0.5 = 0.5, the Z of the travel expected below. The flow ratio of 1 set above
    // keeps E free of further scaling.
    ExtrusionPathSloped sloped(Polyline{mm(10, 0), mm(20, 0)}, wall, {0.5, 0.5}, {1, 1});
    const std::string text = path_text(sloped, "perimeter");
    // Straight up: at the machine's Z limit, 12 mm/s.
    EXPECT_THAT(text, HasSubstr("Z.5 F720 ; move to first perimeter point travel_to_xyz\n"));
    // The move rises to the layer's height with full flow at the end.
    EXPECT_THAT(text, HasSubstr("G1 X20 Y0 Z.6 E.41575 ; perimeter\n"));
}

TEST_F(PathEmissionTest, OuterWallTextWithTagsAndMarkers) {
    composer.config.outer_wall_speed.value = 102;
    composer.config.change_extrusion_role_gcode.value =
        "; role {extrusion_role} after {last_extrusion_role} on {layer_num}";
    start();
    // The index counts from zero while layer_num in the template counts from one, so 4 is printed
    // as 5.
    composer.layer_index = 4;
    const ExtrusionPath wall = path(ExtrusionRole::OuterWall, {Point(0, 0), mm(10, 0)});
    // The order matters to whatever reads the file: the role template first, then the tags, then
    // the speed line that opens the cooling block, the moves, and the marker that closes it. No
    // path came before, and the last role then reads Mixed.
    EXPECT_EQ(path_text(wall, "perimeter"), "; role ExternalPerimeter after Mixed on 5\n"
                                            ";TYPE:Outer wall\n"
                                            ";WIDTH:0.45\n"
                                            ";HEIGHT:0.2\n"
                                            "G1 F6120;_EXTRUDE_SET_SPEED;_EXTERNAL_PERIMETER\n"
                                            "G1 X10 Y0 E.41575 ; perimeter\n"
                                            ";_EXTRUDE_END\n");

    // Same role, width and height: no template, no tags.
    const ExtrusionPath next = path(ExtrusionRole::OuterWall, {mm(10, 0), mm(10, 10)});
    // The F line is repeated although the speed is unchanged, because every path opens and closes
    // its own cooling block.
    EXPECT_EQ(path_text(next, "perimeter"), "G1 F6120;_EXTRUDE_SET_SPEED;_EXTERNAL_PERIMETER\n"
                                            "G1 X10 Y10 E.41575 ; perimeter\n"
                                            ";_EXTRUDE_END\n");

    // After a tower block the role, width and height are told again.
    composer.last_processor_role = ExtrusionRole::PrimeTower;
    composer.config.change_extrusion_role_gcode.value.clear();
    composer.role_markers_enabled = true;
    composer.config.inner_wall_speed.value = 50;
    const ExtrusionPath inner = path(ExtrusionRole::InnerWall, {mm(10, 10), mm(0, 10)});
    // Width and height equal those of the path before, so their tags appear only because of the
    // tower role set above. The ;_EXTERNAL_PERIMETER suffix is gone, as this is an inner wall.
    EXPECT_EQ(path_text(inner, "perimeter"), ";_EXTRUSION_ROLE:1\n"
                                             ";TYPE:Inner wall\n"
                                             ";WIDTH:0.45\n"
                                             ";HEIGHT:0.2\n"
                                             "G1 F3000;_EXTRUDE_SET_SPEED\n"
                                             "G1 X0 Y10 E.41575 ; perimeter\n"
                                             ";_EXTRUDE_END\n");
}

TEST_F(PathEmissionTest, OverhangAndInterfaceFanBlocks) {
    composer.config.enable_overhang_bridge_fan.values = {true};
    start();
    struct Case {
        int threshold;
        ExtrusionRole role;
        int degree;
        bool fan;
    };
    // With oftZero an outer wall gets the fan even at degree 0, while an inner wall needs degree
    // 1. With oft25Percent degree 1 is not enough and degree 2 is.
    const Case cases[] = {
        {oftZero, ExtrusionRole::OuterWall, 0, true},
        {oftZero, ExtrusionRole::InnerWall, 0, false},
        {oftZero, ExtrusionRole::InnerWall, 1, true},
        {oftZero, ExtrusionRole::Bridge, 0, true},
        {oft25Percent, ExtrusionRole::OuterWall, 1, false},
        {oft25Percent, ExtrusionRole::OuterWall, 2, true},
        // The degree counts only for walls and bridges.
        {oftZero, ExtrusionRole::SparseInfill, 4, false},
    };
    for (const Case& c : cases) {
        composer.config.overhang_fan_threshold.values = {OverhangFanThreshold(c.threshold)};
        // Each row begins with no block open, so a start marker in the text can only come from the
        // path of that row.
        composer.overhang_fan_on = false;
        composer.last_pos = Point(0, 0);
        ExtrusionPath p = path(c.role, {Point(0, 0), mm(10, 0)});
        p.overhang_degree = c.degree;
        // The given speed of 40 keeps the configured role speeds out of this test.
        const std::string text = path_text(p, "perimeter", 40);
        EXPECT_EQ(text.find(";_OVERHANG_FAN_START\n") != std::string::npos, c.fan)
            << c.threshold << " " << int(c.role) << " " << c.degree;
        EXPECT_EQ(composer.overhang_fan_on, c.fan);
    }
    // An open block is closed by the next path that does not need it, once.
    composer.last_pos = Point(0, 0);
    composer.overhang_fan_on = true;
    EXPECT_THAT(line(ExtrusionRole::SparseInfill, 40), HasSubstr(";_OVERHANG_FAN_END\n"));
    composer.last_pos = Point(0, 0);
    // Searching for plain FAN covers the start and end markers of both kinds of fan block.
    EXPECT_THAT(line(ExtrusionRole::SparseInfill, 40), Not(HasSubstr("FAN")));

    composer.config.support_material_interface_fan_speed.values = {80};
    composer.last_pos = Point(0, 0);
    EXPECT_THAT(line(ExtrusionRole::SupportInterface, 40),
                HasSubstr(";_SUPP_INTERFACE_FAN_START\n"));
    composer.last_pos = Point(0, 0);
    // A support path is not an interface, so it closes the block that the interface path before it
    // opened.
    EXPECT_THAT(line(ExtrusionRole::Support, 40), HasSubstr(";_SUPP_INTERFACE_FAN_END\n"));
}

TEST(PathEmissionRules, OverhangFanThresholdsAndRoleNames) {
    struct Case {
        int threshold;
        float overlap;
        ExtrusionRole role;
        bool applies;
    };
    // The overlap is the share of the width resting on the layer below, and the fan applies up to
    // 1 minus the threshold: at 10 % an overlap of 0.9 still counts and 0.91 does not. With
    // oftZero the overlap plays no part for these walls: the outer one gets the fan at 1, the
    // inner one not even at 0. The bridge gets it at full overlap, and an unknown threshold such
    // as 9 gives none.
    const Case cases[] = {
        {oftZero, 1.f, ExtrusionRole::OuterWall, true},
        {oftZero, 0.f, ExtrusionRole::InnerWall, false},
        {oft10Percent, 0.9f, ExtrusionRole::InnerWall, true},
        {oft10Percent, 0.91f, ExtrusionRole::InnerWall, false},
        {oft50Percent, 0.5f, ExtrusionRole::InnerWall, true},
        {oft95Percent, 0.06f, ExtrusionRole::OuterWall, false},
        {oft95Percent, 1.f, ExtrusionRole::InternalBridge, true},
        {9, 0.f, ExtrusionRole::InnerWall, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(overhang_fan_applies(c.threshold, c.overlap, c.role), c.applies)
            << c.threshold << " " << c.overlap;

    // These names differ from the enum and from the ;TYPE: tags. The role template uses the same
    // spelling: it printed Mixed and ExternalPerimeter in the test above.
    EXPECT_EQ(role_variable_name(ExtrusionRole::InternalBridge), "BridgeInfill");
    EXPECT_EQ(role_variable_name(ExtrusionRole::GapInfill), "GapFill");
    EXPECT_EQ(role_variable_name(ExtrusionRole::PrimeTower), "WipeTower");
    EXPECT_EQ(role_variable_name(ExtrusionRole::Multiple), "Mixed");
}

TEST_F(PathEmissionTest, FittedArcsUnlessSpiral) {
    composer.config.enable_arc_fitting.value = true;
    composer.config.inner_wall_speed.value = 50;
    composer.cooling_markers_enabled = false;
    start();
    // Half a circle of radius 1 mm over (1, 1), clockwise from (0, 0) to (2, 0).
    ExtrusionPath arc = path(ExtrusionRole::InnerWall, {Point(0, 0), mm(1, 1), mm(2, 0)});
    // The span covers points 0 to 2, so one arc stands for both chords. Centre, radius and length
    // are in the same units as the points, a million to the millimetre.
    FittedSpan span{0, 2, SpanPathType::ArcClockwise, {}};
    span.arc_data.center = mm(1, 0);
    span.arc_data.radius = 1e6;
    span.arc_data.is_arc = true;
    span.arc_data.length = std::acos(-1.0) * 1e6;
    span.arc_data.start_point = Point(0, 0);
    span.arc_data.end_point = mm(2, 0);
    span.arc_data.direction = ArcDirection::Clockwise;
    arc.polyline.fitting = {span};
    EXPECT_THAT(path_text(arc, "perimeter"),
                HasSubstr("G1 F3000\nG2 X2 Y0 I1 J0 E.13061 ; perimeter\n"));

    composer.config.spiral_mode.value = true;
    composer.last_pos = Point(0, 0);
    const std::string lines = path_text(arc, "perimeter");
    EXPECT_EQ(lines_starting(lines, "G2").size(), 0u);
    // The fitted span is still stored in the path, but spiral mode ignores it and writes the two
    // chords between the three points.
    EXPECT_EQ(lines_starting(lines, "G1 X").size(), 2u);
}

TEST_F(PathEmissionTest, SmallAreaCompensationScalesShortSolidLines) {
    // Each entry pairs a line length with a flow factor. A line of 1 mm lies midway between 0 and
    // 2 mm, so its factor is 0.75 and E drops from .04158 to .03118.
    composer.config.small_area_infill_flow_compensation_model.values = {"0,0.5", "2,1"};
    composer.config.top_surface_speed.value = 50;
    composer.config.top_solid_infill_flow_ratio.value = 1;
    composer.config.sparse_infill_speed.value = 50;
    start();
    // The compensator is built from the writer's configuration, so the model has to be set before
    // this point.
    composer.flow_compensator.emplace(composer.writer.config());
    const auto one_mm = [&](ExtrusionRole role) {
        composer.last_pos = Point(0, 0);
        return path_text(path(role, {Point(0, 0), mm(1, 0)}), "infill");
    };
    // Only when switched on for the region.
    composer.config.small_area_infill_flow_compensation.value = false;
    EXPECT_THAT(one_mm(ExtrusionRole::TopSurface), HasSubstr("G1 X1 Y0 E.04158 ; infill\n"));
    composer.config.small_area_infill_flow_compensation.value = true;
    EXPECT_THAT(one_mm(ExtrusionRole::TopSurface),
                HasSubstr("G1 X1 Y0 E.03118 ; infill | Old Flow Value: 0.04158 Length: 1.00000\n"));
    // Sparse infill keeps its full flow with the switch on; the correction depends on the role as
    // well as on the length.
    EXPECT_THAT(one_mm(ExtrusionRole::SparseInfill), HasSubstr("G1 X1 Y0 E.04158 ; infill\n"));
    // Without line comments the note about the old flow disappears too, but the reduced E value
    // must stay.
    comment_gcode_lines = false;
    EXPECT_THAT(one_mm(ExtrusionRole::TopSurface), HasSubstr("G1 X1 Y0 E.03118\n"));
}

TEST_F(PathEmissionTest, WallOverTheEdgeSlowsAsTheOverhangTableSays) {
    FullPrintConfig& c = composer.config;
    c.enable_overhang_speed.value = true;
    c.overhang_speed_classic.value = false;
    c.slowdown_for_curled_perimeters.value = false;
    c.outer_wall_speed.value = 100;
    c.overhang_1_4_speed = ConfigOptionFloatOrPercent(80, false);
    // This one is a percentage of the outer wall speed: 40 % of 100 is 40 mm/s, the F2400 expected
    // below.
    c.overhang_2_4_speed = ConfigOptionFloatOrPercent(40, true);
    c.overhang_3_4_speed = ConfigOptionFloatOrPercent(30, false);
    c.overhang_4_4_speed = ConfigOptionFloatOrPercent(20, false);
    c.bridge_speed.value = 10;
    start();
    on_layer(3, 0.8, 0.2);
    // The object's layer below is the square 0..10 mm, its current layer reaches further.
    PrintObject object(nullptr);
    Layer below(2, &object, 0.2, 0.6, 0.6), above(3, &object, 0.2, 0.8, 0.8);
    below.sliced_polygons = {ExPolygon(Polygon{mm(0, 0), mm(10, 0), mm(10, 10), mm(0, 10)})};
    above.sliced_polygons = {ExPolygon(Polygon{mm(0, 0), mm(20, 0), mm(20, 10), mm(0, 10)})};
    // The order of these calls matters: the layer prepared first becomes the layer below once the
    // second is prepared. Swapped, the wall would be measured against the wider square and x = 10
    // would count as supported.
    composer.overhang_estimator.prepare_for_layer(&object, &below);
    composer.overhang_estimator.prepare_for_layer(&object, &above);
    composer.overhang_estimator.current_object = &object;
    const auto wall = [&](Points points) {
        // Placing the composer at the first point avoids a travel, and it must happen before the
        // points are moved into the path.
        composer.last_pos = points.front();
        return path_text(path(ExtrusionRole::OuterWall, std::move(points)), "perimeter");
    };

    // Over material, then half the width hanging over the edge: 50 % overlap takes the
    // 2/4 speed from the point before the edge on.
    const std::string text = wall({mm(3, 5), mm(7, 5), mm(10, 5), mm(10, 8)});
    EXPECT_EQ(lines_starting(text, "G1 F"),
              (std::vector<std::string>{"G1 F6000;_EXTRUDE_SET_SPEED;_EXTERNAL_PERIMETER",
                                        "G1 F2400;_EXTRUDE_SET_SPEED;_EXTERNAL_PERIMETER"}));
    // The slow speed begins at (7, 5), not at the edge, because a segment takes the slower speed
    // of its two ends. The last two moves share that speed, so no further F line comes between
    // them.
    EXPECT_THAT(text, HasSubstr("G1 X7 Y5 E.1663 ; perimeter\nG1 F2400"));
    EXPECT_THAT(text, HasSubstr("G1 X10 Y5 E.12473 ; perimeter\nG1 X10 Y8 E.12473 ; perimeter\n"));

    // Hanging completely: the bridge speed, or the 4/4 speed when slowing down for curls.
    const Points hanging{mm(12, 2), mm(12, 5)};
    // At x = 12 the wall lies 2 mm beyond the edge, far more than its width, so nothing supports
    // it: bridge_speed 10 gives F600.
    EXPECT_EQ(lines_starting(wall(hanging), "G1 F"),
              std::vector<std::string>{"G1 F600;_EXTRUDE_SET_SPEED;_EXTERNAL_PERIMETER"});
    // Only this switch changes between the two checks, and it moves the same wall from
    // bridge_speed to overhang_4_4_speed, 20 x 60 = 1200.
    c.slowdown_for_curled_perimeters.value = true;
    EXPECT_EQ(lines_starting(wall(hanging), "G1 F"),
              std::vector<std::string>{"G1 F1200;_EXTRUDE_SET_SPEED;_EXTERNAL_PERIMETER"});

    // Over material all along: one speed, as without the estimate.
    EXPECT_EQ(lines_starting(wall({mm(3, 5), mm(7, 5)}), "G1 F"),
              std::vector<std::string>{"G1 F6000;_EXTRUDE_SET_SPEED;_EXTERNAL_PERIMETER"});
}

} // namespace
} // namespace Plyvex::extrusion_test
