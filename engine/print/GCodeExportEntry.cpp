#include "engine/print/GCodeExportEntry.hpp"

#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/TranslateText.hpp"

#include <stdexcept>
#include <utility>

namespace Plyvex {

namespace {

GCodeExportFunction& installed_export() {
    static GCodeExportFunction function;
    return function;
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
    const std::string path = output_file_path(path_template, std::string());
    const std::string message = path.empty() || analyser
                                    ? translate_text("Generating G-code")
                                    : translate_text("Exporting G-code") + " to " + path;
    report_status(80, message, 0, -1);
    try {
        run_gcode_export(*this, path, analyser, thumbnails);
    } catch (const std::exception& e) {
        // The caller reports the text; the kind of failure is not kept.
        throw std::runtime_error(e.what());
    }
    if (conflict_out)
        *conflict_out = m_conflict_report;
    return path;
}

} // namespace Plyvex
