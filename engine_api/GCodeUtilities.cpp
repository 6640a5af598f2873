#include <stratum/GCodeUtilities.h>

#include "engine_api/HostTimeLists.hpp"

#include "engine/config/static/FullPrintConfig.hpp"
#include "engine/gcode/ExportStateLock.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/slicing/Flow.hpp"

#include <cmath>

namespace stratum {

std::string writeVarialLines(double startWidth, int count, double step) {
    // The writer's comment flag is the running export's.
    const std::unique_lock<std::mutex> state = Plyvex::lock_gcode_export_state();
    Plyvex::GCodeEmitter writer;
    writer.rebuild_extruders({1});
    writer.emit_tool_change(1);
    Plyvex::FullPrintConfig config;
    // Half the travel speed on the first layer (the option stays a percentage).
    config.initial_layer_travel_speed.value = 50;
    writer.configure_from_print(config);

    const double filament_diameter = config.filament_diameter.get_at(0);
    const float flow_ratio = float(config.print_flow_ratio.value);
    const float nozzle_diameter = float(config.nozzle_diameter.get_at(0));
    constexpr float layer_height = 0.2f;
    const double filament_area =
        3.141592653589793 * std::pow(double(float(filament_diameter * 0.5)), 2);

    std::string gcode = writer.travel_z(layer_height);
    for (int i = 0; i < count; ++i) {
        const double y = 40.0 + 10.0 * i;
        gcode += writer.travel_xy({40.0, y});
        const float width = float(startWidth + i * step);
        const Plyvex::Flow flow(width, layer_height, Plyvex::Flow::spacing(width, layer_height),
                                nozzle_diameter, false);
        const double dE = flow_ratio * flow.mm3_per_mm() / filament_area * 100.0;
        gcode += writer.extrude_line_to({140.0, y}, dE);
    }
    return gcode;
}

void process_file(const std::string& path, std::vector<std::vector<std::pair<int, float>>>& out) {
    try {
        Plyvex::GCodeProcessor processor;
        // Only the totals are read: every move of a large print would take tens of MB.
        processor.keep_moves(false);
        processor.analyse_file(path);
        const std::vector<std::vector<std::pair<int, float>>> lists =
            host_time_lists(processor.result().statistics.modes[0]);
        out.insert(out.end(), lists.begin(), lists.end());
    } catch (const std::exception&) {
        // The host asks for statistics it can do without.
    }
}

} // namespace stratum
