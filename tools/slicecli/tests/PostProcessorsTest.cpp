// The layer post-processors as a user reaches them: slicecli on a cube with the stock
// settings (cooling on) and with spiral vase, fan lead time, kick-start and flow slope set,
// read back by gpx and printrun's gcoder, on one processor and on eight.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace Plyvex::gcode_consumers;

// slicecli on `cpus` processors (its task scheduler takes as many threads); the G-code text.
std::string post_processors_slice(const testing_support::ScratchDir& scratch,
                                  const std::string& name, const std::string& settings, int cpus) {
    const std::string out = scratch.path(name + ".gcode");
    int status = -1;
    const std::string log =
        run_command("taskset -c 0-" + std::to_string(cpus - 1) + " " + SLICECLI_PROGRAM +
                        " --cube 20 --quiet " + settings + " -o '" + out + "' 2>&1",
                    status);
    EXPECT_EQ(status, 0) << log.substr(0, 2000);
    return testing_support::file_bytes(out);
}

std::vector<std::string> post_processors_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(SliceCliPostProcessors, StockCubeGetsLayerFansAndNoPrivateMarkers) {
    testing_support::ScratchDir scratch;
    const std::string text = post_processors_slice(scratch, "stock", "", 8);
    std::set<std::string> fans;
    for (const std::string& line : post_processors_lines(text)) {
        EXPECT_EQ(line.find(";_"), std::string::npos) << line;
        if (line.starts_with("M106 S"))
            fans.insert(line);
    }
    // Off on the bed layer, then speeds that follow the layer times.
    EXPECT_TRUE(fans.count("M106 S0"));
    EXPECT_GE(fans.size(), 3u);
}

TEST(SliceCliPostProcessors, SpiralVaseWithFanLeadAndFlowSlopeSlicesForTheConsumers) {
    testing_support::ScratchDir scratch;
    const std::string settings = "--set spiral_mode=1 --set fan_speedup_time=1 --set "
                                 "fan_kickstart=0.5 --set max_volumetric_extrusion_rate_slope=5";
    const std::string text = post_processors_slice(scratch, "vase", settings, 8);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(Plyvex::gcode_consumers::without_stamp(
                  post_processors_slice(scratch, "vase1", settings, 1)),
              Plyvex::gcode_consumers::without_stamp(text));

    // From the first extruding move that climbs (a spiral layer) to the end of the layers, Z
    // never goes down.
    const std::vector<std::string> lines = post_processors_lines(text);
    const std::regex z_word(R"(^G1 .*Z(-?[\d.]+))");
    bool spiral = false;
    double z = 0;
    size_t climbing = 0;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(";_"), std::string::npos) << line;
        if (line.starts_with("; EXECUTABLE_BLOCK_END") || line.starts_with(";TYPE:Custom"))
            spiral = false;
        std::smatch match;
        if (!std::regex_search(line, match, z_word))
            continue;
        const double next = std::stod(match[1]);
        if (!spiral && line.find(" X") != std::string::npos && line.find(" E") != std::string::npos)
            spiral = true;
        else if (spiral) {
            EXPECT_GE(next, z - 1e-9) << line;
            climbing += next > z;
        }
        z = next;
    }
    EXPECT_GT(climbing, 500u);

    const std::string path = scratch.path("vase.gcode");
    if (std::filesystem::exists(gpx_path)) {
        const GpxCheck check =
            gpx_check(path, scratch.path("vase.x3g"), lines,
                      {"G2", "G3", "G10", "G11", "M201", "M203", "M204", "M205", "M486", "M900"});
        EXPECT_EQ(check.status, 0) << check.report.substr(0, 2000);
        for (const std::string& entry : check.unexpected)
            ADD_FAILURE() << entry;
    }
    if (!gcoder_available())
        GTEST_SKIP() << "printrun's gcoder (Debian package printcore) is not installed";
    int status = -1;
    const std::string read = run_command(
        "/usr/bin/python3 -c 'import sys\nfrom printrun import gcoder\n"
        "g = gcoder.GCode(open(sys.argv[1]).readlines())\nprint(g.zmax, g.filament_length)' '" +
            path + "'",
        status);
    ASSERT_EQ(status, 0) << read;
    double zmax = 0, filament = 0;
    std::istringstream(read) >> zmax >> filament;
    EXPECT_NEAR(zmax, 20, 0.3) << read;
    EXPECT_GT(filament, 100) << read;
}

} // namespace
