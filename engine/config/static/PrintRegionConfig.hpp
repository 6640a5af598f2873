/*
 * Keeps the settings of a region, such as walls, infill, shells, seams and speeds, as typed
 * members with a second way in by key. One list declares the members and registers them, so the
 * two views cannot differ. The class's cache holds the key map, the key list and one instance with
 * the table defaults. A default-constructed region config starts as a copy of that instance, and a
 * lookup by key uses the map to find the matching member in the object it was called on.
 */
#pragma once

// Settings that may differ between the regions of one object.

#include "engine/config/static/StaticPrintConfig.hpp"

namespace Plyvex {

// clang-format off
#define PLYVEX_PRINT_REGION_CONFIG_MEMBERS(X) \
    X(ConfigOptionInt, bottom_shell_layers) \
    X(ConfigOptionFloat, bottom_shell_thickness) \
    X(ConfigOptionFloat, bridge_angle) \
    X(ConfigOptionFloat, bridge_flow) \
    X(ConfigOptionFloat, internal_bridge_flow) \
    X(ConfigOptionFloat, bridge_speed) \
    X(ConfigOptionFloatOrPercent, internal_bridge_speed) \
    X(ConfigOptionEnum<EnsureVerticalShellThickness>, ensure_vertical_shell_thickness) \
    X(ConfigOptionEnum<InfillPattern>, top_surface_pattern) \
    X(ConfigOptionEnum<InfillPattern>, bottom_surface_pattern) \
    X(ConfigOptionEnum<InfillPattern>, internal_solid_infill_pattern) \
    X(ConfigOptionFloatOrPercent, outer_wall_line_width) \
    X(ConfigOptionFloat, outer_wall_speed) \
    X(ConfigOptionFloat, infill_direction) \
    X(ConfigOptionPercent, sparse_infill_density) \
    X(ConfigOptionEnum<InfillPattern>, sparse_infill_pattern) \
    X(ConfigOptionBool, ai_infill) \
    X(ConfigOptionEnum<FuzzySkinType>, fuzzy_skin) \
    X(ConfigOptionFloat, fuzzy_skin_thickness) \
    X(ConfigOptionFloat, fuzzy_skin_point_distance) \
    X(ConfigOptionBool, fuzzy_skin_first_layer) \
    X(ConfigOptionFloat, gap_infill_speed) \
    X(ConfigOptionInt, sparse_infill_filament) \
    X(ConfigOptionFloatOrPercent, sparse_infill_line_width) \
    X(ConfigOptionPercent, infill_wall_overlap) \
    X(ConfigOptionFloat, sparse_infill_speed) \
    X(ConfigOptionBool, infill_combination) \
    X(ConfigOptionEnum<IroningType>, ironing_type) \
    X(ConfigOptionEnum<InfillPattern>, ironing_pattern) \
    X(ConfigOptionPercent, ironing_flow) \
    X(ConfigOptionFloat, ironing_spacing) \
    X(ConfigOptionFloat, ironing_direction) \
    X(ConfigOptionFloat, ironing_speed) \
    X(ConfigOptionFloat, ironing_angle) \
    X(ConfigOptionBool, detect_overhang_wall) \
    X(ConfigOptionInt, wall_filament) \
    X(ConfigOptionFloatOrPercent, inner_wall_line_width) \
    X(ConfigOptionFloat, inner_wall_speed) \
    X(ConfigOptionInt, wall_loops) \
    X(ConfigOptionBool, alternate_extra_wall) \
    X(ConfigOptionFloat, minimum_sparse_infill_area) \
    X(ConfigOptionInt, solid_infill_filament) \
    X(ConfigOptionFloatOrPercent, internal_solid_infill_line_width) \
    X(ConfigOptionFloat, internal_solid_infill_speed) \
    X(ConfigOptionBool, detect_thin_wall) \
    X(ConfigOptionFloatOrPercent, top_surface_line_width) \
    X(ConfigOptionInt, top_shell_layers) \
    X(ConfigOptionFloat, top_shell_thickness) \
    X(ConfigOptionFloat, top_surface_speed) \
    X(ConfigOptionBool, enable_overhang_speed) \
    X(ConfigOptionFloatOrPercent, overhang_1_4_speed) \
    X(ConfigOptionFloatOrPercent, overhang_2_4_speed) \
    X(ConfigOptionFloatOrPercent, overhang_3_4_speed) \
    X(ConfigOptionFloatOrPercent, overhang_4_4_speed) \
    X(ConfigOptionBool, only_one_wall_top) \
    X(ConfigOptionFloatOrPercent, min_width_top_surface) \
    X(ConfigOptionBool, only_one_wall_first_layer) \
    X(ConfigOptionFloat, print_flow_ratio) \
    X(ConfigOptionFloatOrPercent, seam_gap) \
    X(ConfigOptionBool, role_based_wipe_speed) \
    X(ConfigOptionFloatOrPercent, wipe_speed) \
    X(ConfigOptionBool, wipe_on_loops) \
    X(ConfigOptionBool, wipe_before_external_loop) \
    X(ConfigOptionEnum<WallInfillOrder>, wall_infill_order) \
    X(ConfigOptionBool, precise_outer_wall) \
    X(ConfigOptionBool, overhang_speed_classic) \
    X(ConfigOptionPercent, bridge_density) \
    X(ConfigOptionFloat, filter_out_gap_fill) \
    X(ConfigOptionFloatOrPercent, small_perimeter_speed) \
    X(ConfigOptionFloat, small_perimeter_threshold) \
    X(ConfigOptionFloat, top_solid_infill_flow_ratio) \
    X(ConfigOptionFloat, bottom_solid_infill_flow_ratio) \
    X(ConfigOptionFloatOrPercent, infill_anchor) \
    X(ConfigOptionFloatOrPercent, infill_anchor_max) \
    X(ConfigOptionBool, make_overhang_printable) \
    X(ConfigOptionBool, extra_perimeters_on_overhangs) \
    X(ConfigOptionBool, slowdown_for_curled_perimeters) \
    X(ConfigOptionBool, hole_to_polyhole) \
    X(ConfigOptionFloatOrPercent, hole_to_polyhole_threshold) \
    X(ConfigOptionBool, hole_to_polyhole_twisted) \
    X(ConfigOptionBool, overhang_reverse) \
    X(ConfigOptionBool, overhang_reverse_internal_only) \
    X(ConfigOptionFloatOrPercent, overhang_reverse_threshold) \
    X(ConfigOptionEnum<CounterboreHoleBridgingOption>, counterbore_hole_bridging) \
    X(ConfigOptionEnum<WallSequence>, wall_sequence) \
    X(ConfigOptionBool, is_infill_first) \
    X(ConfigOptionBool, small_area_infill_flow_compensation) \
    X(ConfigOptionEnum<WallDirection>, wall_direction) \
    X(ConfigOptionEnum<SeamScarfType>, seam_slope_type) \
    X(ConfigOptionBool, seam_slope_conditional) \
    X(ConfigOptionInt, scarf_angle_threshold) \
    X(ConfigOptionFloatOrPercent, seam_slope_start_height) \
    X(ConfigOptionBool, seam_slope_entire_loop) \
    X(ConfigOptionFloat, seam_slope_min_length) \
    X(ConfigOptionInt, seam_slope_steps) \
    X(ConfigOptionBool, seam_slope_inner_walls) \
    X(ConfigOptionFloatOrPercent, scarf_joint_speed) \
    X(ConfigOptionFloat, scarf_joint_flow_ratio) \
    X(ConfigOptionPercent, scarf_overhang_threshold) \
    X(ConfigOptionInt, arc_tolerance)
// clang-format on

class PrintRegionConfig : public StaticPrintConfig {
public:
    // Entries of the same type stay independent. top_surface_pattern and sparse_infill_pattern are
    // both ConfigOptionEnum<InfillPattern>, yet each has its own key and takes its own default
    // from the table. Code that knows the member uses it with its full type, while access by key
    // gives a plain ConfigOption. Both ways reach the same member, so a value set by key is what
    // the next direct read sees.
    PLYVEX_PRINT_REGION_CONFIG_MEMBERS(PLYVEX_DECLARE_CONFIG_MEMBER)

    template <class Outer>
    static void register_members([[maybe_unused]] StaticConfigCache<Outer>& cache){
        // Each registered lambda captures nothing and so converts to a plain function pointer that
        // takes the object as its argument. One cache therefore serves every region config:
        // looking up wall_loops in two objects runs the same function and gives two different
        // addresses. The function returns a ConfigOption reference, so each type in the list must
        // derive from ConfigOption.
        PLYVEX_PRINT_REGION_CONFIG_MEMBERS(PLYVEX_REGISTER_CONFIG_MEMBER)}

    // The default constructor runs the int constructor first and then copies the cached defaults
    // over the members. The cache must create its own instance through the int constructor: the
    // default one would call set_defaults, which asks for the cache while it is still being built,
    // and re-entering the initialization of a static is undefined behaviour. For the same reason
    // the int constructor below must not call cache(), keys() or get_option().
    PLYVEX_STATIC_PRINT_CONFIG_INTERFACE(PrintRegionConfig)
        // Zero values everywhere; composes classes and builds the defaults instance.
        explicit PrintRegionConfig(int) {}
};

} // namespace Plyvex
