#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/GCodeProcessor.hpp"

#include <cmath>

namespace Plyvex {

namespace {

// Value i of a list, its first value when shorter, `fallback` when empty.
template <class T, class U>
U at_or_first(const std::vector<T>& list, size_t i, U fallback) {
    if (list.empty())
        return fallback;
    return U(i < list.size() ? list[i] : list.front());
}

} // namespace

void GCodeProcessor::configure(const PrintConfig& config) {
    reader_.take_config(static_cast<const GCodeConfig&>(config));
    flavor_ = config.gcode_flavor.value;
    const size_t n = config.filament_diameter.values.size();
    result_.tool_count = n;
    // Per-tool lists keep one slot even when the configuration names no filament.
    const size_t slots = std::max<size_t>(n, 1);
    extruder_offsets_.resize(slots);
    extruder_color_ids_.resize(slots);
    result_.filament_diameters.resize(slots);
    result_.required_nozzle_hrc.resize(slots);
    result_.filament_densities.resize(slots);
    result_.filament_vitrification_temperatures.resize(slots);
    result_.filament_costs.resize(slots);
    extruder_temperatures_.resize(slots);
    result_.nozzle_hrc = config.nozzle_hrc.value;
    result_.nozzle_type = int32_t(config.nozzle_type.value);
    for (size_t i = 0; i < n; ++i) {
        const auto& offsets = config.extruder_offset.values;
        const Eigen::Vector2d offset = offsets.empty()
                                           ? Eigen::Vector2d::Zero()
                                           : (i < offsets.size() ? offsets[i] : offsets[0]);
        extruder_offsets_[i] = {float(offset.x()), float(offset.y()), 0.f};
        extruder_color_ids_[i] = uint8_t(i);
        result_.filament_diameters[i] = at_or_first(config.filament_diameter.values, i, 1.75f);
        result_.required_nozzle_hrc[i] = at_or_first(config.required_nozzle_HRC.values, i, 0);
        result_.filament_densities[i] = at_or_first(config.filament_density.values, i, 1.245f);
        result_.filament_vitrification_temperatures[i] =
            at_or_first(config.temperature_vitrification.values, i, 0);
        result_.filament_costs[i] = at_or_first(config.filament_cost.values, i, 29.99f);
    }

    TimeProcessor& tp = time_processor_;
    if (flavor_ == gcfMarlinLegacy || flavor_ == gcfKlipper || flavor_ == gcfRepRapFirmware ||
        flavor_ == gcfMarlinFirmware || flavor_ == gcfNorvantaOS) {
        tp.machine_limits = static_cast<const MachineEnvelopeConfig&>(config);
        if (flavor_ == gcfMarlinLegacy || flavor_ == gcfKlipper || flavor_ == gcfNorvantaOS)
            tp.machine_limits.machine_max_acceleration_travel =
                tp.machine_limits.machine_max_acceleration_extruding;
        if (flavor_ == gcfRepRapFirmware) {
            for (double& v : tp.machine_limits.machine_min_travel_rate.values)
                v = 0;
            for (double& v : tp.machine_limits.machine_min_extruding_rate.values)
                v = 0;
        }
    }
    if (vendor_dialect) {
        tp.filament_load_times = {float(config.machine_load_filament_time.value)};
        tp.filament_unload_times = {float(config.machine_unload_filament_time.value)};
    } else {
        tp.filament_load_times.assign(config.filament_load_time.values.begin(),
                                      config.filament_load_time.values.end());
        tp.filament_unload_times.assign(config.filament_unload_time.values.begin(),
                                        config.filament_unload_time.values.end());
    }
    const bool separate_travel = flavor_has_travel_acceleration(flavor_);
    for (size_t m = 0; m < time_mode_count; ++m) {
        ModePlanner& planner = tp.planners[m];
        planner.acceleration_cap =
            float(TimeProcessor::limit(config.machine_max_acceleration_extruding, m));
        planner.acceleration = planner.acceleration_cap > 0 ? planner.acceleration_cap : 1500.f;
        planner.retract_acceleration_cap =
            float(TimeProcessor::limit(config.machine_max_acceleration_retracting, m));
        planner.retract_acceleration =
            planner.retract_acceleration_cap > 0 ? planner.retract_acceleration_cap : 1500.f;
        planner.travel_acceleration_cap =
            separate_travel ? float(TimeProcessor::limit(config.machine_max_acceleration_travel, m))
                            : 0.f;
        planner.travel_acceleration =
            planner.travel_acceleration_cap > 0 ? planner.travel_acceleration_cap : 1250.f;
    }
    tp.disable_m73 = config.disable_m73.value;
    first_layer_height_ = float(std::abs(config.initial_layer_print_height.value));
    result_.printable_height = float(config.printable_height.value);
    layer_by_tag_ = config.spiral_mode.value || config.has_scarf_joint_seam.value;
    manual_filament_change_ = config.manual_filament_change.value;
    z_offset_ = float(config.z_offset.value);
}

} // namespace Plyvex
