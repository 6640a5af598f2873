#pragma once

// The settings of the curled-extrusion estimate.

#include <cstdint>
#include <string>
#include <vector>

namespace Plyvex {

struct SupportSpotsParams {
    float min_distance_between_support_points = 16.f;
    float max_acceleration;
    int32_t raft_layers_count;
    std::string filament_type;
    int32_t brim_type;
    float brim_width;
    float bridge_distance = 0.2f;
    float bridge_distance_decrease_by_curvature_factor = 1.1f;
    float overhang_angle_deg = 10.f;
    float min_distance_to_allow_local_supports = 1.f;
    float layer_height_for_curling = 0.1f;
    float base_curl_height = 3.f;
    float support_points_interface_radius = 1.5f;
    float thermal_coefficient = 1.f;
    float gravity_constant = 9806.65f;
    double filament_density = double(0.00125f);
    double material_yield_strength = 33000000.;
    float standard_extruder_conflict_force = 10.f * 9806.65f;
    float malformations_additive_conflict_extruder_force = 65.f * 9806.65f;

    // Logs when several filament types are given (only the first counts) and
    // falls back to "PLA" when the first is empty or missing.
    SupportSpotsParams(const std::vector<std::string>& filament_types, float max_acceleration,
                       int32_t raft_layers_count, int32_t brim_type, float brim_width);
};

} // namespace Plyvex
