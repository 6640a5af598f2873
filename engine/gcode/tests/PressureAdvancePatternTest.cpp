/*
 * Exports a small print in pressure advance calibration mode and searches the resulting G-code for
 * the pattern's lines, numbers and speeds. The fixture prepares the bed, a part and a block
 * writer; a test then sets options, calls calibrate and passes the print to export_to, in that
 * order. Two tests go lower: one calls the formatting and speed functions directly, the other
 * draws single numbers through a composer it builds itself.
 */
#include "engine/gcode/PressureAdvancePattern.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gmock/gmock.h>

namespace Plyvex::export_test {
namespace {

using testing::HasSubstr;

// A match must sit at column 0, so a command that appears later in a line is not collected.
std::vector<std::string> pa_pattern_lines_starting(const std::string& text,
                                                   const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(text))
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

size_t pa_pattern_count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class PaLinePatternExport : public ExportTest {
protected:
    // The layers are handed this region's address. Declared ahead of print, it is destroyed after
    // it.
    PrintRegion region{PrintRegionConfig(), 0};

    void SetUp() override {
        ExportTest::SetUp();
        GCodeComposer::install_executable_block_writer(
            [](GCodeComposer& composer, Print& print, GCodeOutputStream& stream) {
                composer.write_start_layers_end(print, stream);
            });
        print.set("printable_area", "0x0,250x0,250x250,0x250");
        print.set("machine_end_gcode", "; the end");
        // The lines replace the layers, but the tool plan still finds the
        // part's filament in them.
        for (Layer* layer : print.add_object("part", {0.2, 0.4}, 1)->layers()) {
            ExtrusionPath path(ExtrusionRole::SparseInfill);
            layer->add_region(&region)->fills.append_moved(path);
        }
    }
    void TearDown() override {
        comment_gcode_lines = saved_comments;
        ExportTest::TearDown();
    }
    void calibrate(double start, double end, double step, bool numbers) {
        Calib_Params params;
        params.mode = CalibMode::PressureAdvanceLine;
        params.start = start;
        params.end = end;
        params.step = step;
        params.print_numbers = numbers;
        print.set_calib_params(params);
    }

    TestPrint print;
    // Read while the fixture is constructed, before SetUp or a test body can change the flag, so
    // TearDown restores the earlier state.
    bool saved_comments = comment_gcode_lines;
};

TEST_F(PaLinePatternExport, LinesReplaceTheLayers) {
    struct Case {
        const char* flavor;
        const char* command;
    };
    // Marlin has to stay first: the acceleration and jerk checks below choose the dialect by file
    // number, not by flavor.
    const Case cases[] = {{"marlin", "M900 K"}, {"klipper", "SET_PRESSURE_ADVANCE ADVANCE="}};
    print.set("machine_max_acceleration_extruding", "5000,5000");
    // 2500.5 has to appear as 2501 in both dialects, which tells rounding from truncation.
    print.set("default_acceleration", "2500.5");
    print.set("default_jerk", "8");
    calibrate(0, 0.1, 0.02, false);
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flavor);
        print.set("gcode_flavor", c.flavor);
        const std::string text = export_to(print, "pa" + std::to_string(++file) + ".gcode");
        EXPECT_EQ(pa_pattern_count(text, ";LAYER_CHANGE"), 0u);
        // ceil(0.1 / 0.02) + 1 lines, each with its value, then the value reset.
        const std::string k = c.command;
        // Comparing the whole list also fixes the order and the short form of each value, 0.1 and
        // not 0.10.
        EXPECT_EQ(pa_pattern_lines_starting(text, k),
                  (std::vector<std::string>{
                      k + "0; Override pressure advance value",
                      k + "0.02; Override pressure advance value",
                      k + "0.04; Override pressure advance value",
                      k + "0.06; Override pressure advance value",
                      k + "0.08; Override pressure advance value",
                      k + "0.1; Override pressure advance value",
                      k + "0; Override pressure advance value",
                  }));
        const size_t pattern = text.find(k);
        const size_t end = text.find("; the end");
        ASSERT_NE(end, std::string::npos);
        EXPECT_LT(pattern, end);
        // Acceleration and jerk lead the pattern.
        const std::string before = text.substr(0, pattern);
        if (file == 1) {
            EXPECT_THAT(before, HasSubstr("M204 S2501\n"));
            EXPECT_THAT(before, HasSubstr("M205 X8 Y8\n"));
        } else {
            EXPECT_THAT(before, HasSubstr("ACCEL=2501"));
        }
        // Each of the 6 lines and the anchor line starts with a move (retract, travel,
        // unretract); the end retracts once more.
        EXPECT_EQ(pa_pattern_count(text, "G1 E-"), 8u);
    }
}

TEST_F(PaLinePatternExport, ShallowBedsTakeFewerLines) {
    calibrate(0, 0.1, 0.002, false);
    const std::string deep = export_to(print, "deep.gcode");
    // 0.1 / 0.002 is 50 steps: 51 lines and the reset.
    EXPECT_EQ(pa_pattern_lines_starting(deep, "M900 K").size(), 52u);
    // With a depth of 250, (250 - 10) / 3.5 leaves room for 68 lines, more than the 51 wanted, so
    // the range decided the count. With 150 there is room for 40, and the reset makes 41.
    print.set("printable_area", "0x0,250x0,250x150,0x150");
    const std::string shallow = export_to(print, "shallow.gcode");
    // (150 - 10) / 3.5 lines fit.
    EXPECT_EQ(pa_pattern_lines_starting(shallow, "M900 K").size(), 41u);
}

TEST_F(PaLinePatternExport, NumbersAreDrawnOnABox) {
    print.set("gcode_comments", "1");
    calibrate(0, 0.1, 0.02, true);
    const std::string text = export_to(print, "numbers.gcode");
    // Every second line is labelled: "0", "0.04", "0.08".
    EXPECT_EQ(pa_pattern_count(text, "Glyph: "), 9u);
    // The three labels add up to 1 + 4 + 4 = 9 glyphs; "0.04" and "0.08" bring one point each, and
    // only "0.04" has a 4.
    EXPECT_EQ(pa_pattern_count(text, "Glyph: ."), 2u);
    EXPECT_EQ(pa_pattern_count(text, "Glyph: 4"), 1u);
    EXPECT_EQ(pa_pattern_count(text, "Draw perimeter (up)"), 2u);
    EXPECT_GT(pa_pattern_count(text, "Fill: Print up/left"), 0u);
    // The box comes first because the numbers lie on top of it. A missing box fails too, as npos
    // is not less than any position.
    EXPECT_LT(text.find("Move to box start"), text.find("Glyph: "));
}

// A step of 0 or below never reaches the end, and the last range ends before it starts; each must
// stop the export with an error.
TEST_F(PaLinePatternExport, ARangeWithoutLinesFails) {
    for (const double step : {0., -0.01}) {
        calibrate(0, 0.1, step, false);
        EXPECT_THROW(export_to(print, "bad.gcode"), SlicingError);
    }
    calibrate(0.1, 0, 0.02, false);
    EXPECT_THROW(export_to(print, "bad.gcode"), SlicingError);
}

TEST(PaLinePattern, NumbersAndSpeeds) {
    const std::pair<double, const char*> numbers[] = {
        {0.04, "0.04"}, {1, "1"}, {0, "0"}, {0.00125, "0.00125"}, {-0.5, "-0.5"}};
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(format_pattern_number(value), text);

    FullPrintConfig config;
    config.nozzle_diameter.values = {0.4};
    config.outer_wall_speed.value = 60;
    // At this line size 1000 would allow a speed of about 8975, so the wall speed alone decides
    // the next two results.
    config.filament_max_volumetric_speed.values = {1000};
    // The outer wall speed counts as at least 100.
    EXPECT_EQ(pattern_speed(config, 0.6f, 0.2f), 100.f);
    config.outer_wall_speed.value = 150;
    EXPECT_EQ(pattern_speed(config, 0.6f, 0.2f), 150.f);
    // The volumetric limit caps it, rounded down.
    config.filament_max_volumetric_speed.values = {12};
    const double area = (0.6 - 0.2 * (1 - 0.25 * 3.141592653589793)) * 0.2;
    EXPECT_EQ(pattern_speed(config, 0.6f, 0.2f), float(std::floor(12 / double(float(area)))));
}

TEST_F(PaLinePatternExport, LongValuesAreCutToSixCharacters) {
    // The glyph labels counted below are G-code comments, so the flag must be on before anything
    // is drawn.
    comment_gcode_lines = true;
    GCodeComposer composer;
    composer.config.apply_all(print.full(), true);
    composer.writer.configure_from_print(print.config());
    // Extruder 0 is registered first, then selected, before the pattern draws with this writer.
    composer.set_extruders({0});
    composer.writer.emit_tool_change(0);
    PressureAdvanceTestPattern pattern(composer);
    // "0.00125" draws "0.0012"; a minus sign takes its place but draws nothing.
    const std::string cut = pattern.draw_number(10, 10, 0.00125, 0.4, 0.03, 3600, composer.writer);
    EXPECT_EQ(pa_pattern_count(cut, "Glyph: "), 6u);
    // The 5 is the seventh character of "0.00125", so finding one would mean the cut came too
    // late.
    EXPECT_EQ(pa_pattern_count(cut, "Glyph: 5"), 0u);
    const std::string negative = pattern.draw_number(10, 10, -1, 0.4, 0.03, 3600, composer.writer);
    EXPECT_EQ(pa_pattern_count(negative, "Glyph: "), 1u);
    EXPECT_THAT(negative, HasSubstr("Glyph: 1"));
}

} // namespace
} // namespace Plyvex::export_test
