// Translation of option keys and values written by older versions.

#include "engine/config/tables/PrintConfigDefinition.hpp"

#include <array>
#include <map>
#include <set>
#include <string_view>

#include <boost/algorithm/string/split.hpp>

namespace Plyvex {

namespace {

// Keys that are renamed whatever their value.
const std::map<std::string_view, std::string_view>& renamed_keys() {
    // Looked up first, and a hit ends the chain: the value is kept as it is and the new key does
    // not go through the later rules. The views point to string literals, so they stay valid.
    static const std::map<std::string_view, std::string_view> table{
        {"enable_wipe_tower", "enable_prime_tower"},
        {"wipe_tower_width", "prime_tower_width"},
        {"wiping_volume", "prime_volume"},
        {"wipe_tower_brim_width", "prime_tower_brim_width"},
        {"tool_change_gcode", "change_filament_gcode"},
        {"bridge_fan_speed", "overhang_fan_speed"},
        {"infill_extruder", "sparse_infill_filament"},
        {"solid_infill_extruder", "solid_infill_filament"},
        {"perimeter_extruder", "wall_filament"},
        {"support_material_extruder", "support_filament"},
        {"support_material_interface_extruder", "support_interface_filament"},
        {"support_material_angle", "support_angle"},
        {"support_material_enforce_layers", "enforce_support_layers"},
        {"inherits_cummulative", "inherits_group"},
        {"compatible_printers_condition_cummulative", "compatible_machine_expression_group"},
        {"compatible_prints_condition_cummulative", "compatible_process_expression_group"},
        {"cooling", "slow_down_for_layer_cooling"},
        {"timelapse_no_toolhead", "timelapse_type"},
    };
    return table;
}

// Keys that no longer accept a percentage: such a value is dropped.
bool percentage_dropped(const std::string& key) {
    // The key is dropped only when its value contains "%": initial_layer_speed with "50%" goes,
    // with "50" it stays.
    static const std::set<std::string_view> keys{
        "initial_layer_print_height", "initial_layer_speed",     "internal_solid_infill_speed",
        "top_surface_speed",          "support_interface_speed", "outer_wall_speed",
        "support_object_xy_distance"};
    return keys.count(key) != 0;
}

// Keys renamed later, again whatever their value.
const std::map<std::string_view, std::string_view>& later_renamed_keys() {
    // Consulted only after the first table and the percentage rule have not applied. As there, a
    // hit leaves the value alone and ends the chain.
    static const std::map<std::string_view, std::string_view> table{
        {"sparse_infill_anchor", "infill_anchor"},
        {"sparse_infill_anchor_max", "infill_anchor_max"},
        {"chamber_temperatures", "chamber_temperature"},
        {"thumbnail_size", "thumbnails"},
        {"initial_layer_flow_ratio", "bottom_solid_infill_flow_ratio"},
        {"ironing_direction", "ironing_angle"},
        {"counterbole_hole_bridging", "counterbore_hole_bridging"},
    };
    return table;
}

// Keys the engine no longer accepts, even where the table still defines them.
const std::set<std::string_view>& ignored_keys() {
    // Checked against the key as it stands after the renames, so an entry here also blocks any old
    // name that is translated to it.
    static const std::set<std::string_view> keys{"acceleration",
                                                 "scale",
                                                 "rotate",
                                                 "duplicate",
                                                 "duplicate_grid",
                                                 "bed_size",
                                                 "print_center",
                                                 "g0",
                                                 "wipe_tower_per_color_wipe",
                                                 "support_sharp_tails",
                                                 "support_remove_small_overhangs",
                                                 "support_with_sheath",
                                                 "tree_support_collision_resolution",
                                                 "tree_support_with_infill",
                                                 "max_volumetric_speed",
                                                 "max_print_speed",
                                                 "support_closing_radius",
                                                 "remove_freq_sweep",
                                                 "remove_bed_leveling",
                                                 "remove_extrusion_calibration",
                                                 "support_transition_line_width",
                                                 "support_transition_speed",
                                                 "bed_temperature",
                                                 "bed_temperature_initial_layer",
                                                 "can_switch_nozzle_type",
                                                 "can_add_auxiliary_fan",
                                                 "extra_flush_volume",
                                                 "spaghetti_detector",
                                                 "adaptive_layer_height",
                                                 "z_hop_type",
                                                 "z_lift_type",
                                                 "bed_temperature_difference",
                                                 "extruder_type",
                                                 "internal_bridge_support_thickness",
                                                 "extruder_clearance_max_radius",
                                                 "top_area_threshold",
                                                 "reduce_wall_solid_infill"};
    return keys;
}

// Keeps the order of the walls and drops the infill position: both "inner wall/outer wall/infill"
// and "infill/inner wall/outer wall" give "inner wall/outer wall". The JSON reader saves the
// infill position separately as is_infill_first. Text that is not listed is returned unchanged.
std::string wall_sequence_of(const std::string& wall_infill_order) {
    if (wall_infill_order == "inner wall/outer wall/infill" ||
        wall_infill_order == "infill/inner wall/outer wall")
        return "inner wall/outer wall";
    if (wall_infill_order == "outer wall/inner wall/infill" ||
        wall_infill_order == "infill/outer wall/inner wall")
        return "outer wall/inner wall";
    if (wall_infill_order == "inner-outer-inner wall/infill")
        return "inner-outer-inner wall";
    return wall_infill_order;
}

// Translates every key of a ";"-separated key list, keeping the separators and quotes.
std::string translate_key_list(const std::string& value) {
    // This copy without quotes only serves to collect the key names; the result is built from the
    // original value.
    std::string unquoted;
    for (char c : value)
        if (c != '"')
            unquoted += c;
    std::vector<std::string> items;
    boost::algorithm::split(items, unquoted, [](char c) { return c == ';'; });

    std::map<std::string, std::string> translated;
    // The set makes each distinct item be translated once, however often it is listed.
    for (const std::string& item : std::set<std::string>(items.begin(), items.end())) {
        std::string key = item;
        // Must be empty and not the list itself. An item named "different_settings_to_system"
        // leads back into this function, and with an empty value that inner call finds only an
        // empty item and ends.
        std::string unused;
        PrintConfigDefinition::translate_legacy_option(key, unused);
        // A dropped key comes back empty and is recorded too, so its place in the list becomes
        // empty while the separators stay: "a;scale;b" turns into "a;;b" if a and b are valid
        // keys.
        if (key != item)
            translated.emplace(item, key);
    }
    if (translated.empty())
        return value;

    // One pass over the original items, so inserted keys are never translated again.
    std::vector<std::string> parts;
    boost::algorithm::split(parts, value, [](char c) { return c == ';'; });
    std::string result;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        // The quotes are put back around the new key, so "wipe_tower_width" in quotes becomes
        // "prime_tower_width" in quotes.
        const bool quoted = part.size() >= 2 && part.front() == '"' && part.back() == '"';
        const std::string inner = quoted ? part.substr(1, part.size() - 2) : part;
        if (auto it = translated.find(inner); it != translated.end())
            part = quoted ? '"' + it->second + '"' : it->second;
        if (i != 0)
            result += ';';
        result += part;
    }
    return result;
}

// The rules before the final filter; the first rule that applies ends the chain.
void apply_legacy_rules(std::string& key, std::string& value) {
    if (auto it = renamed_keys().find(key); it != renamed_keys().end()) {
        key = it->second;
        return;
    }
    if (percentage_dropped(key) && value.find('%') != std::string::npos) {
        // An empty key is the sign for dropped. It matches no rule and no ignored key, and callers
        // test for it.
        key.clear();
        return;
    }
    if (auto it = later_renamed_keys().find(key); it != later_renamed_keys().end()) {
        key = it->second;
        return;
    }
    if (key == "timelapse_type") {
        // Only this one value changes; other values pass through.
        if (value == "2")
            value = "0";
    } else if (key == "support_type") {
        // Values already in the newer form, such as "tree(auto)", match none of these and are
        // kept.
        if (value == "normal")
            value = "normal(manual)";
        else if (value == "tree")
            value = "tree(manual)";
        else if (value == "hybrid(auto)")
            value = "tree(auto)";
    } else if (key == "support_base_pattern") {
        if (value == "none")
            value = "hollow";
    } else if (key == "different_settings_to_system") {
        // The value is itself a list of option keys, so each of them needs the same translation as
        // a key of its own.
        value = translate_key_list(value);
    } else if (key == "overhang_fan_threshold") {
        if (value == "5%")
            value = "10%";
    } else if (key == "wall_infill_order") {
        // Key and value change together, because the old texts also name the infill: "outer
        // wall/inner wall/infill" becomes wall_sequence with "outer wall/inner wall".
        key = "wall_sequence";
        value = wall_sequence_of(value);
    } else if (key == "single_extruder_multi_material") {
        // Forced to "1" whatever was stored.
        value = "1";
    } else if (key == "ensure_vertical_shell_thickness") {
        // Maps the old boolean to named values; other text, including the new names, stays as it
        // is.
        if (value == "1")
            value = "ensure_all";
        else if (value == "0")
            value = "ensure_moderate";
    } else if (key == "top_one_wall_type") {
        // Any value but "none" becomes a plain "1" under the new key, an empty one included. With
        // "none" the old key stays and is left to the final filter.
        if (value != "none") {
            key = "only_one_wall_top";
            value = "1";
        }
    }
}

// Other keys by which table options may be set: they pass the final filter.
bool is_alias(const std::string& key) {
    // Collected once, on the first call, from the whole option table; an alias added to the table
    // after that would not be found.
    static const std::set<std::string> aliases = [] {
        std::set<std::string> all;
        for (const auto& entry : print_config_def().options)
            all.insert(entry.second.aliases.begin(), entry.second.aliases.end());
        return all;
    }();
    return aliases.count(key) != 0;
}

} // namespace

// Changes both arguments in place. The key comes back empty when it is ignored, or is neither a
// table key nor an alias; the value may have been rewritten even then. The ignored list is tested
// as well as the table, so it wins over a key that is still defined.
void PrintConfigDefinition::translate_legacy_option(std::string& key, std::string& value) {
    apply_legacy_rules(key, value);
    if (ignored_keys().count(key) != 0 ||
        (print_config_def().get(key) == nullptr && !is_alias(key)))
        key.clear();
}

// Fills the per-axis options from the older combined vectors. With relative_correction at 0.98 and
// 1.02, the _x and _y options become 0.98 and _z becomes 1.02. A combined option that is absent is
// passed over, and the combined option itself is left in the config.
void split_legacy_sla_corrections(ConfigBase& config) {
    for (const std::string base_key : {"relative_correction", "material_correction"}) {
        const auto* base = config.option<ConfigOptionFloats>(base_key);
        if (base == nullptr)
            continue;
        // X and Y take the first value, Z the second.
        const std::array<std::pair<const char*, size_t>, 3> axes{{{"_x", 0}, {"_y", 0}, {"_z", 1}}};
        for (const auto& [suffix, index] : axes) {
            const std::string key = base_key + suffix;
            // An axis that already has its own value keeps it. With just one combined value, index
            // 1 is out of range and _z is not set.
            if (config.has(key) || index >= base->values.size())
                continue;
            // A null result, when there is no option of this type under the key, leaves the axis
            // alone.
            if (auto* axis = config.option<ConfigOptionFloat>(key, true))
                axis->value = base->values[index];
        }
    }
}

} // namespace Plyvex
