// Which object and print steps a changed object or region option makes stale.

#include "engine/config/ConfigBase.hpp"
#include "engine/config/options/Enumerations.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Plyvex {
namespace {

// What a key asks for. Conditions that read values are handled by name.
enum class KeyRule : uint8_t {
    // The object step numbers in these remarks match what the switch below queues: 0 is Slice, 1
    // Walls, 3 PrepareInfill, 4 Infill and 6 Support.
    Support,              // step 6 (brim_type: also 1 around outer-only brims)
    Walls,                // step 1
    Slice,                // step 0
    EnableSupport,        // step 6, and 0 when the support touches the object
    SupportOnly,          // step 6
    ShellLayers,          // step 3, maybe 0
    PrepareInfill,        // step 3
    Infill,               // step 4
    InfillDensity,        // step 3, and 1 at 0 % or 100 %
    WallsAndPrepare,      // steps 1 and 3
    WallsAndSupport,      // steps 1 and 6
    BridgeFlow,           // steps 1, 4 and 6 when the support keeps a gap
    ExportOnly,           // print step 2
    ToolOrderingAndExport // print steps 0 and 2
};

// The table is built on the first call and shared by later ones; initialisation of a function's
// static is thread-safe. The string_view keys point at string literals, which live as long as the
// program, so no text is copied. A key assembled at run time would dangle here.
const std::unordered_map<std::string_view, KeyRule>& key_rules() {
    static const std::unordered_map<std::string_view, KeyRule> rules = [] {
        std::unordered_map<std::string_view, KeyRule> r;
        // emplace leaves an existing entry alone, so a key listed under two rules silently keeps
        // the first one. Adding "layer_height" again under Walls further down, for instance, would
        // have no effect.
        auto add = [&r](KeyRule rule, std::initializer_list<std::string_view> keys) {
            for (std::string_view key : keys)
                r.emplace(key, rule);
        };
        // brim_type has an extra condition that is tested by name inside the Support case. Moving
        // the key to another rule would leave that test unreached.
        add(KeyRule::Support,
            {"brim_width", "brim_object_gap", "brim_type", "brim_ears_max_angle",
             "brim_ears_detection_length", "outer_wall_speed", "small_perimeter_speed",
             "small_perimeter_threshold", "sparse_infill_speed", "inner_wall_speed",
             "support_speed", "internal_solid_infill_speed", "top_surface_speed"});
        // These keys queue the walls without looking at the old or new value.
        add(KeyRule::Walls,
            {"wall_loops", "alternate_extra_wall", "top_one_wall_type", "min_width_top_surface",
             "only_one_wall_first_layer", "extra_perimeters_on_overhangs", "detect_overhang_wall",
             "initial_layer_line_width", "inner_wall_line_width", "infill_wall_overlap", "seam_gap",
             "role_based_wipe_speed", "wipe_on_loops", "wipe_speed", "gap_infill_speed",
             "filter_out_gap_fill"});
        // Several support keys, such as support_type and the top and bottom z distances, are
        // listed here and not under SupportOnly, so changing one queues slicing. The same goes for
        // wall_generator and the keys after it, which queue slicing and not just the walls.
        add(KeyRule::Slice, {"small_area_infill_flow_compensation",
                             "small_area_infill_flow_compensation_model",
                             "layer_height",
                             "mmu_segmented_region_max_width",
                             "mmu_segmented_region_interlocking_depth",
                             "raft_layers",
                             "raft_contact_distance",
                             "slice_closing_radius",
                             "slicing_mode",
                             "slowdown_for_curled_perimeters",
                             "make_overhang_printable",
                             "make_overhang_printable_angle",
                             "make_overhang_printable_hole_size",
                             "elefant_foot_compensation",
                             "elefant_foot_compensation_layers",
                             "support_top_z_distance",
                             "support_bottom_z_distance",
                             "xy_hole_compensation",
                             "xy_contour_compensation",
                             "support_type",
                             "bridge_no_support",
                             "max_bridge_length",
                             "support_interface_top_layers",
                             "support_critical_regions_only",
                             "hole_to_polyhole",
                             "hole_to_polyhole_threshold",
                             "hole_to_polyhole_twisted",
                             "wall_generator",
                             "wall_transition_length",
                             "wall_transition_filter_deviation",
                             "wall_transition_angle",
                             "wall_distribution_count",
                             "min_feature_size",
                             "min_length_factor",
                             "min_bead_width"});
        // A rule of its own, because the steps depend on the object's support_top_z_distance as
        // well as on the key.
        add(KeyRule::EnableSupport, {"enable_support"});
        // Support settings whose change leaves slices, walls and infill out of the queue:
        // support_style lands here, while support_type is under Slice.
        add(KeyRule::SupportOnly, {"support_angle",
                                   "support_on_build_plate_only",
                                   "support_remove_small_overhang",
                                   "enforce_support_layers",
                                   "support_filament",
                                   "support_line_width",
                                   "support_interface_bottom_layers",
                                   "support_interface_pattern",
                                   "support_interface_loop_pattern",
                                   "support_interface_filament",
                                   "support_interface_not_for_body",
                                   "support_interface_spacing",
                                   "support_bottom_interface_spacing",
                                   "support_base_pattern",
                                   "support_style",
                                   "support_object_xy_distance",
                                   "support_base_pattern_spacing",
                                   "support_expansion",
                                   "support_threshold_angle",
                                   "raft_expansion",
                                   "raft_first_layer_density",
                                   "raft_first_layer_expansion",
                                   "tree_support_adaptive_layer_height",
                                   "tree_support_auto_brim",
                                   "tree_support_brim_width",
                                   "tree_support_top_rate",
                                   "tree_support_branch_distance",
                                   "tree_support_branch_distance_organic",
                                   "tree_support_tip_diameter",
                                   "tree_support_branch_diameter",
                                   "tree_support_branch_diameter_organic",
                                   "tree_support_branch_diameter_angle",
                                   "tree_support_branch_diameter_double_wall",
                                   "tree_support_branch_angle",
                                   "tree_support_branch_angle_organic",
                                   "tree_support_angle_slow",
                                   "tree_support_wall_count"});
        // Both keys go through the same case, but the spiral mode condition there looks at
        // bottom_shell_layers alone.
        add(KeyRule::ShellLayers, {"bottom_shell_layers", "top_shell_layers"});
        // The shell thicknesses queue this step unconditionally, unlike the shell layer counts
        // above, whose values are compared.
        add(KeyRule::PrepareInfill,
            {"interface_shells", "infill_combination", "bottom_shell_thickness",
             "top_shell_thickness", "minimum_sparse_infill_area", "sparse_infill_filament",
             "solid_infill_filament", "sparse_infill_line_width", "infill_direction",
             "ensure_vertical_shell_thickness", "bridge_angle", "bridge_density",
             "sparse_infill_pattern"});
        // Queues only the infill step; sparse_infill_pattern is in the list above instead and so
        // goes back to the preparation.
        add(KeyRule::Infill, {"top_surface_pattern", "bottom_surface_pattern",
                              "internal_solid_infill_pattern", "external_fill_link_max_length",
                              "infill_anchor", "infill_anchor_max", "top_surface_line_width"});
        // Kept apart from PrepareInfill because the old and new densities decide whether the walls
        // are queued too.
        add(KeyRule::InfillDensity, {"sparse_infill_density"});
        add(KeyRule::WallsAndPrepare, {"internal_solid_infill_line_width"});
        add(KeyRule::WallsAndSupport,
            {"outer_wall_line_width", "wall_filament", "fuzzy_skin", "fuzzy_skin_thickness",
             "fuzzy_skin_point_distance", "fuzzy_skin_first_layer", "overhang_reverse",
             "overhang_reverse_internal_only", "overhang_reverse_threshold", "wall_direction",
             "enable_overhang_speed", "detect_thin_wall", "precise_outer_wall",
             "overhang_speed_classic"});
        // Depends on the support gap, and may queue no step at all.
        add(KeyRule::BridgeFlow, {"bridge_flow", "internal_bridge_flow"});
        // No object step is queued for these keys; the change is reported to the print, which is
        // shared by its objects.
        add(KeyRule::ExportOnly, {"seam_position",
                                  "seam_slope_type",
                                  "seam_slope_conditional",
                                  "scarf_angle_threshold",
                                  "scarf_overhang_threshold",
                                  "scarf_joint_speed",
                                  "scarf_joint_flow_ratio",
                                  "seam_slope_start_height",
                                  "seam_slope_entire_loop",
                                  "seam_slope_min_length",
                                  "seam_slope_steps",
                                  "seam_slope_inner_walls",
                                  "support_interface_speed",
                                  "overhang_1_4_speed",
                                  "overhang_2_4_speed",
                                  "overhang_3_4_speed",
                                  "overhang_4_4_speed",
                                  "bridge_speed",
                                  "internal_bridge_speed",
                                  "bed_mesh_min",
                                  "bed_mesh_max",
                                  "adaptive_bed_mesh_margin",
                                  "bed_mesh_probe_distance"});
        // Like the export keys, these touch print steps only.
        add(KeyRule::ToolOrderingAndExport,
            {"flush_into_infill", "flush_into_objects", "flush_into_support"});
        return r;
    }();
    return rules;
}

// The option's value in one of the two configurations; 0 when absent.
double value_of(const ConfigBase& config, const std::string& key) {
    // Because an absent option reads as 0, the density rule below treats it as 0 %, which is one
    // of its edges.
    const ConfigOption* option = config.get_option(key);
    return option == nullptr ? 0. : option->getFloat();
}

// Also used for brim_type, whose enumeration is compared as an integer.
int32_t int_value_of(const ConfigBase& config, const std::string& key) {
    const ConfigOption* option = config.get_option(key);
    return option == nullptr ? 0 : option->getInt();
}

} // namespace

// Works in two stages: each key is looked up and its object steps are collected, then the
// collected steps are reset together. Print steps are invalidated at once, during the first stage.
// The keys are taken as changed: most rules never compare the two configurations, so a key passed
// with equal values still queues its steps. The result tells whether a reset or invalidation
// reported a change.
bool PrintObject::reset_steps_for_changed_options(const ConfigBase& old_config,
                                                  const ConfigBase& new_config,
                                                  std::span<const std::string> keys) {
    using enum PrintObjectStep;
    // With no keys, neither the owning print nor the table is asked for.
    if (keys.empty())
        return false;
    Print& print = owning_print();
    std::vector<PrintObjectStep> steps;
    bool changed = false;
    const auto& rules = key_rules();
    for (const std::string& key : keys) {
        const auto rule = rules.find(key);
        // A key without a rule could affect anything, so everything is reset. The steps collected
        // so far are dropped and the remaining keys are not looked at, since a full reset covers
        // the object steps. A new object or region option therefore works without an entry in the
        // table, at the price of a complete recalculation.
        if (rule == rules.end()) {
            reset_all_steps();
            return true;
        }
        switch (rule->second) {
        case KeyRule::Support:
            // The bare names pushed here are PrintObjectStep values brought in by the using enum,
            // not the KeyRule entries spelled the same.
            steps.push_back(Support);
            // Both values are tested because leaving the outer-only brim matters as much as
            // choosing it: going from btOuterOnly to btNoBrim queues the walls through the old
            // value.
            if (key == "brim_type" && (int_value_of(old_config, key) == btOuterOnly ||
                                       int_value_of(new_config, key) == btOuterOnly))
                steps.push_back(Walls);
            break;
        case KeyRule::Walls:
            steps.push_back(Walls);
            break;
        case KeyRule::Slice:
            steps.push_back(Slice);
            break;
        case KeyRule::EnableSupport:
            steps.push_back(Support);
            // Exactly 0 means that the support touches the object. With a gap of 0.2, switching
            // support on or off queues the support step alone.
            if (m_config.support_top_z_distance.value == 0.)
                steps.push_back(Slice);
            break;
        case KeyRule::SupportOnly:
            steps.push_back(Support);
            break;
        case KeyRule::ShellLayers: {
            steps.push_back(PrepareInfill);
            const int32_t before = int_value_of(old_config, key);
            const int32_t after = int_value_of(new_config, key);
            // True only when shells appear or vanish: 0 to 3 and 3 to 0 cross zero, 3 to 5 does
            // not.
            const bool crosses_zero = (before == 0 && after > 0) || (before > 0 && after == 0);
            // used_extruders() counts painted extruders, so this asks for at least two different
            // painted colours. Going from 0 to 3 top layers then queues Slice as well as
            // PrepareInfill. In spiral mode a change of bottom_shell_layers queues Slice even
            // without crossing zero, for example from 3 to 5.
            if (crosses_zero && used_extruders().size() > 1)
                steps.push_back(Slice);
            else if (print.config().spiral_mode.value && key == "bottom_shell_layers")
                steps.push_back(Slice);
            break;
        }
        case KeyRule::PrepareInfill:
            steps.push_back(PrepareInfill);
            break;
        case KeyRule::Infill:
            steps.push_back(Infill);
            break;
        case KeyRule::InfillDensity: {
            steps.push_back(PrepareInfill);
            // The tolerance absorbs rounding, so a density of 99.99995 still counts as full.
            auto at_edge = [](double percent) {
                return std::abs(percent) < 0.0001 || std::abs(percent - 100.) < 0.0001;
            };
            // Either side at an edge is enough: 15 % to 100 % queues walls and preparation, 15 %
            // to 40 % only the preparation.
            if (at_edge(value_of(old_config, key)) || at_edge(value_of(new_config, key)))
                steps.push_back(Walls);
            break;
        }
        case KeyRule::WallsAndPrepare:
            steps.push_back(Walls);
            steps.push_back(PrepareInfill);
            break;
        case KeyRule::WallsAndSupport:
            steps.push_back(Walls);
            steps.push_back(Support);
            break;
        case KeyRule::BridgeFlow:
            // With a gap of 0 the key adds nothing to the queue; any gap above 0 queues all three
            // steps.
            if (m_config.support_top_z_distance.value > 0.) {
                steps.push_back(Walls);
                steps.push_back(Infill);
                steps.push_back(Support);
            }
            break;
        case KeyRule::ExportOnly:
            // Invalidated right away and not queued, since the list holds object steps only.
            changed |= print.invalidate_print_step(PrintStep::GCodeExport);
            break;
        case KeyRule::ToolOrderingAndExport:
            // Two separate statements, so that both steps are invalidated even when the first call
            // already reports a change.
            changed |= print.invalidate_print_step(PrintStep::WipeTower);
            changed |= print.invalidate_print_step(PrintStep::GCodeExport);
            break;
        }
    }
    // std::unique removes only neighbouring repeats, so the sort must come first. Changing
    // wall_filament and wall_loops together collects Walls, Support, Walls, which becomes Walls,
    // Support, and the walls are reset once. The sort also makes the resets run in step order,
    // whatever the order of the keys.
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    // The |= calls reset_step for every step even when changed is already true; a short-circuiting
    // || would skip the later ones.
    for (PrintObjectStep step : steps)
        changed |= reset_step(step);
    // Can be false although keys were given, for instance when a bridge flow change met a support
    // gap of 0.
    return changed;
}

} // namespace Plyvex
