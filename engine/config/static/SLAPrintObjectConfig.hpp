/*
 * Holds the resin settings of one object as typed members that are also reachable by key. The list
 * declares and registers them, and the class's cache supplies defaults and lookup. When
 * SLAFullPrintConfig includes this class, the same members are registered again in its own cache,
 * with accessors that take the full object.
 */
#pragma once

// Resin per-object settings: layer height, supports, pad and hollowing.

#include "engine/config/static/StaticPrintConfig.hpp"

namespace Plyvex {

// clang-format off
#define PLYVEX_SLA_PRINT_OBJECT_CONFIG_MEMBERS(X) \
    X(ConfigOptionFloat, layer_height) \
    X(ConfigOptionInt, faded_layers) \
    X(ConfigOptionFloat, slice_closing_radius) \
    X(ConfigOptionBool, supports_enable) \
    X(ConfigOptionFloat, support_head_front_diameter) \
    X(ConfigOptionFloat, support_head_penetration) \
    X(ConfigOptionFloat, support_head_width) \
    X(ConfigOptionFloat, support_pillar_diameter) \
    X(ConfigOptionPercent, support_small_pillar_diameter_percent) \
    X(ConfigOptionInt, support_max_bridges_on_pillar) \
    X(ConfigOptionEnum<SLAPillarConnectionMode>, support_pillar_connection_mode) \
    X(ConfigOptionBool, support_buildplate_only) \
    X(ConfigOptionFloat, support_pillar_widening_factor) \
    X(ConfigOptionFloat, support_base_diameter) \
    X(ConfigOptionFloat, support_base_height) \
    X(ConfigOptionFloat, support_base_safety_distance) \
    X(ConfigOptionFloat, support_critical_angle) \
    X(ConfigOptionFloat, support_max_bridge_length) \
    X(ConfigOptionFloat, support_max_pillar_link_distance) \
    X(ConfigOptionFloat, support_object_elevation) \
    X(ConfigOptionInt, support_points_density_relative) \
    X(ConfigOptionFloat, support_points_minimal_distance) \
    X(ConfigOptionBool, pad_enable) \
    X(ConfigOptionFloat, pad_wall_thickness) \
    X(ConfigOptionFloat, pad_wall_height) \
    X(ConfigOptionFloat, pad_brim_size) \
    X(ConfigOptionFloat, pad_max_merge_distance) \
    X(ConfigOptionFloat, pad_wall_slope) \
    X(ConfigOptionBool, pad_around_object) \
    X(ConfigOptionBool, pad_around_object_everywhere) \
    X(ConfigOptionFloat, pad_object_gap) \
    X(ConfigOptionFloat, pad_object_connector_stride) \
    X(ConfigOptionFloat, pad_object_connector_width) \
    X(ConfigOptionFloat, pad_object_connector_penetration) \
    X(ConfigOptionBool, hollowing_enable) \
    X(ConfigOptionFloat, hollowing_min_thickness) \
    X(ConfigOptionFloat, hollowing_quality) \
    X(ConfigOptionFloat, hollowing_closing_distance)
// clang-format on

class SLAPrintObjectConfig : public StaticPrintConfig {
public:
    // Some keys, such as layer_height and slice_closing_radius, also exist in PrintObjectConfig.
    // They are separate members, but both classes read one option table, so a shared key has one
    // default.
    PLYVEX_SLA_PRINT_OBJECT_CONFIG_MEMBERS(PLYVEX_DECLARE_CONFIG_MEMBER)

    template <class Outer>
    static void register_members([[maybe_unused]] StaticConfigCache<Outer>& cache){
        // Each expansion ends in its own semicolon, so none follows the macro here.
        PLYVEX_SLA_PRINT_OBJECT_CONFIG_MEMBERS(PLYVEX_REGISTER_CONFIG_MEMBER)}

    // Defines the default constructor, which ends by copying the cached defaults. Code after this
    // line is protected until another access label.
    PLYVEX_STATIC_PRINT_CONFIG_INTERFACE(SLAPrintObjectConfig)
        // Zero values everywhere; composes classes and builds the defaults instance.
        explicit SLAPrintObjectConfig(int) {}
};

} // namespace Plyvex
