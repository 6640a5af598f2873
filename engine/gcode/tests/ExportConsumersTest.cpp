// A whole exported file read by real consumers: gpx must find no syntax error apart from
// commands it does not know, and printrun's gcoder must read the moves and the filament
// the executable block wrote.

#include "engine/gcode/ProcessorAnalyser.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/gcode/tests/GCodeConsumers.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace Plyvex::export_test {
namespace {

using namespace gcode_consumers;

class ExportConsumers : public ExportTest {
protected:
    // A marlin file of two layers with machine limits, temperatures and object labels.
    std::string export_marlin() {
        print.set("gcode_flavor", "marlin");
        print.set("emit_machine_limits_to_gcode", "1");
        print.set("exclude_object", "1");
        print.set("thumbnails", "16x16");
        print.add_object("cube", {0.2, 0.4}, 1);
        GCodeComposer::install_executable_block_writer(
            [this](GCodeComposer& composer, const Print& p, GCodeOutputStream& stream) {
                composer.writer.rebuild_extruders({0});
                composer.emit_machine_limits(stream, p);
                stream.write(composer.writer.emit_preamble());
                stream.write(composer.writer.emit_bed_temperature(60, true));
                stream.write(composer.writer.emit_nozzle_temperature(215, true, 0));
                stream.write(composer.writer.emit_tool_change(0));
                for (int layer = 1; layer <= 2; ++layer) {
                    stream.write(composer.writer.travel_xyz(Vec3d(20, 20, 0.2 * layer)));
                    for (int i = 1; i <= 4; ++i)
                        stream.write(composer.writer.extrude_line_to(
                            Vec2d(20 + 10 * (i % 2), 20 + 10 * (i / 2 % 2)), 0.4));
                }
                extruded = 3.2;
            });
        return export_to(print, "plate.gcode", [](const ThumbnailsParams&) {
            ThumbnailData image;
            image.width = image.height = 16;
            image.pixels.assign(16 * 16 * 4, 200);
            return std::vector<ThumbnailData>{image};
        });
    }

    TestPrint print;
    double extruded = 0;
};

TEST_F(ExportConsumers, GpxFindsNoSyntaxError) {
    if (!std::filesystem::exists(gpx_path))
        GTEST_SKIP() << "gpx is not installed";
    const GpxCheck check =
        gpx_check(scratch.path("plate.gcode"), scratch.path("plate.x3g"), lines_of(export_marlin()),
                  {"M201", "M203", "M204", "M205", "M486"});
    EXPECT_EQ(check.status, 0) << check.report;
    EXPECT_EQ(check.unexpected, std::vector<std::string>()) << check.report;
}

TEST_F(ExportConsumers, GcoderReadsMovesAndFilament) {
    if (!gcoder_available())
        GTEST_SKIP() << "printrun's gcoder (Debian package printcore) is not installed";
    export_marlin();
    int status = -1;
    const std::string out =
        run_command("/usr/bin/python3 -c \"import sys; from printrun import gcoder; "
                    "g = gcoder.GCode(open(sys.argv[1]), cutting_as_extrusion=False); "
                    "print(len(g.all_layers), '%.5f' % g.filament_length, len([l for l "
                    "in g.lines if l.command]))\" '" +
                        scratch.path("plate.gcode") + "' 2>&1",
                    status);
    ASSERT_EQ(status, 0) << out;
    int layers = 0, commands = 0;
    double filament = 0;
    std::istringstream(out) >> layers >> filament >> commands;
    EXPECT_GE(layers, 2) << out;
    EXPECT_NEAR(filament, extruded, 1e-4) << out;
    EXPECT_GT(commands, 10) << out;
}

// Filament is what each tool pushed beyond the furthest its filament had been: retractions,
// the moves that undo them (with or without a travel) and the unloading and loading of a
// tool change use none. The file's statistics, the analysis the caller receives and gcoder
// give that one figure for G-code the writer did not write itself (a tower's text, say).
TEST_F(ExportConsumers, FilamentIsWhatEachToolPushedFurthest) {
    print.set("filament_diameter", "1.75,1.75");
    print.set("use_relative_e_distances", "1");
    print.add_object("cube", {0.2}, 1);
    GCodeComposer::install_executable_block_writer(
        [](GCodeComposer& composer, const Print&, GCodeOutputStream& stream) {
            composer.writer.rebuild_extruders({0, 1});
            stream.write("M83\nT0\nG1 Z.2 F720\nG1 X10 Y10 E10\nG1 E-.8\nG1 X20 Y20 E.8\n"
                         "G1 X30 Y20 E5\nG1 X40 Y20 E-10\n"
                         "T1\nG1 X50 Y20 E10\nG1 X60 Y20 E3\nG1 X70 Y20 E-10\n"
                         "T0\nG1 X80 Y20 E10\nG1 X90 Y20 E2\nG1 E-.8\n");
        });
    GCodeProcessorResult result;
    ProcessorAnalyser analyser(&result);
    const std::string path = scratch.path("tools.gcode");
    GCodeComposer().export_gcode(print, path, &analyser, nullptr);
    const std::string text = read_file(path);
    // Tool 0 reaches 15 before its unload and 17 after its reload; tool 1 goes from its
    // parking place to 13.
    EXPECT_EQ(engine_filament_lengths(text), (std::vector<double>{17, 13})) << text;
    const double area = 3.1415927 * 0.875 * 0.875;
    const EstimateStatistics& analysed = result.statistics;
    for (const auto& [tool, length] : {std::pair<size_t, double>{0, 17}, {1, 13}}) {
        double volume = 0;
        for (const auto* table :
             {&analysed.model_volume_per_tool, &analysed.wipe_tower_volume_per_tool,
              &analysed.flush_volume_per_tool})
            if (const auto it = table->find(tool); it != table->end())
                volume += it->second;
        EXPECT_NEAR(volume, length * area, 1e-3) << "tool " << tool;
    }
    EXPECT_NEAR(print.print_statistics().total_used_filament, 30, 1e-3);
    if (!gcoder_available())
        GTEST_SKIP() << "printrun's gcoder (Debian package printcore) is not installed";
    expect_gcoder_filament_per_extruder(path, {17, 13});
}

} // namespace
} // namespace Plyvex::export_test

namespace Plyvex::export_test {
namespace {

// The engine's analyser takes the temporary file; until its post-processing exists the
// export fails clearly and keeps the old file.
TEST_F(ExportTest, EngineAnalyserReadsTheExport) {
    TestPrint print;
    print.add_object("cube", {0.2}, 1);
    const std::string target = scratch.path("plate.gcode");
    std::ofstream(target) << "old";
    GCodeProcessorResult result;
    ProcessorAnalyser analyser(&result);
    try {
        GCodeComposer().export_gcode(print, target, &analyser, nullptr);
        EXPECT_EQ(result.filename, target);
        // The analysis's bulk reaches the caller whole: every line's end, the moves
        // (led by the dummy move).
        const std::string text = read_file(target);
        EXPECT_EQ(result.line_end_offsets.size(),
                  size_t(std::count(text.begin(), text.end(), '\n')));
        EXPECT_FALSE(result.moves.empty());
    } catch (const RuntimeError& e) {
        EXPECT_STREQ(e.what(), "G-code post-processing is not available yet");
        EXPECT_EQ(read_file(target), "old");
        EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
        EXPECT_EQ(analyser.processor().result().filename, target + ".tmp");
    }
}

} // namespace
} // namespace Plyvex::export_test
