/*
 * Checks the result record of a G-code analysis as a plain value: what a reset clears and what it
 * leaves, whether a copy stands on its own, and whether tool changes are counted correctly from
 * several threads. The first two tests start from one filled record whose values differ from the
 * defaults, so a field that was wrongly kept or wrongly cleared is noticed.
 */
#include "engine/gcode/GCodeProcessorResult.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace Plyvex {
namespace {

// Sets fields from both groups, those that reset clears and those that it keeps. A new field
// belongs here with a value other than its default, or the reset test cannot tell the two outcomes
// apart.
GCodeProcessorResult filled_result() {
    GCodeProcessorResult result;
    result.id = 7;
    result.filename = "a.gcode";
    result.path_conflict = PathConflictReport();
    result.path_conflict->layer = 3;
    GCodeMoveRecord arc;
    arc.type = MoveType::Extrude;
    arc.path_type = MovePathType::ArcClockwise;
    // The count must match the points stored in the shared arc_points list below, since the move
    // itself holds no points.
    arc.arc_points_count = 2;
    result.moves = {GCodeMoveRecord(), arc};
    result.arc_points = {{1, 2, 3}, {4, 5, 6}};
    result.line_end_offsets = {3, 9};
    result.printable_area = {{0, 0}, {200, 0}, {200, 200}};
    result.reserved_flag = result.has_object_labels = true;
    result.timelapse_warning = 2;
    result.traditional_timelapse_ok = false;
    result.printable_height = 250;
    result.preset_ids = {"p", {"f1", "f2"}, "m"};
    result.tool_count = 2;
    result.tool_colors = {"#FFFFFF", "#000000"};
    // Chosen apart from the default of 1.75, so that the five default slots after a reset cannot
    // be mistaken for leftovers.
    result.filament_diameters = {2.85f, 2.85f};
    result.filament_vitrification_temperatures = {60, 70};
    result.statistics.modes[0].time = 100;
    // The pair is metres and then grams; the copy test reads back the 4.5 as grams.
    result.statistics.filament_per_role[4] = {1.5, 4.5};
    result.custom_gcode_items = {CustomGCodeItem{1, 0, 1, "#FF0000", ""}};
    result.spiral_layers = {{2.f, {1, 1}}};
    result.warnings = {SlicingNotice{1, "text", "1001C001", {"x"}}};
    result.filament_printability = {false, "plate", 1};
    result.nozzle_type = 2;
    result.bed_type = 1;
    return result;
}

// Goes through the cleared fields first and the kept ones after them. A processor that reuses a
// result has to set the kept ones itself.
TEST(GCodeProcessorResult, ResetClearsTheAnalysisAndKeepsIdentity) {
    GCodeProcessorResult result = filled_result();
    result.reset();

    EXPECT_TRUE(result.moves.empty());
    EXPECT_TRUE(result.line_end_offsets.empty());
    EXPECT_TRUE(result.printable_area.empty());
    EXPECT_FALSE(result.reserved_flag);
    EXPECT_FALSE(result.has_object_labels);
    EXPECT_EQ(result.timelapse_warning, 0);
    EXPECT_EQ(result.printable_height, 0);
    EXPECT_TRUE(result.preset_ids.print.empty() && result.preset_ids.filament.empty());
    EXPECT_EQ(result.tool_count, 0u);
    EXPECT_TRUE(result.tool_colors.empty());
    // Five slots of defaults while no tool is known.
    EXPECT_EQ(result.filament_diameters, std::vector<float>(5, 1.75f));
    EXPECT_EQ(result.required_nozzle_hrc, std::vector<int32_t>(5, 0));
    EXPECT_EQ(result.filament_densities, std::vector<float>(5, 1.245f));
    EXPECT_EQ(result.filament_costs, std::vector<float>(5, 29.99f));
    EXPECT_TRUE(result.custom_gcode_items.empty() && result.spiral_layers.empty());
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_TRUE(result.filament_printability.printable);
    EXPECT_EQ(result.filament_printability.filament_id, -1);

    // Left for the processor and its finalisation to set.
    EXPECT_EQ(result.id, 7u);
    EXPECT_EQ(result.filename, "a.gcode");
    // Stops the test if the report is gone, because the next line reads through it.
    ASSERT_TRUE(result.path_conflict);
    EXPECT_EQ(result.path_conflict->layer, 3);
    EXPECT_FALSE(result.traditional_timelapse_ok);
    EXPECT_EQ(result.filament_vitrification_temperatures, (std::vector<int32_t>{60, 70}));
    EXPECT_EQ(result.statistics.modes[0].time, 100);
    EXPECT_EQ(result.nozzle_type, 2);
    EXPECT_EQ(result.bed_type, 1);
}

TEST(GCodeProcessorResult, CopyIsDeepAndStatisticsResetEmptiesEverything) {
    const GCodeProcessorResult source = filled_result();
    GCodeProcessorResult copy;
    // Assigns to an existing object, so it is the assignment operator that is tested, not the copy
    // constructor.
    copy = source;
    EXPECT_EQ(copy.moves.size(), 2u);
    // Looks the points up through the copy, which shows that the move's range still fits the
    // copy's own list.
    EXPECT_EQ(copy.arc_points_of(copy.moves[1]).size(), 2u);
    EXPECT_EQ(copy.preset_ids.filament, source.preset_ids.filament);
    EXPECT_EQ(copy.warnings[0].error_code, "1001C001");
    EXPECT_EQ(copy.statistics.filament_per_role.at(4).grams, 4.5);
    EXPECT_EQ(copy.bed_type, 1);

    // Fills statistics that the shared record leaves empty; otherwise their reset would have
    // nothing to clear.
    copy.statistics.color_change_volumes = {1, 2};
    copy.statistics.modes[1].time_by_layer = {3};
    copy.statistics.tool_change_count = 4;
    copy.statistics.reset();
    EXPECT_TRUE(copy.statistics.color_change_volumes.empty());
    EXPECT_TRUE(copy.statistics.filament_per_role.empty());
    EXPECT_EQ(copy.statistics.modes[0].time, 0);
    EXPECT_TRUE(copy.statistics.modes[1].time_by_layer.empty());
    EXPECT_EQ(copy.statistics.tool_change_count, 0);
    // The source keeps its 100 s after the copy's statistics were reset, so the two share no
    // storage there.
    EXPECT_EQ(source.statistics.modes[0].time, 100);
}

// Four threads add 1000 each. An unguarded counter could lose additions and end below 4000, though
// not on every run, so a single pass proves little.
TEST(GCodeProcessorResult, ToolChangesCountedUnderTheLockFromSeveralThreads) {
    GCodeProcessorResult result;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                result.count_tool_change();
        });
    // The threads use the result by reference and must be joined before it is read; destroying a
    // thread that is still joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(result.tool_change_count(), 4000);
}

} // namespace
} // namespace Plyvex
