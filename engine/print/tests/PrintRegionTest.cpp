/*
 * Checks how a PrintRegion turns its settings into extruders, line widths and nozzle sizes. The
 * fixture gives walls and infill different nozzles and nearly every role its own width, so that a
 * result shows which setting it came from. Tests change `config`, the object or the print and then
 * ask a region, which falls back step by step from its own width to the object's and then to a
 * default derived from the nozzle. Filament numbers that name no nozzle end up at the first one.
 */
#include "engine/print/PrintRegion.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Plyvex {
namespace {

// A print with two extruders (nozzles 0.4 and 0.6) and one object of it.
struct RegionFixture : ::testing::Test {
    Print print;
    // Takes the address of `print`, which therefore has to be declared above it.
    PrintObject* object = new PrintObject(&print);
    PrintRegionConfig config;

    RegionFixture() {
        print.objects().push_back(object);
        print.config().nozzle_diameter.values = {0.4, 0.6};
        print.config().filament_diameter.values = {1.75, 1.75};
        // A width of 0 means not set; the flag after each value says whether it is a percentage of
        // the nozzle.
        print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(0, false);
        object->config().line_width = ConfigOptionFloatOrPercent(0.45, false);
        config.wall_filament.value = 1;
        config.sparse_infill_filament.value = 2;
        config.solid_infill_filament.value = 2;
        config.outer_wall_line_width = ConfigOptionFloatOrPercent(0.42, false);
        config.inner_wall_line_width = ConfigOptionFloatOrPercent(0.5, false);
        config.sparse_infill_line_width = ConfigOptionFloatOrPercent(100, true);
        config.internal_solid_infill_line_width = ConfigOptionFloatOrPercent(0, false);
        config.top_surface_line_width = ConfigOptionFloatOrPercent(0.4, false);
    }
    // Builds a new region from `config` as it stands at the call, so settings have to be changed
    // before calling it.
    PrintRegion region() const { return PrintRegion(config, 0); }
};

TEST_F(RegionFixture, ExtruderPerRole) {
    const PrintRegion r = region();
    // These numbers count from 1 like the filament settings, unlike the extruders in
    // PrintingExtruders, which count from 0.
    EXPECT_EQ(r.extruder(FlowRole::OuterWall), 1u);
    EXPECT_EQ(r.extruder(FlowRole::InnerWall), 1u);
    EXPECT_EQ(r.extruder(FlowRole::SparseInfill), 2u);
    EXPECT_EQ(r.extruder(FlowRole::InternalSolidInfill), 2u);
    EXPECT_EQ(r.extruder(FlowRole::TopSurface), 2u);
    // Support roles do not belong to a region, and 42 is no named role; both must be refused, by
    // flow() as well.
    for (FlowRole other : {FlowRole::SupportBase, FlowRole::SupportInterface, FlowRole(42)}) {
        try {
            r.extruder(other);
            FAIL() << "no exception";
        } catch (const InvalidArgument& e) {
            EXPECT_STREQ(e.what(), "Unknown role");
        }
        EXPECT_THROW(r.flow(*object, other, 0.2, false), InvalidArgument);
    }
}

TEST_F(RegionFixture, FlowWidthAndNozzleChoice) {
    struct Case {
        const char* name;
        FlowRole role;
        bool first_layer;
        float width;
        float nozzle;
    };
    // Sparse infill takes 100 percent of its 0.6 nozzle. Internal solid infill has width 0 and
    // takes the object's 0.45, but keeps its own 0.6 nozzle. With no first-layer width set, the
    // inner wall keeps 0.5 on the first layer.
    const Case cases[] = {
        {"own width, wall nozzle", FlowRole::OuterWall, false, 0.42f, 0.4f},
        {"percent of the infill nozzle", FlowRole::SparseInfill, false, 0.6f, 0.6f},
        {"0 falls back to the object's width", FlowRole::InternalSolidInfill, false, 0.45f, 0.6f},
        {"first layer without a first-layer width", FlowRole::InnerWall, true, 0.5f, 0.4f},
    };
    const PrintRegion r = region();
    for (const Case& c : cases) {
        const Flow f = r.flow(*object, c.role, 0.2, c.first_layer);
        EXPECT_FLOAT_EQ(f.width(), c.width) << c.name;
        EXPECT_FLOAT_EQ(f.nozzle_diameter(), c.nozzle) << c.name;
        EXPECT_FLOAT_EQ(f.height(), 0.2f) << c.name;
    }

    // A first-layer width wins on the first layer only.
    print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(150, true);
    // 150 percent of the 0.4 wall nozzle is 0.6. The region was built before this change, so
    // flow() reads the print's settings through the object at the time of the call.
    EXPECT_FLOAT_EQ(r.flow(*object, FlowRole::OuterWall, 0.2, true).width(), 0.6f);
    EXPECT_FLOAT_EQ(r.flow(*object, FlowRole::OuterWall, 0.2, false).width(), 0.42f);

    // Role width and object width 0: the role's default; a filament naming
    // no nozzle takes the first one.
    config.internal_solid_infill_line_width = ConfigOptionFloatOrPercent(0, false);
    // The default is 1.125 * 0.4 = 0.45, the same number as the object width from the fixture.
    // Without this line the check below would pass without ever reaching the default.
    object->config().line_width = ConfigOptionFloatOrPercent(0, false);
    config.solid_infill_filament.value = 0;
    EXPECT_FLOAT_EQ(region().flow(*object, FlowRole::InternalSolidInfill, 0.2, false).width(),
                    1.125f * 0.4f);
    config.solid_infill_filament.value = 9;
    EXPECT_FLOAT_EQ(
        region().flow(*object, FlowRole::InternalSolidInfill, 0.2, false).nozzle_diameter(), 0.4f);

    // A layer height of 0 is an invalid argument, while an object without a print is a runtime
    // error, as there are no nozzles to look up.
    EXPECT_THROW(r.flow(*object, FlowRole::OuterWall, 0, false), InvalidArgument);
    PrintObject orphan(nullptr);
    EXPECT_THROW(r.flow(orphan, FlowRole::OuterWall, 0.2, false), RuntimeError);
}

TEST_F(RegionFixture, AverageBridgingHeight) {
    config.bridge_flow.value = 0.81;
    // Infill and solid infill on the 0.6 nozzle, walls on a filament with no nozzle of its own.
    config.wall_filament.value = 5;
    // The bridge flow enters as its square root: 0.9 times the mean of the three nozzles, 1.6 / 3,
    // gives 0.48. Filament 5 has no nozzle, so the walls count with the first one, 0.4.
    EXPECT_DOUBLE_EQ(region().average_bridging_height(print.config()), 0.9 * (0.6 + 0.4 + 0.6) / 3);
}

TEST_F(RegionFixture, PrintingExtruders) {
    struct Case {
        const char* name;
        int wall_loops, shells, wall_filament;
        double density;
        bool force_walls;
        std::vector<unsigned> expected;
    };
    // Walls, sparse infill and solid infill each add an entry when they print, so three features
    // on filament 2 give 1 three times. Forced walls add theirs even with 0 loops.
    const Case cases[] = {
        {"everything, duplicates kept", 2, 3, 2, 15, false, {1, 1, 1}},
        {"nothing printed", 0, 0, 1, 0, false, {}},
        {"forced walls", 0, 0, 1, 0, true, {0}},
        {"filament 0 and past the list count as 0", 1, 0, 0, 0, false, {0}},
        {"filament past the list", 1, 0, 3, 0, false, {0}},
    };
    for (const Case& c : cases) {
        config.wall_loops.value = c.wall_loops;
        config.top_shell_layers.value = c.shells;
        // Fixed at 0 so that the shell count of a case comes from the top layers alone.
        config.bottom_shell_layers.value = 0;
        config.sparse_infill_density.value = c.density;
        config.wall_filament.value = c.wall_filament;
        // A new list for each case, so that entries of one case cannot show up in the next.
        std::vector<unsigned> out;
        PrintRegion::collect_object_printing_extruders(print.config(), config, c.force_walls, out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

} // namespace
} // namespace Plyvex
