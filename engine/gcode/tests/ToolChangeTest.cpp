#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/gcode/ToolChangeVariables.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace Plyvex::export_test {
namespace {

using testing::HasSubstr;

class ToolChange : public testing::Test {
protected:
    void SetUp() override {
        print.set("nozzle_temperature", "210,230");
        print.set("nozzle_temperature_initial_layer", "215,235");
        print.set("filament_diameter", "1.75,1.75");
        print.set("filament_max_volumetric_speed", "12,10");
        print.set("purge_in_prime_tower", "0");
        // The writer's comments are process-wide; the texts below are without them.
        comment_gcode_lines = false;
    }
    void TearDown() override { comment_gcode_lines = saved_comments; }
    // A generator as the start sequence leaves it: tools 0 and 1, none selected.
    void ready(GCodeComposer& composer) {
        composer.config.apply_all(print.full(), true);
        composer.writer.configure_from_print(print.config());
        composer.set_extruders({0, 1});
        composer.prepare_template_parser(print);
        composer.templates.bind_writer(composer.writer);
    }
    // The change to `to` with `change_gcode` as the change-filament template.
    std::string change(GCodeComposer& composer, unsigned to, const std::string& change_gcode,
                       double print_z = 0.4) {
        composer.config.change_filament_gcode.value = change_gcode;
        return composer.change_extruder(to, print_z, false);
    }

    TestPrint print;
    bool saved_comments = comment_gcode_lines;
};

TEST_F(ToolChange, TheToolInUseWritesNothingAndCountsNothing) {
    GCodeComposer composer;
    ready(composer);
    change(composer, 0, "; change");
    EXPECT_EQ(composer.toolchange_count, 1);
    EXPECT_EQ(change(composer, 0, "; change"), "");
    EXPECT_EQ(composer.toolchange_count, 1);
    EXPECT_EQ(composer.writer.current_extruder()->id(), 0u);
}

TEST_F(ToolChange, TheFirstChangeHasNoPreviousFilament) {
    print.set("prime_volume", "300");
    GCodeComposer composer;
    ready(composer);
    const std::string text =
        change(composer, 1,
               "; prev [previous_extruder] next [next_extruder] old [old_filament_temp] new "
               "[new_filament_temp] feed [old_filament_e_feedrate] {flush_length_1} "
               "{flush_length_2} {flush_length_3} {flush_length_4} {flush_length} n "
               "[toolchange_count]");
    EXPECT_THAT(text, HasSubstr("; prev -1 next 1 old 0 new 230 feed 200 0 0 0 0 0 n 1\n"
                                ";_FORCE_RESUME_FAN_SPEED\nT1\n"));
    // One extruder feeding several filaments heats the new one without a tower.
    EXPECT_THAT(text, HasSubstr("T1\nM104 S235 ; set nozzle temperature\n"));
    EXPECT_FALSE(composer.writer.position_known);
}

TEST_F(ToolChange, TheSecondChangeDescribesBothFilaments) {
    print.set("prime_volume", "270");
    print.set("filament_end_gcode", "M117 end [current_extruder]");
    print.set("filament_start_gcode", "M117 start [current_extruder]");
    GCodeComposer composer;
    ready(composer);
    change(composer, 0, "");
    const std::string text =
        change(composer, 1,
               "; prev [previous_extruder] old [old_filament_temp] new [new_filament_temp] "
               "feed [old_filament_e_feedrate]/[new_filament_e_feedrate]");
    // 60 × 12 / 2.405 and 60 × 10 / 2.405, whole.
    EXPECT_THAT(text, HasSubstr("M117 end 0\n; prev 0 old 210 new 230 feed 299/249\n"
                                ";_FORCE_RESUME_FAN_SPEED\nT1\n"));
    EXPECT_THAT(text, testing::EndsWith("T1\nM104 S235 ; set nozzle temperature\nM117 start 1\n"));
    EXPECT_EQ(composer.toolchange_count, 2);
}

TEST_F(ToolChange, TheFlushIsSplitInPartsOfAbout135Cubic) {
    const struct {
        float volume;
        int parts;
    } cases[] = {{270, 2}, {1000, 4}, {60, 0}, {202.5f, 2}, {0, 0}};
    for (const auto& c : cases) {
        ToolChangeVariables v;
        v.flush_volume = c.volume;
        v.flush_length = 12;
        const DynamicConfig config = v.to_config(true);
        for (int i = 1; i <= 4; ++i) {
            const double part =
                config.option<ConfigOptionFloat>("flush_length_" + std::to_string(i))->value;
            EXPECT_FLOAT_EQ(part, i <= c.parts ? 12. / c.parts : 0.) << c.volume << " part " << i;
        }
        EXPECT_FLOAT_EQ(config.option<ConfigOptionFloat>("flush_length")->value, 12.) << c.volume;
        EXPECT_FLOAT_EQ(config.option<ConfigOptionFloat>("first_flush_volume")->value, 6.)
            << c.volume;
    }
    // Through a change: 270 mm³ of 1.75 mm filament in two halves.
    print.set("prime_volume", "270");
    GCodeComposer composer;
    ready(composer);
    change(composer, 0, "");
    const std::string text = change(composer, 1, "; {flush_length_1} {flush_length_3}");
    const double length = 270 / (M_PI / 4 * 1.75 * 1.75);
    EXPECT_THAT(text, HasSubstr("; " + std::to_string(length / 2).substr(0, 5)));
    EXPECT_THAT(text, HasSubstr(" 0\n"));
}

TEST_F(ToolChange, ManualChangeSkipsOnlyTheFirstTemplate) {
    print.set("manual_filament_change", "1");
    GCodeComposer composer;
    ready(composer);
    const std::string first = change(composer, 0, "; swap [toolchange_count]");
    EXPECT_EQ(first.find("; swap"), std::string::npos);
    EXPECT_EQ(composer.toolchange_count, 1);
    const std::string second = change(composer, 1, "; swap [toolchange_count]");
    EXPECT_THAT(second, HasSubstr("; swap 2\n"));
}

TEST_F(ToolChange, TheTemplateMaySelectTheToolItself) {
    const struct {
        const char* gcode;
        bool selects;
    } cases[] = {
        {"  T1\n", true},
        {"T1", true},
        {"G1 X0 T1\n", false},
        {"T0\nT1\n", true},
        {"T1\nT0\n", false},
        {"T 1\n", true},
        {"T\n", false},
        {"T", false},
        {"T12\n", false},
        {"; T1\n", false},
        {"\tT1 ; select\n", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(custom_gcode_selects_tool(c.gcode, "T", 1), c.selects) << c.gcode;
    EXPECT_TRUE(custom_gcode_selects_tool("M135 T1\n", "M135 T", 1));

    GCodeComposer composer;
    ready(composer);
    change(composer, 0, "");
    const std::string text = change(composer, 1, "  T1\n");
    EXPECT_EQ(text.find("\nT1\n"), std::string::npos) << text;
    // The writer still knows the new tool.
    EXPECT_EQ(composer.writer.current_extruder()->id(), 1u);
}

TEST_F(ToolChange, TheLastZOfTheTemplateIsKept) {
    GCodeComposer composer;
    ready(composer);
    change(composer, 0, "");
    change(composer, 1, "G1 Z7\nG1 X10 Z5 F600\nG1 X20\n");
    EXPECT_DOUBLE_EQ(composer.writer.position().z(), 5.);
}

TEST_F(ToolChange, AtHeightZeroTheFirstLayerTemperatureApplies) {
    GCodeComposer composer;
    ready(composer);
    ASSERT_EQ(composer.current_layer, nullptr);
    EXPECT_THAT(change(composer, 1, "; [new_filament_temp]", 0), HasSubstr("; 235\n"));
    EXPECT_THAT(change(composer, 0, "; [new_filament_temp]", 0.4), HasSubstr("; 210\n"));
}

TEST_F(ToolChange, BadFilamentDataNeverDividesOrReadsPastTheMatrix) {
    print.set("purge_in_prime_tower", "1");
    print.set("flush_volumes_matrix", "0,140,140");
    print.set("flush_multiplier", "1");
    GCodeComposer composer;
    ready(composer);
    change(composer, 0, "");
    // Three entries make a 1 × 1 matrix: tool 1 has no row, so nothing is flushed.
    EXPECT_THAT(change(composer, 1, "; {flush_length} [old_filament_e_feedrate]"),
                HasSubstr("; 0 "));
    EXPECT_FLOAT_EQ(composer.flush_volume(0, 1), 0.f);
    EXPECT_FLOAT_EQ(composer.flush_volume(0, 0), 0.f);
    composer.config.flush_volumes_matrix.values = {0, 140, 150, 0};
    EXPECT_FLOAT_EQ(composer.flush_volume(1, 0), 150.f);
    EXPECT_FLOAT_EQ(composer.flush_volume(2, 0), 0.f);

    // A filament without a diameter: no length, the fallback feed rate.
    EXPECT_FLOAT_EQ(filament_length_for(150.f, filament_area(0)), 0.f);
    EXPECT_EQ(filament_e_feedrate(12, filament_area(0)), 100);
    composer.config.filament_diameter.values = {0, 0};
    const std::string text =
        change(composer, 0, "; {flush_length} [old_filament_e_feedrate] [new_filament_e_feedrate]");
    EXPECT_THAT(text, HasSubstr("; 0 100 100\n"));
}

TEST_F(ToolChange, OozePreventionParksAndReheats) {
    print.set("standby_temperature_delta", "-5");
    GCodeComposer composer;
    ready(composer);
    composer.ooze_prevention.enable = true;
    composer.ooze_prevention.standby_points = {Point(50000000, 0), Point(0, 40000000)};
    change(composer, 0, "");
    const std::string text = change(composer, 1, "");
    EXPECT_THAT(text, HasSubstr("Y40 "));
    EXPECT_THAT(text, HasSubstr("M104 S205 "));
    EXPECT_THAT(text, HasSubstr("M109 S230 "));
}

} // namespace
} // namespace Plyvex::export_test
