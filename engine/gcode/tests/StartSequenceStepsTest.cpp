/*
 * Tests the steps that prepare a multi-tool print before its layers: the standby points around the
 * skirt and the road for filament changes. Both are checked directly, through init_ooze_prevention
 * and filament_change_travel_points, and once more through a whole export that must leave their
 * results in the composer. The fixture supplies a one-wall print, which tests extend with a skirt
 * and a second extruder. It also replaces process-wide hooks for writing and tool planning, so
 * setup and teardown order matters.
 */
#include "engine/gcode/FilamentChangeTravel.hpp"
#include "engine/gcode/OozePrevention.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/geometry/BoundingBox.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/print/ToolChangePlan.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/utils/Exception.hpp"

#include <gmock/gmock.h>

namespace Plyvex::export_test {
namespace {

using testing::HasSubstr;

class StartStepsExport : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        // Comes after the base class's setup so that this writer is the one in force. It sends the
        // export through the start, layers and end sequence.
        GCodeComposer::install_executable_block_writer(
            [](GCodeComposer& composer, Print& print, GCodeOutputStream& stream) {
                composer.write_start_layers_end(print, stream);
            });
        print.set("machine_end_gcode", "; the end");
        region_config.enable_overhang_speed.value = false;
        region = PrintRegion(region_config, 0);
        region.set_print_region_id(0);
        // The print and the layer below keep this address, not a copy, so the member can be given
        // new settings later and both will see them.
        print.regions().push_back(&region);
        // One layer with one wall.
        PrintObject* object = print.add_object("part", {0.2}, 1);
        ExtrusionPath path(ExtrusionRole::OuterWall);
        path.polyline = Polyline{Point(1000000, 1000000), Point(2000000, 1000000)};
        path.mm3_per_mm = 0.05;
        path.width = 0.45f;
        path.height = 0.2f;
        ExtrusionEntityCollection walls;
        walls.append_moved(path);
        object->layers()[0]->add_region(&region)->perimeters.append_moved(walls);
    }
    void TearDown() override {
        // A test may have put its own tool planner in place; it is process-wide and would
        // otherwise plan the prints of later tests too.
        install_tool_plan_construction();
        ExportTest::TearDown();
    }
    // A square skirt loop from (0, 0) to (size, size) mm.
    void add_skirt(double size) {
        // Coordinates are millionths of a mm: a size of 20 becomes 20000000. The path repeats its
        // first point at the end because a loop has to be closed.
        const int32_t s = int32_t(size * 1e6);
        ExtrusionPath path(ExtrusionRole::Skirt);
        path.polyline = Polyline{Point(0, 0), Point(s, 0), Point(s, s), Point(0, s), Point(0, 0)};
        path.mm3_per_mm = 0.05;
        path.width = 0.45f;
        path.height = 0.2f;
        ExtrusionPaths paths{path};
        ExtrusionLoop loop(std::move(paths), 0);
        print.skirt().append_moved(loop);
    }
    // Regions printing walls with the first extruder and infill with the second.
    void use_two_extruders() {
        print.set("nozzle_diameter", "0.4,0.4");
        print.set("filament_diameter", "1.75,1.75");
        print.set("extruder_offset", "0x0,20x0");
        // The extruders count as separate nozzles only with this off; with it on, ooze prevention
        // stays disabled.
        print.config().single_extruder_multi_material.value = false;
        // Filament numbers start at 1 while extruder indices start at 0, so 1 and 2 here mean
        // extruders 0 and 1.
        region_config.wall_filament.value = 1;
        region_config.sparse_infill_filament.value = 2;
        region_config.solid_infill_filament.value = 2;
        // The region is rebuilt in place from the changed settings, which keeps the pointers to it
        // valid. The new object needs its print region id again.
        region = PrintRegion(region_config, 0);
        region.set_print_region_id(0);
    }

    TestPrint print;
    PrintRegionConfig region_config;
    PrintRegion region{PrintRegionConfig(), 0};
};

TEST_F(StartStepsExport, StandbyPointsRingTheSkirtForEveryNozzle) {
    use_two_extruders();
    add_skirt(20);
    print.set("ooze_prevention", "1");
    OozePreventionState state;
    init_ooze_prevention(print, state);
    ASSERT_TRUE(state.enable);
    // The second nozzle sits 20 mm right of the tool: the tool's ring reaches 20 mm further
    // left. Grown by 3 mm: a 46 x 26 mm rectangle, 144 mm round, a point every 10 mm.
    EXPECT_EQ(state.standby_points.size(), 15u);
    // The box alone would not show a ring, so the loop below also checks that each point lies on
    // one of its sides.
    const BoundingBox box(state.standby_points);
    EXPECT_EQ(box.min, Point(-23000000, -3000000));
    EXPECT_EQ(box.max, Point(23000000, 23000000));
    for (const Point& p : state.standby_points)
        EXPECT_TRUE(p.x == box.min.x || p.x == box.max.x || p.y == box.min.y || p.y == box.max.y);

    // Off, one extruder feeding several filaments, or no skirt: left as it was.
    struct Case {
        const char* name;
        const char* ooze;
        bool single;
        bool skirt;
    };
    const Case cases[] = {{"off", "0", false, true},
                          {"single extruder", "1", true, true},
                          {"no skirt", "1", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        print.set("ooze_prevention", c.ooze);
        print.config().single_extruder_multi_material.value = c.single;
        // Skirt loops add up, so the one from before must go; otherwise the case without a skirt
        // would still have it.
        print.skirt().clear();
        if (c.skirt)
            add_skirt(20);
        // A fresh state for each case, so that the values checked are its defaults and not left
        // from an earlier one.
        OozePreventionState untouched;
        init_ooze_prevention(print, untouched);
        EXPECT_FALSE(untouched.enable);
        EXPECT_TRUE(untouched.standby_points.empty());
    }
}

TEST_F(StartStepsExport, TheStartSequenceSetsStandbyAndTravelPoints) {
    use_two_extruders();
    add_skirt(20);
    print.set("ooze_prevention", "1");
    print.set("start_end_points", "30x0,100x200");
    print.set("bed_exclude_area", "0x0,20x0,20x20,0x20");
    // One tool prints: standby points, and no filament-change road.
    {
        GCodeComposer composer;
        composer.export_gcode(print, scratch.path("one.gcode"), nullptr, nullptr);
        EXPECT_TRUE(composer.ooze_prevention.enable);
        EXPECT_EQ(composer.ooze_prevention.standby_points.size(), 15u);
        // The only wall uses the first extruder, so no filament change is planned and the point
        // keeps its zero value.
        EXPECT_EQ(composer.filament_change_travel[2], Vec2d::Zero());
    }
    // Two tools in the plan: the road is planned before the first tool is chosen.
    set_tool_plan_construction([](const Print&, PrintObject*, uint32_t, bool) {
        ToolChangePlan plan;
        LayerToolSet tools;
        tools.print_z = 0.2;
        tools.extruders = {0};
        tools.prints_object = true;
        plan.layers = {tools, tools};
        plan.layers[1].print_z = 0.4;
        plan.first_extruder = 0;
        plan.all_extruders = {0, 1};
        return plan;
    });
    GCodeComposer composer;
    EXPECT_NO_THROW(composer.export_gcode(print, scratch.path("two.gcode"), nullptr, nullptr));
    // The road ends at the second of the start_end_points.
    EXPECT_EQ(composer.filament_change_travel[2], Vec2d(100, 200));
}

TEST_F(StartStepsExport, FilamentChangeRoadAvoidsObjects) {
    struct Case {
        const char* name;
        const char* start_end;
        const char* excluded;
        // Objects' x ranges (mm).
        std::vector<std::pair<double, double>> objects;
        // The road's three points in the order of travel. Where the way along the bed's edge is
        // free the first two coincide.
        std::array<Vec2d, 3> expected;
    };
    // A setting with fewer than two points, or an excluded area without four corners, gives the
    // default road at x 54. Otherwise the road leads to the end point's x, or to the nearest free
    // x if objects are in the way. Objects count with 2 mm on each side: 40..60 blocks 38..62.
    // From 45 it is 7 mm to 38 and 17 mm to 62, so 38 is taken; from 50 both are 12 mm away. In
    // "closed below" the road passes behind the object, at its far side of 20 mm plus 2, so y is
    // 22.
    const Case cases[] = {
        {"one point",
         "30x0",
         "0x0,20x0,20x20,0x20",
         {},
         {Vec2d(54, 0), Vec2d(54, 0), Vec2d(54, 245)}},
        {"three corners",
         "30x0,100x200",
         "0x0,20x0,20x20",
         {},
         {Vec2d(54, 0), Vec2d(54, 0), Vec2d(54, 245)}},
        {"no objects",
         "30x0,100x200",
         "0x0,20x0,20x20,0x20",
         {},
         {Vec2d(100, 0), Vec2d(100, 0), Vec2d(100, 200)}},
        // [38, 62] occupied: 45 is nearer the gap below, 50 takes the gap above on a tie.
        {"nearer below",
         "30x0,45x200",
         "0x0,20x0,20x20,0x20",
         {{40, 60}},
         {Vec2d(38, 0), Vec2d(38, 0), Vec2d(38, 200)}},
        {"tie",
         "30x0,50x200",
         "0x0,20x0,20x20,0x20",
         {{40, 60}},
         {Vec2d(62, 0), Vec2d(62, 0), Vec2d(62, 200)}},
        // An object left of the start in front of the edge closes the gap below.
        {"closed below",
         "200x0,45x200",
         "0x0,20x0,20x20,0x20",
         {{40, 60}},
         {Vec2d(200, 22), Vec2d(62, 22), Vec2d(62, 200)}},
        // Overlapping objects are one occupied stretch [18, 62].
        {"merged",
         "30x0,50x200",
         "0x0,20x0,20x20,0x20",
         {{20, 60}, {30, 40}},
         {Vec2d(62, 0), Vec2d(62, 0), Vec2d(62, 200)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new print for each case, or the objects of earlier cases would still block the road.
        TestPrint travel;
        travel.set("start_end_points", c.start_end);
        travel.set("bed_exclude_area", c.excluded);
        for (const auto& [lo, hi] : c.objects) {
            // A 10 mm cube stretched over [lo, hi] in x, from y 10 mm on.
            ModelObject* model_object = travel.model().add_object();
            model_object->add_volume(TriangleMesh(test::cube(10, Vec3f(5, 5, 5))));
            ModelInstance* instance = model_object->add_instance();
            instance->transformation.set_offset(Vec3d(lo, 10, 0));
            // The cube is 10 mm wide and starts at 0, so for 40..60 a factor of 2 and an offset of
            // 40 give the wanted range.
            instance->transformation.set_scaling_factor(Vec3d((hi - lo) / 10, 1, 1));
            // The object has an identity transform and no shift, which leaves its place to the
            // model instance alone.
            travel.objects().push_back(new PrintObject(&travel, model_object,
                                                       Transform3d::Identity(),
                                                       {{nullptr, instance, Point(0, 0)}}));
        }
        EXPECT_EQ(filament_change_travel_points(travel), c.expected);
    }
}

} // namespace
} // namespace Plyvex::export_test
