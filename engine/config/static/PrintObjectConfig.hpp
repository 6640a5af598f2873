/*
 * Keeps the per-object settings as typed members that can also be read and written by key. The
 * member list is expanded twice, once to declare the members and once to register an accessor for
 * each in the class's cache. That cache is built once, on first use, from a zero-valued instance
 * onto which the table defaults are set. From then on, default construction copies the finished
 * instance, and lookups by key go from the cache's map to the accessor and on to the member of the
 * object at hand.
 */
#pragma once

// Settings that may differ between objects but hold for a whole object.

#include "engine/config/static/StaticPrintConfig.hpp"

namespace Plyvex {

// clang-format off
#define PLYVEX_PRINT_OBJECT_CONFIG_MEMBERS(X) \
    X(ConfigOptionFloat, brim_object_gap) \
    X(ConfigOptionEnum<BrimType>, brim_type) \
    X(ConfigOptionFloat, brim_width) \
    X(ConfigOptionFloat, brim_ears_detection_length) \
    X(ConfigOptionFloat, brim_ears_max_angle) \
    X(ConfigOptionBool, bridge_no_support) \
    X(ConfigOptionFloat, elefant_foot_compensation) \
    X(ConfigOptionInt, elefant_foot_compensation_layers) \
    X(ConfigOptionFloat, max_bridge_length) \
    X(ConfigOptionFloatOrPercent, line_width) \
    X(ConfigOptionBool, interface_shells) \
    X(ConfigOptionFloat, layer_height) \
    X(ConfigOptionFloat, mmu_segmented_region_max_width) \
    X(ConfigOptionFloat, mmu_segmented_region_interlocking_depth) \
    X(ConfigOptionFloat, raft_contact_distance) \
    X(ConfigOptionFloat, raft_expansion) \
    X(ConfigOptionPercent, raft_first_layer_density) \
    X(ConfigOptionFloat, raft_first_layer_expansion) \
    X(ConfigOptionInt, raft_layers) \
    X(ConfigOptionEnum<SeamPosition>, seam_position) \
    X(ConfigOptionBool, staggered_inner_seams) \
    X(ConfigOptionFloat, slice_closing_radius) \
    X(ConfigOptionEnum<SlicingMode>, slicing_mode) \
    X(ConfigOptionBool, enable_support) \
    X(ConfigOptionEnum<SupportType>, support_type) \
    X(ConfigOptionFloat, support_angle) \
    X(ConfigOptionBool, support_on_build_plate_only) \
    X(ConfigOptionBool, support_critical_regions_only) \
    X(ConfigOptionBool, support_remove_small_overhang) \
    X(ConfigOptionFloat, support_top_z_distance) \
    X(ConfigOptionFloat, support_bottom_z_distance) \
    X(ConfigOptionInt, enforce_support_layers) \
    X(ConfigOptionInt, support_filament) \
    X(ConfigOptionFloatOrPercent, support_line_width) \
    X(ConfigOptionBool, support_interface_not_for_body) \
    X(ConfigOptionBool, support_interface_loop_pattern) \
    X(ConfigOptionInt, support_interface_filament) \
    X(ConfigOptionInt, support_interface_top_layers) \
    X(ConfigOptionInt, support_interface_bottom_layers) \
    X(ConfigOptionFloat, support_interface_spacing) \
    X(ConfigOptionFloat, support_interface_speed) \
    X(ConfigOptionEnum<SupportMaterialPattern>, support_base_pattern) \
    X(ConfigOptionEnum<SupportMaterialInterfacePattern>, support_interface_pattern) \
    X(ConfigOptionFloat, support_base_pattern_spacing) \
    X(ConfigOptionFloat, support_expansion) \
    X(ConfigOptionFloat, support_speed) \
    X(ConfigOptionEnum<SupportMaterialStyle>, support_style) \
    X(ConfigOptionBool, thick_bridges) \
    X(ConfigOptionBool, thick_internal_bridges) \
    X(ConfigOptionEnum<InternalBridgeFilter>, dont_filter_internal_bridges) \
    X(ConfigOptionInt, support_threshold_angle) \
    X(ConfigOptionFloat, support_object_xy_distance) \
    X(ConfigOptionFloat, xy_hole_compensation) \
    X(ConfigOptionFloat, xy_contour_compensation) \
    X(ConfigOptionBool, flush_into_objects) \
    X(ConfigOptionBool, flush_into_infill) \
    X(ConfigOptionBool, flush_into_support) \
    X(ConfigOptionFloat, tree_support_branch_distance) \
    X(ConfigOptionFloat, tree_support_tip_diameter) \
    X(ConfigOptionFloat, tree_support_branch_diameter) \
    X(ConfigOptionFloat, tree_support_branch_diameter_angle) \
    X(ConfigOptionFloat, tree_support_branch_diameter_double_wall) \
    X(ConfigOptionFloat, tree_support_branch_angle) \
    X(ConfigOptionFloat, tree_support_angle_slow) \
    X(ConfigOptionInt, tree_support_wall_count) \
    X(ConfigOptionBool, tree_support_adaptive_layer_height) \
    X(ConfigOptionBool, tree_support_auto_brim) \
    X(ConfigOptionFloat, tree_support_brim_width) \
    X(ConfigOptionBool, detect_narrow_internal_solid_infill) \
    X(ConfigOptionFloat, support_bottom_interface_spacing) \
    X(ConfigOptionEnum<PerimeterGeneratorType>, wall_generator) \
    X(ConfigOptionPercent, wall_transition_length) \
    X(ConfigOptionPercent, wall_transition_filter_deviation) \
    X(ConfigOptionFloat, wall_transition_angle) \
    X(ConfigOptionInt, wall_distribution_count) \
    X(ConfigOptionPercent, min_feature_size) \
    X(ConfigOptionPercent, initial_layer_min_bead_width) \
    X(ConfigOptionPercent, min_bead_width) \
    X(ConfigOptionFloat, make_overhang_printable_angle) \
    X(ConfigOptionFloat, make_overhang_printable_hole_size) \
    X(ConfigOptionFloat, tree_support_branch_distance_organic) \
    X(ConfigOptionPercent, tree_support_top_rate) \
    X(ConfigOptionFloat, tree_support_branch_diameter_organic) \
    X(ConfigOptionFloat, tree_support_branch_angle_organic) \
    X(ConfigOptionEnum<GapFillTarget>, gap_fill_target) \
    X(ConfigOptionFloat, min_length_factor) \
    X(ConfigOptionFloat, default_acceleration) \
    X(ConfigOptionFloat, outer_wall_acceleration) \
    X(ConfigOptionFloat, inner_wall_acceleration) \
    X(ConfigOptionFloat, top_surface_acceleration) \
    X(ConfigOptionFloat, initial_layer_acceleration) \
    X(ConfigOptionFloatOrPercent, bridge_acceleration) \
    X(ConfigOptionFloat, travel_acceleration) \
    X(ConfigOptionFloatOrPercent, sparse_infill_acceleration) \
    X(ConfigOptionFloatOrPercent, internal_solid_infill_acceleration) \
    X(ConfigOptionFloat, default_jerk) \
    X(ConfigOptionFloat, outer_wall_jerk) \
    X(ConfigOptionFloat, inner_wall_jerk) \
    X(ConfigOptionFloat, infill_jerk) \
    X(ConfigOptionFloat, top_surface_jerk) \
    X(ConfigOptionFloat, initial_layer_jerk) \
    X(ConfigOptionFloat, travel_jerk)
// clang-format on

class PrintObjectConfig : public StaticPrintConfig {
public:
    // Each object of this class owns a full set of these members, so changing layer_height in one
    // leaves the others and the cached defaults as they are. The list is the single place to add a
    // setting: a new entry is declared, registered and covered by the compiler-made copy
    // operations without more code here. It also needs an entry in the option table, which
    // supplies its default and its place in keys().
    PLYVEX_PRINT_OBJECT_CONFIG_MEMBERS(PLYVEX_DECLARE_CONFIG_MEMBER)

    template <class Outer>
    static void register_members([[maybe_unused]] StaticConfigCache<Outer>& cache){
        // The key is the member name turned into a string, so renaming brim_width in the list also
        // renames the key it is found by, and the option table has to follow. A key the table
        // lacks would still be found by get_option, but it would be left out of keys() and keep
        // the value from the int constructor. A table entry without a default is listed, yet its
        // member keeps that value too.
        PLYVEX_PRINT_OBJECT_CONFIG_MEMBERS(PLYVEX_REGISTER_CONFIG_MEMBER)}

    // A key outside the list gives a null pointer from both get_option overloads; the second
    // ignores its bool argument, so it never creates an option. keys() returns a copy of the key
    // list, while cached_keys() returns a reference into the static cache. The macro ends in a
    // protected section and makes the cache a friend, so the int constructor below is open to the
    // cache and to derived classes, but not to ordinary callers.
    PLYVEX_STATIC_PRINT_CONFIG_INTERFACE(PrintObjectConfig)
        // Zero values everywhere; composes classes and builds the defaults instance.
        explicit PrintObjectConfig(int) {}
};

} // namespace Plyvex
