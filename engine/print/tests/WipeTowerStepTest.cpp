#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// A print whose one region prints walls and infill with the given filaments.
struct WipeTowerPrint : ::testing::Test {
    Print print;
    std::unique_ptr<PrintRegion> region;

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
    ~WipeTowerPrint() override { print.regions().clear(); }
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
