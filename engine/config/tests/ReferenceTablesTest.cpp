/*
 * Checks the tables around the print options: the placeholder documentation, the command line
 * tables and the nozzle type names. Exact counts catch an entry that is added or lost, and single
 * entries are sampled for their texts and defaults. Where a table repeats data kept elsewhere, it
 * is compared with print_config_def or with the enumeration's key map, so the two cannot drift
 * apart.
 */
#include "engine/config/options/EnumKeys.hpp"
#include "engine/config/tables/CommandLineOptions.hpp"
#include "engine/config/tables/LoadTimeTables.hpp"
#include "engine/config/tables/PlaceholderDocumentation.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(ReferenceTablesTest, PlaceholderDocumentation) {
    const ConfigDefinition& table = placeholder_doc_table();
    EXPECT_EQ(table.options.size(), 34u);
    EXPECT_EQ(table.get("toolchange_z"), nullptr);
    const ConfigOptionDefinition& fan = *table.get("fan_speed");
    EXPECT_EQ(fan.type, coNone);
    // The key is present with nothing filled in: no type, texts or default. Code walking this
    // table has to cope with such an entry.
    EXPECT_TRUE(fan.label.empty() && fan.tooltip.empty() && !fan.default_value);
    for (const char* key : {"extrusion_role", "last_extrusion_role"}) {
        const std::string& tip = table.get(key)->tooltip;
        // One heading, two newlines and a closing bracket at the end mean that the value list was
        // appended exactly once and completely.
        EXPECT_EQ(count_of(tip, "Possible Values:"), 1u);
        EXPECT_EQ(count_of(tip, "\n"), 2u);
        EXPECT_EQ(tip.back(), ']');
    }

    const auto& templates = gcode_template_placeholders();
    ASSERT_EQ(templates.size(), 12u);
    // The map is ordered by key, so its first and last entries pin both ends of the list.
    EXPECT_EQ(templates.begin()->first, "before_layer_change_gcode");
    EXPECT_EQ(templates.rbegin()->first, "timelapse_gcode");
    EXPECT_EQ(templates.at("change_filament_gcode").size(), 32u);
    for (const char* empty : {"machine_start_gcode", "printing_by_object_gcode",
                              "machine_pause_gcode", "template_custom_gcode"})
        EXPECT_TRUE(templates.at(empty).empty()) << empty;
}

TEST(ReferenceTablesTest, CommandLineTables) {
    EXPECT_EQ(cli_action_table().options.size(), 16u);
    EXPECT_EQ(cli_transform_table().options.size(), 10u);
    EXPECT_EQ(cli_misc_table().options.size(), 19u);
    const ConfigDefinition& combined = combined_cli_option_table();
    // The 45 is 16 actions, 10 transforms and 19 misc options. The sum holds only while no key
    // occurs in two of the combined tables.
    EXPECT_EQ(combined.options.size(), print_config_def().options.size() + 45u);
    EXPECT_EQ(combined.get("layer_height")->label, print_config_def().get("layer_height")->label);
    // The definitions agree, but the combined table owns its own default objects and does not
    // share those of the print table.
    EXPECT_NE(combined.get("layer_height")->default_value.get(),
              print_config_def().get("layer_height")->default_value.get());

    EXPECT_EQ(cli_action_table().get("help")->cli, "help|h");
    EXPECT_EQ(cli_action_table().get("export_3mf")->cli, "");
    EXPECT_EQ(cli_action_table().get("export_3mf")->cli_argument, "filename.3mf");
    // The quotation marks are part of the argument text.
    EXPECT_EQ(cli_misc_table().get("skip_objects")->cli_argument, "\"3,5,10,77\"");
    EXPECT_EQ(cli_misc_table().get("debug")->create_default_option()->getInt(), 1);
    EXPECT_EQ(cli_misc_table().get("debug")->min, 0);
    EXPECT_FALSE(cli_misc_table().get("datadir")->default_value);
    EXPECT_EQ(cli_action_table().get("load_slicedata")->create_default_option()->serialize(),
              "cached_data");
    for (const ConfigDefinition* table :
         {&cli_action_table(), &cli_transform_table(), &cli_misc_table()})
        for (const auto& entry : table->options)
            EXPECT_EQ(entry.second.technology, OptionTechnology::Unassigned) << entry.first;
}

TEST(ReferenceTablesTest, NozzleTypeNamesMatchTheKeyMap) {
    const EnumKeysMap& keys = enum_keys_map_of(NozzleType{});
    EXPECT_EQ(nozzle_type_names().size(), 4u);
    // The check runs one way: each listed name must be in the key map with the same value, and at
    // throws for a name that is not. The key map may hold further names.
    for (const auto& [name, value] : nozzle_type_names())
        EXPECT_EQ(keys.at(name), value) << name;
    EXPECT_EQ(build_load_time_tables(), 1);
}

} // namespace
} // namespace Plyvex
