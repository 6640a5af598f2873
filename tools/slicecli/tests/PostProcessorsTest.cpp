// The layer post-processors as a user reaches them: slicecli on a cube with the stock
// settings (cooling on) and with spiral vase, fan lead time, kick-start and flow slope set,
// read back by gpx and printrun's gcoder, on one processor and on eight.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SupportShapes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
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

// gpx translates the file and gcoder reads it.
void post_processors_expect_consumers(const std::string& path) {
    if (std::filesystem::exists(gpx_path))
        expect_gpx_accepts(path);
    if (gcoder_available()) {
        GcoderFigures read;
        std::string printed;
        EXPECT_TRUE(gcoder_figures(path, read, printed)) << printed;
    }
}

// The same bytes on one processor and on eight.
void post_processors_expect_one_like_eight(const testing_support::ScratchDir& scratch,
                                           const std::string& model, const std::string& settings,
                                           const std::string& eight) {
    const std::string one = scratch.path("one.gcode");
    int status = -1;
    const std::string log =
        run_command("taskset -c 0 " + std::string(SLICECLI_PROGRAM) + " " + model + " --quiet " +
                        settings + " -o '" + one + "' 2>&1",
                    status);
    ASSERT_EQ(status, 0) << log.substr(0, 2000);
    const std::string text = testing_support::file_bytes(one);
    EXPECT_TRUE(without_stamp(text) == without_stamp(eight)) << first_difference(text, eight);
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

// With a fan lead time or a kick-start the fan commands pass one more stage, which must
// not drop the opening "fan off" of the bed layer.
TEST(SliceCliPostProcessors, FanLeadTimeAndKickStartKeepTheOpeningFanOff) {
    testing_support::ScratchDir scratch;
    for (const std::string settings : {"--set fan_kickstart=0.5", "--set fan_speedup_time=1"}) {
        SCOPED_TRACE(settings);
        const std::string text = post_processors_slice(scratch, "fan", settings, 8);
        const std::vector<std::string> lines = post_processors_lines(text);
        const auto first_fan = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.starts_with("M106") || l.starts_with("M107");
        });
        const auto first_layer = std::find(lines.begin(), lines.end(), ";LAYER_CHANGE");
        ASSERT_NE(first_fan, lines.end());
        EXPECT_EQ(*first_fan, "M106 S0");
        EXPECT_LT(first_fan, first_layer);
        post_processors_expect_consumers(scratch.path("fan.gcode"));
        post_processors_expect_one_like_eight(scratch, "--cube 20", settings, text);
    }
}

// Spiral vase ends with a ramp that repeats the last loop; the layer count of the file, of its
// header and of the summary stay the layers sliced.
TEST(SliceCliPostProcessors, SpiralVaseCountsEveryLayerOnce) {
    testing_support::ScratchDir scratch;
    const std::string out = scratch.path("vase.gcode");
    int status = -1;
    const std::string summary =
        run_command(std::string(SLICECLI_PROGRAM) + " --cube 10 --set spiral_mode=1 -o '" + out +
                        "' 2>/dev/null",
                    status);
    ASSERT_EQ(status, 0) << summary;
    const std::string text = testing_support::file_bytes(out);
    size_t changes = 0;
    std::set<std::string> heights;
    for (const std::string& line : post_processors_lines(text)) {
        changes += line == ";LAYER_CHANGE";
        if (line.starts_with(";Z:"))
            heights.insert(line);
    }
    EXPECT_EQ(changes, 50u);
    EXPECT_EQ(heights.size(), 50u);
    EXPECT_NE(text.find("; total layer number: 50\n"), std::string::npos);
    EXPECT_NE(summary.find("Layers: 50\n"), std::string::npos) << summary;
    post_processors_expect_consumers(out);
    post_processors_expect_one_like_eight(scratch, "--cube 10", "--set spiral_mode=1", text);
}

// A bridge or overhang region raises the fan; a region still open when its layer ends closes
// on the next one, where the fan must come back to that layer's speed. On CGAL's elephant,
// 20 mm long, with the stock cooling: the infill of a layer never prints with the fan of the
// previous layer's last region, unless the layer set its own speed on the way in.
TEST(SliceCliPostProcessors, RegionFanEndsOnTheLayerWhereItsRegionEnds) {
    testing_support::ScratchDir scratch;
    const std::optional<std::string> model =
        slicecli_testing::write_cgal_data_mesh(scratch, "elephant", 20);
    if (!model)
        GTEST_SKIP() << "libcgal-dev (CGAL's elephant) is not installed";
    const std::string out = scratch.path("elephant.gcode");
    int status = -1;
    const std::string log = run_command(
        std::string(SLICECLI_PROGRAM) + " '" + *model + "' --quiet -o '" + out + "' 2>&1", status);
    ASSERT_EQ(status, 0) << log.substr(0, 2000);
    const std::string text = testing_support::file_bytes(out);

    // Per layer: the fans its infill ran at, and whether a fan command came between the
    // previous layer's last extrusion and this layer's first.
    struct Layer {
        std::set<int> infill_fans;
        bool fan_set_on_entry = false;
    };
    std::vector<Layer> layers;
    int fan = 0;
    bool fan_since_extrusion = false, extruded = false;
    std::string role;
    for (const std::string& line : post_processors_lines(text)) {
        if (line == ";LAYER_CHANGE") {
            layers.emplace_back();
            extruded = false;
        } else if (line.starts_with(";TYPE:")) {
            role = line.substr(6);
        } else if (line.starts_with("M106") || line.starts_with("M107")) {
            const size_t s = line.find(" S");
            fan = line.starts_with("M106") && s != std::string::npos ? std::stoi(line.substr(s + 2))
                                                                     : 0;
            fan_since_extrusion = true;
        } else if (!layers.empty() && line.starts_with("G1 ") &&
                   (line.find(" X") != std::string::npos || line.find(" Y") != std::string::npos) &&
                   std::regex_search(line, std::regex(R"( E\.?\d)"))) {
            if (!extruded)
                layers.back().fan_set_on_entry = fan_since_extrusion;
            extruded = true;
            fan_since_extrusion = false;
            if (role == "Sparse infill" || role == "Internal solid infill" ||
                role == "Top surface" || role == "Bottom surface")
                layers.back().infill_fans.insert(fan);
        }
    }
    ASSERT_GT(layers.size(), 50u);
    size_t compared = 0;
    for (size_t i = 1; i < layers.size(); ++i) {
        const Layer& below = layers[i - 1];
        const Layer& layer = layers[i];
        EXPECT_LE(layer.infill_fans.size(), 1u) << "layer " << i;
        if (below.infill_fans.empty() || layer.infill_fans.empty() || layer.fan_set_on_entry)
            continue;
        ++compared;
        EXPECT_EQ(layer.infill_fans, below.infill_fans) << "layer " << i;
    }
    EXPECT_GT(compared, 15u);
    post_processors_expect_consumers(out);
    post_processors_expect_one_like_eight(scratch, "'" + *model + "'", "", text);
}

} // namespace
