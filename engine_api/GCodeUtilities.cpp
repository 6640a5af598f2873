#include <stratum/GCodeUtilities.h>

#include "engine/config/static/FullPrintConfig.hpp"
#include "engine/gcode/ExportStateLock.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/slicing/ExtrusionRole.hpp"
#include "engine/slicing/Flow.hpp"

#include <array>
#include <cmath>

namespace stratum {

namespace {

// Host codes of the extrusion roles 1 to 19.
constexpr std::array<int, 20> role_codes = {0,  20, 1,  22, 23, 24, 25, 26, 27, 28,
                                            51, 29, 30, 31, 32, 33, 34, 35, 36, 37};

int move_type_code(Plyvex::MoveType type) {
    switch (type) {
    case Plyvex::MoveType::Retract:
        return 14;
    case Plyvex::MoveType::Travel:
        return 13;
    default:
        return int(type) + 40;
    }
}

} // namespace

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
        const float total = processor.mode_total_time(0);
        std::vector<std::pair<int, float>> kinds;
        for (const auto& [type, time] : processor.move_type_time_list(0))
            if (time > 0)
                kinds.emplace_back(move_type_code(type), time);
        for (const auto& [role, time] : processor.role_time_list(0))
            if (time > 0 && size_t(role) > 0 && size_t(role) < role_codes.size())
                kinds.emplace_back(role_codes[size_t(role)], time);
        std::vector<std::pair<int, float>> layers;
        const std::vector<float> layer_times = processor.layer_time_list(0);
        for (size_t i = 0; i < layer_times.size(); ++i)
            layers.emplace_back(int(i) - 1, layer_times[i]);
        out.push_back(std::move(kinds));
        out.push_back(std::move(layers));
        out.push_back({{0, total}});
    } catch (const std::exception&) {
        // The host asks for statistics it can do without.
    }
}

std::string extrusionRoleName(int code) {
    for (size_t role = 1; role < role_codes.size(); ++role)
        if (role_codes[role] == code)
            return Plyvex::extrusion_role_name(Plyvex::ExtrusionRole(role));
    return {};
}

} // namespace stratum
