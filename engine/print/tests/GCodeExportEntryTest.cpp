/*
 * Runs Print::generate_gcode_file with the real writer replaced by a lambda, and checks the status
 * text, the returned path, the errors and the conflict report around it. The fixture installs the
 * lambda, which notes each path it is handed, and collects the status messages the print sends.
 * One test swaps in a lambda that writes a real file, because naming a file in a folder needs
 * values that appear only during the export. The tests after the fixture's own call small queries
 * directly: bed temperature keys, statistics placeholders, short times and the extruders in use.
 */
#include "engine/print/GCodeExportEntry.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/BedTemperatureKey.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/PrintStatistics.hpp"
#include "testing/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// This reader and the two below dereference the looked-up option at once, so the key must be
// present with the option type asked for. Reading a value here therefore also relies on the key
// having been put into the config.
std::string text_of(const DynamicConfig& c, const char* key) {
    return c.option<ConfigOptionString>(key)->value;
}
double float_of(const DynamicConfig& c, const char* key) {
    return c.option<ConfigOptionFloat>(key)->value;
}
int32_t int_of(const DynamicConfig& c, const char* key) {
    return c.option<ConfigOptionInt>(key)->value;
}

// A print whose export runs a recording stand-in of the writer.
struct ExportEntryPrint : ::testing::Test {
    Print print;
    std::vector<std::string> messages;
    std::vector<std::string> written;
    // When empty, the writer succeeds. When set, it runs before the path is noted, so an export
    // that fails this way adds nothing to `written`.
    std::function<void()> writer_failure;

    ExportEntryPrint() {
        // The tests start from an empty name template; the folder test brings its own through
        // apply().
        print.config().filename_format.value = "";
        print.set_status_callback(
            [this](const PrintBase::SlicingStatus& s) { messages.push_back(s.text); });
        // The hook is installed for the process, not for one print, and a later install replaces
        // it, as the folder test does.
        install_gcode_export_function(
            [this](Print&, const std::string& path, ExportAnalyser*, const auto&) {
                if (writer_failure)
                    writer_failure();
                written.push_back(path);
            });
    }
    // The installed function captures this fixture, so it has to be removed before the fixture is
    // gone; a later export would otherwise call into a destroyed object.
    ~ExportEntryPrint() override { install_gcode_export_function(nullptr); }

    // The writer never looks at the analyser; any non-null pointer stands for
    // the caller's result record.
    ExportAnalyser* some_result() { return reinterpret_cast<ExportAnalyser*>(&written); }
};

TEST_F(ExportEntryPrint, NamesThePathOnlyWhenExportingWithoutAResultRecord) {
    struct Case {
        std::string path;
        bool with_result;
        std::string message;
    };
    // Just the last row has both a path and no result record, and its message alone names the
    // file. An empty path gives the general text with or without a record.
    const std::vector<Case> cases = {
        {"", false, "Generating G-code"},
        {"", true, "Generating G-code"},
        {"out/a.gcode", true, "Generating G-code"},
        {"out/a.gcode", false, "Exporting G-code to out/a.gcode"},
    };
    for (const Case& c : cases) {
        // Messages are cleared for each row so that exactly one per export can be demanded.
        // `written` is left to grow and is compared once after the loop, which also shows the
        // order of the calls.
        messages.clear();
        const std::string path =
            print.generate_gcode_file(c.path, c.with_result ? some_result() : nullptr, nullptr, {});
        EXPECT_EQ(path, c.path);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message) << c.path << " " << c.with_result;
    }
    EXPECT_EQ(written, (std::vector<std::string>{"", "", "out/a.gcode", "out/a.gcode"}));
}

TEST_F(ExportEntryPrint, RethrowsEveryFailureAsAPlainErrorWithItsText) {
    PathConflictReport report;
    report.first_name = "a";
    std::optional<PathConflictReport> field = report;
    // The print has no conflict to report while the caller's field holds one. If the report were
    // copied despite a failure, the field would come back empty and the checks at the end of the
    // loop would notice.
    print.set_conflict_report(std::nullopt);
    // The kinds are mixed on purpose: std::out_of_range is a logic_error, so without conversion it
    // would pass both handlers below and end the test.
    const std::vector<std::function<void()>> failures = {
        [] { throw SlicingError("object too tall", 7); },
        [] { throw CanceledException(); },
        [] { throw std::out_of_range("bad index"); },
        // A list of failures speaks through its first entry, not its own "Errors".
        [] {
            throw SlicingErrors({SlicingError("One object has empty initial layer", 7),
                                 SlicingError("another", 8)});
        },
    };
    const std::vector<std::string> texts = {"object too tall",
                                            "Background processing has been canceled", "bad index",
                                            "One object has empty initial layer"};
    for (size_t i = 0; i < failures.size(); ++i) {
        writer_failure = failures[i];
        try {
            print.generate_gcode_file("a.gcode", some_result(), &field, {});
            ADD_FAILURE() << "no exception";
        } catch (const SlicingError&) {
            ADD_FAILURE() << "the slicing error kept its type";
        } catch (const std::runtime_error& e) {
            // typeid of the caught reference gives the dynamic type. A class derived from
            // std::runtime_error would reach this handler too, but fail here.
            EXPECT_EQ(typeid(e), typeid(std::runtime_error));
            EXPECT_EQ(std::string(e.what()), texts[i]);
        }
        // A failed export leaves the caller's conflict field alone.
        ASSERT_TRUE(field.has_value());
        EXPECT_EQ(field->first_name, "a");
    }
}

// Into a folder, the default name template reads the finished print's values: the
// first tool's filament and the print time.
TEST_F(ExportEntryPrint, IntoAFolderTheNameTakesTheFinishedPrintsValues) {
    testing_support::ScratchDir scratch;
    Model model;
    ModelObject* object = model.add_object();
    object->name = "bracket.stl";
    object->add_instance();
    // The full config is built from the defaults of all three levels first, then two keys are
    // overridden. Two filament types are given so that the tool index decides between PLA and
    // PETG.
    DynamicPrintConfig full;
    full.apply_all(PrintConfig(), true);
    full.apply_all(PrintObjectConfig(), true);
    full.apply_all(PrintRegionConfig(), true);
    full.set_from_text("filament_type", "PLA;PETG");
    full.set_from_text("filename_format",
                       "{input_filename_base}_{filament_type[initial_tool]}_{print_time}.gcode");
    print.apply(model, full);
    // This writer replaces the fixture's and leaves a real file with known content, so the test
    // can tell that the file found under the final name is the one written.
    install_gcode_export_function(
        [this](Print& p, const std::string& path, ExportAnalyser*, const auto&) {
            std::ofstream(path) << "G1 X1\n";
            written.push_back(path);
            // The time and the first tool become known only during the write, so the final name
            // can be completed only after it. The step is then marked done, as a finished export
            // would leave it.
            p.print_statistics().estimated_normal_print_time = "1h 2m 40s";
            p.print_statistics().initial_tool = 1;
            p.mark_step_started(PrintStep::GCodeExport);
            p.mark_step_done(PrintStep::GCodeExport);
        });
    const std::string path =
        print.generate_gcode_file(scratch.dir().string(), nullptr, nullptr, {});
    // The base name is the object's name without its extension, tool index 1 picks the second
    // filament, PETG, and 1h 2m 40s is rounded to 1h3m.
    EXPECT_EQ(path, scratch.path("bracket_PETG_1h3m.gcode"));
    std::vector<std::string> files;
    // One entry in the folder means that no second file is left beside the named one.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"bracket_PETG_1h3m.gcode"});
    std::ifstream in(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "G1 X1\n");
    ASSERT_EQ(written.size(), 1u);
    // The writer was already given a path inside the target folder, so the file does not have to
    // come from another directory to get its final name.
    EXPECT_EQ(std::filesystem::path(written[0]).parent_path(), scratch.dir());

    // A name that leads to a device is refused, and nothing is left behind.
    std::filesystem::remove(path);
    // The statistics stay the same, so the second export arrives at the same name, which now is a
    // link to a device.
    std::filesystem::create_symlink("/dev/null", path);
    // The first export left the step done; it is put back to started before the next one.
    print.mark_step_started(PrintStep::GCodeExport);
    EXPECT_THROW(print.generate_gcode_file(scratch.dir().string(), nullptr, nullptr, {}),
                 std::runtime_error);
    files.clear();
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"bracket_PETG_1h3m.gcode"});
    // is_symlink looks at the link itself and not at its target, so this shows that the refused
    // export did not replace the link with a file.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
}

TEST_F(ExportEntryPrint, CopiesTheConflictReportEvenWhenEmpty) {
    std::optional<PathConflictReport> field;
    PathConflictReport report;
    report.first_name = "cube";
    report.second_name = "WipeTower";
    report.height = 1.2;
    print.set_conflict_report(report);
    // The field is empty before this call and must be filled by it, so the report reaches the
    // caller through the pointer on a successful export.
    print.generate_gcode_file("a.gcode", some_result(), &field, {});
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(field->second_name, "WipeTower");
    print.set_conflict_report(std::nullopt);
    // The field still holds the report of the first export. An empty report has to overwrite it,
    // or the caller would go on showing a conflict that the print no longer has.
    print.generate_gcode_file("a.gcode", some_result(), &field, {});
    EXPECT_FALSE(field.has_value());
}

TEST(ExportEntryQueries, BedTemperatureKeys) {
    // Types 1 to 4 have a key. The neighbours 0 and 5 and a negative number give an empty string
    // rather than an error.
    const std::vector<std::pair<int, std::string>> cases = {{0, ""},
                                                            {1, "cool_plate_temp"},
                                                            {2, "eng_plate_temp"},
                                                            {3, "hot_plate_temp"},
                                                            {4, "textured_plate_temp"},
                                                            {5, ""},
                                                            {-1, ""}};
    for (const auto& [type, key] : cases)
        EXPECT_EQ(bed_temperature_key(type), key) << type;
}

TEST(ExportEntryQueries, StatisticsPlaceholders) {
    PrintStatistics stats;
    stats.estimated_normal_print_time = "1h 2m 40s";
    stats.estimated_silent_print_time = "3m 4s";
    stats.total_used_filament = 2500;
    stats.total_toolchanges = 3;
    stats.initial_tool = 1;
    const DynamicConfig config = stats.config();
    // The six keys read one by one and the five in the loop make up the eleven, so a key added to
    // the config has to be added here as well.
    EXPECT_EQ(config.keys().size(), 11u);
    // print_time repeats the normal mode's time. Its 40 seconds round up to the next minute, while
    // the silent time stays under an hour and keeps its seconds.
    EXPECT_EQ(text_of(config, "print_time"), "1h3m");
    EXPECT_EQ(text_of(config, "normal_print_time"), "1h3m");
    EXPECT_EQ(text_of(config, "silent_print_time"), "3m4s");
    // The filament total is divided by 1000 for the placeholder: 2500 becomes 2.5.
    EXPECT_DOUBLE_EQ(float_of(config, "used_filament"), 2.5);
    EXPECT_EQ(int_of(config, "total_toolchanges"), 3);
    EXPECT_EQ(int_of(config, "initial_tool"), 1);
    // Totals that were never set are still present, with the value 0, so a name template can use
    // them.
    for (const char* key : {"extruded_volume", "total_cost", "total_weight",
                            "total_wipe_tower_cost", "total_wipe_tower_filament"})
        EXPECT_DOUBLE_EQ(float_of(config, key), 0) << key;
}

TEST(ExportEntryQueries, ShortTimes) {
    // From an hour upwards the seconds are rounded into the minutes, 30 going up, and the carry
    // runs on: 2d 23h 59m 30s becomes 3d0h0m. Below an hour the seconds stay, so 5m 59s is not
    // rounded. A fraction of a second that is not zero reads <1s; zero and an empty text read 0s.
    const std::vector<std::pair<std::string, std::string>> cases = {{"2d 3h 4m 29s", "2d3h4m"},
                                                                    {"2d 23h 59m 30s", "3d0h0m"},
                                                                    {"1h 59m 30s", "2h0m"},
                                                                    {"1h 5m 29s", "1h5m"},
                                                                    {"5m 59s", "5m59s"},
                                                                    {"42s", "42s"},
                                                                    {"0.400000s", "<1s"},
                                                                    {"0.000000s", "0s"},
                                                                    {"1d 23h 59m 40s", "2d0h0m"},
                                                                    {"2h 5m 29s", "2h5m"},
                                                                    {"2h 5m 30s", "2h6m"},
                                                                    {"5m 30s", "5m30s"},
                                                                    {"0.4s", "<1s"},
                                                                    {"0s", "0s"},
                                                                    {"", "0s"}};
    for (const auto& [long_form, short_form] : cases)
        EXPECT_EQ(short_time_text(long_form), short_form) << long_form;
}

TEST(ExportEntryQueries, CollectedExtrudersAreSortedAndUnique) {
    Print print;
    print.config().filament_diameter.values = {1.75, 1.75, 1.75};
    print.config().filament_colour.values = {"#FFF", "#000", "#F00"};
    PrintRegionConfig rc;
    rc.wall_loops.value = 2;
    // Settings count filaments from 1 and the result counts from 0: walls on 3 give index 2,
    // sparse infill on 1 gives index 0. The walls come with the higher number, so the expected
    // order also shows the sorting.
    rc.wall_filament.value = 3;
    rc.sparse_infill_density.value = 15;
    rc.sparse_infill_filament.value = 1;
    rc.top_shell_layers.value = 0;
    rc.bottom_shell_layers.value = 0;
    PrintRegion region(rc, 0);
    // The list holds a bare pointer to a region on the stack. The region is destroyed before the
    // print, which is why the list is emptied at the end of the test.
    print.regions().push_back(&region);
    EXPECT_EQ(print.collect_extruders(false), (std::vector<unsigned>{0, 2}));

    // Tool changes count only when asked, and only for filaments that exist.
    auto& items = print.model().custom_gcodes_per_plate[0].gcodes;
    // The third value is a filament counted from 1, so this entry adds index 1 once tool changes
    // are asked for. Of the later ones, 4 is beyond the three filaments, 0 names none, and 3 gives
    // index 2, which the walls already use and which must not appear twice.
    items.push_back({1.0, 2, 2, "", ""});
    items.push_back({2.0, 2, 4, "", ""});
    items.push_back({3.0, 2, 0, "", ""});
    items.push_back({4.0, 0, 2, "", ""});
    items.push_back({5.0, 2, 3, "", ""});
    EXPECT_EQ(print.collect_extruders(false), (std::vector<unsigned>{0, 2}));
    EXPECT_EQ(print.collect_extruders(true), (std::vector<unsigned>{0, 1, 2}));
    print.regions().clear();
}

} // namespace
} // namespace Plyvex
