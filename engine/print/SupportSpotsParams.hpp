#pragma once

// The settings of the curled-extrusion estimate.

#include <cstdint>
#include <string>
#include <vector>

namespace Plyvex {

struct SupportSpotsParams {
    // Longest piece of an outer wall (mm) before it is split.
    float bridge_distance = 16.f;
    float max_acceleration;
    int32_t raft_layers_count;
    std::string filament_type;
    int32_t brim_type;
    float brim_width;
    // A wall curls where it overhangs the wall below by between these
    // multiples of its width.
    float malformation_distance_factor_min = 0.2f;
    float malformation_distance_factor_max = 1.1f;
    // Cap of the curled height, in layer heights.
    float max_curled_height_factor = 10.f;
    // Multiplies the signed overhang distance.
    float curling_distance_factor = 1.f;
    // Pieces curled higher than this (mm) are kept.
    float curling_tolerance = 0.1f;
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
