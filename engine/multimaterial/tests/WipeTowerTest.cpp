/*
 * Plans small wipe towers and checks the depths, line spacing, feedrates, brim and block structure
 * that follow. The fixture holds one config, which a test changes before it calls tower() or
 * planned(), because the towers are built from it there. After that come the plan_purge calls,
 * from the bottom layer up, and then either generate_blocks for the whole tower or plan_depths,
 * begin_layer and make_tool_change by hand. The free helpers work back from G-code text or preview
 * extrusions to numbers that can be compared.
 */
#include "engine/multimaterial/WipeTower.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/multimaterial/TowerDepths.hpp"
#include "engine/multimaterial/tests/TowerTestTags.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Plyvex {
namespace {

// Purge volume (mm³) that makes `lines` purge lines of `length` mm at layer height h.
float wipe_tower_test_volume(float lines, float length, float h) {
    // Works back from line count to volume, with (0.5 - h * 0.2146) * h as a line's cross-section.
    // Half a line is left off so that rounding up gives exactly `lines`. For 20 lines of 34 mm at
    // h 0.2 this is 663 mm times 0.0914 mm², about 60.6 mm³.
    return (lines - 0.5f) * length * (0.5f - h * 0.21460181f) * h;
}

struct WipeTowerPlans : ::testing::Test {
    TowerTagsInstalled tags;
    PrintConfig config;

    WipeTowerPlans() {
        config.filament_type.values = {"PLA", "PETG", "PVA"};
        config.filament_soluble.values = {0, 0, 0};
        config.filament_is_support.values = {0, 0, 0};
        config.filament_diameter.values = {1.75, 1.75, 1.75};
        config.filament_max_volumetric_speed.values = {0, 0, 0};
        config.nozzle_diameter.values = {0.4, 0.4, 0.4};
        config.wipe_tower_x.values = {15};
        config.wipe_tower_y.values = {220};
        config.prime_tower_width.value = 35;
        config.prime_tower_brim_width.value = 3;
        config.travel_speed.value = 200;
        config.initial_layer_speed.value = 50;
        config.wipe_tower_no_sparse_layers.value = false;
        config.timelapse_type.value = tlTraditional;
    }

    // from_tool is the tool in use before the first change. It need not be one of the added
    // filaments; one test passes 7.
    WipeTower tower(float height, uint32_t from_tool = 0) {
        WipeTower t(config, 0, from_tool, height);
        for (size_t i = 0; i < config.filament_type.values.size(); ++i)
            t.add_filament(i, config);
        return t;
    }

    // `layers` layers 0.2 mm high; each changes tool per `changes` (from, to) with
    // `volume` mm³.
    WipeTower planned(size_t layers, const std::vector<std::pair<uint32_t, uint32_t>>& changes,
                      float volume) {
        WipeTower t = tower(0.2f * float(layers), changes.empty() ? 0 : changes.front().first);
        for (size_t i = 0; i < layers; ++i) {
            const float z = 0.2f * float(i + 1);
            const uint32_t first = changes.empty() ? 0 : changes.front().first;
            // Going from a tool to itself registers the layer without a change, so a plan with no
            // changes still has layers.
            t.plan_purge(z, 0.2f, first, first, 0.f, 0.f);
            for (const auto& [from, to] : changes)
                t.plan_purge(z, 0.2f, from, to, volume, volume * 2.f);
        }
        return t;
    }
};

TEST(WipeTowerDepths, LowerLayersRiseToTheLayerAboveUnlessTwoLinesDeeper) {
    std::vector<float> depths;
    // The 6 mm layer rises to the 10 mm layer above it, while the 4 mm layer on top has nothing
    // above and stays. The returned value is the deepest layer plus one 0.5 mm line.
    EXPECT_FLOAT_EQ(settle_tower_depths({6.f, 10.f, 4.f}, 0.5f, 0.f, depths), 10.5f);
    EXPECT_EQ(depths, (std::vector<float>{10.f, 10.f, 4.f}));
    // Here the lower layer is 1 mm deeper, which is two lines of 0.5 mm, so both keep their
    // depths.
    EXPECT_FLOAT_EQ(settle_tower_depths({8.f, 7.f}, 0.5f, 0.f, depths), 8.5f);
    EXPECT_EQ(depths, (std::vector<float>{8.f, 7.f}));
    // The minimum of 20 mm lifts even layers that need no depth.
    EXPECT_FLOAT_EQ(settle_tower_depths({0.f, 0.f}, 0.5f, 20.f, depths), 20.5f);
    EXPECT_EQ(depths, (std::vector<float>{20.f, 20.f}));
    // Without any depth the result is 0; the extra line is not added.
    EXPECT_EQ(settle_tower_depths({0.f, 0.f}, 0.5f, 0.f, depths), 0.f);
}

TEST_F(WipeTowerPlans, PlanningMergesHeightsAndSkipsNarrowTowers) {
    WipeTower t = tower(10.f);
    t.plan_purge(0.2f, 0.2f, 0, 0, 0.f, 0.f);
    // The two heights differ by 0.0005 mm and count as one layer, so the change joins the entry
    // made by the call before.
    t.plan_purge(0.2005f, 0.2f, 0, 1, 20.f, 30.f);
    ASSERT_EQ(t.plan().size(), 1u);
    ASSERT_EQ(t.plan()[0].changes.size(), 1u);
    // 20 mm³ at 0.2 mm: 218.8 mm of line, 7 lines of 34 mm.
    EXPECT_FLOAT_EQ(t.plan()[0].changes[0].depth_needed, 3.5f);
    // The depth comes from the 20 mm³, while the purge amount of 30 is carried along as given.
    EXPECT_FLOAT_EQ(t.plan()[0].changes[0].purge_amount, 30.f);

    config.prime_tower_width.value = 1.0;
    WipeTower narrow = tower(10.f);
    narrow.plan_purge(0.2f, 0.2f, 0, 1, 20.f, 30.f);
    // The layer itself is still entered and only its change is dropped, so plan()[0] exists.
    EXPECT_TRUE(narrow.plan()[0].changes.empty());
}

TEST_F(WipeTowerPlans, TallTowersSpreadPurgeLinesAndTheFirstLayerPurgesMore) {
    // 175 mm high: 30 mm minimum depth; the deepest layer needs 20 lines = 10 mm.
    WipeTower t = tower(175.f);
    const float volume = wipe_tower_test_volume(20.f, 34.f, 0.2f);
    t.plan_purge(0.2f, 0.2f, 0, 1, volume, 0.f);
    t.plan_purge(0.4f, 0.2f, 1, 0, volume, 0.f);
    t.plan_depths();
    // The 30 mm minimum divided by the 10 mm needed gives 3.
    EXPECT_FLOAT_EQ(t.spacing_factor(), 3.f);
    const TowerToolChange& first = t.plan()[0].changes[0];
    const float length = 19.5f * 34.f;
    // The first layer fills the added depth with more lines instead of wider gaps: 663 * 3 / 34 is
    // 58.5, rounded down to 58 full lines, and 58 * 0.5 mm is the 29 mm expected next.
    EXPECT_NEAR(first.purge_length, std::floor(length * 3.f / 34.f) * 34.f, 1e-2);
    EXPECT_FLOAT_EQ(first.depth_needed, 29.f);
    // The second layer spreads its 20 lines instead: 20 * 0.5 * 3 = 30 mm.
    EXPECT_FLOAT_EQ(t.plan()[1].changes[0].depth_needed, 30.f);
    EXPECT_FLOAT_EQ(t.plan()[1].spacing_factor, 3.f);
}

TEST_F(WipeTowerPlans, NoPurgeGivesAFlatTowerNeverNaN) {
    // The values select the case: 0 plans changes without volume, 20 plans no changes at all and
    // its volume goes unused. In both the needed depth is 0, where a spacing ratio could become 0
    // / 0.
    for (const float volume : {0.f, 20.f}) {
        WipeTower t = volume == 0.f ? planned(3, {{0, 1}}, 0.f) : planned(3, {}, volume);
        std::vector<std::vector<ToolChangeBlock>> result;
        t.generate_blocks(result);
        EXPECT_EQ(t.depth(), 0.f) << volume;
        EXPECT_FALSE(std::isnan(t.spacing_factor())) << volume;
        if (volume != 0.f) {
            EXPECT_TRUE(result.empty());
        }
    }
}

// The feedrates of the purge lines of the tool change on a later layer.
std::vector<int> wipe_tower_test_purge_feeds(const std::string& text) {
    std::vector<int> feeds;
    // If the marker is absent, find returns npos and substr throws, which fails the test.
    const size_t wipe = text.find("; CP TOOLCHANGE WIPE");
    std::istringstream lines(text.substr(wipe));
    std::string line;
    while (std::getline(lines, line) && line.find(" WIPE_TOWER_END") == std::string::npos) {
        const size_t f = line.find(" F");
        // A line without an F word keeps the previous feedrate and is skipped, so the list holds
        // the written speeds and not one entry per purge line.
        if (line.starts_with("G1") && line.find(" E") != std::string::npos &&
            f != std::string::npos)
            feeds.push_back(std::stoi(line.substr(f + 2)));
    }
    return feeds;
}

TEST_F(WipeTowerPlans, PurgeLinesSpeedUpLineByLine) {
    WipeTower t = planned(3, {{0, 1}, {1, 0}}, 60.f);
    std::vector<std::vector<ToolChangeBlock>> result;
    t.generate_blocks(result);
    ASSERT_EQ(result.size(), 3u);
    const std::vector<int> feeds = wipe_tower_test_purge_feeds(result[1][0].gcode);
    // Keeps the range of six taken below inside the vector.
    ASSERT_GE(feeds.size(), 6u);
    // After three slow values the feedrate jumps to 4200 and then rises by 50 per step.
    EXPECT_EQ(std::vector<int>(feeds.begin(), feeds.begin() + 6),
              (std::vector<int>{1584, 1800, 2198, 4200, 4250, 4300}));
    // The first layer runs at the first-layer speed: 50 mm/s, so F990 first.
    EXPECT_EQ(wipe_tower_test_purge_feeds(result[0][0].gcode).front(), 990);
}

TEST_F(WipeTowerPlans, SparseGridColumnsStandEightMillimetresApart) {
    // Deep layers (soluble-free): the grid on layer 2 is sparse.
    WipeTower t = planned(3, {{0, 1}}, 20.f);
    // 400 mm³ make about 4376 mm of line, or 129 lines of 34 mm, so this layer needs 64.5 mm of
    // depth and the layers below rise with it.
    t.plan_purge(0.8f, 0.2f, 1, 0, 400.f, 0.f); // a deep layer above widens the tower
    std::vector<std::vector<ToolChangeBlock>> result;
    t.generate_blocks(result);
    const std::string& text = result[1].back().gcode;
    const size_t begin = text.find("; CP EMPTY GRID START");
    const size_t end = text.find("; CP EMPTY GRID END");
    ASSERT_NE(begin, std::string::npos);
    std::istringstream lines(text.substr(begin, end - begin));
    std::string line;
    std::vector<std::string> columns;
    // A column is reached by a travel in X, which has no E word. The number is cut out from behind
    // "G1 X" up to the next space.
    while (std::getline(lines, line))
        if (line.starts_with("G1 X") && line.find(" E") == std::string::npos)
            columns.push_back(line.substr(4, line.find(' ', 4) - 4));
    EXPECT_EQ(columns, (std::vector<std::string>{"9.500", "17.500", "25.500", "33.500"}));
}

// Leftmost extruded x of a block: the outermost brim loop.
float wipe_tower_test_left_edge(const ToolChangeBlock& block) {
    // A block without extrusions returns 1e9, which drops out when a minimum is taken over several
    // blocks.
    float left = 1e9f;
    for (const BlockExtrusion& e : block.preview_extrusions)
        left = std::min(left, e.x);
    return left;
}

TEST_F(WipeTowerPlans, BrimOfSevenLoopsThenFiveDownToOne) {
    WipeTower t = planned(8, {{0, 1}, {1, 0}}, 30.f);
    std::vector<std::vector<ToolChangeBlock>> result;
    t.generate_blocks(result);
    ASSERT_EQ(result.size(), 8u);
    const float spacing = 0.5f - 0.2f * 0.21460183f;
    // Seven loops are needed because 3 mm / 0.457 mm is 6.56. The extra half spacing reaches from
    // the centre of the outermost loop to its edge, giving about 3.43 mm.
    EXPECT_NEAR(t.brim_width_used(), 7.5f * spacing, 1e-4);
    const int expected[] = {7, 5, 4, 3, 2, 1, 0, 0};
    for (size_t i = 0; i < 8; ++i) {
        // Layer 0's outer wall lies at x 0, the brim loops outside it.
        float left = 0;
        for (const ToolChangeBlock& block : result[i])
            left = std::min(left, wipe_tower_test_left_edge(block));
        // Extrusion points lie on line centres, so whole spacings count here: layer 0 reaches
        // -3.20 mm and layer 1 reaches -2.29 mm.
        EXPECT_NEAR(left, -float(expected[i]) * spacing, 1e-3) << "layer " << i;
    }
}

TEST_F(WipeTowerPlans, ToolChangeBlocksAndTheFinalBlock) {
    WipeTower t = planned(2, {{0, 1}}, 20.f);
    std::vector<std::vector<ToolChangeBlock>> result;
    t.generate_blocks(result);
    ASSERT_EQ(result.size(), 2u);
    const ToolChangeBlock& change = result[0][0];
    EXPECT_NE(change.gcode.find("; CP TOOLCHANGE START\n; toolchange #1\n; material : PLA -> "
                                "PETG\n;--------------------\nM220 S100\n; WIPE_TOWER_START\n"
                                "[filament_end_gcode]\n[change_filament_gcode]\n"
                                "[filament_start_gcode]\nG4 S0\n"),
              std::string::npos)
        << change.gcode;
    EXPECT_EQ(change.initial_tool, 0);
    EXPECT_EQ(change.new_tool, 1);
    // planned() passes twice the volume as the purge amount, so 20 mm³ show up as 40.
    EXPECT_FLOAT_EQ(change.purge_volume, 40.f);
    EXPECT_GT(change.duration, 0.f);
    EXPECT_FALSE(change.preview_extrusions.empty());
    // Both layers change to PETG; the first change's purge and every finish print with it.
    EXPECT_EQ(t.tool_change_count(), 2);
    // Nothing is booked to PLA because whatever is drawn on the tower comes after the change.
    EXPECT_EQ(t.used_filament()[0], 0.f);
    EXPECT_GT(t.used_filament()[1], 0.f);

    // The planned layers end at 0.4 mm, so the final block is made one layer higher.
    t.move_to_layer(0.6f, 0.2f);
    const ToolChangeBlock last = t.final_tool_change();
    EXPECT_EQ(last.gcode.find("WIPE_TOWER_START"), std::string::npos);
    EXPECT_EQ(last.gcode.find("material"), std::string::npos);
    EXPECT_NE(last.gcode.find("M220 S100\nG1 F12000\nG4 S0\nG92 E0\n; CP TOOLCHANGE END\n"
                              ";------------------\n\n\n"),
              std::string::npos)
        << last.gcode;
    // The final block does not count as a tool change.
    EXPECT_EQ(t.tool_change_count(), 2);
}

TEST_F(WipeTowerPlans, AnUnknownCurrentToolIsNamedNoneAndBooksNothing) {
    // Only tools 0 to 2 have filaments, so tool 7 has no material name and no usage entry of its
    // own.
    WipeTower t = tower(1.f, 7);
    t.plan_purge(0.2f, 0.2f, 7, 7, 0.f, 0.f);
    // These calls take the place of generate_blocks, so that a single change can be requested that
    // was never planned.
    t.plan_depths();
    t.begin_layer(0.2f, 0.2f);
    const ToolChangeBlock block = t.make_tool_change(2, false, false);
    EXPECT_NE(block.gcode.find("; material : (NONE) -> PVA\n"), std::string::npos);
    EXPECT_EQ(block.initial_tool, 7);
    EXPECT_EQ(block.new_tool, 2);
    // The unplanned change still draws its one purge line, with the new tool.
    EXPECT_GT(t.used_filament()[2], 0.f);
    EXPECT_EQ(t.used_filament()[0] + t.used_filament()[1], 0.f);
}

TEST_F(WipeTowerPlans, SolubleChangesPutTheFinishInFront) {
    config.filament_soluble.values = {0, 0, 1};
    // Each layer goes from PLA to soluble PVA and then to PETG, so its last change brings a
    // filament that can print the finish.
    WipeTower t = planned(2, {{0, 2}, {2, 1}}, 20.f);
    std::vector<std::vector<ToolChangeBlock>> result;
    t.generate_blocks(result);
    // Layer 0 ends with PETG: that change carries the finish with its brim.
    ASSERT_EQ(result[0].size(), 2u);
    // The brim lies at negative x, so the left edge tells which block contains the finish.
    EXPECT_GE(wipe_tower_test_left_edge(result[0][0]), 0.f);
    EXPECT_LT(wipe_tower_test_left_edge(result[0][1]), 0.f);

    WipeTower only_soluble = planned(2, {{0, 2}}, 20.f);
    result.clear();
    only_soluble.generate_blocks(result);
    ASSERT_EQ(result[0].size(), 1u);
    // The finish comes first, merged in front of the change.
    EXPECT_TRUE(result[0][0].finishes_layer);
    // The one change goes to soluble PVA, so the finish with its brim has to be drawn while PLA is
    // still loaded.
    EXPECT_LT(wipe_tower_test_left_edge(result[0][0]), 0.f);
    EXPECT_LT(result[0][0].gcode.find(" WIPE_TOWER_END"),
              result[0][0].gcode.find("CP TOOLCHANGE START"));
}

} // namespace
} // namespace Plyvex
