/*
 * Drives an export from a print to its G-code file and checks what is left on disk after success,
 * after a failure part way and after a refused target. The export tests hand a TestPrint to a
 * GCodeComposer, which writes under the target's name plus ".tmp" and gives the text its real name
 * only once it is complete. The writer of the executable block is installed through a static call
 * and outlives the composer that uses it, so a test needing another body installs it before
 * exporting. The remaining tests take the output stream, the custom G-code check and the
 * installable export entry on their own.
 */
#include "engine/gcode/CustomGCodeCheck.hpp"
#include "engine/gcode/ExportAnalyser.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/print/GCodeExportEntry.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/FileSizeLimit.hpp"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace Plyvex::export_test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Builds a square image with four bytes per pixel and a fixed byte pattern, so runs are repeatable
// and the data is not one flat colour. Byte 100 is 700 + 7 = 707, which wraps to 195.
ThumbnailData small_image(uint32_t side) {
    ThumbnailData image;
    image.width = image.height = side;
    // The cast comes first so that the product is taken in size_t; in 32 bits, a side of 32768
    // would already wrap to 0.
    image.pixels.assign(size_t(side) * side * 4, 0);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint8_t(i * 7 + i / 13);
    return image;
}

TEST_F(ExportTest, SuccessReplacesTheTargetAndLeavesNoTemporaryFile) {
    TestPrint print;
    print.add_object("cube", {0.2, 0.4}, 1);
    const std::string target = scratch.path("plate.gcode");
    // The unnamed stream is closed at the end of the statement, so "old" is on disk before the
    // export starts.
    std::ofstream(target) << "old";
    const std::string text = export_to(print, "plate.gcode");
    EXPECT_THAT(text, HasSubstr("; EXECUTABLE_BLOCK_START\n"));
    EXPECT_FALSE(fs::exists(target + ".tmp"));
    EXPECT_TRUE(print.is_step_done(PrintStep::GCodeExport));
    // Written owner-only, but published as readable as any new file.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // With a mask of 022 this expects 0666 & ~022 = 0644.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0666 & ~mask));

    // Done and present: the file is not touched again; gone: it is written again.
    std::ofstream(target) << "kept";
    export_to(print, "plate.gcode");
    EXPECT_EQ(read_file(target), "kept");
    fs::remove(target);
    EXPECT_THAT(export_to(print, "plate.gcode"), HasSubstr("; HEADER_BLOCK_START"));
}

// Runs one export per case and then makes the same checks for all of them: old target intact,
// temporary name as expected, export step not done.
TEST_F(ExportTest, EveryFailureKeepsTheOldTargetAndRemovesTheTemporaryFile) {
    struct Case {
        const char* name;
        // Prepares the failure; returns the path to export to.
        std::function<std::string(TestPrint&, ThumbnailsCallback&)> arrange;
        // Receives the export as a callable and must run it itself, so that it can catch what the
        // export throws.
        std::function<void(const std::function<void()>&)> expect_failure;
        // What the case planted at the temporary name, which the export must leave
        // alone (read through it); null: nothing may be left there.
        const char* planted = nullptr;
    };
    // The tag only lends its type to the catch clause, and its own message is not used. An
    // exception of another type passes through and fails the test. The message is kept as a bare
    // pointer, so pass a string literal.
    const auto throws = [](auto tag, const char* message) {
        return [message](const std::function<void()>& run) {
            try {
                run();
                ADD_FAILURE() << "no exception";
            } catch (const decltype(tag)& e) {
                EXPECT_THAT(e.what(), HasSubstr(message));
            }
        };
    };
    // The cases capture this string by reference, so it has to be declared before them and stay
    // unchanged.
    const std::string target = scratch.path("plate.gcode");
    const Case cases[] = {
        {"no directory",
         [&](TestPrint&, ThumbnailsCallback&) { return scratch.path("missing/plate.gcode"); },
         // Found before anything is written, naming the folder.
         throws(FileIOError(""), "/missing does not exist")},
        {"cancelled while writing",
         [&](TestPrint& print, ThumbnailsCallback& thumbnails) {
             print.set("thumbnails", "16x16");
             // Cancels from inside the export, at the moment thumbnails are asked for, and still
             // returns a valid 16 x 16 image, so that the cancellation is the only thing wrong.
             thumbnails = [&print](const ThumbnailsParams&) {
                 print.cancel();
                 return std::vector<ThumbnailData>{small_image(16)};
             };
             return target;
         },
         throws(CanceledException(), "canceled")},
        {"throw in the body",
         [&](TestPrint&, ThumbnailsCallback&) {
             GCodeComposer::install_executable_block_writer(
                 [](GCodeComposer&, const Print&, GCodeOutputStream& stream) {
                     // Some body text goes out before the throw, so the failure meets an output
                     // already begun.
                     stream.write("G1 X1\n");
                     throw SlicingError("No object can be printed. Maybe too small");
                 });
             return target;
         },
         throws(SlicingError(""), "Maybe too small")},
        {"failed template",
         [&](TestPrint&, ThumbnailsCallback&) {
             GCodeComposer::install_executable_block_writer(
                 [](GCodeComposer& composer, const Print&, GCodeOutputStream& stream) {
                     // The expected message must name the template, which tells the user which
                     // setting to correct.
                     stream.write(composer.expand_template("machine_start_gcode",
                                                           "{nonexistent_var}", 0, nullptr));
                 });
             return target;
         },
         throws(PlaceholderParserError(""), "machine_start_gcode")},
        {"link at the temporary name",
         [&](TestPrint&, ThumbnailsCallback&) {
             std::ofstream(scratch.path("victim")) << "victim";
             // An export that opened this name without care would follow the link and overwrite
             // the victim file.
             fs::create_symlink(scratch.path("victim"), target + ".tmp");
             return target;
         },
         throws(RuntimeError(""), "Cannot open the file for writing.\nCannot create the "
                                  "temporary file"),
         "victim"},
        {"file at the temporary name (another export, or an interrupted one)",
         [&](TestPrint&, ThumbnailsCallback&) {
             std::ofstream(target + ".tmp") << "other";
             return target;
         },
         throws(RuntimeError(""), "File exists"), "other"},
        {"disk full",
         [&](TestPrint& print, ThumbnailsCallback&) {
             // 100000 bytes cannot fit under the limit of 65536 set below, so the write itself
             // fails.
             print.set("machine_start_gcode", std::string(100000, ';'));
             return target;
         },
         throws(RuntimeError(""), "Is the disk full?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the usual block back, since two of the cases replace it and the replacement would
        // otherwise reach the cases after them.
        install_stand_in_block();
        TestPrint print;
        print.add_object("cube", {0.2}, 1);
        std::ofstream(target) << "old";
        ThumbnailsCallback thumbnails;
        const std::string path = c.arrange(print, thumbnails);
        // The size limit lives inside the callable, so it is gone again, also when the export
        // throws, before the checks below and the next round's files.
        c.expect_failure([&] {
            // A disk that takes 64 KiB, and no more, of any file.
            testing_support::FileSizeLimit full_disk(65536);
            GCodeComposer composer;
            composer.export_gcode(print, path, nullptr, thumbnails);
        });
        // In the case of the missing directory the export path is another one, and this file must
        // simply stay as it was.
        EXPECT_EQ(read_file(target), "old");
        if (c.planted)
            EXPECT_EQ(read_file(path + ".tmp"), c.planted);
        else
            EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp")));
        // A step marked done while the old file is present would make the next export leave that
        // file alone, as the first test shows.
        EXPECT_FALSE(print.is_step_done(PrintStep::GCodeExport));
        // Clears what a case planted, since a leftover would make the next export fail for the
        // wrong reason. A link is removed itself, not the file it points to, and a missing file is
        // no error.
        fs::remove(path + ".tmp");
    }
}

// Covers targets that replacing would destroy or that cannot be replaced by a file: a pipe, a
// device, a directory and the model the print was made from.
TEST_F(ExportTest, RefusesTargetsThatAreNoOldOutput) {
    install_stand_in_block();
    TestPrint print;
    print.add_object("cube", {0.2}, 1);
    const std::string model_file = scratch.path("cube.stl");
    std::ofstream(model_file) << "solid cube";
    // Ties the file to the print; without this the export could not know it as an input.
    print.model().objects.front()->input_file = model_file;
    const std::string fifo = scratch.path("fifo.gcode");
    // Opening a pipe for writing normally blocks until a reader comes, so an export that opened it
    // before checking could hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = scratch.path("device.gcode");
    fs::create_symlink("/dev/null", device);
    const std::string link_to_model = scratch.path("link.gcode");
    // The link's own name differs from the model's, so comparing path strings would not be enough;
    // the expected message names the file behind the link.
    fs::create_symlink(model_file, link_to_model);
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "it exists and is not a regular file"},
        {device, "it exists and is not a regular file"},
        {scratch.dir().string(), "it is a directory"},
        {model_file, "it is the input file " + model_file},
        {link_to_model, "it is the input file " + model_file},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        try {
            GCodeComposer composer;
            composer.export_gcode(print, path, nullptr, {});
            ADD_FAILURE() << "no exception";
        } catch (const FileIOError& e) {
            EXPECT_THAT(e.what(), HasSubstr("Cannot write the output " + path + ": " + reason));
        }
        // symlink_status does not follow links, so even a dangling link at the temporary name
        // would count as left behind.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp")));
    }
    // Looks at the targets themselves as well: an error reported after the pipe, link or model had
    // been replaced would be too late.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(device));
    EXPECT_EQ(read_file(model_file), "solid cube");
}

// Writes 4096 bytes where 1024 fit. The write call gives no sign here, so the result of close is
// what a caller must check, with or without syncing.
TEST(GCodeOutputStream, WriteFailureIsReportedByCloseSyncedOrNot) {
    for (const bool sync : {true, false}) {
        testing_support::ScratchDir scratch;
        GCodeOutputStream stream(scratch.path("full.gcode"), nullptr);
        const testing_support::FileSizeLimit full_disk(1024);
        stream.write(std::string(4096, 'G'));
        EXPECT_FALSE(stream.close(sync)) << sync;
    }
}

TEST(GCodeOutputStream, CreatesItsFileOwnerOnlyAndNeverThroughALink) {
    testing_support::ScratchDir scratch;
    const std::string path = scratch.path("out.gcode");
    {
        // The inner scope ends the stream before the file's permissions are read.
        GCodeOutputStream stream(path, nullptr);
        EXPECT_TRUE(stream.close());
    }
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string link = scratch.path("link.gcode");
    fs::create_symlink("/dev/full", link);
    // Refused although the link's target exists and can be opened: the stream wants to create the
    // file itself.
    EXPECT_THROW(GCodeOutputStream(link, nullptr), FileIOError);
    // A plain file left from before is refused too, so whoever reuses a name must remove the file
    // first.
    EXPECT_THROW(GCodeOutputStream(path, nullptr), FileIOError);
}

TEST(GCodeOutputStream, LinesAndNullTexts) {
    testing_support::ScratchDir scratch;
    {
        GCodeOutputStream stream(scratch.path("out"), nullptr);
        // A null text writes nothing, and neither does the empty line after it: no blank line
        // appears in the result.
        stream.write(static_cast<const char*>(nullptr));
        stream.write_line("");
        stream.write_line("M104 S200");
        // The text already ends its line, so no second newline may be added.
        stream.write_line("M140 S60\n");
        // Unsynced, every byte is still there to read back.
        EXPECT_TRUE(stream.close(false));
    }
    EXPECT_EQ(read_file(scratch.path("out")), "M104 S200\nM140 S60\n");
}

// Records what the export hands to the analyser.
class RecordingAnalyser : public ExportAnalyser {
public:
    void start(const Print&, const std::string& path, bool silent) override {
        started = path;
        silent_mode = silent;
    }
    // Joins the pieces in the order they arrive, so the sum can be compared with the whole file
    // whatever the size of the pieces.
    void analyse(std::string_view text) override { seen += text; }
    // Turns false with the first mark and stays so, as nothing here clears the text again.
    bool printable() const override { return unprintable.empty(); }
    void mark_unprintable(const std::string& bed, unsigned id) override {
        unprintable = bed + "/" + std::to_string(id);
    }
    void finish(int, bool, float, float) override { finished = true; }
    ExportAnalysisTotals totals() const override {
        ExportAnalysisTotals t;
        // 3725 s is 1 h 2 min 5 s, so hours, minutes and seconds each show in the formatted time.
        // No silent time is set, hence the "N/A" expected later.
        t.normal_time = 3725;
        t.model_volumes = {{0, 100.0}, {7, 50.0}};
        return t;
    }
    void publish(const std::string& path, std::optional<bool>) override { published = path; }

    std::string started, seen, unprintable, published;
    bool silent_mode = false, finished = false;
};

TEST_F(ExportTest, AnalyserReadsEveryByteAndFillsTheStatistics) {
    TestPrint print;
    print.add_object("cube", {0.2}, 1);
    print.set("curr_bed_type", "Engineering Plate");
    // A temperature of 0 for the chosen plate is what makes filament 0 unprintable on it, reported
    // as "Engineering Plate/0".
    print.set("eng_plate_temp", "0");
    print.set("filament_density", "1.25");
    print.set("time_cost", "2");
    GCodeComposer::install_executable_block_writer(
        [](GCodeComposer& composer, const Print&, GCodeOutputStream& stream) {
            // Only extruder 0 is made known, while the analyser also reports a volume for extruder
            // 7.
            composer.writer.rebuild_extruders({0});
            composer.first_layer_extruders = {0};
            stream.write("G1 X1 Y1\n");
        });
    RecordingAnalyser analyser;
    const std::string target = scratch.path("plate.gcode");
    GCodeComposer composer;
    composer.export_gcode(print, target, &analyser, nullptr);
    // Analysis starts under the temporary name, but publishing names the final one, the only path
    // that exists afterwards.
    EXPECT_EQ(analyser.started, target + ".tmp");
    EXPECT_EQ(analyser.seen, read_file(target));
    EXPECT_EQ(analyser.unprintable, "Engineering Plate/0");
    EXPECT_TRUE(analyser.finished);
    EXPECT_EQ(analyser.published, target);
    const PrintStatistics& s = print.print_statistics();
    EXPECT_EQ(s.estimated_normal_print_time, "1h 2m 5s");
    EXPECT_EQ(s.estimated_silent_print_time, "N/A");
    // Extruder 7 is unknown to the writer: volume only.
    EXPECT_DOUBLE_EQ(s.total_extruded_volume, 150.0);
    // Length is volume over cross-section: 100 mm³ / 2.405 mm² is about 41.58 mm for 1.75 mm
    // filament.
    EXPECT_NEAR(s.total_used_filament, 100.0 / (3.14159265358979 * 1.75 * 1.75 / 4), 1e-9);
    // 100 mm³ at 1.25 g/cm³ is 0.125 g; the 50 mm³ of extruder 7 add no weight.
    EXPECT_DOUBLE_EQ(s.total_weight, 0.125);
    // About 1.035 h at 2 per hour gives 2.07, all of it machine time.
    EXPECT_NEAR(s.total_cost, 3725 / 3600. * 2, 1e-9);
}

TEST(CustomGCodeCheck, ReportsAtMostFiveTagLines) {
    GCodeProcessor::vendor_dialect = false;
    PrintConfig config;
    // Only the middle line holds a reserved tag; the report gives it without its semicolon.
    config.machine_start_gcode.value = "G28\n;TYPE:Custom\nM104 S200\n";
    ReservedKeywordReports reports = validate_custom_gcode(config);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "Machine start G-code");
    EXPECT_EQ(reports[0].second, "TYPE:Custom");

    // Twelve tagged filament texts and the machine text make thirteen candidates, of which five
    // are reported, the machine's first.
    config.filament_start_gcode.values.assign(12, ";WIPE_START\n");
    reports = validate_custom_gcode(config);
    EXPECT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports.back().first, "Filament start G-code");
}

TEST(GCodeExportEntry, FailsClearlyUntilAWriterIsInstalled) {
    TestPrint print;
    // Installing null takes the export function away, so the call must throw instead of calling
    // through a null pointer.
    install_gcode_export_function(nullptr);
    EXPECT_THROW(run_gcode_export(print, "unused.gcode", nullptr, nullptr), RuntimeError);
    install_gcode_export();
    testing_support::ScratchDir scratch;
    GCodeComposer::install_executable_block_writer(nullptr);
    // Installed: the composer runs, and fails clearly without its executable block stage.
    try {
        run_gcode_export(print, scratch.path("a.gcode"), nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const RuntimeError& e) {
        EXPECT_THAT(e.what(), HasSubstr("executable G-code block"));
    }
    EXPECT_FALSE(fs::exists(scratch.path("a.gcode")));
    // Leaves no function installed, since the setting outlives this test.
    install_gcode_export_function(nullptr);
}

} // namespace
} // namespace Plyvex::export_test
