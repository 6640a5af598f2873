#include "engine/print/GCodeExportEntry.hpp"

#include "engine/print/Print.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/FileChecks.hpp"
#include "engine/utils/RenameFile.hpp"
#include "engine/utils/TextFiles.hpp"
#include "engine/utils/TranslateText.hpp"

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace Plyvex {

namespace {

GCodeExportFunction& installed_export() {
    static GCodeExportFunction function;
    return function;
}

// Gives the file exported under `provisional` in `folder` its name from the print's
// template, now expanded with the finished print's values; removes it on failure.
std::string move_to_final_name(const Print& print, const std::string& provisional,
                               const std::string& folder) {
    try {
        const std::string name = print.output_file_name(std::string());
        if (name.empty())
            throw RuntimeError("The file name template \"" + print.config().filename_format.value +
                               "\" gives an empty file name");
        const std::string path = (std::filesystem::path(folder) / name).make_preferred().string();
        refuse_unsafe_output_file(path, {});
        if (const std::error_code error = rename_file(provisional, path))
            throw RuntimeError("Failed to rename the output G-code file from " + provisional +
                               " to " + path + "\nerror code " + error.message() + "\n");
        return path;
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(provisional, ignored);
        throw;
    }
}

} // namespace

void install_gcode_export_function(GCodeExportFunction function) {
    installed_export() = std::move(function);
}

void run_gcode_export(
    Print& print, const std::string& path, ExportAnalyser* analyser,
    const std::function<std::vector<ThumbnailData>(const ThumbnailsParams&)>& thumbnails) {
    const GCodeExportFunction& function = installed_export();
    if (!function)
        throw RuntimeError("No G-code writer is installed");
    function(print, path, analyser, thumbnails);
}

std::string Print::generate_gcode_file(const std::string& path_template, ExportAnalyser* analyser,
                                       std::optional<PathConflictReport>* conflict_out,
                                       ThumbnailsFunction thumbnails) {
    // Into a folder, the file is named once the export has given the name's placeholders
    // (print time, first tool) their values: it is written under a provisional name there
    // first.
    std::error_code not_a_folder;
    const bool into_folder =
        !path_template.empty() && std::filesystem::is_directory(path_template, not_a_folder);
    static std::atomic<uint64_t> provisional_count{0};
    std::string path = into_folder ? (std::filesystem::path(path_template) /
                                      (".export-" + std::to_string(current_process_id()) + "-" +
                                       std::to_string(provisional_count.fetch_add(1)) + ".gcode"))
                                         .string()
                                   : output_file_path(path_template, std::string());
    const std::string message = path.empty() || analyser || into_folder
                                    ? translate_text("Generating G-code")
                                    : translate_text("Exporting G-code") + " to " + path;
    report_status(80, message, 0, -1);
    try {
        run_gcode_export(*this, path, analyser, thumbnails);
        if (into_folder)
            path = move_to_final_name(*this, path, path_template);
    } catch (const SlicingErrors& errors) {
        // The list's own text says nothing; its first entry names the fault.
        throw std::runtime_error(errors.errors().empty() ? errors.what()
                                                         : errors.errors().front().what());
    } catch (const std::exception& e) {
        // The caller reports the text; the kind of failure is not kept.
        throw std::runtime_error(e.what());
    }
    if (conflict_out)
        *conflict_out = m_conflict_report;
    return path;
}

} // namespace Plyvex
