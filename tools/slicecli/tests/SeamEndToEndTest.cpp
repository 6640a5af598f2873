// Seams of whole slices run through slicecli as a user runs it, read back from
// the G-code, which gpx and printrun's gcoder must accept.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace consumers = Plyvex::gcode_consumers;

using slicecli_testing::slice_cli_slice;

// An upright cylinder of radius 5 mm and height 8 mm, 64 facets around, as an
// ASCII STL file.
void seam_write_cylinder(const std::string& path) {
    std::ofstream out(path);
    out << "solid cylinder\n";
    // The normal is written as zero, so which way a facet faces follows only from the order of its
    // corners, counterclockwise seen from outside.
    const auto facet = [&](const std::vector<std::array<double, 3>>& corners) {
        out << "facet normal 0 0 0\nouter loop\n";
        for (const auto& c : corners)
            out << "vertex " << c[0] << " " << c[1] << " " << c[2] << "\n";
        out << "endloop\nendfacet\n";
    };
    // With 64 sides of a radius 5 circle, neighbouring corners lie 2 * 5 * sin(pi / 64), about
    // 0.49 mm, apart. A seam that jumps to the next corner therefore exceeds the 0.1 mm allowed
    // between layers below.
    const int sides = 64;
    for (int i = 0; i < sides; ++i) {
        // The end angle of one step is computed by the same expression as the start angle of the
        // next, so the corners two neighbouring steps share come out as the same text.
        const double a0 = 2 * std::numbers::pi * i / sides,
                     a1 = 2 * std::numbers::pi * (i + 1) / sides;
        const double x0 = 5 * std::cos(a0), y0 = 5 * std::sin(a0);
        const double x1 = 5 * std::cos(a1), y1 = 5 * std::sin(a1);
        // One step gives a bottom and a top triangle, then two for the side; the bottom one runs
        // from a1 back to a0 so that it faces down.
        facet({{0, 0, 0}, {x1, y1, 0}, {x0, y0, 0}});
        facet({{0, 0, 8}, {x0, y0, 8}, {x1, y1, 8}});
        facet({{x0, y0, 0}, {x1, y1, 0}, {x1, y1, 8}});
        facet({{x0, y0, 0}, {x1, y1, 8}, {x0, y0, 8}});
    }
    out << "endsolid cylinder\n";
}

// Where the first outer wall of each layer starts: the position before its first
// extruding move.
std::vector<std::array<double, 2>> seam_outer_wall_starts(const std::string& gcode) {
    // A layer without an extruding outer wall adds no entry, so an index equals a layer number
    // only when every layer has one.
    std::vector<std::array<double, 2>> starts;
    std::istringstream in(gcode);
    double x = 0, y = 0;
    // Starting as found keeps anything printed before the first layer change out of the result.
    bool in_outer_wall = false, found = true;
    for (std::string line; std::getline(in, line);) {
        // Either tag style of the G-code flavours.
        if (line.rfind(";LAYER_CHANGE", 0) == 0 || line.rfind("; CHANGE_LAYER", 0) == 0)
            found = false;
        if (line.rfind(";TYPE:", 0) == 0 || line.rfind("; FEATURE: ", 0) == 0)
            in_outer_wall = line == ";TYPE:Outer wall" || line == "; FEATURE: Outer wall";
        if (line.rfind("G1 ", 0) != 0 && line.rfind("G0 ", 0) != 0)
            continue;
        // The trailing comment is cut off first, or its words could be taken for coordinates.
        std::istringstream words(line.substr(0, line.find(';')));
        // A word missing from a move keeps its old value: after X3 Y4, "G1 X5" ends at (5, 4).
        double next_x = x, next_y = y;
        bool moves = false, extrudes = false;
        for (std::string word; words >> word;) {
            if (word[0] == 'X' || word[0] == 'Y') {
                (word[0] == 'X' ? next_x : next_y) = std::stod(word.substr(1));
                moves = true;
            } else if (word[0] == 'E') {
                // E is read as relative, so a retraction is negative. A bare "G1 E0.8" only pushes
                // filament back, which is why a start also needs X or Y.
                extrudes = std::stod(word.substr(1)) > 0;
            }
        }
        if (in_outer_wall && !found && moves && extrudes) {
            // The position is still the one before this move: a travel to (3, 4) followed by "G1
            // X5 Y4 E0.1" records (3, 4).
            starts.push_back({x, y});
            found = true;
        }
        // Moves of every feature are followed, since the travel that leads to a wall decides where
        // it starts.
        x = next_x;
        y = next_y;
    }
    return starts;
}

// A tool that is not installed is passed over without skipping the test. The ASSERT leaves only
// this helper, so the calling test goes on after a failure.
void seam_expect_consumers_accept(const std::string& path) {
    if (std::filesystem::exists(consumers::gpx_path))
        consumers::expect_gpx_accepts(path);
    if (consumers::gcoder_available()) {
        consumers::GcoderFigures read;
        std::string printed;
        ASSERT_TRUE(consumers::gcoder_figures(path, read, printed)) << path << ": " << printed;
        EXPECT_GT(read.layers, 10);
    }
}

TEST(SliceCliSeams, AlignedSeamsLineUpOnACylinderAndACubeOnAnyThreadCount) {
    testing_support::ScratchDir scratch;
    const std::string cylinder = scratch.path("cylinder.stl");
    seam_write_cylinder(cylinder);
    // Both models write to the same file names, so each file must be checked before the next round
    // overwrites it.
    for (const std::string& model : {"'" + cylinder + "'", std::string("--cube 10")}) {
        const std::string path = scratch.path("eight.gcode");
        const slicecli_testing::SliceCliRun eight = slice_cli_slice(model, path, 8);
        ASSERT_EQ(eight.status, 0) << eight.output;
        const slicecli_testing::SliceCliRun one =
            slice_cli_slice(model, scratch.path("one.gcode"), 1);
        ASSERT_EQ(one.status, 0) << one.output;
        // Comparing inside EXPECT_TRUE keeps two whole G-code files out of the failure message.
        EXPECT_TRUE(Plyvex::gcode_consumers::without_stamp(one.gcode) ==
                    Plyvex::gcode_consumers::without_stamp(eight.gcode))
            << model << ": 1 and 8 threads differ";
        const std::vector<std::array<double, 2>> starts = seam_outer_wall_starts(eight.gcode);
        // At the default 0.2 mm layer height the 8 mm cylinder has 40 layers and the 10 mm cube
        // 50. Without this check, a result with few starts would pass the loop below with little
        // compared.
        ASSERT_GE(starts.size(), 40u) << model;
        // The first layer's walls are wider; from the second layer on one string.
        for (size_t i = 2; i < starts.size(); ++i)
            EXPECT_LE(std::hypot(starts[i][0] - starts[i - 1][0], starts[i][1] - starts[i - 1][1]),
                      0.1)
                << model << ": layers " << i << " and " << i + 1;
        seam_expect_consumers_accept(path);
    }
}

TEST(SliceCliSeams, EverySeamPositionSlicesAndRandomIsReproducible) {
    testing_support::ScratchDir scratch;
    for (const std::string mode : {"nearest", "back", "random"}) {
        const std::string setting = "--set seam_position=" + mode +
                                    (mode == "back" ? " --set staggered_inner_seams=1" : "");
        const std::string path = scratch.path(mode + ".gcode");
        const slicecli_testing::SliceCliRun slice = slice_cli_slice("--cube 10", path, 8, setting);
        ASSERT_EQ(slice.status, 0) << mode << ": " << slice.output;
        EXPECT_NE(slice.gcode.find("; seam_position = " + mode), std::string::npos) << mode;
        // 10 mm in 0.2 mm layers is 50, so each layer must give exactly one start.
        EXPECT_EQ(seam_outer_wall_starts(slice.gcode).size(), 50u) << mode;
        seam_expect_consumers_accept(path);
        if (mode == "random") {
            // The second run uses 3 threads instead of 8, so the random choice may depend neither
            // on the run nor on the thread count.
            const slicecli_testing::SliceCliRun again =
                slice_cli_slice("--cube 10", scratch.path("again.gcode"), 3, setting);
            EXPECT_TRUE(Plyvex::gcode_consumers::without_stamp(again.gcode) ==
                        Plyvex::gcode_consumers::without_stamp(slice.gcode))
                << "random seams differ between runs";
        }
    }
}

} // namespace
