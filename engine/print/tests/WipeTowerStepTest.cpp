#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/ToolChangePlan.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

// A print whose one region prints walls and infill with the given filaments.
struct WipeTowerPrint : ::testing::Test {
    Print print;
    std::unique_ptr<PrintRegion> region;

    // The plan's construction lives above the print: one tower layer that
    // prints the region's filaments, walls first.
    WipeTowerPrint() {
        set_tool_plan_construction([](const Print& p, PrintObject*, uint32_t, bool) {
            ToolChangePlan plan;
            LayerToolSet& layer = plan.layers.emplace_back(0.2);
            layer.prints_tower = true;
            for (const PrintRegion* r : p.regions())
                for (const int32_t filament :
                     {r->config().wall_filament.value, r->config().sparse_infill_filament.value})
                    if (std::find(layer.extruders.begin(), layer.extruders.end(),
                                  uint32_t(filament - 1)) == layer.extruders.end())
                        layer.extruders.push_back(uint32_t(filament - 1));
            plan.all_extruders = layer.extruders;
            plan.first_extruder = layer.extruders.front();
            plan.last_extruder = layer.extruders.back();
            return plan;
        });
    }

    void use_filaments(int32_t walls, int32_t infill) {
        print.config().filament_diameter.values = {1.75, 1.75};
        print.config().filament_type.values = {"PLA", "PC"};
        PrintRegionConfig rc;
        rc.wall_loops.value = 2;
        rc.wall_filament.value = walls;
        rc.sparse_infill_density.value = 15;
        rc.sparse_infill_filament.value = infill;
        rc.top_shell_layers.value = 0;
        rc.bottom_shell_layers.value = 0;
        region = std::make_unique<PrintRegion>(rc, 0);
        print.regions() = {region.get()};
    }
    ~WipeTowerPrint() override {
        print.regions().clear();
        set_tool_plan_construction(nullptr);
    }
};

TEST_F(WipeTowerPrint, OneToolHasNoTowerAndMoreFailClearly) {
    use_filaments(1, 1);
    print.wipe_tower_results().tool_change_count = 5;
    print.wipe_tower_results().tool_changes.resize(2);
    print.make_wipe_tower();
    EXPECT_EQ(print.wipe_tower_results().tool_change_count, -1);
    EXPECT_TRUE(print.wipe_tower_results().tool_changes.empty());

    use_filaments(1, 2);
    EXPECT_THROW(print.make_wipe_tower(), RuntimeError);
    print.cancel();
    use_filaments(1, 1);
    EXPECT_THROW(print.make_wipe_tower(), CanceledException);
}

TEST_F(WipeTowerPrint, TemperatureMix) {
    // The built-in groups: no information folder beside the tests.
    use_filaments(1, 2);
    EXPECT_EQ(print.check_filament_temperature_mix().message,
              "Can not print multiple filaments which have large difference of temperature "
              "together. Otherwise, the extruder and nozzle may be blocked or damaged during "
              "printing");
    print.config().filament_type.values = {"PETG", "PC"};
    EXPECT_TRUE(print.check_filament_temperature_mix().empty());
    use_filaments(1, 1);
    EXPECT_TRUE(print.check_filament_temperature_mix().empty());
}

} // namespace
} // namespace Plyvex
