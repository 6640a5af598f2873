/*
 * Checks the print option table in two ways: rules that must hold for each row, and the exact
 * fields of chosen rows. The rules cover keys, technologies, text forms of defaults, enumeration
 * maps, ratio_over links and the filament overrides. Most tests walk table().options, while single
 * rows come through option_def, which throws for a missing key. The fixed counts must be updated
 * together with the table.
 */
#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine/config/tests/OptionDef.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

namespace Plyvex {
namespace {

// The extremes of int32_t stand for "no limit on this side" in the min and max fields.
constexpr int32_t kNoMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kNoMax = std::numeric_limits<int32_t>::max();

const PrintConfigDefinition& table() {
    return print_config_def();
}

using test::option_def;

TEST(PrintConfigDefinitionTest, HoldsEveryCommonAndFffDefinitionOnce) {
    size_t any = 0;
    size_t fff = 0;
    size_t sla = 0;
    for (const auto& [key, definition] : table().options) {
        // The key is held twice, as the map's key and in the definition, and the two must agree.
        EXPECT_EQ(key, definition.key);
        if (definition.technology == OptionTechnology::Any)
            ++any;
        else if (definition.technology == OptionTechnology::FFF)
            ++fff;
        else if (definition.technology == OptionTechnology::SLA)
            ++sla;
        else
            ADD_FAILURE() << key << " has no technology";
    }
    // The three counts add up to 565 rows. Adding, removing or moving an option between
    // technologies breaks one of them.
    EXPECT_EQ(any, 22u);
    EXPECT_EQ(fff, 467u);
    EXPECT_EQ(sla, 76u);
    EXPECT_EQ(option_def("printhost_authorization_type").technology, OptionTechnology::Any);
    EXPECT_EQ(option_def("detect_narrow_internal_solid_infill").technology, OptionTechnology::FFF);
}

TEST(PrintConfigDefinitionTest, EveryDefaultRoundTripsThroughItsTextForm) {
    for (const auto& [key, definition] : table().options) {
        SCOPED_TRACE(key);
        if (!definition.default_value) {
            EXPECT_EQ(key, "extruder"); // the only option without a default
            // Even without a default value an option object is created, of the definition's type,
            // so callers need no special case for it.
            EXPECT_EQ(definition.create_default_option()->type(), coInt);
            continue;
        }
        // The default must be of the class the definition announces, or reading a value into an
        // empty option and comparing it with the default would mix types.
        EXPECT_EQ(definition.default_value->type(), definition.type);
        EXPECT_EQ(definition.default_value->nullable(), definition.nullable);
        const auto option = definition.create_default_option();
        const std::string text = option->serialize();
        const auto read = definition.create_empty_option();
        ASSERT_TRUE(read->deserialize(text, false)) << text;
        // Compares values, not texts, so a default must survive being written. One with more than
        // six significant digits would fail: 0.1234567 is written 0.123457.
        EXPECT_TRUE(*read == *option) << text;
    }
}

TEST(PrintConfigDefinitionTest, EnumerationDefaultsAndChoicesAreKeysOfTheirMap) {
    size_t enumerations = 0;
    for (const auto& [key, definition] : table().options) {
        if (definition.type != coEnum && definition.type != coEnums)
            continue;
        SCOPED_TRACE(key);
        ++enumerations;
        // Stops before the map is dereferenced.
        ASSERT_NE(definition.enum_keys_map, nullptr);
        const EnumKeysMap& keys = *definition.enum_keys_map;
        for (const std::string& value : definition.enum_values) {
            EXPECT_EQ(keys.count(value), 1u) << value;
        }
        // Labels are optional, but where there are any they must match the values in number, since
        // the two lists are paired by position.
        if (!definition.enum_labels.empty()) {
            EXPECT_EQ(definition.enum_values.size(), definition.enum_labels.size());
        }
        // The whole text of the default is looked up as one key below, so the default of an
        // enumeration list that is not nullable must hold exactly one item.
        const auto option = definition.create_default_option();
        if (definition.type == coEnum) {
            const auto* generic = dynamic_cast<const ConfigOptionEnumGeneric*>(option.get());
            ASSERT_NE(generic, nullptr);
            // The option must point to the very map of its definition, as it could not otherwise
            // turn its number into the right key.
            EXPECT_EQ(generic->keys_map, definition.enum_keys_map);
        }
        // A filament's override overrides nothing until a profile sets it.
        if (definition.nullable)
            EXPECT_TRUE(option->is_nil()) << option->serialize();
        else
            EXPECT_EQ(keys.count(option->serialize()), 1u) << option->serialize();
    }
    EXPECT_EQ(enumerations, 43u); // three of them resin choices
    EXPECT_EQ(option_def("printer_technology").enum_labels.size(), 0u); // values without labels
}

TEST(PrintConfigDefinitionTest, RatioOverTargetsExistAndChainsEnd) {
    for (const auto& [key, definition] : table().options) {
        std::string next = definition.ratio_over;
        // Follows the links until an option has no ratio_over. Up to eight links pass; a ninth is
        // taken for a cycle, which would otherwise keep the loop running forever.
        for (int hops = 0; !next.empty(); ++hops) {
            ASSERT_LT(hops, 8) << key << " has a ratio_over cycle";
            const ConfigOptionDefinition* target = table().get(next);
            // A link to a key outside the table must stop the test, because the next line reads
            // the target.
            ASSERT_NE(target, nullptr) << key << " -> " << next;
            next = target->ratio_over;
        }
    }
}

TEST(PrintConfigDefinitionTest, FilamentOverridesAreNullableCopiesOfRetractionOptions) {
    std::vector<std::string> bases;
    // Nullable rows are found by their flag, not by name, so any new nullable option must follow
    // the naming and copying rules below.
    for (const auto& [key, definition] : table().options) {
        if (!definition.nullable)
            continue;
        SCOPED_TRACE(key);
        // rfind from position 0 can match only at the start, so this is a prefix test. The prefix
        // has 9 characters: filament_z_hop gives the base key z_hop.
        ASSERT_EQ(key.rfind("filament_", 0), 0u);
        const std::string base_key = key.substr(9);
        const ConfigOptionDefinition& base = option_def(base_key);
        bases.push_back(base_key);
        EXPECT_EQ(definition.type, base.type);
        EXPECT_EQ(definition.label, base.label);
        EXPECT_EQ(definition.tooltip, base.tooltip);
        EXPECT_EQ(definition.enum_values, base.enum_values);
        EXPECT_EQ(definition.enum_keys_map, base.enum_keys_map);
        // Only the speeds keep their bases' limits.
        const bool speed = base_key == "retraction_speed" || base_key == "deretraction_speed";
        EXPECT_EQ(definition.min, speed ? base.min : kNoMin);
        EXPECT_EQ(definition.max, speed ? base.max : kNoMax);
        // The condition before the question mark covers both comparisons: the two named keys have
        // mode 0 and the other overrides mode 1.
        EXPECT_EQ(definition.mode, base_key == "retraction_length" || base_key == "z_hop" ? 0 : 1);
        // "No override": the printer's own value applies.
        EXPECT_EQ(definition.default_value->serialize(), "nil");
        auto option = definition.create_empty_option();
        EXPECT_TRUE(option->nullable());
        EXPECT_TRUE(option->deserialize("nil", false));
    }
    // Works in both directions: a retraction key without its override fails as much as an override
    // without its key. Removing the shared prefix does not disturb the order.
    EXPECT_EQ(bases, table().per_extruder_retract_keys()); // both in byte order
    EXPECT_EQ(option_def("filament_z_hop_types").create_default_option()->serialize(), "nil");
    EXPECT_EQ(option_def("filament_retract_lift_above").label, "Only lift Z above");
}

TEST(PrintConfigDefinitionTest, PerExtruderKeyListsNameTableOptions) {
    const auto& all = table().per_extruder_keys();
    const auto& retract = table().per_extruder_retract_keys();
    EXPECT_EQ(all.size(), 22u);
    EXPECT_EQ(retract.size(), 14u);
    for (const std::string& key : all)
        EXPECT_NE(table().get(key), nullptr) << key;
    // The order is a requirement, as lower_bound in the next line works only on a sorted list.
    EXPECT_TRUE(std::is_sorted(retract.begin(), retract.end()));
    // Ten of the fourteen retraction keys sort before "wipe".
    EXPECT_EQ(std::lower_bound(retract.begin(), retract.end(), "wipe") - retract.begin(), 10);
}

TEST(PrintConfigDefinitionTest, RowsOfAccelerationPresetNamesAndLiftLimits) {
    const ConfigOptionDefinition& acceleration = option_def("outer_wall_acceleration");
    EXPECT_EQ(acceleration.label, "Outer wall");
    EXPECT_EQ(acceleration.tooltip,
              "Acceleration of outer wall. Using a lower value can improve quality");
    EXPECT_EQ(acceleration.default_value->serialize(), "500");

    const ConfigOptionDefinition& presets = option_def("preset_names");
    EXPECT_EQ(presets.tooltip, "Names of presets related to the physical printer");
    EXPECT_EQ(presets.mode, 1);

    for (const char* key : {"retract_lift_above", "retract_lift_below"}) {
        const ConfigOptionDefinition& lift = option_def(key);
        // Only the start of the label is compared, because the two options differ in its last
        // word.
        EXPECT_EQ(lift.label.rfind("Only lift Z ", 0), 0u) << key;
        EXPECT_EQ(lift.min, 0) << key;
        EXPECT_EQ(lift.max, kNoMax);
        EXPECT_EQ(lift.default_value->serialize(), "0");
    }
}

// Expected fields of one row. default_text is compared with the serialized default, so it is in
// the written form, for example "95%" or "0.2,0.4".
struct RowCase {
    const char* key;
    const char* default_text;
    int32_t mode;
    int32_t min;
    int32_t max;
};

TEST(PrintConfigDefinitionTest, RowsWithUnusualFields) {
    // Many rows are open on one side only. For nozzle_diameter min is open although
    // OptionRangesTest sees 0 refused, so that refusal does not come from this field. A default
    // need not be positive either: standby_temperature_delta is -5, within -1500 to 1500.
    const RowCase rows[] = {
        {"hot_plate_temp_initial_layer", "45", 0, kNoMin, 300},
        {"cool_plate_temp_initial_layer", "35", 0, 0, 120},
        {"curr_bed_type", "Cool Plate", 0, kNoMin, kNoMax},
        {"overhang_fan_threshold", "95%", 1, kNoMin, kNoMax},
        {"sparse_infill_pattern", "cubic", 0, kNoMin, kNoMax},
        {"support_interface_bottom_layers", "0", 1, -1, kNoMax},
        {"standby_temperature_delta", "-5", 2, -1500, 1500},
        {"machine_max_jerk_z", "0.2,0.4", 0, 0, 10000},
        {"nozzle_diameter", "0.4", 1, kNoMin, 100},
        {"bed_mesh_min", "-99999,-99999", 1, kNoMin, kNoMax},
        {"start_end_points", "30x-3,54x245", 2, kNoMin, kNoMax},
        {"infill_anchor", "400%", 1, kNoMin, kNoMax},
        {"infill_anchor_max", "20", 1, kNoMin, kNoMax},
        {"seam_gap", "10%", 1, 0, kNoMax},
        {"timelapse_type", "0", 0, kNoMin, kNoMax},
        {"z_hop_types", "Normal Lift", 1, kNoMin, kNoMax},
        {"retract_lift_enforce", "All Surfaces", 1, kNoMin, kNoMax},
        {"wall_loops", "2", 0, 0, 1000},
        {"tree_support_top_rate", "30%", 1, 5, kNoMax},
        {"max_volumetric_extrusion_rate_slope_segment_length", "3", 1, 1, 5},
        {"preset_name", "", 0, kNoMin, kNoMax},
    };
    for (const RowCase& row : rows) {
        SCOPED_TRACE(row.key);
        const ConfigOptionDefinition& definition = option_def(row.key);
        EXPECT_EQ(definition.create_default_option()->serialize(), row.default_text);
        EXPECT_EQ(definition.mode, row.mode);
        EXPECT_EQ(definition.min, row.min);
        EXPECT_EQ(definition.max, row.max);
    }
    // absolute_max is a field apart from max: tree_support_top_rate has no max in its row above
    // and still has 35 here.
    EXPECT_EQ(option_def("max_travel_detour_distance").absolute_max, 1000);
    EXPECT_EQ(option_def("tree_support_top_rate").absolute_max, 35);
    EXPECT_EQ(option_def("curr_bed_type").enum_labels[2], "Smooth PEI Plate / High Temp Plate");
    // The choice "-1" goes with the label "Same as top" and is the reason why this row's min is -1
    // and not 0.
    EXPECT_EQ(option_def("support_interface_bottom_layers").enum_values,
              (std::vector<std::string>{"-1", "0", "1", "2", "3"}));
    EXPECT_EQ(option_def("support_interface_bottom_layers").enum_labels.front(), "Same as top");
    // Labels without values, the reverse of printer_technology. Its type is coInt, so the pairing
    // rule for enumerations does not reach it.
    EXPECT_EQ(option_def("extruder").enum_labels.size(), 6u);
    EXPECT_TRUE(option_def("extruder").enum_values.empty());
    EXPECT_EQ(option_def("machine_max_speed_e").full_label, "Maximum speed E");
    EXPECT_EQ(option_def("machine_max_speed_e").tooltip, "Maximum speed of E axis");
    // The expected text is the escaped form: each line break of the stored G-code shows as a
    // backslash and an n.
    EXPECT_EQ(option_def("machine_end_gcode").default_value->serialize(),
              "M104 S0 ; turn off nozzle\\nM140 S0 ; turn off bed\\nG28 X0  ; home X "
              "axis\\nM84     ; disable motors\\n");
    // One item made of a single blank, which is not the same as an empty list. The raw items are
    // compared, so the outcome does not depend on how a list writes a blank.
    EXPECT_EQ(
        static_cast<const ConfigOptionStrings&>(*option_def("filament_end_gcode").default_value)
            .values,
        std::vector<std::string>{" "});
    EXPECT_EQ(static_cast<const ConfigOptionStrings&>(
                  *option_def("small_area_infill_flow_compensation_model").default_value)
                  .values.size(),
              10u);
    EXPECT_EQ(option_def("print_host").cli, ConfigOptionDefinition::nocli);
    EXPECT_EQ(option_def("inner_wall_speed").aliases,
              std::vector<std::string>{"perimeter_feed_rate"});
    EXPECT_TRUE(option_def("single_extruder_multi_material").read_only);
    EXPECT_EQ(option_def("post_process").widget_flags, "serialized");
    EXPECT_EQ(option_def("machine_start_gcode").height, 12);
}

} // namespace
} // namespace Plyvex
