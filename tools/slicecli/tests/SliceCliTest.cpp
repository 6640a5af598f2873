// The example host program run as a user runs it.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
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
    // A run that blocks (on a FIFO, say) fails the test instead of hanging it.
    const std::string command =
        "timeout 300 " + std::string(SLICECLI_PROGRAM) + " " + arguments + " 2>&1";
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

std::string slice_cli_file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Files that are not what a model or an output should be are refused before
// anything is read or written, and left as they were.
TEST(SliceCli, RefusesInputsAndOutputsThatAreNoOrdinaryFiles) {
    namespace fs = std::filesystem;
    testing_support::ScratchDir scratch;
    const std::string model = scratch.path("model.stl");
    const std::string cube_stl =
        "solid c\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 10 0 "
        "0\nvertex 0 10 0\nendloop\nendfacet\nendsolid c\n";
    std::ofstream(model) << cube_stl;
    const std::string fifo = scratch.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string full = scratch.path("full.gcode"); // a device in the user's folder
    fs::create_symlink("/dev/full", full);
    const std::string model_link = scratch.path("link.gcode");
    fs::create_symlink(model, model_link);
    const std::string out = scratch.path("out.gcode");
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"'" + model + "' -o '" + model + "'", "it is the input file " + model},
        {"'" + model + "' -o '" + model_link + "'", "it is the input file " + model},
        {"'" + model + "' -o '" + fifo + "'", "it exists and is not a regular file"},
        {"'" + model + "' -o '" + full + "'", "it exists and is not a regular file"},
        {"--cube 10 -o '" + full + "'", "it exists and is not a regular file"},
        {"'" + fifo + "' -o '" + out + "'", "Not a regular file: " + fifo},
        {"'" + scratch.dir().string() + "' -o '" + out + "'",
         scratch.dir().string() + " is a directory"},
    };
    for (const auto& c : cases) {
        const SliceCliRun run = slice_cli_run("--quiet " + c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n"
                                                                 << run.output;
    }
    EXPECT_EQ(slice_cli_file_text(model), cube_stl);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(full));
    EXPECT_FALSE(fs::exists(out));
}

// Settings the engine would not take are errors of the command line; values
// outside the option's limits fail the slice, naming the option.
TEST(SliceCli, BadSettingsAreErrorsNamingTheSetting) {
    testing_support::ScratchDir scratch;
    const std::string out = scratch.path("cube.gcode");
    const struct {
        std::string setting;
        int status;
        std::string message;
    } cases[] = {
        {"no_such_key=1", 2, "--set no_such_key=1: unknown setting \"no_such_key\""},
        {"layer_height=abc", 2, "the value \"abc\" of layer_height cannot be read"},
        {"sparse_infill_density=1e9", 1,
         "slicing failed: The value 1000000000 of sparse_infill_density is out of range: it "
         "must be between 0 and 100"},
        {"sparse_infill_density=-5%", 1,
         "The value -5 of sparse_infill_density is out of range: it must be between 0 and 100"},
    };
    for (const auto& c : cases) {
        const SliceCliRun run =
            slice_cli_run("--cube 10 --quiet --set '" + c.setting + "' -o '" + out + "'");
        EXPECT_EQ(run.status, c.status) << c.setting << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.setting << "\n" << run.output;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.setting;
    }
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

// The G-code without its "; generated by ... on <date> at <time>" line.
std::string slice_cli_without_stamp(std::string gcode) {
    const size_t at = gcode.find("; generated by ");
    if (at != std::string::npos)
        gcode.erase(at, gcode.find('\n', at) - at);
    return gcode;
}

// A 20 mm cube sliced with the extra arguments: the same file on one and on
// eight threads, read by gpx and printrun's gcoder.
void expect_cube_stable_and_readable(const std::string& extra) {
    testing_support::ScratchDir scratch;
    std::string gcode[2];
    const int threads[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
        const std::string out = scratch.path("cube" + std::to_string(threads[k]) + ".gcode");
        const SliceCliRun run =
            slice_cli_run("--cube 20 --quiet --threads " + std::to_string(threads[k]) + " " +
                          extra + " -o '" + out + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        gcode[k] = testing_support::file_bytes(out);
    }
    EXPECT_TRUE(slice_cli_without_stamp(gcode[0]) == slice_cli_without_stamp(gcode[1]))
        << "1 and 8 threads differ";
    EXPECT_NE(gcode[1].find(";TYPE:Outer wall"), std::string::npos);
    EXPECT_NE(gcode[1].find(";TYPE:Sparse infill"), std::string::npos);
    const std::string path = scratch.path("cube8.gcode");

    namespace consumers = Plyvex::gcode_consumers;
    if (!std::filesystem::exists(consumers::gpx_path)) {
        GTEST_SKIP() << "gpx is not installed";
    }
    std::vector<std::string> lines;
    std::istringstream stream(gcode[1]);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    const consumers::GpxCheck check = consumers::gpx_check(
        path, path + ".x3g", lines,
        {"G2", "G3", "G10", "G11", "M201", "M203", "M204", "M205", "M486", "M900"});
    EXPECT_EQ(check.status, 0) << check.report.substr(0, 2000);
    for (const std::string& entry : check.unexpected)
        ADD_FAILURE() << entry;

    if (!consumers::gcoder_available())
        GTEST_SKIP() << "printrun's gcoder (Debian package printcore) is not installed";
    int status = -1;
    const std::string printed = consumers::run_command(
        "/usr/bin/python3 -c 'import sys\nfrom printrun import gcoder\n"
        "g = gcoder.GCode(open(sys.argv[1]).readlines())\n"
        "print(g.layers_count, g.xmax - g.xmin, g.ymax - g.ymin, g.zmax)' '" +
            path + "'",
        status);
    ASSERT_EQ(status, 0) << printed;
    int layers = 0;
    double dx = 0, dy = 0, zmax = 0;
    ASSERT_EQ(std::sscanf(printed.c_str(), "%d %lf %lf %lf", &layers, &dx, &dy, &zmax), 4)
        << printed;
    EXPECT_EQ(layers, 100);
    EXPECT_NEAR(zmax, 20, 0.01);
    // The skirt reaches a few millimetres around the walls.
    EXPECT_GE(dx, 19.5);
    EXPECT_LE(dx, 40);
    EXPECT_GE(dy, 19.5);
    EXPECT_LE(dy, 40);
}

// Stock settings: variable-width walls.
TEST(SliceCli, StockCubeIsTheSameOnAnyThreadCountAndConsumersReadIt) {
    expect_cube_stable_and_readable("");
}

TEST(SliceCli, CubicInfillFromTheOctreesIsStableAndReadable) {
    for (const char* pattern : {"adaptivecubic", "supportcubic"}) {
        SCOPED_TRACE(pattern);
        expect_cube_stable_and_readable(std::string("--set sparse_infill_pattern=") + pattern);
    }
}

} // namespace
