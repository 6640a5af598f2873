/*
 * Checks the names of preset types and the state of a new PresetRecord, then the sizes, order and
 * uniqueness of the option key lists. The full printer list is the printer keys, the machine
 * limits and the per-extruder keys in that order, so a change to one group shifts the positions
 * checked here.
 */
#include "engine/config/PresetRecord.hpp"

#include "engine/config/tables/PresetOptionKeys.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

TEST(PresetRecord, TypeNamesAndANewRecord) {
    // The valid types are odd numbers; the gaps between them and numbers outside the range give
    // "invalid" instead of failing.
    const std::vector<std::pair<int32_t, std::string>> names{
        {1, "process"}, {3, "filament"}, {5, "machine"}, {7, "physical_printer"},
        {0, "invalid"}, {2, "invalid"},  {8, "invalid"}, {-1, "invalid"}};
    for (const auto& [type, name] : names)
        EXPECT_EQ(preset_type_name(type), name) << type;

    PresetRecord preset(ptFilament, "PLA", true);
    EXPECT_EQ(preset.type, ptFilament);
    EXPECT_TRUE(preset.is_default);
    EXPECT_EQ(preset.flags, (std::array<bool, 6>{false, false, true, false, true, false}));
    EXPECT_EQ(preset.name, "PLA");
    EXPECT_TRUE(preset.file.empty());
    EXPECT_TRUE(preset.config.keys().empty());
    EXPECT_FALSE(preset.version);
    // A parsed version goes with the record (leak-checked).
    preset.version.emplace();
    // The parser fills the object that emplace has just made, and returns 0 on success. Without
    // emplace the optional would be empty and could not be dereferenced.
    ASSERT_EQ(semantic_version_parse("1.2.3-beta+build", &*preset.version), 0);
}

TEST(PresetOptionKeys, GroupsInTheirOrder) {
    EXPECT_EQ(printer_option_keys().size(), 79u);
    EXPECT_EQ(machine_limits_option_keys().size(), 17u);
    EXPECT_EQ(filament_option_keys().size(), 85u);
    EXPECT_EQ(object_option_keys().size(), 259u);
    EXPECT_EQ(filament_option_keys()[1], "required_nozzle_HRC");
    EXPECT_EQ(object_option_keys().front(), "layer_height");
    EXPECT_EQ(object_option_keys().back(), "material_flow_temp_graph");

    const std::vector<std::string>& full = full_printer_option_keys();
    const std::vector<std::string>& extruder = print_config_def().per_extruder_keys();
    // 96 is the 79 printer keys plus the 17 machine limits. Index 78 is therefore the last printer
    // key, 79 the first limit and 96 the first per-extruder key.
    ASSERT_EQ(full.size(), 96u + extruder.size());
    // The same address twice: the list is not rebuilt on each call.
    EXPECT_EQ(&full, &full_printer_option_keys());
    EXPECT_EQ(full.front(), "printer_technology");
    EXPECT_EQ(full[78], "material_flow_temp_graph");
    EXPECT_EQ(full[79], "machine_max_acceleration_extruding");
    EXPECT_TRUE(std::equal(extruder.begin(), extruder.end(), full.begin() + 96));
    const auto at = [&](const std::string& key) {
        return std::find(full.begin(), full.end(), key) - full.begin();
    };
    EXPECT_EQ(at("zkl_use_printhost"), at("printhost_apikey") + 1);
    EXPECT_EQ(at("print_host_webui"), at("zkl_use_printhost") + 1);

    // Each list names every key once.
    for (const std::vector<std::string>* list :
         {&printer_option_keys(), &filament_option_keys(), &object_option_keys()}) {
        // Sorts a copy, since the list's own order matters; equal keys then stand side by side,
        // where adjacent_find sees them.
        std::vector<std::string> sorted = *list;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    }
}

} // namespace
} // namespace Plyvex
