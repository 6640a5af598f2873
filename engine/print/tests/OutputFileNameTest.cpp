/*
 * These tests check how a print turns its filename_format, its model and an optional base name
 * into a G-code file name, and how it joins that name to a folder. The fixture holds a print with
 * one object, bracket.stl, and its helper writes the format into the config before asking for the
 * name. That format stays in place for the calls that follow in the same test. The last test looks
 * at the statistics' placeholder values by themselves.
 */
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintStatistics.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace Plyvex {
namespace {

struct PrintDrvOutputName : ::testing::Test {
    Print print;

    PrintDrvOutputName() {
        ModelObject* object = print.model().add_object();
        object->name = "bracket.stl";
        object->add_instance();
    }
    std::string name(const std::string& format, const std::string& base = {}) {
        print.config().filename_format.value = format;
        return print.output_file_name(base);
    }
};

TEST_F(PrintDrvOutputName, ExpandsTheTemplate) {
    struct Case {
        std::string format, base, expected;
    };
    // The suffix .gcode is added where the expanded name has none, while .gco is kept. No plate
    // name is set here, so the last format ends at its dash.
    const Case cases[] = {
        {"{input_filename_base}", "part", "part.gcode"},
        {"{input_filename_base}.gco", "part", "part.gco"},
        // The model's first printable object names the input.
        {"{input_filename_base}", "", "bracket.gcode"},
        {"{input_filename}", "", "bracket.gcode"},
        {"", "", "bracket.gcode"},
        // Before the export the statistics stay markers to fill in later.
        {"{input_filename_base}_{print_time}", "", "bracket_{print_time}.gcode"},
        {"{num_filaments}-{plate_name}", "", "1-.gcode"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name(c.format, c.base), c.expected) << c.format << " " << c.base;

    // With the export step marked done the real time replaces the marker: 1h 2m 40s comes out as
    // 1h3m, without spaces and with the 40 seconds rounded up to a minute.
    print.print_statistics().estimated_normal_print_time = "1h 2m 40s";
    print.mark_step_started(PrintStep::GCodeExport);
    print.mark_step_done(PrintStep::GCodeExport);
    EXPECT_EQ(name("{input_filename_base}_{print_time}"), "bracket_1h3m.gcode");

    try {
        // The brace is never closed, so the template can't be parsed.
        name("{no_such_variable");
        FAIL() << "no error";
    } catch (const PlaceholderParserError& e) {
        // rfind from position 0 only matches at the start, so this pins the first line of the
        // message and leaves the rest free.
        EXPECT_EQ(std::string(e.what()).rfind("Failed processing of the filename_format "
                                              "template.\n",
                                              0),
                  0u);
    }
}

TEST_F(PrintDrvOutputName, NamesNeverLeaveTheOutputFolder) {
    // Separators inside a plate name are dropped, which joins its parts to platesone, whereas a
    // base or object name is cut down to its last part.
    print.set_plate_name("../plates/one");
    EXPECT_EQ(name("{input_filename_base}", "../../x"), "x.gcode");
    EXPECT_EQ(name("{plate_name}"), "platesone.gcode");
    print.model().objects.front()->name = "..\\..\\evil";
    EXPECT_EQ(name("{input_filename_base}"), "evil.gcode");
    // Even a template that walks up yields a bare name.
    EXPECT_EQ(name("../../{input_filename_base}"), "evil.gcode");
    // This also leaves ".." as the format that the refused output_file_path call below works with.
    EXPECT_EQ(name(".."), "");

    const testing_support::ScratchDir scratch;
    const std::filesystem::path folder = scratch.dir() / "printdrv_output_name";
    // The folder has to exist on disk, since a path that is no folder comes back unchanged.
    std::filesystem::create_directories(folder);
    // A template that names no file is refused, never the folder itself.
    EXPECT_THROW(print.output_file_path(folder.string(), "x"), RuntimeError);
    print.config().filename_format.value = "{input_filename_base}";
    const std::string path = print.output_file_path(folder.string(), "../../x");
    EXPECT_EQ(std::filesystem::path(path).parent_path(), folder);
    EXPECT_EQ(std::filesystem::path(path).filename(), "x.gcode");
    // Not a folder: the path as given.
    EXPECT_EQ(print.output_file_path((folder / "out.gcode").string(), "x"),
              (folder / "out.gcode").string());
    std::filesystem::remove_all(folder);
}

// A placeholder holds its own key in braces, so expanding it writes the same marker back. The
// count has to follow when a statistic is added or removed.
TEST(PrintDrvStatistics, PlaceholdersAreMarkers) {
    const DynamicConfig config = PrintStatistics::placeholder_config();
    EXPECT_EQ(config.keys().size(), 11u);
    EXPECT_EQ(config.option<ConfigOptionString>("print_time")->value, "{print_time}");
    EXPECT_EQ(config.option<ConfigOptionString>("total_wipe_tower_filament")->value,
              "{total_wipe_tower_filament}");
}

} // namespace
} // namespace Plyvex
