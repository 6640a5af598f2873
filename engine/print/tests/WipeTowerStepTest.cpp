#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/PurgeTower.hpp"
#include "engine/print/ToolChangePlan.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

// A print whose one region prints walls and infill with the given filaments.
struct WipeTowerPrint : ::testing::Test {
    Print print;
    // The fixture owns the region while print holds a plain pointer to it.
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
            // front() and back() need a non-empty list, so a test calls use_filaments before the
            // plan is built.
            plan.first_extruder = layer.extruders.front();
            plan.last_extruder = layer.extruders.back();
            return plan;
        });
    }

    // Also resets the filament types to PLA and PC, so a test that wants other types has to set
    // them after this call.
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
        // Members are destroyed in reverse order, region before print, so the pointer is taken out
        // of the print first.
        print.regions().clear();
        set_tool_plan_construction(nullptr);
    }
};

// Records how the step drives the tower.
struct RecordingTower final : PurgeTower {
    // A reference to the test's own list, because the tower is handed over to the step and the log
    // has to be readable afterwards. The list must outlive the tower.
    std::vector<std::string>& calls;
    explicit RecordingTower(std::vector<std::string>& c) : calls(c) {}
    void set_extruder(size_t index, const PrintConfig&) override {
        calls.push_back("set_extruder " + std::to_string(index));
    }
    void plan_tool_change(float z, float, uint32_t from, uint32_t to, float wipe,
                          float purge) override {
        calls.push_back("plan " + std::to_string(z).substr(0, 3) + " " + std::to_string(from) +
                        "->" + std::to_string(to) + " " + std::to_string(int(wipe)) + " " +
                        std::to_string(int(purge)));
    }
    void set_last_layer_fill(bool) override { calls.push_back("no fill"); }
    void generate(std::vector<std::vector<ToolChangeBlock>>& result) override {
        calls.push_back("generate");
        // One entry for the single tower layer of the fixture's plan.
        result.resize(1);
    }
    void move_to_layer(float z, float) override {
        calls.push_back("move_to_layer " + std::to_string(z).substr(0, 3));
    }
    bool layer_full() const override { return true; }
    ToolChangeBlock final_tool_change() override {
        calls.push_back("final");
        ToolChangeBlock block;
        block.gcode = "final\n";
        return block;
    }
    // Fixed numbers that the test looks for again in the results and the footprint, such as depth
    // 12.5, width 35 and y position 220.
    float depth() const override { return 12.5f; }
    float brim_width_used() const override { return 3.f; }
    float height() const override { return 0.2f; }
    float width() const override { return 35.f; }
    float layer_height() const override { return 0.2f; }
    std::pair<float, float> position() const override { return {15.f, 220.f}; }
    std::vector<float> used_filament() const override { return {1.f, 2.f}; }
    int32_t tool_change_count() const override { return 1; }
    std::vector<std::pair<float, float>> depth_by_height() const override { return {}; }
};

TEST_F(WipeTowerPrint, DrivesTheTowerThroughEveryChange) {
    std::vector<std::string> calls;
    bool asked_mirel = false;
    set_purge_tower_factory([&](const Print&, bool mirel, uint32_t first, float height) {
        asked_mirel = mirel;
        calls.push_back("make " + std::to_string(first) + " " +
                        std::to_string(height).substr(0, 3));
        return std::make_unique<RecordingTower>(calls);
    });
    use_filaments(1, 2);
    // Two filaments by two, one row per filament purged from: 0 to 1 needs 140, 1 to 0 needs 150.
    print.config().flush_volumes_matrix.values = {0, 140, 150, 0};
    print.config().flush_multiplier.value = 1;
    print.config().prime_volume.value = 45;
    print.set_vendor_printer(true);
    print.make_wipe_tower();
    // The factory refers to local variables of this test, so it must be gone before they are. The
    // next test also relies on no generator being set.
    set_purge_tower_factory(nullptr);
    EXPECT_TRUE(asked_mirel);
    // No objects take purge here: the tower purges the whole flush.
    const std::vector<std::string> expected = {
        "make 0 0.2",           "set_extruder 0", "set_extruder 1",    "plan 0.2 0->0 0 0",
        "plan 0.2 0->1 45 140", "generate",       "move_to_layer 0.2", "final"};
    EXPECT_EQ(calls, expected);
    const WipeTowerResults& results = print.wipe_tower_results();
    EXPECT_EQ(results.tool_change_count, 1);
    EXPECT_EQ(results.depth, 12.5f);
    ASSERT_TRUE(results.final_purge);
    EXPECT_EQ(results.final_purge->gcode, "final\n");
    EXPECT_EQ(print.wipe_tower_footprint().width, 35.f);
    EXPECT_EQ(print.wipe_tower_footprint().position_y, 220.f);
}

TEST_F(WipeTowerPrint, WithoutATowerGeneratorTheStepFailsClearly) {
    use_filaments(1, 2);
    EXPECT_THROW(print.make_wipe_tower(), RuntimeError);
    // Once the print is cancelled, the cancellation is reported rather than the absent generator.
    print.cancel();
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
    // The types are PLA and PC again, the pair refused above, but walls and infill now share
    // filament 1. Filaments that are loaded but not used do not count.
    use_filaments(1, 1);
    EXPECT_TRUE(print.check_filament_temperature_mix().empty());
}

} // namespace
} // namespace Plyvex
