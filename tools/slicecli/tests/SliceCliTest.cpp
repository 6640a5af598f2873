// The example host program run as a user runs it.

#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "testing/FileBytes.hpp"
#include "testing/ScratchDir.hpp"
#include "tools/slicecli/tests/SliceCliRun.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The bar on standard error: from reading the model at 0 % on, never back,
// ending at 100 %.
TEST(SliceCli, ProgressBarCoversTheReadAndEndsFull) {
    testing_support::ScratchDir scratch;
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
    const std::string errors = scratch.path("errors.txt");
    const SliceCliRun run =
        slice_cli_run("'" + model + "' -o '" + scratch.path("t.gcode") + "'", errors);
    const std::string bar = testing_support::file_bytes(errors);
    ASSERT_EQ(run.status, 0) << bar;
    std::vector<int> percents;
    std::vector<std::string> texts;
    for (size_t at = bar.find("\r["); at != std::string::npos; at = bar.find("\r[", at + 1)) {
        const size_t close = bar.find("] ", at);
        ASSERT_NE(close, std::string::npos) << bar.substr(at);
        percents.push_back(std::stoi(bar.substr(close + 2, 3)));
        const size_t text = close + 7;
        texts.push_back(bar.substr(text, bar.find_first_of("\r\n", text) - text));
    }
    ASSERT_GE(percents.size(), 3u) << bar;
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(texts.front().rfind("Reading the model", 0), 0u) << texts.front();
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << bar;
    EXPECT_EQ(percents.back(), 100) << bar;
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

// --timings names each stage with its wall time on standard error, and
// leaves standard output to the summary.
TEST(SliceCli, TimingsNameEachStageOnStandardError) {
    testing_support::ScratchDir scratch;
    const std::string errors = scratch.path("errors.txt");
    const SliceCliRun run = slice_cli_run(
        "--cube 10 --quiet --timings -o '" + scratch.path("cube.gcode") + "'", errors);
    ASSERT_EQ(run.status, 0) << testing_support::file_bytes(errors);
    EXPECT_EQ(run.output, "");
    const std::string stages = testing_support::file_bytes(errors);
    const size_t at = stages.find("slicecli: wall time by stage:\n");
    ASSERT_NE(at, std::string::npos) << stages;
    std::istringstream lines(stages.substr(at));
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> names;
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
        EXPECT_EQ(line.substr(line.size() - 2), " s") << line;
        names.push_back(line.substr(2, line.rfind(": ") - 2));
    }
    ASSERT_GE(names.size(), 3u) << stages;
    EXPECT_EQ(names.front(), "read model");
    EXPECT_EQ(names.back(), "summary");
}

TEST(SliceCli, ListsSettingsWithTypeDefaultUnitAndRange) {
    testing_support::ScratchDir scratch;
    const std::string errors = scratch.path("errors.txt");
    const SliceCliRun run = slice_cli_run("--list-settings layer_height", errors);
    ASSERT_EQ(run.status, 0) << testing_support::file_bytes(errors);
    EXPECT_NE(run.output.find("\nlayer_height  coFloat  default 0.2  unit mm  min 0\n"),
              std::string::npos)
        << run.output;
    // Every key holding the pattern, one line each.
    EXPECT_NE(run.output.find("\nmax_layer_height  "), std::string::npos) << run.output;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.substr(0, line.find(' ')).find("layer_height"), std::string::npos) << line;

    const SliceCliRun choices = slice_cli_run("--list-settings brim_type", errors);
    EXPECT_NE(choices.output.find("one of auto_brim|"), std::string::npos) << choices.output;
    const SliceCliRun none = slice_cli_run("--list-settings no_such_setting_anywhere");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.output.find("no setting's key contains \"no_such_setting_anywhere\""),
              std::string::npos)
        << none.output;
    const SliceCliRun help = slice_cli_run("--help", errors);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--list-settings [PATTERN]"), std::string::npos) << help.output;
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

} // namespace
