#pragma once
// What a finished slice amounts to for the user: layers, print time,
// filament extruded (and its weight and cost when known), time by feature.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace slicecli {

// The filament of a G-code file: what its extruding moves pushed out, and
// the filament settings of its configuration block (0 when absent).
struct GCodeFilament {
    double extruded_mm = 0;
    double diameter_mm = 0;
    double density_g_per_cm3 = 0;
    double cost_per_kg = 0;
    int layers = 0; // from the file's layer count line
};

// Reads the G-code text; retractions, the moves that undo them and wipes
// that pull filament back are not extrusion.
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

// The summary of the G-code file at `path`; `per_layer` adds each layer's time.
SliceSummary summarise_gcode(const std::string& path, bool per_layer);
void print_summary(std::ostream& out, const SliceSummary& summary);

} // namespace slicecli
