// Two filaments through slicecli as a user sets them: walls in the second, infill in the
// first, every layer starting with the filament the one below ended with; read back by gpx
// and gcoder, and alike on one and eight threads.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace filament_consumers = Plyvex::gcode_consumers;

// Two extruders, each with its own retraction (gcoder books every extruder's E apart).
const std::string two_filaments = "--set filament_diameter=1.75,1.75 --set wall_filament=2 "
                                  "--set enable_prime_tower=0 "
                                  "--set single_extruder_multi_material=0";

// The tools selected, in order, one entry per "T<n>" line.
std::vector<int> multi_filament_tool_sequence(const std::string& gcode) {
    std::istringstream in(gcode);
    std::vector<int> tools;
    for (std::string line; std::getline(in, line);)
        if (line.size() >= 2 && line[0] == 'T' && std::isdigit(static_cast<unsigned char>(line[1])))
            tools.push_back(std::atoi(line.c_str() + 1));
    return tools;
}

TEST(SliceCliTwoFilaments, CubeAlternatesToolsAndConsumersAgree) {
    testing_support::ScratchDir scratch;
    const slicecli_testing::SliceCliRun one =
        slicecli_testing::slice_cli_slice("--cube 20", scratch.path("one.gcode"), 1, two_filaments);
    ASSERT_EQ(one.status, 0) << one.output;
    const slicecli_testing::SliceCliRun eight = slicecli_testing::slice_cli_slice(
        "--cube 20", scratch.path("eight.gcode"), 8, two_filaments);
    ASSERT_EQ(eight.status, 0) << eight.output;
    EXPECT_EQ(filament_consumers::without_stamp(one.gcode),
              filament_consumers::without_stamp(eight.gcode))
        << filament_consumers::first_difference(one.gcode, eight.gcode);

    // One change per layer: each layer begins with the tool the layer below ended with.
    const std::vector<int> tools = multi_filament_tool_sequence(one.gcode);
    ASSERT_GT(tools.size(), 90u);
    for (size_t i = 1; i < tools.size(); ++i)
        ASSERT_NE(tools[i], tools[i - 1]) << "change " << i;
    EXPECT_EQ(tools.front(), 1) << "the walls' filament prints the first layer first";

    const std::vector<double> engine = filament_consumers::engine_filament_lengths(one.gcode);
    ASSERT_EQ(engine.size(), 2u);
    EXPECT_GT(engine[0], 0.);
    EXPECT_GT(engine[1], 0.);

    if (std::filesystem::exists(filament_consumers::gpx_path))
        filament_consumers::expect_gpx_accepts(scratch.path("one.gcode"));
    else
        GTEST_SKIP() << "gpx is not installed (Debian package gpx)";
    if (!filament_consumers::gcoder_available())
        GTEST_SKIP() << "printrun's gcoder is not installed (Debian package printrun-common)";
    filament_consumers::expect_gcoder_filament_per_extruder(scratch.path("one.gcode"), engine);
}

} // namespace
