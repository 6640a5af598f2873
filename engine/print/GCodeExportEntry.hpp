#pragma once

// How the print reaches its G-code writer, which sits above it: the writer installs
// itself here and the print's export step runs it.

#include <functional>
#include <string>
#include <vector>

namespace Plyvex {

class ExportAnalyser;
class Print;
struct ThumbnailData;
struct ThumbnailsParams;

using GCodeExportFunction = std::function<void(
    Print& print, const std::string& path, ExportAnalyser* analyser,
    const std::function<std::vector<ThumbnailData>(const ThumbnailsParams&)>& thumbnails)>;

// Replaces the installed writer (an empty function uninstalls it).
void install_gcode_export_function(GCodeExportFunction function);

// Writes the print's G-code to `path` with the installed writer; throws RuntimeError
// "No G-code writer is installed" when there is none.
void run_gcode_export(
    Print& print, const std::string& path, ExportAnalyser* analyser,
    const std::function<std::vector<ThumbnailData>(const ThumbnailsParams&)>& thumbnails);

} // namespace Plyvex
