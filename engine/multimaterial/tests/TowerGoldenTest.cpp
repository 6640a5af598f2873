// Both towers' blocks for three filaments over twenty layers, byte for byte. After an
// intended change, regenerate with PLYVEX_UPDATE_GOLDEN=1 and review the difference.

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/multimaterial/RammingWipeTower.hpp"
#include "engine/multimaterial/WipeTower.hpp"
#include "engine/multimaterial/tests/TowerTestConfig.hpp"
#include "engine/multimaterial/tests/TowerTestTags.hpp"
#include "testing/FileBytes.hpp"
#include "testing/TestSourceDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace Plyvex {
namespace {

// Makes the shared three filaments unequal: only filament 2 is soluble, and filaments 0 and 2 use
// multitool ramming. A change here can alter both golden files.
PrintConfig golden_tower_config() {
    PrintConfig config = tower_test_three_filaments();
    config.filament_soluble.values = {0, 0, 1};
    config.filament_max_volumetric_speed.values = {12, 8, 0};
    config.filament_multitool_ramming.values = {1, 0, 1};
    config.filament_multitool_ramming_flow.values = {10, 10, 8};
    config.filament_multitool_ramming_volume.values = {10, 10, 12};
    config.wipe_tower_cone_angle.value = 30;
    return config;
}

// Layer i changes 0 -> 1 -> 2 -> 0 on even layers, 0 -> 1 on odd ones, with one
// layer without changes.
template <class Plan>
void golden_tower_plan(Plan&& plan) {
    for (int i = 0; i < 20; ++i) {
        const float z = 0.2f * float(i + 1);
        // A plan from tool 0 to itself with no volume announces the layer, so layer 7 is planned
        // even though it has no change.
        plan(z, 0u, 0u, 0.f);
        if (i == 7)
            continue;
        plan(z, 0u, 1u, 70.f);
        if (i % 2 == 0) {
            plan(z, 1u, 2u, 90.f);
            // Even layers return to tool 0 here and odd ones in the branch below, so the next
            // layer can again start from 0.
            plan(z, 2u, 0u, 110.f);
        } else {
            plan(z, 1u, 0u, 60.f);
        }
    }
}

std::string golden_tower_text(const std::vector<std::vector<ToolChangeBlock>>& layers,
                              const ToolChangeBlock& last) {
    // Each block gets a heading with its layer and index, so a line number from a failed
    // comparison can be traced to the block it falls in.
    std::string text;
    for (size_t i = 0; i < layers.size(); ++i)
        for (size_t j = 0; j < layers[i].size(); ++j)
            text += "=== layer " + std::to_string(i) + " block " + std::to_string(j) + "\n" +
                    layers[i][j].gcode;
    return text + "=== final\n" + last.gcode;
}

void golden_tower_compare(const std::string& name, const std::string& text) {
    const auto path = testing_support::test_source_dir() / "golden" / name;
    // In update mode the text is written and nothing is compared, so the test passes whatever the
    // text holds.
    if (std::getenv("PLYVEX_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    const std::string expected = testing_support::file_bytes(path.string());
    // An empty golden text fails here, before it is compared.
    ASSERT_FALSE(expected.empty()) << path;
    if (text == expected)
        return;
    size_t line = 1, at = 0;
    for (; at < text.size() && at < expected.size() && text[at] == expected[at]; ++at)
        line += text[at] == '\n';
    FAIL() << name << " differs from line " << line;
}

TEST(TowerGolden, WipeTowerThreeFilamentsTwentyLayers) {
    TowerTagsInstalled tags;
    const PrintConfig config = golden_tower_config();
    // The height of 4 mm matches the plan, 20 layers of 0.2 mm.
    WipeTower tower(config, 0, 0, 4.f);
    for (size_t i = 0; i < 3; ++i)
        tower.add_filament(i, config);
    // This tower takes a second purge amount, here 1.5 times the volume; the ramming tower takes
    // the volume alone.
    golden_tower_plan([&](float z, uint32_t from, uint32_t to, float volume) {
        tower.plan_purge(z, 0.2f, from, to, volume, volume * 1.5f);
    });
    std::vector<std::vector<ToolChangeBlock>> layers;
    tower.generate_blocks(layers);
    // The final block belongs one layer above the last planned height of 4.0 mm, so the tower
    // moves to 4.2 mm once the planned blocks exist.
    tower.begin_layer(4.2f, 0.2f);
    golden_tower_compare("wipe_tower_3f20l.gcode",
                         golden_tower_text(layers, tower.final_tool_change()));
}

TEST(TowerGolden, RammingTowerThreeFilamentsTwentyLayers) {
    // The spaced tag set, read at write time.
    set_tower_tag_source(&tower_test_spaced_tag);
    const PrintConfig config = golden_tower_config();
    const PrintRegionConfig region;
    RammingWipeTower tower(config, region, 0, 0);
    for (size_t i = 0; i < 3; ++i)
        tower.add_filament(i, config);
    golden_tower_plan([&](float z, uint32_t from, uint32_t to, float volume) {
        tower.plan_purge(z, 0.2f, from, to, volume);
    });
    std::vector<std::vector<ToolChangeBlock>> layers;
    tower.generate_blocks(layers);
    tower.set_layer(4.2f, 0.2f);
    const std::string text = golden_tower_text(layers, tower.final_tool_change());
    // All text has been produced by now, so the source can be cleared before the comparison, which
    // may fail.
    set_tower_tag_source(nullptr);
    golden_tower_compare("ramming_tower_3f20l.gcode", text);
}

} // namespace
} // namespace Plyvex
