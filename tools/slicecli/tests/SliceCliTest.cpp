// The example host program run as a user runs it.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SliceCliRun {
    int status = -1;
    std::string output; // standard output and error together
};

SliceCliRun slice_cli_run(const std::string& arguments) {
    SliceCliRun run;
    const std::string command = std::string(SLICECLI_PROGRAM) + " " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(SliceCli, UnreadableModelsFailWithTheirReason) {
    testing_support::ScratchDir scratch;
    const std::string garbage = scratch.path("garbage.stl");
    std::ofstream(garbage) << "not a mesh";
    const SliceCliRun run = slice_cli_run("'" + garbage + "' -o '" + scratch.path("g.gcode") + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("neither a binary STL file"), std::string::npos) << run.output;
}

TEST(SliceCli, SlicesACubeAndAnalysesTheGCode) {
    testing_support::ScratchDir scratch;
    const std::string out = scratch.path("cube.gcode");
    const SliceCliRun run =
        slice_cli_run("--cube 10 --quiet --analyse --set layer_height=0.3 -o '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("G-code written to " + out), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Print time: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Filament: "), std::string::npos) << run.output;
    ASSERT_TRUE(std::filesystem::exists(out));
    std::ifstream gcode(out);
    std::string text((std::istreambuf_iterator<char>(gcode)), {});
    EXPECT_NE(text.find("layer_height = 0.3"), std::string::npos);
}

// Each infill pattern a user picks slices a cube into G-code that gpx and
// printrun's gcoder read.
TEST(SliceCli, InfillPatternsGiveGCodeTheConsumersAccept) {
    namespace consumers = Plyvex::gcode_consumers;
    const bool have_gpx = std::filesystem::exists(consumers::gpx_path);
    const bool have_gcoder = consumers::gcoder_available();
    if (!have_gpx && !have_gcoder)
        GTEST_SKIP() << "neither gpx nor printrun (python3-printrun) is installed";
    testing_support::ScratchDir scratch;
    for (const std::string pattern :
         {"gyroid", "honeycomb", "3dhoneycomb", "lightning", "concentric"}) {
        SCOPED_TRACE(pattern);
        const std::string out = scratch.path(pattern + ".gcode");
        const SliceCliRun run = slice_cli_run(
            "--cube 20 --quiet --set sparse_infill_pattern=" + pattern + " -o '" + out + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        std::ifstream gcode(out);
        std::vector<std::string> lines;
        size_t infill = 0;
        bool configured = false;
        for (std::string line; std::getline(gcode, line);) {
            infill += line == ";TYPE:Sparse infill";
            configured = configured || line == "; sparse_infill_pattern = " + pattern;
            lines.push_back(line);
        }
        EXPECT_TRUE(configured);
        EXPECT_GT(infill, 10u);
        if (have_gpx) {
            const consumers::GpxCheck check = consumers::gpx_check(
                out, out + ".x3g", lines,
                {"G2", "G3", "G10", "G11", "M201", "M203", "M204", "M205", "M486", "M900"});
            EXPECT_EQ(check.status, 0) << check.report.substr(0, 2000);
            for (const std::string& entry : check.unexpected)
                ADD_FAILURE() << entry;
        }
        if (have_gcoder) {
            int status = -1;
            const std::string printed = consumers::run_command(
                "/usr/bin/python3 -c 'import sys\nfrom printrun import gcoder\n"
                "g = gcoder.GCode(open(sys.argv[1]).readlines())\n"
                "print(g.layers_count, g.filament_length)' '" +
                    out + "'",
                status);
            EXPECT_EQ(status, 0) << printed;
            int layers = 0;
            double filament = 0;
            std::istringstream(printed) >> layers >> filament;
            EXPECT_GE(layers, 99);
            EXPECT_GT(filament, 100.);
        }
    }
}

} // namespace
