#include "tools/slicecli/SliceSummary.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Filament is what the extruding moves pushed out: retractions, the moves
// that undo them and resets of the axis do not count, in either E mode.
TEST(SliceCliSummary, FilamentIsWhatWasExtruded) {
    const struct {
        const char* name;
        const char* gcode;
        double extruded;
    } cases[] = {
        {"absolute, ends retracted",
         "M82\nG92 E0\nG1 X10 Y0 E1.5\nG1 E0.7 F2400\nG1 X20\nG1 E1.5\nG1 X30 E2.0\n"
         "G1 E1.2 ; retract at the end\n",
         2.0},
        {"absolute with a reset", "M82\nG1 X1 E3\nG92 E0\nG1 X2 E0.5\nG1 X3 E0.25 ; wipe\n", 3.5},
        {"relative", "M83\nG1 X1 Y1 E0.4\nG1 E-0.8\nG1 E0.8\nG2 X2 Y2 I1 J0 E0.1\n", 0.5},
        {"tiny print ending retracted", "M83\nG1 X1 E0.05\nG1 E-0.8\n", 0.05},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.gcode);
        EXPECT_NEAR(slicecli::read_gcode_filament(in).extruded_mm, c.extruded, 1e-9) << c.name;
    }
}

// Numbers are read as a stream in the classic locale reads them; lines may end in CR LF,
// cross the reader's blocks or miss their last newline.
TEST(SliceCliSummary, NumbersAndLinesAsAStreamReadsThem) {
    const struct {
        const char* word;
        double extruded;
    } words[] = {
        {"+0.5", 0.5},      {".5\r", 0.5}, {"5.", 5},  {"1e-1", 0.1}, {"1.5.3", 1.5},
        {"0.25,0.5", 0.25}, {"1e", 0},     {"1e+", 0}, {"inf", 0},    {"nan", 0},
        {"1e400", 0},       {"-", 0},      {".", 0},   {"-.8", 0},    {"\t2", 2},
    };
    for (const auto& w : words) {
        std::istringstream in(std::string("M83\nG1 X1 E") + w.word + "\n");
        EXPECT_NEAR(slicecli::read_gcode_filament(in).extruded_mm, w.extruded, 1e-12) << w.word;
    }
    std::string many = "; filament_density = 1.24\r\nM83\n";
    for (int i = 0; i < 100000; ++i)
        many += "G1 X1 Y2 E0.001 ; along\n";
    many += "G1 X1 E1";
    std::istringstream in(many);
    const slicecli::GCodeFilament filament = slicecli::read_gcode_filament(in);
    EXPECT_NEAR(filament.extruded_mm, 101, 1e-6);
    EXPECT_DOUBLE_EQ(filament.density_g_per_cm3, 1.24);
}

TEST(SliceCliSummary, GramsAndCostOnlyWhenTheFilamentSaysSo) {
    std::istringstream in("; filament_diameter = 1.75,1.75\n; filament_density = 1.24\n"
                          "; filament_cost = 20\n; total layers count = 7\nM83\nG1 X1 E1000\n");
    slicecli::SliceSummary summary;
    summary.output = "x.gcode";
    summary.filament = slicecli::read_gcode_filament(in);
    EXPECT_EQ(summary.filament.layers, 7);
    EXPECT_DOUBLE_EQ(summary.filament.diameter_mm, 1.75);
    summary.timed = true;
    summary.print_seconds = 3725;
    summary.features = {{"Outer wall", 65}, {"Sparse infill", 3660}};
    std::ostringstream out;
    slicecli::print_summary(out, summary);
    // 1 m of 1.75 mm filament is 2.405 cm3: 2.98 g at 1.24 g/cm3, 0.06 at 20 a kilogram.
    EXPECT_EQ(out.str(), "G-code written to x.gcode\n"
                         "Layers: 7\n"
                         "Print time: 1h 02m 05s\n"
                         "Filament: 1000.00 mm, 2.98 g, cost 0.06\n"
                         "Time by feature:\n"
                         "  Outer wall: 1m 05s\n"
                         "  Sparse infill: 1h 01m 00s\n");

    for (double density : {0., -1.}) {
        summary.filament.density_g_per_cm3 = density;
        std::ostringstream unknown;
        slicecli::print_summary(unknown, summary);
        EXPECT_NE(unknown.str().find("Filament: 1000.00 mm\n"), std::string::npos) << unknown.str();
    }
    summary.filament.density_g_per_cm3 = 1.24;
    summary.filament.cost_per_kg = 0;
    std::ostringstream no_cost;
    slicecli::print_summary(no_cost, summary);
    EXPECT_NE(no_cost.str().find("Filament: 1000.00 mm, 2.98 g\n"), std::string::npos)
        << no_cost.str();
}

} // namespace
