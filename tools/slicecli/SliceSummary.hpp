#pragma once
// What a finished slice amounts to for the user: layers, print time,
// filament used (and its weight and cost when known), time by feature.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace slicecli {

// The filament and layers of a G-code file as the file states them: the engine's filament
// statistics (what each tool used, and its weight and cost when the filament's density
// and cost are set) and its layer changes.
struct GCodeFilament {
    double extruded_mm = 0; // every tool's "filament used [mm]"
    double grams = 0;       // 0 when the file gives no weight
    double cost = 0;        // 0 when the file gives no cost
    int layers = 0;         // the file's layer changes
};

GCodeFilament read_gcode_filament(std::istream& gcode);

struct SliceSummary {
    std::string output;
    GCodeFilament filament;
    float print_seconds = 0;
    bool timed = false; // false when the file could not be analysed
    // (feature name as the G-code names it, seconds), in the engine's role order.
    std::vector<std::pair<std::string, float>> features;
    std::vector<std::pair<int, float>> layer_seconds; // with --analyse
};

// The summary of the G-code file at `path`; `per_layer` adds each layer's time. The times
// are `time_lists` (in the form of stratum::process_file) when the export gave them; empty,
// the file is analysed for them.
SliceSummary summarise_gcode(const std::string& path, bool per_layer,
                             std::vector<std::vector<std::pair<int, float>>> time_lists = {});
void print_summary(std::ostream& out, const SliceSummary& summary);

} // namespace slicecli
