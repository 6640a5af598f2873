#include "engine/print/GCodeExportEntry.hpp"

#include "engine/utils/Exception.hpp"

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

} // namespace Plyvex
