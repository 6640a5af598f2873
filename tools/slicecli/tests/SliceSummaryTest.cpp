#include "tools/slicecli/SliceSummary.hpp"

#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The summary states the file's own figures: the filament of its statistics (every tool's
// entry), and its layer changes in either dialect of tags; moves are not counted again.
TEST(SliceCliSummary, FiguresAreTheFilesOwn) {
    const struct {
        const char* name;
        const char* gcode;
        double mm, grams, cost;
        int layers;
    } cases[] = {
        {"one tool",
         ";LAYER_CHANGE\nM83\nG1 X10 E1000\n;LAYER_CHANGE\nG1 X20 E5\n"
         "; filament used [mm] = 12.50\n; filament used [cm3] = 0.03\n",
         12.5, 0, 0, 2},
        // The tools' lengths, weights and costs add up; a tool without a weight is "0".
        {"two tools with weights",
         "; CHANGE_LAYER\r\n; filament used [mm] = 1234.50, 0, 67.89\r\n"
         "; filament used [g] = 3.68, 0, 1.25\r\n; filament cost = 0.07, 0, 0.02\r\n",
         1302.39, 4.93, 0.09, 1},
        // Tags and keys only at the start of their own lines.
        {"lookalikes",
         "G1 X1 E2 ;LAYER_CHANGE\n;LAYER_CHANGED\n; total filament used [g] = 9\n"
         "; filament used [mm]: 99\n",
         0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.gcode);
        const slicecli::GCodeFilament filament = slicecli::read_gcode_filament(in);
        EXPECT_NEAR(filament.extruded_mm, c.mm, 1e-9) << c.name;
        EXPECT_NEAR(filament.grams, c.grams, 1e-9) << c.name;
        EXPECT_NEAR(filament.cost, c.cost, 1e-9) << c.name;
        EXPECT_EQ(filament.layers, c.layers) << c.name;
    }
}

// Lines may cross the reader's blocks or miss their last newline.
TEST(SliceCliSummary, ReadsLinesAcrossBlocks) {
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += ";LAYER_CHANGE\nG1 X1 Y2 E0.001 ; along\n";
    many += "; filament used [mm] = 101";
    std::istringstream in(many);
    const slicecli::GCodeFilament filament = slicecli::read_gcode_filament(in);
    EXPECT_DOUBLE_EQ(filament.extruded_mm, 101);
    EXPECT_EQ(filament.layers, 100000);
}

TEST(SliceCliSummary, GramsAndCostOnlyWhenTheFileGivesThem) {
    slicecli::SliceSummary summary;
    summary.output = "x.gcode";
    summary.filament = {1000, 2.98, 0.06, 7};
    summary.timed = true;
    summary.print_seconds = 3725;
    summary.features = {{"Outer wall", 65}, {"Sparse infill", 3660}};
    std::ostringstream out;
    slicecli::print_summary(out, summary);
    EXPECT_EQ(out.str(), "G-code written to x.gcode\n"
                         "Layers: 7\n"
                         "Print time: 1h 02m 05s\n"
                         "Filament: 1000.00 mm, 2.98 g, cost 0.06\n"
                         "Time by feature:\n"
                         "  Outer wall: 1m 05s\n"
                         "  Sparse infill: 1h 01m 00s\n");

    summary.filament.grams = 0;
    std::ostringstream unknown;
    slicecli::print_summary(unknown, summary);
    EXPECT_NE(unknown.str().find("Filament: 1000.00 mm\n"), std::string::npos) << unknown.str();
    summary.filament.grams = 2.98;
    summary.filament.cost = 0;
    std::ostringstream no_cost;
    slicecli::print_summary(no_cost, summary);
    EXPECT_NE(no_cost.str().find("Filament: 1000.00 mm, 2.98 g\n"), std::string::npos)
        << no_cost.str();
}

// The times the export gives are the summary's; without them the file is analysed.
TEST(SliceCliSummary, TimesOfTheExportOrOfTheFile) {
    const testing_support::ScratchDir scratch;
    const std::string path = scratch.path("summary.gcode");
    std::ofstream(path) << ";LAYER_CHANGE\nG90\nM83\n;TYPE:Outer wall\nG1 X60 E2 F1200\n";
    // Outer wall (code 1) and a travel (13, a move type: no feature), two layers.
    const slicecli::SliceSummary given = slicecli::summarise_gcode(
        path, true, {{{1, 5.f}, {13, 1.f}}, {{-1, 2.f}, {0, 4.f}}, {{0, 7.f}}});
    EXPECT_TRUE(given.timed);
    EXPECT_EQ(given.print_seconds, 7.f);
    ASSERT_EQ(given.features.size(), 1u);
    EXPECT_EQ(given.features[0], std::make_pair(std::string("Outer wall"), 5.f));
    EXPECT_EQ(given.layer_seconds, (std::vector<std::pair<int, float>>{{-1, 2.f}, {0, 4.f}}));
    EXPECT_EQ(given.filament.layers, 1);

    const slicecli::SliceSummary analysed = slicecli::summarise_gcode(path, false);
    EXPECT_TRUE(analysed.timed);
    EXPECT_GT(analysed.print_seconds, 0.f);
    EXPECT_NE(analysed.print_seconds, 7.f);
    EXPECT_TRUE(analysed.layer_seconds.empty());
}

} // namespace
