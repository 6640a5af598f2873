/*
 * Carries one export from a processed print to a finished G-code file. export_gcode takes the
 * process-wide lock and hands over to export_gcode_locked, which writes a temporary file through a
 * stream that also feeds the analyser, lets the analyser finish on the closed file and renames it
 * over the target. The toolpaths come from a block writer held in one process-wide slot, so
 * install_gcode_export has to run before an export. Template failures are gathered during writing
 * and thrown together before the rename.
 */
#include "engine/gcode/GCodeComposer.hpp"

#include "engine/gcode/CustomGCodeCheck.hpp"
#include "engine/gcode/DeferredMoveLines.hpp"
#include "engine/gcode/ExportAnalyser.hpp"
#include "engine/gcode/ExportStateLock.hpp"
#include "engine/gcode/ExportStatistics.hpp"
#include "engine/gcode/GCodeOutputStream.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/gcode/PlateTemperatures.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/GCodeExportEntry.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/ExclusiveFile.hpp"
#include "engine/utils/FileChecks.hpp"
#include "engine/utils/FreeHeapRelease.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/NumericLocaleGuard.hpp"
#include "engine/utils/RenameFile.hpp"
#include "engine/utils/SaturatedCast.hpp"
#include "engine/utils/TextFiles.hpp"

#include <tbb/task_arena.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace Plyvex {

namespace {

GCodeComposer::ExecutableBlockWriter& executable_block_writer() {
    // Built on the first call, so a writer can be installed during static initialization without
    // depending on the order of source files.
    static GCodeComposer::ExecutableBlockWriter writer;
    return writer;
}

// Removes the temporary file unless the export got as far as renaming it.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        // An empty path means there is nothing to remove. The error code overload keeps a failed
        // removal from throwing out of the destructor, which may run while another exception
        // unwinds.
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    // A copy would remove the same file a second time, perhaps while the original still needs it.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }
    void release() { path_.clear(); }

private:
    std::string path_;
};

bool file_exists(const std::string& path) {
    std::error_code ignored;
    // A path that cannot be examined counts as absent, so the caller exports again rather than
    // trusting it.
    return std::filesystem::exists(path, ignored);
}

// The first first-layer extruder that has no bed temperature on this plate makes the
// plate unsuitable.
void check_plate(const GCodeComposer& composer, ExportAnalyser& analyser) {
    // Stops as soon as the analyser holds a reason, so the first one found is kept. The set is
    // ordered, so the lowest unsuitable extruder id is the one reported.
    for (unsigned id : composer.first_layer_extruders) {
        if (!analyser.printable())
            return;
        if (plate_temperature(composer.config, false, id) == 0) {
            analyser.mark_unprintable(bed_type_name(composer.config), id);
            return;
        }
    }
}

} // namespace

void GCodeComposer::install_executable_block_writer(ExecutableBlockWriter writer) {
    // An empty writer clears the slot, after which write_executable_block throws.
    executable_block_writer() = std::move(writer);
}

GCodeComposer::GCodeComposer() = default;

std::string GCodeComposer::expand_template(const std::string& name, const std::string& text,
                                           unsigned extruder_id,
                                           const DynamicConfig* config_override) {
    std::optional<Vec3d> moved_to;
    std::string expanded =
        templates.expand(name, text, extruder_id, config_override, writer, moved_to);
    // Done before the text joins the layer, where anything in it resembling a deferred marker
    // would be mixed up with the writer's own.
    if (writer.defer_move_lines)
        escape_deferred_markers(expanded);
    if (moved_to) {
        // Without a current extruder or any configured offsets the offset stays zero; an extruder
        // id beyond the list takes the first entry.
        Vec2d offset = Vec2d::Zero();
        if (const Extruder* extruder = writer.current_extruder()) {
            const std::vector<Vec2d>& offsets = config.extruder_offset.values;
            if (!offsets.empty())
                offset =
                    extruder->id() < offsets.size() ? offsets[extruder->id()] : offsets.front();
        }
        // The inverse of point_to_gcode: machine x 110 with origin 100 and offset 2 gives 12 mm,
        // stored as 12000000. An int32 ends near 2147 mm, so a template that moves further is
        // clamped instead of overflowing.
        last_pos =
            Point(saturated_round<int32_t>((moved_to->x() - origin.x() + offset.x()) / 1e-6),
                  saturated_round<int32_t>((moved_to->y() - origin.y() + offset.y()) / 1e-6));
        last_pos_defined = true;
    }
    return expanded;
}

void GCodeComposer::check_failed_templates() const {
    // Failures are recorded rather than thrown during expansion, so one error can name every
    // broken template.
    if (templates.failed_templates.empty())
        return;
    std::string report = "Failed to generate G-code for invalid custom G-code.\n\n";
    for (const auto& [name, message] : templates.failed_templates)
        report += name + "\n" + message + "\n";
    throw PlaceholderParserError(report);
}

void GCodeComposer::export_gcode(Print& print, const std::string& path, ExportAnalyser* analyser,
                                 const ThumbnailsCallback& thumbnails) {
    // Held until the function returns, so it covers the analysis and the rename as well as the
    // writing.
    const std::unique_lock<std::mutex> state = lock_gcode_export_state();
    // Holding the lock, this thread must run this export's tasks only: another slice's task
    // could start an export of its own and wait for the lock for ever.
    tbb::this_task_arena::isolate([&] { export_gcode_locked(print, path, analyser, thumbnails); });
}

void GCodeComposer::export_gcode_locked(Print& print, const std::string& path,
                                        ExportAnalyser* analyser,
                                        const ThumbnailsCallback& thumbnails) {
    const NumericLocaleGuard c_numbers;
    comment_gcode_lines = print.config().gcode_comments.value;
    // A finished step alone is not enough: if the file has been deleted since, it is written
    // again.
    if (print.is_step_done(PrintStep::GCodeExport) && file_exists(path))
        return;
    LogLine() << "Will export G-code to " << path << " soon";
    // Never replace a device, a FIFO or one of the model's own files with G-code.
    std::vector<std::string> inputs;
    for (const ModelObject* object : print.model().objects)
        if (!object->input_file.empty())
            inputs.push_back(object->input_file);
    // Comes before the step is marked started and before a temporary file exists, so a refused
    // path leaves both untouched.
    refuse_unsafe_output_file(path, inputs);
    // A static member shared by the whole process, one reason why exports must hold the lock.
    GCodeProcessor::vendor_dialect = print.is_vendor_printer();
    print.mark_step_started(PrintStep::GCodeExport);

    const ReservedKeywordReports keywords = validate_custom_gcode(print.config());
    // Reserved keywords only produce a warning; the export goes on.
    if (!keywords.empty()) {
        std::string report;
        for (const auto& [name, line] : keywords)
            report += name + ": \"" + line + "\"\n";
        LogLine(scrivo::Level::warn)
            << "Dangerous keywords in custom Gcode: " << report
            << "\nThis may cause problems in g-code visualization and printing time "
               "estimation.";
    }
    LogLine() << "Exporting G-code..." << process_memory_summary(true);

    // The old file stays in place until the new one is complete.
    TemporaryFile temporary(path + ".tmp");
    const GCodeFlavor flavor = print.config().gcode_flavor.value;
    // The second, silent time estimate is kept for the two Marlin flavours only, whatever the
    // option says for others.
    silent_estimator_enabled = (flavor == gcfMarlinLegacy || flavor == gcfMarlinFirmware) &&
                               print.config().silent_mode.value;
    // Started before the stream opens, because the stream passes it the text as it is written.
    if (analyser)
        analyser->start(print, temporary.path(), silent_estimator_enabled);
    // Declared after the temporary file, so on an exception the stream is destroyed first and the
    // file is no longer open when it is removed. Being optional, it can be built inside the try
    // block and ended early below.
    std::optional<GCodeOutputStream> stream;
    try {
        stream.emplace(temporary.path(), analyser);
    } catch (const FileIOError& error) {
        temporary.release(); // not ours: whatever is there stays
        const std::string message =
            "G-code export to " + path + " failed.\nCannot open the file for writing.\n";
        LogLine() << message;
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        // A bare file name has an empty parent, which says nothing about a missing folder.
        if (!parent.empty() && !std::filesystem::exists(parent))
            LogLine(scrivo::Level::error)
                << "the parent path " << parent.string() << " is not there!!!";
        throw RuntimeError(message + error.what() + "\n");
    }
    write_gcode(print, *stream, thumbnails);
    // The argument is false only when the analyser syncs its own rewrite of the file, which spares
    // syncing text about to be replaced.
    if (!stream->close(!analyser || !analyser->syncs_rewrite()))
        throw RuntimeError("G-code export to " + path + " failed\nIs the disk full?\n");
    stream.reset();
    // Throwing here leaves the temporary file armed for removal and the old target in place.
    check_failed_templates();
    // On one thread, what the layers' road left free since its last return goes back before
    // the post-processing reads the file, else that pass's buffers come on top of it. On
    // several the high lies in the road itself (elephant, bunny, lever: no higher without
    // this return), while returning the free pages of every thread's heap took 3 ms there.
    if (tbb::this_task_arena::max_concurrency() == 1)
        release_free_heap();

    LogLine() << "Start processing gcode, " << process_memory_summary(true);
    if (analyser) {
        int timelapse_warning = 0;
        if (print.config().printer_structure.value == psI3) {
            // Two independent bits: 1 for spiral smoothing, 2 for printing by object, so both
            // together give 3. Other printer structures stay at 0.
            timelapse_warning = (spiral_smoothing ? 1 : 0) +
                                (print.config().print_sequence.value == psByObject ? 2 : 0);
        }
        // Has to follow write_gcode, since the executable block fills first_layer_extruders.
        check_plate(*this, *analyser);
        analyser->finish(timelapse_warning, traditional_timelapse_supported,
                         float(print.print_statistics().total_used_filament),
                         float(print.config().norvanta_flush_time.value));
        // Runs after finish, since it takes the totals of the completed analysis.
        update_print_statistics(analyser->totals(), writer.extruders(), print.print_statistics(),
                                print.config(), silent_estimator_enabled);
        // Given the final path although the file still has its temporary name; the rename follows.
        // The label flag is passed for the vendor's printers only.
        analyser->publish(path, print.is_vendor_printer() ? std::optional(object_labels_enabled)
                                                          : std::nullopt);
    }
    LogLine() << "Finished processing gcode to " << temporary.path() << " ";

    // The temporary file is owner-only; the output is as readable as any new file.
    if (const std::error_code error = give_new_file_mode(temporary.path()))
        LogLine(scrivo::Level::warn)
            << "Cannot set the permissions of " << temporary.path() << ": " << error.message();
    // On failure the temporary file is still owned here and is removed as the exception leaves.
    if (const std::error_code error = rename_file(temporary.path(), path)) {
        throw RuntimeError("Failed to rename the output G-code file from " + temporary.path() +
                           " to " + path + "\nerror code " + error.message() + "\nIs " +
                           temporary.path() + " locked?\n");
    }
    // Only after the rename: until then the messages need the path and a failure needs the
    // removal. Afterwards the destructor must not touch whatever may appear under that name.
    temporary.release();
    LogLine() << "rename_file from " << path << ".tmp to " << path << " successfully\n"
              << "Exporting G-code finished" << process_memory_summary(true);
    // Last of all, so an export that throws earlier is not taken for finished by the check at the
    // top.
    print.mark_step_done(PrintStep::GCodeExport);
}

void install_gcode_export() {
    // Fills both hooks: the slot that write_executable_block calls, and the print's own export
    // function.
    GCodeComposer::install_executable_block_writer(
        [](GCodeComposer& composer, Print& print, GCodeOutputStream& stream) {
            composer.write_start_layers_end(print, stream);
        });
    install_gcode_export_function([](Print& print, const std::string& path,
                                     ExportAnalyser* analyser,
                                     const ThumbnailsCallback& thumbnails) {
        // A new generator for each export, so positions, layer state and recorded template
        // failures never carry over from the one before.
        GCodeComposer composer;
        // Set before the export starts, because the writer needs the plate's x and y from its
        // first move; the origin's z is dropped.
        composer.writer.plate_offset = print.plate_origin().head<2>();
        composer.export_gcode(print, path, analyser, thumbnails);
    });
}

void GCodeComposer::write_executable_block(Print& print, GCodeOutputStream& stream) {
    const ExecutableBlockWriter& block = executable_block_writer();
    // Calling an empty std::function would throw a bare bad_function_call; this check gives the
    // failure a readable message.
    if (!block)
        throw RuntimeError("No writer of the executable G-code block is installed");
    block(*this, print, stream);
}

} // namespace Plyvex
