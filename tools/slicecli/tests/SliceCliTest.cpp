// The example host program run as a user runs it.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"
#include "tools/slicecli/tests/StlFile.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using slicecli_testing::slice_cli_run;
using slicecli_testing::SliceCliRun;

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

// Every setting the engine would not take is an error of the command line
// (status 2), found before the model is read: an unknown key, a value that
// does not read, one outside its limits. A zero height or nozzle is refused
// like a negative one, naming the setting itself.
TEST(SliceCli, BadSettingsAreErrorsNamingTheSetting) {
    testing_support::ScratchDir scratch;
    const std::string out = scratch.path("cube.gcode");
    const std::string errors = scratch.path("errors.txt");
    const struct {
        std::string setting;
        std::string message;
    } cases[] = {
        {"no_such_key=1", "--set no_such_key=1: unknown setting \"no_such_key\""},
        {"layer_height=abc", "the value \"abc\" of layer_height cannot be read"},
        // The whole text is the value: nothing after the number is cut off.
        {"raft_layers=1e3", "the value \"1e3\" of raft_layers cannot be read"},
        {"support_threshold_angle=45abc",
         "the value \"45abc\" of support_threshold_angle cannot be read"},
        {"layer_height=0,3", "the value \"0,3\" of layer_height cannot be read"},
        {"support_expansion=1000",
         "The value 1000 of support_expansion is out of range: it must be at most 100"},
        {"travel_speed=1e12",
         "The value 1000000000000 of travel_speed is out of range: it must be between 1 and "
         "10000"},
        // A filament's override takes what the printer's setting takes.
        {"filament_retraction_speed=20000",
         "The value 20000 of filament_retraction_speed is out of range: it must be between 0 and "
         "10000"},
        {"sparse_infill_density=1e9",
         "--set sparse_infill_density=1e9: The value 1000000000 of sparse_infill_density is out "
         "of range: it must be between 0 and 100"},
        {"sparse_infill_density=-5%",
         "The value -5 of sparse_infill_density is out of range: it must be between 0 and 100"},
        {"layer_height=-0.2", "The value -0.2 of layer_height is out of range: it must be above 0"},
        {"layer_height=0", "The value 0 of layer_height is out of range: it must be above 0"},
        {"nozzle_diameter=0",
         "The value 0 of nozzle_diameter is out of range: it must be above 0 and at most 100"},
    };
    for (const auto& c : cases) {
        const SliceCliRun run =
            slice_cli_run("--cube 10 --set '" + c.setting + "' -o '" + out + "'", errors);
        const std::string said = testing_support::file_bytes(errors);
        EXPECT_EQ(run.status, 2) << c.setting << "\n" << said;
        EXPECT_EQ(run.output, "") << c.setting;
        // One line, and no progress: nothing was read or sliced.
        EXPECT_EQ(said.rfind("slicecli: --set ", 0), 0u) << c.setting << "\n" << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.setting << "\n" << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << c.setting << "\n" << said;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.setting;
    }
}

// Settings that grow outlines or place things on the bed reach no farther than the
// engine's plane coordinates (about ±1073 mm): a value beyond is refused naming its
// setting, before the model is read, instead of failing in the geometry with a bare
// "Coordinate outside allowed range" or wrapping round to a wrong place.
TEST(SliceCli, OffsetsAndBedCoordinatesBeyondThePlaneNameTheirSetting) {
    testing_support::ScratchDir scratch;
    const std::string out = scratch.path("cube.gcode");
    const std::string errors = scratch.path("errors.txt");
    const std::string offsets = "is out of range: it must be between -100 and 100";
    const std::string growths = "is out of range: it must be between 0 and 100";
    const std::string bed = "is out of range: it must be between -1000 and 1000";
    const struct {
        std::string setting;
        std::string message;
    } cases[] = {
        {"xy_contour_compensation=1000", "The value 1000 of xy_contour_compensation " + offsets},
        {"xy_contour_compensation=-1e6",
         "The value -1000000 of xy_contour_compensation " + offsets},
        {"xy_hole_compensation=1e6", "The value 1000000 of xy_hole_compensation " + offsets},
        {"raft_expansion=1e6", "The value 1000000 of raft_expansion " + growths},
        {"raft_first_layer_expansion=1e6",
         "The value 1000000 of raft_first_layer_expansion " + growths},
        {"prime_tower_brim_width=1e6", "The value 1000000 of prime_tower_brim_width " + growths},
        {"tree_support_brim_width=1e6", "The value 1000000 of tree_support_brim_width " + growths},
        {"support_expansion=1e6",
         "The value 1000000 of support_expansion is out of range: it must be at most 100"},
        {"brim_width=1000", "The value 1000 of brim_width " + growths},
        {"skirt_distance=1000",
         "The value 1000 of skirt_distance is out of range: it must be between 0 and 60"},
        {"support_object_xy_distance=1000",
         "The value 1000 of support_object_xy_distance is out of range: it must be between 0 "
         "and 10"},
        {"initial_layer_line_width=1e6",
         "The value 1000000 of initial_layer_line_width is out of range: it must be between 0 "
         "and 1000"},
        {"prime_tower_width=1e6",
         "The value 1000000 of prime_tower_width is out of range: it must be between 2 and 1000"},
        {"wipe_tower_x=1e6", "The value 1000000 of wipe_tower_x " + bed},
        {"wipe_tower_y=-1e6", "The value -1000000 of wipe_tower_y " + bed},
        {"printable_area=0x0,1e6x0,1e6x1e6,0x1e6", "The value 1000000 of printable_area " + bed},
        {"bed_exclude_area=0x0,5x0,5x-1e6", "The value -1000000 of bed_exclude_area " + bed},
        {"extruder_offset=1e6x0", "The value 1000000 of extruder_offset " + bed},
    };
    for (const auto& c : cases) {
        const SliceCliRun run =
            slice_cli_run("--cube 10 --set '" + c.setting + "' -o '" + out + "'", errors);
        const std::string said = testing_support::file_bytes(errors);
        EXPECT_EQ(run.status, 2) << c.setting << "\n" << said;
        EXPECT_NE(said.find("slicecli: --set " + c.setting + ": " + c.message), std::string::npos)
            << c.setting << "\n"
            << said;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.setting;
    }
    // Within its limits but five nozzles wide: the first layer's width is judged as the
    // other layers' are.
    const SliceCliRun wide =
        slice_cli_run("--cube 10 --set initial_layer_line_width=1000 -o '" + out + "'", errors);
    EXPECT_EQ(wide.status, 1);
    EXPECT_NE(testing_support::file_bytes(errors).find(
                  "Too large line width (setting initial_layer_line_width)"),
              std::string::npos)
        << testing_support::file_bytes(errors);
    EXPECT_FALSE(std::filesystem::exists(out));
    // Each within its limits, together beyond the plane: said so, with what to change.
    const SliceCliRun tower = slice_cli_run(
        "--cube 10 --set filament_diameter=1.75,1.75 --set wall_filament=2 --set "
        "enable_prime_tower=1 --set prime_tower_width=1000 --set prime_tower_brim_width=100 -o '" +
            out + "'",
        errors);
    EXPECT_EQ(tower.status, 1);
    EXPECT_NE(testing_support::file_bytes(errors).find(
                  "slicecli: slicing failed: The print reaches beyond the 1073 mm from the "
                  "bed's origin that the engine's coordinates span"),
              std::string::npos)
        << testing_support::file_bytes(errors);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The folder of the output is looked at before the model is read: one line
// says what is wrong with it, and the model is not sliced for nothing.
TEST(SliceCli, UnwritableOutputFolderIsOneLineBeforeTheSlice) {
    testing_support::ScratchDir scratch;
    const std::string plain = scratch.path("plain.txt");
    std::ofstream(plain) << "x";
    const std::string errors = scratch.path("errors.txt");
    const struct {
        std::string output;
        std::string message;
    } cases[] = {
        {scratch.path("missing/cube.gcode"),
         "slicecli: Cannot write the output " + scratch.path("missing/cube.gcode") +
             ": the folder " + scratch.path("missing") + " does not exist\n"},
        {plain + "/cube.gcode", "slicecli: Cannot write the output " + plain +
                                    "/cube.gcode: " + plain + " is not a folder\n"},
    };
    for (const auto& c : cases) {
        const SliceCliRun run = slice_cli_run("--cube 10 -o '" + c.output + "'", errors);
        EXPECT_EQ(run.status, 1) << c.output;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(testing_support::file_bytes(errors), c.message);
    }
}

// An output that is a symbolic link is written through, as the shell's
// redirection does: the target gets the G-code, the link stays a link, and a
// link to a file not there yet makes it.
TEST(SliceCli, OutputThroughASymbolicLinkReachesItsTarget) {
    namespace fs = std::filesystem;
    testing_support::ScratchDir scratch;
    fs::create_directories(scratch.path("real"));
    const std::string old_target = scratch.path("real/old.gcode");
    std::ofstream(old_target) << "old";
    const std::string link = scratch.path("link.gcode");
    fs::create_symlink("real/old.gcode", link);
    const std::string dangling = scratch.path("dangling.gcode");
    fs::create_symlink(scratch.path("real/new.gcode"), dangling);
    for (const std::string& output : {link, dangling}) {
        const SliceCliRun run = slice_cli_run("--cube 5 --quiet -o '" + output + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(fs::is_symlink(output)) << output;
        EXPECT_NE(testing_support::file_bytes(output).find(";TYPE:Outer wall"), std::string::npos)
            << output;
    }
    EXPECT_NE(testing_support::file_bytes(old_target).find(";TYPE:Outer wall"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(scratch.path("real/new.gcode")));
    EXPECT_FALSE(fs::exists(scratch.path("real/old.gcode.tmp")));
}

// The file names its producer: this program and its version, once.
TEST(SliceCli, GCodeHeaderNamesPlyvexAndItsVersion) {
    testing_support::ScratchDir scratch;
    const std::string out = scratch.path("cube.gcode");
    const SliceCliRun run = slice_cli_run("--cube 5 --quiet -o '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string gcode = testing_support::file_bytes(out);
    const size_t at = gcode.find("; generated by ");
    ASSERT_NE(at, std::string::npos);
    const std::string line = gcode.substr(at, gcode.find('\n', at) - at);
    EXPECT_EQ(line.rfind("; generated by Plyvex " PLYVEX_TEST_VERSION " on ", 0), 0u) << line;
    EXPECT_EQ(line.find("  "), std::string::npos) << line;
}

// Lines the engine's logger wrote at the given level ("[info] ...").
size_t slice_cli_log_lines(const std::string& errors, const std::string& level) {
    size_t count = 0;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);) {
        // The progress bar redraws itself with carriage returns on the same line.
        const size_t at = line.find("[" + level + "] ");
        count += at != std::string::npos && (at == 0 || line[at - 1] == '\r');
    }
    return count;
}

// Standard output carries the summary and nothing else: layers, print time,
// filament (grams and cost only when the filament's density and cost are
// set) and the time of each feature under the G-code's names.
TEST(SliceCli, SummaryIsAllOfStandardOutput) {
    testing_support::ScratchDir scratch;
    const std::string out = scratch.path("cube.gcode");
    const std::string errors = scratch.path("errors.txt");
    const SliceCliRun run =
        slice_cli_run("--cube 10 --analyse --set layer_height=0.3 -o '" + out + "'", errors);
    ASSERT_EQ(run.status, 0) << run.output << testing_support::file_bytes(errors);
    EXPECT_NE(testing_support::file_bytes(out).find("layer_height = 0.3"), std::string::npos);
    std::istringstream lines(run.output);
    std::vector<std::string> summary;
    for (std::string line; std::getline(lines, line);)
        summary.push_back(line);
    ASSERT_GE(summary.size(), 6u) << run.output;
    EXPECT_EQ(summary[0], "G-code written to " + out);
    EXPECT_EQ(summary[1], "Layers: 34");
    EXPECT_EQ(summary[2].rfind("Print time: ", 0), 0u);
    // The stock filament has no density: no weight rather than "0.00 g".
    EXPECT_EQ(summary[3].rfind("Filament: ", 0), 0u);
    EXPECT_EQ(summary[3].find(" g"), std::string::npos) << summary[3];
    EXPECT_GT(std::stod(summary[3].substr(10)), 100.) << summary[3];
    EXPECT_EQ(summary[4], "Time by feature:");
    bool outer_wall = false, sparse_infill = false;
    for (size_t k = 5; k < summary.size(); ++k) {
        // Each further line is a feature or, with --analyse, a layer.
        EXPECT_EQ(summary[k].rfind("  ", 0), 0u) << summary[k];
        outer_wall = outer_wall || summary[k].rfind("  Outer wall: ", 0) == 0;
        sparse_infill = sparse_infill || summary[k].rfind("  Sparse infill: ", 0) == 0;
    }
    EXPECT_TRUE(outer_wall) << run.output;
    EXPECT_TRUE(sparse_infill) << run.output;
    EXPECT_NE(run.output.find("  layer 1: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("  layer 34: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("  layer 35: "), std::string::npos) << run.output;

    const SliceCliRun weighed = slice_cli_run("--cube 10 --set filament_density=1.24 --set "
                                              "filament_cost=20 -o '" +
                                                  out + "'",
                                              errors);
    ASSERT_EQ(weighed.status, 0) << testing_support::file_bytes(errors);
    const size_t at = weighed.output.find("Filament: ");
    ASSERT_NE(at, std::string::npos) << weighed.output;
    const std::string filament = weighed.output.substr(at, weighed.output.find('\n', at) - at);
    // mm of 1.75 mm filament at 1.24 g/cm3, then 20 a kilogram.
    const double mm = std::stod(filament.substr(10));
    const double grams = std::stod(filament.substr(filament.find(", ") + 2));
    EXPECT_NEAR(grams, mm * 3.14159265 * 0.875 * 0.875 / 1000 * 1.24, 0.01) << filament;
    const double cost = std::stod(filament.substr(filament.find("cost ") + 5));
    EXPECT_NEAR(cost, grams / 1000 * 20, 0.01) << filament;

    const SliceCliRun quiet = slice_cli_run("--cube 10 --quiet -o '" + out + "'", errors);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output, "");
}

// Every count of layers is the file's own: its layer changes, the header and tail lines and
// the summary. A pyramid's tip slices to a last layer that prints nothing and is not written.
TEST(SliceCli, LayerCountsAreTheLayersTheFileHolds) {
    testing_support::ScratchDir scratch;
    const std::string model = scratch.path("pyramid.stl");
    ASSERT_TRUE(slicecli_testing::write_binary_stl(model, Plyvex::test::pyramid(20, 20)));
    for (const std::string settings : {"", "--set \"print_sequence=by object\""}) {
        SCOPED_TRACE(settings);
        const std::string out = scratch.path("pyramid.gcode");
        const SliceCliRun run = slice_cli_run("'" + model + "' " + settings + " -o '" + out + "'",
                                              scratch.path("errors.txt"));
        ASSERT_EQ(run.status, 0) << testing_support::file_bytes(scratch.path("errors.txt"));
        const std::string gcode = testing_support::file_bytes(out);
        int changes = 0;
        for (size_t at = gcode.find(";LAYER_CHANGE\n"); at != std::string::npos;
             at = gcode.find(";LAYER_CHANGE\n", at + 1))
            ++changes;
        EXPECT_GT(changes, 90);
        const std::string count = std::to_string(changes);
        EXPECT_NE(gcode.find("\n; total layer number: " + count + "\n"), std::string::npos);
        EXPECT_NE(gcode.find("\n; total layers count = " + count + "\n"), std::string::npos);
        EXPECT_NE(run.output.find("\nLayers: " + count + "\n"), std::string::npos) << run.output;
        Plyvex::gcode_consumers::GcoderFigures figures;
        std::string printed;
        if (!Plyvex::gcode_consumers::gcoder_available())
            GTEST_SKIP() << "printrun's gcoder is not installed (Debian package printrun-common)";
        ASSERT_TRUE(Plyvex::gcode_consumers::gcoder_figures(out, figures, printed)) << printed;
        EXPECT_EQ(figures.layers, changes);
    }
}

// The engine's notes are for its developers: a user sees its warnings and
// errors on standard error, and the rest only when asking with --verbose.
TEST(SliceCli, EngineNotesOnlyWhenVerbose) {
    testing_support::ScratchDir scratch;
    const std::string out = scratch.path("cube.gcode");
    const std::string errors = scratch.path("errors.txt");
    const SliceCliRun plain = slice_cli_run("--cube 10 -o '" + out + "'", errors);
    ASSERT_EQ(plain.status, 0) << testing_support::file_bytes(errors);
    EXPECT_EQ(plain.output.rfind("G-code written to ", 0), 0u) << plain.output;
    const std::string plain_errors = testing_support::file_bytes(errors);
    EXPECT_EQ(slice_cli_log_lines(plain_errors, "info"), 0u) << plain_errors;
    EXPECT_EQ(slice_cli_log_lines(plain_errors, "debug"), 0u) << plain_errors;

    const SliceCliRun verbose =
        slice_cli_run("--cube 10 --quiet --verbose -o '" + out + "'", errors);
    ASSERT_EQ(verbose.status, 0) << testing_support::file_bytes(errors);
    // The notes go to standard error, never among the user's output.
    EXPECT_EQ(verbose.output, "");
    const std::string verbose_errors = testing_support::file_bytes(errors);
    EXPECT_GT(slice_cli_log_lines(verbose_errors, "debug"), 10u) << verbose_errors;
    EXPECT_NE(verbose_errors.find("[debug] Computing bounding box... Done."), std::string::npos)
        << verbose_errors;

    const SliceCliRun help = slice_cli_run("--help", errors);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: slicecli ", 0), 0u) << help.output;
    EXPECT_EQ(testing_support::file_bytes(errors), "");
}

std::string slice_cli_tetrahedron(const testing_support::ScratchDir& scratch) {
    const std::string model = scratch.path("tetra.stl");
    std::ofstream(model) << "solid t\n"
                            "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 0 20 0\n"
                            "vertex 20 0 0\nendloop\nendfacet\n"
                            "facet normal 0 -1 0\nouter loop\nvertex 0 0 0\nvertex 20 0 0\n"
                            "vertex 0 0 20\nendloop\nendfacet\n"
                            "facet normal -1 0 0\nouter loop\nvertex 0 0 0\nvertex 0 0 20\n"
                            "vertex 0 20 0\nendloop\nendfacet\n"
                            "facet normal 1 1 1\nouter loop\nvertex 20 0 0\nvertex 0 20 0\n"
                            "vertex 0 0 20\nendloop\nendfacet\n"
                            "endsolid t\n";
    return model;
}

// Into a file or a pipe the progress is one line per stage, "[ 15%] Stage",
// from reading the model at 0 % on, never back, ending at 100 %: no redraws.
TEST(SliceCli, ProgressIntoAFileIsOneLinePerStage) {
    testing_support::ScratchDir scratch;
    const std::string model = slice_cli_tetrahedron(scratch);
    const std::string errors = scratch.path("errors.txt");
    const SliceCliRun run =
        slice_cli_run("'" + model + "' -o '" + scratch.path("t.gcode") + "'", errors);
    const std::string said = testing_support::file_bytes(errors);
    ASSERT_EQ(run.status, 0) << said;
    EXPECT_EQ(said.find('\r'), std::string::npos) << said;
    std::vector<int> percents;
    std::vector<std::string> stages;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[", 0) != 0)
            break; // the engine's advice follows the progress
        ASSERT_EQ(line.substr(0, 1) + line.substr(4, 3), "[%] ") << line;
        percents.push_back(std::stoi(line.substr(1, 3)));
        stages.push_back(line.substr(7));
    }
    ASSERT_GE(stages.size(), 5u) << said;
    EXPECT_EQ(stages.front(), "Reading the model");
    EXPECT_EQ(percents.front(), 0);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << said;
    EXPECT_EQ(percents.back(), 100) << said;
    // Each stage once.
    std::vector<std::string> sorted = stages;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << said;
}

// On a terminal the bar redraws itself in place and ends full.
TEST(SliceCli, ProgressOnATerminalIsABar) {
    testing_support::ScratchDir scratch;
    const std::string model = slice_cli_tetrahedron(scratch);
    // script(1) gives the program a terminal and copies what it shows.
    int status = -1;
    const std::string shown = Plyvex::gcode_consumers::run_command(
        "script -q -e -c \"" + std::string(SLICECLI_PROGRAM) + " '" + model + "' -o '" +
            scratch.path("t.gcode") + "' >/dev/null\" /dev/null",
        status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    std::vector<int> percents;
    for (size_t at = shown.find("\r["); at != std::string::npos; at = shown.find("\r[", at + 1)) {
        const size_t close = shown.find("] ", at);
        ASSERT_NE(close, std::string::npos) << shown.substr(at);
        percents.push_back(std::stoi(shown.substr(close + 2, 3)));
    }
    ASSERT_GE(percents.size(), 5u) << shown;
    EXPECT_EQ(percents.front(), 0);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << shown;
    EXPECT_EQ(percents.back(), 100) << shown;
}

// Lines of `errors` holding `fragment`.
size_t slice_cli_lines_with(const std::string& errors, const std::string& fragment) {
    size_t count = 0;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);)
        count += line.find(fragment) != std::string::npos;
    return count;
}

// The resource files come from the folder PLYVEX_RESOURCES_DIR names; one
// that is missing there is one warning, and the slice goes on.
TEST(SliceCli, ResourceFilesFromTheEnvironment) {
    testing_support::ScratchDir scratch;
    std::filesystem::create_directories(scratch.path("broken/info"));
    std::ofstream(scratch.path("broken/info/nozzle_info.json")) << "{\"nozzle_hrc\": ";
    std::filesystem::create_directories(scratch.path("empty"));
    const std::string out = scratch.path("cube.gcode");
    const std::string errors = scratch.path("errors.txt");
    const char* before = std::getenv("PLYVEX_RESOURCES_DIR");
    const std::string saved = before ? before : "";

    ::setenv("PLYVEX_RESOURCES_DIR", scratch.path("broken").c_str(), 1);
    const SliceCliRun broken = slice_cli_run("--cube 10 --quiet -o '" + out + "'", errors);
    const std::string broken_errors = testing_support::file_bytes(errors);
    ::setenv("PLYVEX_RESOURCES_DIR", scratch.path("empty").c_str(), 1);
    const SliceCliRun empty = slice_cli_run("--cube 10 -o '" + out + "'", errors);
    const std::string empty_errors = testing_support::file_bytes(errors);
    if (before)
        ::setenv("PLYVEX_RESOURCES_DIR", saved.c_str(), 1);
    else
        ::unsetenv("PLYVEX_RESOURCES_DIR");

    // The file read is the one in the variable's folder.
    EXPECT_EQ(broken.status, 0) << broken_errors;
    EXPECT_EQ(slice_cli_lines_with(broken_errors,
                                   "parse " + scratch.path("broken/info/nozzle_info.json")),
              1u)
        << broken_errors;
    EXPECT_EQ(empty.status, 0) << empty_errors;
    EXPECT_EQ(empty.output.rfind("G-code written to ", 0), 0u) << empty.output;
    EXPECT_EQ(slice_cli_lines_with(empty_errors, "is missing"), 1u) << empty_errors;
    EXPECT_EQ(
        slice_cli_lines_with(empty_errors,
                             "\"" + scratch.path("empty/info/nozzle_info.json") + "\" is missing"),
        1u)
        << empty_errors;
    EXPECT_EQ(slice_cli_lines_with(empty_errors, "parse"), 0u) << empty_errors;
}

// On several threads slicecli starts itself anew with glibc's thread caches made smaller: with
// whatever tunables the user set, or with the cache size the user chose, the restarted slice
// writes the one-thread slice's bytes and its summary still reaches standard output.
TEST(SliceCli, SeveralThreadsSliceAsOneUnderTheUsersAllocatorTunables) {
    testing_support::ScratchDir scratch;
    const std::string errors = scratch.path("errors.txt");
    const SliceCliRun one =
        slicecli_testing::slice_cli_slice("--cube 10", scratch.path("one.gcode"), 1);
    ASSERT_EQ(one.status, 0) << one.output;
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::string saved = before ? before : "";
    struct Case {
        const char* tunables; // empty: the variable unset
    };
    for (const Case& c :
         {Case{""}, Case{"glibc.malloc.tcache_count=5"}, Case{"glibc.malloc.tcache_max=64"}}) {
        if (*c.tunables)
            ::setenv("GLIBC_TUNABLES", c.tunables, 1);
        else
            ::unsetenv("GLIBC_TUNABLES");
        const std::string out = scratch.path("four.gcode");
        const SliceCliRun four = slice_cli_run("--cube 10 --threads 4 -o '" + out + "'", errors);
        EXPECT_EQ(four.status, 0) << c.tunables << ": " << testing_support::file_bytes(errors);
        EXPECT_EQ(four.output.rfind("G-code written to " + out + "\n", 0), 0u)
            << c.tunables << ": " << four.output;
        const std::string gcode = testing_support::file_bytes(out);
        EXPECT_EQ(Plyvex::gcode_consumers::without_stamp(gcode),
                  Plyvex::gcode_consumers::without_stamp(one.gcode))
            << c.tunables << ": " << Plyvex::gcode_consumers::first_difference(one.gcode, gcode);
    }
    if (before)
        ::setenv("GLIBC_TUNABLES", saved.c_str(), 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
}

// --timings names each stage with its wall and CPU time on standard error,
// and leaves standard output to the summary.
TEST(SliceCli, TimingsNameEachStageOnStandardError) {
    testing_support::ScratchDir scratch;
    const std::string errors = scratch.path("errors.txt");
    const SliceCliRun run = slice_cli_run(
        "--cube 10 --quiet --timings -o '" + scratch.path("cube.gcode") + "'", errors);
    ASSERT_EQ(run.status, 0) << testing_support::file_bytes(errors);
    EXPECT_EQ(run.output, "");
    const std::string stages = testing_support::file_bytes(errors);
    const size_t at = stages.find("slicecli: wall and CPU time by stage:\n");
    ASSERT_NE(at, std::string::npos) << stages;
    std::istringstream lines(stages.substr(at));
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> names;
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
        double wall = -1, cpu = -1;
        const size_t colon = line.rfind(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        EXPECT_EQ(std::sscanf(line.c_str() + colon, ": %lf s, CPU %lf s", &wall, &cpu), 2) << line;
        EXPECT_EQ(line.substr(line.size() - 2), " s") << line;
        EXPECT_GE(wall, 0) << line;
        EXPECT_GE(cpu, 0) << line;
        names.push_back(line.substr(2, colon - 2));
    }
    ASSERT_GE(names.size(), 3u) << stages;
    EXPECT_EQ(names.front(), "read model");
    EXPECT_EQ(names.back(), "summary");
}

// True when `text` is well-formed UTF-8.
bool slice_cli_is_utf8(const std::string& text) {
    for (size_t k = 0; k < text.size();) {
        const auto lead = static_cast<unsigned char>(text[k]);
        const size_t length = lead < 0x80         ? 1
                              : (lead >> 5) == 6  ? 2
                              : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30 ? 4
                                                  : 0;
        if (length == 0 || k + length > text.size())
            return false;
        for (size_t j = 1; j < length; ++j)
            if ((static_cast<unsigned char>(text[k + j]) >> 6) != 2)
                return false;
        k += length;
    }
    return true;
}

// Each setting: key, label, a type a person reads, unit, default, limits and
// choices on one line, the first sentence of its description on the next.
// The pattern matches keys and labels in any letter case.
TEST(SliceCli, ListsSettingsWithLabelTypeDefaultUnitRangeAndDescription) {
    testing_support::ScratchDir scratch;
    const std::string errors = scratch.path("errors.txt");
    const SliceCliRun all = slice_cli_run("--list-settings", errors);
    ASSERT_EQ(all.status, 0) << testing_support::file_bytes(errors);
    EXPECT_TRUE(slice_cli_is_utf8(all.output));
    EXPECT_NE(all.output.find("\nmachine_max_acceleration_x  \"Maximum acceleration X\"  list "
                              "of numbers in mm/s\xc2\xb2, default 1000,1000, at least 0\n"),
              std::string::npos)
        << all.output.substr(0, 2000);
    // No option table type names.
    EXPECT_EQ(all.output.find("  co"), std::string::npos);

    const SliceCliRun height = slice_cli_run("--list-settings LAYER_Height", errors);
    ASSERT_EQ(height.status, 0);
    EXPECT_NE(height.output.find("\nlayer_height  \"Layer height\"  number in mm, default 0.2, "
                                 "above 0\n"),
              std::string::npos)
        << height.output;
    EXPECT_NE(height.output.find("independent_support_layer_height  \"Independent support layer "
                                 "height\"  on/off, default 1\n    Support layers use their own "
                                 "heights; "),
              std::string::npos)
        << height.output;
    EXPECT_NE(height.output.find("\nmax_layer_height  "), std::string::npos) << height.output;

    const struct {
        const char* pattern;
        const char* line; // the start of the setting's line
    } cases[] = {
        // Only these values are taken.
        {"brim_type", "brim_type  \"Brim type\"  choice, default auto_brim; one of auto_brim ("},
        // Common values, the default among others.
        {"infill_anchor", "infill_anchor  \"Sparse infill anchor length\"  number or percent in "
                          "mm or %, default 400%; for example 0 (no open anchors), 1 mm, 2 mm"},
        {"ENABLE_SUPPORT", "enable_support  \"Enable support\"  on/off, default 0"},
        // By label alone.
        {"bed type", "curr_bed_type  \"Bed type\"  choice, default Cool Plate; one of Cool "
                     "Plate, "},
    };
    for (const auto& c : cases) {
        const SliceCliRun run = slice_cli_run(std::string("--list-settings '") + c.pattern + "'");
        EXPECT_EQ(run.status, 0) << c.pattern;
        EXPECT_NE(("\n" + run.output).find(std::string("\n") + c.line), std::string::npos)
            << c.pattern << "\n"
            << run.output;
    }

    const SliceCliRun none = slice_cli_run("--list-settings no_such_setting_anywhere");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.output.find("no setting's key or label contains \"no_such_setting_anywhere\""),
              std::string::npos)
        << none.output;
}

// Whether the listed line gives `value` as its default: the same text, or the
// same numbers (the file writes 15 as 15.000).
bool slice_cli_same_default(const std::string& line, const std::string& value) {
    if (line.find(", default " + value) != std::string::npos)
        return true;
    const size_t at = line.find(", default ");
    if (at == std::string::npos)
        return false;
    std::istringstream listed(line.substr(at + 10)), used(value);
    listed.imbue(std::locale::classic());
    used.imbue(std::locale::classic());
    for (;;) {
        double a = 0, b = 0;
        if (!(listed >> a) || !(used >> b) || a != b)
            return false;
        const int next_listed = listed.get(), next_used = used.get();
        // Items are joined by a bare comma; ", " starts the limits ("15, -1000 to 1000").
        if (next_used == std::char_traits<char>::eof())
            return next_listed != ',' || listed.peek() == ' ';
        if (next_used != ',' || next_listed != ',')
            return false;
    }
}

// The default each setting is listed with is the one a stock slice uses, as
// the G-code's configuration block records it: all of them.
TEST(SliceCli, ListedDefaultsAreWhatAStockSliceUses) {
    testing_support::ScratchDir scratch;
    const SliceCliRun list = slice_cli_run("--list-settings");
    ASSERT_EQ(list.status, 0);
    const std::string out = scratch.path("cube.gcode");
    const SliceCliRun slice = slice_cli_run("--cube 5 --quiet -o '" + out + "'");
    ASSERT_EQ(slice.status, 0) << slice.output;
    std::map<std::string, std::string> used;
    std::istringstream gcode(testing_support::file_bytes(out));
    for (std::string line; std::getline(gcode, line);)
        if (const size_t equals = line.find(" = "); line.rfind("; ", 0) == 0 && equals != line.npos)
            used[line.substr(2, equals - 2)] = line.substr(equals + 3);
    size_t compared = 0;
    std::istringstream lines(list.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("    ", 0) == 0)
            continue; // a description
        const std::string key = line.substr(0, line.find("  "));
        const auto found = used.find(key);
        if (found == used.end())
            continue; // not recorded in the file (a host's or a template's own)
        const std::string value = found->second.empty() ? "\"\"" : found->second;
        EXPECT_TRUE(slice_cli_same_default(line, value))
            << key << " is sliced with " << value << ", listed as: " << line;
        ++compared;
    }
    EXPECT_GT(compared, 400u);
}

// admesh's block.stl spells its keywords in capitals ("SOLID ...").
TEST(SliceCli, SlicesAnAsciiFileWrittenInCapitals) {
    const std::string block = "/usr/share/doc/admesh/examples/block.stl";
    if (!std::filesystem::exists(block))
        GTEST_SKIP() << block << " is absent (Debian package admesh)";
    testing_support::ScratchDir scratch;
    const std::string out = scratch.path("block.gcode");
    const SliceCliRun run = slice_cli_run("--quiet '" + block + "' -o '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(testing_support::file_bytes(out).find(";TYPE:Outer wall"), std::string::npos);
}

// gpx and printrun's gcoder, where installed, read the file; gcoder's
// figures, all 0 without printrun.
Plyvex::gcode_consumers::GcoderFigures slice_cli_expect_consumers_read(const std::string& path) {
    namespace consumers = Plyvex::gcode_consumers;
    const bool have_gcoder = consumers::gcoder_available();
    if (std::filesystem::exists(consumers::gpx_path))
        consumers::expect_gpx_accepts(path);
    consumers::GcoderFigures figures;
    if (have_gcoder) {
        std::string printed;
        EXPECT_TRUE(consumers::gcoder_figures(path, figures, printed)) << printed;
    }
    return figures;
}

// Slices with the arguments on one and on eight threads into
// <name>1.gcode and <name>8.gcode; both must succeed with the same bytes
// (the date stamp aside). The eight-thread file's text, empty on failure.
std::string slice_cli_on_one_and_eight_threads(const testing_support::ScratchDir& scratch,
                                               const std::string& name,
                                               const std::string& arguments) {
    std::string gcode[2];
    const int threads[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
        const std::string out = scratch.path(name + std::to_string(threads[k]) + ".gcode");
        const SliceCliRun run = slice_cli_run(arguments + " --quiet --threads " +
                                              std::to_string(threads[k]) + " -o '" + out + "'");
        EXPECT_EQ(run.status, 0) << run.output.substr(run.output.size() -
                                                      std::min<size_t>(run.output.size(), 3000));
        if (run.status != 0)
            return {};
        gcode[k] = testing_support::file_bytes(out);
    }
    EXPECT_TRUE(Plyvex::gcode_consumers::without_stamp(gcode[0]) ==
                Plyvex::gcode_consumers::without_stamp(gcode[1]))
        << "1 and 8 threads differ";
    return gcode[1];
}

// An ASCII STL of a box from the origin to (x, y, z) mm, in the scratch folder.
std::string slice_cli_box_stl(const testing_support::ScratchDir& scratch, const std::string& name,
                              double x, double y, double z) {
    const double c[8][3] = {{0, 0, 0}, {x, 0, 0}, {x, y, 0}, {0, y, 0},
                            {0, 0, z}, {x, 0, z}, {x, y, z}, {0, y, z}};
    // Two outward triangles per side.
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    const std::string path = scratch.path(name + ".stl");
    std::ofstream out(path);
    out << "solid box\n";
    for (const auto& f : faces) {
        out << " facet normal 0 0 0\n  outer loop\n";
        for (int v : f)
            out << "   vertex " << c[v][0] << ' ' << c[v][1] << ' ' << c[v][2] << '\n';
        out << "  endloop\n endfacet\n";
    }
    out << "endsolid box\n";
    return path;
}

// Seams at the back for the infill pattern slices: the seam visibility
// raycast is about half of a cube's slice in the sanitizer build, does not
// depend on the infill, and the default seam has suites of its own.
const std::string slice_cli_pattern_seam = " --set seam_position=back";

// Each infill pattern a user picks slices a cube into G-code that gpx and
// printrun's gcoder read.
TEST(SliceCliInfillPatterns, GiveGCodeTheConsumersAccept) {
    if (!std::filesystem::exists(Plyvex::gcode_consumers::gpx_path) &&
        !Plyvex::gcode_consumers::gcoder_available())
        GTEST_SKIP() << "neither gpx nor printrun (python3-printrun) is installed";
    testing_support::ScratchDir scratch;
    for (const std::string pattern :
         {"gyroid", "honeycomb", "3dhoneycomb", "lightning", "concentric"}) {
        SCOPED_TRACE(pattern);
        const std::string out = scratch.path(pattern + ".gcode");
        const SliceCliRun run =
            slice_cli_run("--cube 20 --quiet --set sparse_infill_pattern=" + pattern +
                          slice_cli_pattern_seam + " -o '" + out + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        std::ifstream gcode(out);
        size_t infill = 0;
        bool configured = false;
        for (std::string line; std::getline(gcode, line);) {
            infill += line == ";TYPE:Sparse infill";
            configured = configured || line == "; sparse_infill_pattern = " + pattern;
        }
        EXPECT_TRUE(configured);
        EXPECT_GT(infill, 10u);
        const Plyvex::gcode_consumers::GcoderFigures read = slice_cli_expect_consumers_read(out);
        if (read.layers != 0) {
            EXPECT_GE(read.layers, 99);
            EXPECT_GT(read.filament, 100.);
        }
    }
}

// The curve, line, cross and quarter patterns, and the deep-interior
// thinning of grid and zig-zag infill: each slices a cube into the same
// G-code on one and on eight threads, with sparse infill on its layers, and
// gpx and printrun's gcoder read it.
TEST(SliceCliCurvePatterns, AreTheSameOnAnyThreadCount) {
    testing_support::ScratchDir scratch;
    struct Case {
        std::string pattern;
        // Thinning needs a cube deep enough inside for cuts.
        std::string arguments;
    };
    const Case cases[] = {
        {"archimedeanchords", "--cube 10"},
        {"hilbertcurve", "--cube 10"},
        {"octagramspiral", "--cube 10"},
        {"line", "--cube 10"},
        {"cross", "--cube 10"},
        {"cross3d", "--cube 10"},
        {"quarter_cubic", "--cube 10"},
        {"tetrahedral", "--cube 10"},
        {"grid", "--cube 30 --set ai_infill=1"},
        {"zig-zag", "--cube 30 --set ai_infill=1"},
    };
    for (const Case& c : cases) {
        const std::string& pattern = c.pattern;
        SCOPED_TRACE(pattern);
        const std::string text = slice_cli_on_one_and_eight_threads(
            scratch, pattern,
            c.arguments + " --set sparse_infill_pattern=" + pattern + slice_cli_pattern_seam);
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.find("; sparse_infill_pattern = " + pattern), std::string::npos);
        size_t infill = 0;
        for (size_t at = text.find(";TYPE:Sparse infill"); at != std::string::npos;
             at = text.find(";TYPE:Sparse infill", at + 1))
            ++infill;
        EXPECT_GT(infill, 20u);
        slice_cli_expect_consumers_read(scratch.path(pattern + "8.gcode"));
    }
}

// Stock settings: variable-width walls, narrow internal solid areas filled
// with variable-width loops. The same file on one and on eight threads, read
// by gpx and printrun's gcoder; also with concentric top surfaces, and for a
// bar whose solid layers are all narrow.
TEST(SliceCliStockCube, IsTheSameOnAnyThreadCountAndConsumersReadIt) {
    testing_support::ScratchDir scratch;
    const std::string gcode = slice_cli_on_one_and_eight_threads(scratch, "cube", "--cube 20");
    ASSERT_FALSE(gcode.empty());
    EXPECT_NE(gcode.find(";TYPE:Outer wall"), std::string::npos);
    EXPECT_NE(gcode.find("; detect_narrow_internal_solid_infill = 1"), std::string::npos);
    const Plyvex::gcode_consumers::GcoderFigures read =
        slice_cli_expect_consumers_read(scratch.path("cube8.gcode"));
    if (read.layers != 0) {
        EXPECT_EQ(read.layers, 100);
        EXPECT_NEAR(read.zmax, 20, 0.01);
        // The skirt reaches a few millimetres around the walls.
        EXPECT_GE(read.xmax - read.xmin, 19.5);
        EXPECT_LE(read.xmax - read.xmin, 40);
        EXPECT_GE(read.ymax - read.ymin, 19.5);
        EXPECT_LE(read.ymax - read.ymin, 40);
    }

    struct Case {
        const char* name;
        std::string arguments;
        const char* feature;
    };
    const Case cases[] = {
        {"top_concentric", "--cube 10 --set top_surface_pattern=concentric", ";TYPE:Top surface"},
        // 3.5 mm wide: inside two walls its solid layers are too narrow for lines.
        {"narrow_bar", "'" + slice_cli_box_stl(scratch, "bar", 30, 3.5, 4) + "'",
         ";TYPE:Internal solid infill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = slice_cli_on_one_and_eight_threads(scratch, c.name, c.arguments);
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.find(c.feature), std::string::npos);
        slice_cli_expect_consumers_read(scratch.path(std::string(c.name) + "8.gcode"));
    }
}

// The octree-driven cubic infills: the same file on one and on eight
// threads, with sparse infill, read by gpx and printrun's gcoder.
TEST(SliceCliOctreeInfill, IsStableAndReadable) {
    testing_support::ScratchDir scratch;
    for (const std::string pattern : {"adaptivecubic", "supportcubic"}) {
        SCOPED_TRACE(pattern);
        const std::string text = slice_cli_on_one_and_eight_threads(
            scratch, pattern,
            "--cube 20 --set sparse_infill_pattern=" + pattern + slice_cli_pattern_seam);
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.find(";TYPE:Sparse infill"), std::string::npos);
        slice_cli_expect_consumers_read(scratch.path(pattern + "8.gcode"));
    }
}

// Lightning infill on a real model with the stock settings otherwise: the
// refined elephant at half size (its back, head and ears bridge over the
// trees, which decides layer by layer what each layer shows the trees as
// solid). The same file on one and on eight threads, read by gpx and
// printrun's gcoder.
TEST(SliceCliLightningInfill, RealModelIsTheSameOnAnyThreadCount) {
    std::optional<Plyvex::IndexedMesh> elephant = Plyvex::test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo is not installed: no refined elephant";
    for (Plyvex::Vec3f& v : elephant->vertices)
        v *= 0.5f;
    testing_support::ScratchDir scratch;
    const std::string model = scratch.path("elephant.stl");
    ASSERT_TRUE(slicecli_testing::write_binary_stl(model, *elephant));
    const std::string text = slice_cli_on_one_and_eight_threads(
        scratch, "lightning", "'" + model + "' --set sparse_infill_pattern=lightning");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("; sparse_infill_pattern = lightning\n"), std::string::npos);
    size_t sparse = 0;
    for (size_t at = text.find(";TYPE:Sparse infill"); at != std::string::npos;
         at = text.find(";TYPE:Sparse infill", at + 1))
        ++sparse;
    EXPECT_GT(sparse, 100u);
    EXPECT_NE(text.find(";TYPE:Internal Bridge"), std::string::npos);
    const Plyvex::gcode_consumers::GcoderFigures read =
        slice_cli_expect_consumers_read(scratch.path("lightning8.gcode"));
    if (read.layers != 0)
        EXPECT_GT(read.layers, 100);
}

} // namespace
