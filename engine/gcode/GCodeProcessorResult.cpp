/*
 * Copies a finished analysis from one result to another and empties a result for the next file.
 * Both jobs go through the fields by hand, so a field added to the struct has to be added here
 * too. The mutex covers all of the clearing, but in a copy only the statistics, which hold the
 * tool-change counter that another thread may be using.
 */
#include "engine/gcode/GCodeProcessorResult.hpp"
#include "engine/utils/LogLine.hpp"

namespace Plyvex {

// A std::mutex member cannot be copied, so the compiler generates no assignment. The copy
// constructor also ends up here, and a field missing from this list would silently keep its old or
// default value in the copy.
GCodeProcessorResult& GCodeProcessorResult::operator=(const GCodeProcessorResult& other) {
    if (this == &other)
        return *this;
    path_conflict = other.path_conflict;
    filament_printability = other.filament_printability;
    filename = other.filename;
    id = other.id;
    moves = other.moves;
    arc_points = other.arc_points;
    line_end_offsets = other.line_end_offsets;
    printable_area = other.printable_area;
    bed_exclude_area = other.bed_exclude_area;
    reserved_flag = other.reserved_flag;
    has_object_labels = other.has_object_labels;
    timelapse_warning = other.timelapse_warning;
    traditional_timelapse_ok = other.traditional_timelapse_ok;
    printable_height = other.printable_height;
    preset_ids = other.preset_ids;
    tool_count = other.tool_count;
    tool_colors = other.tool_colors;
    filament_diameters = other.filament_diameters;
    required_nozzle_hrc = other.required_nozzle_hrc;
    filament_densities = other.filament_densities;
    filament_costs = other.filament_costs;
    filament_vitrification_temperatures = other.filament_vitrification_temperatures;
    {
        // This is the source's lock, the same one count_tool_change takes, so the counter is not
        // read in the middle of an increment.
        std::scoped_lock lock(other.mutex_);
        statistics = other.statistics;
    }
    custom_gcode_items = other.custom_gcode_items;
    spiral_layers = other.spiral_layers;
    warnings = other.warnings;
    nozzle_hrc = other.nozzle_hrc;
    nozzle_type = other.nozzle_type;
    bed_type = other.bed_type;
    return *this;
}

void GCodeProcessorResult::reset() {
    {
        std::scoped_lock lock(mutex_);
        GCodeMoveList().swap(moves);
        // Swapping with an empty temporary gives the storage back when the temporary dies, while
        // clear() keeps the capacity for the next fill.
        std::vector<Point3f>().swap(arc_points);
        line_end_offsets.clear();
        std::vector<Point2>().swap(printable_area);
        std::vector<Point2>().swap(bed_exclude_area);
        reserved_flag = false;
        has_object_labels = false;
        timelapse_warning = 0;
        printable_height = 0;
        preset_ids = PresetIds();
        tool_count = 0;
        std::vector<std::string>().swap(tool_colors);
        // Five filament slots, so that a file without a configuration still finds its tools.
        filament_diameters.assign(5, 1.75f);
        // assign sets the length as well as the values, so a result that held eight filaments
        // drops to five entries.
        required_nozzle_hrc.assign(5, 0);
        filament_densities.assign(5, 1.245f);
        filament_costs.assign(5, 29.99f);
        std::vector<CustomGCodeItem>().swap(custom_gcode_items);
        std::vector<SpiralLayer>().swap(spiral_layers);
        warnings.clear();
        filament_printability = FilamentPrintability();
    }
    LogLine() << "Plyvex::GCodeProcessorResult::reset"
              << " 994: this=" << static_cast<void*>(this) << " reset finished";
}

void GCodeProcessorResult::count_tool_change() {
    std::scoped_lock lock(mutex_);
    ++statistics.tool_change_count;
}

int32_t GCodeProcessorResult::tool_change_count() const {
    std::scoped_lock lock(mutex_);
    return statistics.tool_change_count;
}

} // namespace Plyvex
