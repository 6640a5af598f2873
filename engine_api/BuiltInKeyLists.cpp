// Builds the host's group key lists from the preset key lists.
#include "engine_api/BuiltInKeyLists.hpp"

#include "engine/config/tables/PresetOptionKeys.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine_api/ParameterMetaJson.hpp"

#include <algorithm>
#include <vector>

namespace stratum {

namespace {

using KeyList = std::vector<std::string>;

// Inserts `keys` after the first `anchor` (at the end when there is none).
void insert_after(KeyList& list, const std::string& anchor, const KeyList& keys) {
    auto at = std::find(list.begin(), list.end(), anchor);
    // The anchor stays in place and the new keys follow it in their given order: a, b, c with
    // anchor b and keys x, y gives a, b, x, y, c. The test is needed because end() + 1 is not a
    // valid position.
    list.insert(at == list.end() ? at : at + 1, keys.begin(), keys.end());
}

// The glued key is split before the host's own keys go on the end, so the two halves keep the
// glued key's place in the printer order.
KeyList machine_keys() {
    KeyList keys = Plyvex::full_printer_option_keys();
    // The printer list carries one key glued from two; the host reads both.
    auto glued = std::find(keys.begin(), keys.end(),
                           "adaptive_bed_mesh_marginmaterial_flow_dependent_temperature");
    if (glued != keys.end()) {
        *glued = "material_flow_dependent_temperature";
        // The rename has to come before this insert, which may move the vector's storage and leave
        // `glued` dangling. The list a, glued, b ends as a, adaptive_bed_mesh_margin,
        // material_flow_dependent_temperature, b.
        keys.insert(glued, "adaptive_bed_mesh_margin");
    }
    keys.insert(keys.end(), {"machine_LED_light_exist", "machine_platform_motion_enable",
                             "norvanta_flush_time"});
    return keys;
}

KeyList material_keys() {
    KeyList keys = Plyvex::filament_option_keys();
    insert_after(keys, "filament_wipe_distance", {"enable_special_area_additional_cooling_fan"});
    // The machine list holds material_flow_dependent_temperature too; each group keeps its own
    // entry.
    keys.insert(keys.end(), {"material_flow_dependent_temperature", "material_flow_temp_graph"});
    return keys;
}

KeyList process_keys() {
    KeyList keys = Plyvex::object_option_keys();
    // Should the anchor be absent, these keys land at the end, still ahead of the two appended
    // below.
    insert_after(keys, "speed_limit_to_height",
                 {"flush_multiplier", "wipe_tower_x", "wipe_tower_y", "filament_colour",
                  "flush_volumes_matrix", "flush_volumes_vector"});
    keys.insert(keys.end(), {"ai_infill", "has_scarf_joint_seam"});
    return keys;
}

} // namespace

// Returns a fresh copy, so a caller may change the list without touching the option table.
std::vector<std::string> extruder_option_keys_with_retraction() {
    const Plyvex::PrintConfigDefinition& table = Plyvex::print_config_def();
    KeyList keys = table.per_extruder_keys();
    keys.insert(keys.end(), table.per_extruder_retract_keys().begin(),
                table.per_extruder_retract_keys().end());
    return keys;
}

// Like the three below, returns the same string on each call, so its address can be kept.
const std::string& builtin_machine_keys() {
    static const std::string text = write_key_list(machine_keys());
    return text;
}

const std::string& builtin_extruder_keys() {
    static const std::string text = write_key_list(extruder_option_keys_with_retraction());
    return text;
}

const std::string& builtin_material_keys() {
    static const std::string text = write_key_list(material_keys());
    return text;
}

const std::string& builtin_process_keys() {
    static const std::string text = write_key_list(process_keys());
    return text;
}

} // namespace stratum
