// Travel settings through slicecli as a user sets them: routes around walls, the automatic
// lift and fewer retractions inside infill, on small models, read back by gpx and gcoder.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"
#include "tools/slicecli/tests/SupportShapes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace travel_consumers = Plyvex::gcode_consumers;

using slicecli_testing::slice_cli_slice;

// Two 8 mm boxes 6 mm apart, 6 mm high, in one STL: every layer has two islands, so
// travels between them cross walls.
void travel_write_two_boxes(const std::string& path) {
    std::vector<slicecli_testing::SupportTriangle> triangles;
    slicecli_testing::support_box(triangles, 0, 0, 0, 8, 8, 6);
    // The second box starts at x 14, 6 past the first one's edge at x 8, with the same y and z.
    // Were the two to touch, a layer could become one island and no travel would have to leave a
    // wall and enter another.
    slicecli_testing::support_box(triangles, 14, 0, 0, 22, 8, 6);
    slicecli_testing::write_binary_stl(path, triangles);
}

// Counts the lines that begin with "G1 E-", that is, moves of the extruder alone with a negative
// E. "G1 E-.8 F1800" counts, while "G1 X5 E-.2" does not, because the match is tied to the start
// of the line.
size_t travel_retraction_count(const std::string& gcode) {
    std::istringstream in(gcode);
    size_t count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.rfind("G1 E-", 0) == 0;
    return count;
}

// A reader that is not installed is passed over without a failure. The ASSERT inside ends this
// helper alone, so the calling test goes on after it fails. The layer count must be strictly above
// `layers_above`, which the 4 mm cube lowers to 5.
void travel_expect_consumers_accept(const std::string& path, int layers_above = 10) {
    if (std::filesystem::exists(travel_consumers::gpx_path))
        travel_consumers::expect_gpx_accepts(path);
    if (travel_consumers::gcoder_available()) {
        travel_consumers::GcoderFigures read;
        std::string printed;
        ASSERT_TRUE(travel_consumers::gcoder_figures(path, read, printed))
            << path << ": " << printed;
        EXPECT_GT(read.layers, layers_above);
    }
}

TEST(SliceCliTravels, RoutesAndAutoLiftSliceAlikeOnOneAndEightThreads) {
    testing_support::ScratchDir scratch;
    const std::string boxes = scratch.path("boxes.stl");
    travel_write_two_boxes(boxes);
    const std::string model = "'" + boxes + "'";
    // The baseline uses 8 threads like the first run of each setting, so the setting is what
    // differs between them.
    const slicecli_testing::SliceCliRun plain =
        slice_cli_slice(model, scratch.path("plain.gcode"), 8, "");
    ASSERT_EQ(plain.status, 0) << plain.output;
    const std::string settings[] = {
        "--set reduce_crossing_wall=1",
        "--set 'z_hop_types=Auto Lift' --set z_hop=0.4",
    };
    for (const std::string& setting : settings) {
        // Each setting writes over the files of the one before; the comparisons below use the
        // G-code held in the run results.
        const std::string path = scratch.path("eight.gcode");
        const slicecli_testing::SliceCliRun eight = slice_cli_slice(model, path, 8, setting);
        ASSERT_EQ(eight.status, 0) << setting << "\n" << eight.output;
        travel_expect_consumers_accept(path);
        const slicecli_testing::SliceCliRun one =
            slice_cli_slice(model, scratch.path("one.gcode"), 1, setting);
        ASSERT_EQ(one.status, 0) << setting << "\n" << one.output;
        // Comparing inside EXPECT_TRUE keeps two whole G-code files out of the failure message,
        // which EXPECT_EQ would print.
        EXPECT_TRUE(travel_consumers::without_stamp(one.gcode) ==
                    travel_consumers::without_stamp(eight.gcode))
            << setting << ": 1 and 8 threads differ";
        // An ignored setting would also give equal output on 1 and 8 threads, so the result must
        // differ from the baseline too.
        EXPECT_FALSE(travel_consumers::without_stamp(plain.gcode) ==
                     travel_consumers::without_stamp(eight.gcode))
            << setting << " changed nothing";
    }
}

TEST(SliceCliTravels, TravelsInsideInfillRetractLessWithTheSettingOn) {
    testing_support::ScratchDir scratch;
    const slicecli_testing::SliceCliRun off = slice_cli_slice(
        "--cube 10", scratch.path("off.gcode"), 8, "--set reduce_infill_retraction=0");
    ASSERT_EQ(off.status, 0) << off.output;
    const std::string path = scratch.path("on.gcode");
    const slicecli_testing::SliceCliRun on =
        slice_cli_slice("--cube 10", path, 8, "--set reduce_infill_retraction=1");
    ASSERT_EQ(on.status, 0) << on.output;
    travel_expect_consumers_accept(path);
    EXPECT_LT(travel_retraction_count(on.gcode), travel_retraction_count(off.gcode));
    // Some retractions must remain: a count of 0 would satisfy the comparison above even if
    // retraction had stopped altogether.
    EXPECT_GT(travel_retraction_count(on.gcode), 0u);
}

// The fastest feed rate of a file, mm/min.
double travel_fastest_feed_rate(const std::string& gcode) {
    std::istringstream in(gcode);
    double fastest = 0;
    for (std::string line; std::getline(in, line);) {
        // Comments are cut off first, since a " F" within one could be taken for a feed rate or
        // make std::stod throw. Without a semicolon, find gives npos and the whole line is kept.
        const std::string code = line.substr(0, line.find(';'));
        // `at + 2` steps over the space and the F to the number, where std::stod stops at the
        // first character that doesn't belong to it.
        for (size_t at = code.find(" F"); at != std::string::npos; at = code.find(" F", at + 2))
            fastest = std::max(fastest, std::stod(code.substr(at + 2)));
    }
    return fastest;
}

// The fastest speed setting is 10 m/s, and no file goes faster: not a firmware without
// machine limits, nor one whose limits are left at 0 (none), with travels set to ten times
// the travel speed.
TEST(SliceCliTravels, NoFlavourWritesAFeedRateBeyondTheFastestSpeedSetting) {
    testing_support::ScratchDir scratch;
    // 10000 mm/s times 60 is 600000 mm/min, the figure expected below; ten times that would be
    // 6000000 if nothing held it back.
    const std::string fast = " --set travel_speed=10000 --set initial_layer_travel_speed=1000%"
                             " --set wipe_speed=1000%";
    const std::string flavours[] = {
        "--set gcode_flavor=smoothie",
        "--set gcode_flavor=marlin2 --set machine_max_speed_x=0,0 --set machine_max_speed_y=0,0",
    };
    for (const std::string& flavour : flavours) {
        const std::string path = scratch.path("fast.gcode");
        const slicecli_testing::SliceCliRun run =
            slice_cli_slice("--cube 4", path, 8, flavour + fast);
        ASSERT_EQ(run.status, 0) << flavour << "\n" << run.output;
        // Equality, not just an upper bound, also shows that the fast settings took effect and the
        // limit was reached.
        EXPECT_EQ(travel_fastest_feed_rate(run.gcode), 600000) << flavour;
        travel_expect_consumers_accept(path, 5);
        const slicecli_testing::SliceCliRun one =
            slice_cli_slice("--cube 4", scratch.path("one.gcode"), 1, flavour + fast);
        EXPECT_TRUE(travel_consumers::without_stamp(one.gcode) ==
                    travel_consumers::without_stamp(run.gcode))
            << flavour << ": 1 and 8 threads differ";
    }
}

} // namespace
