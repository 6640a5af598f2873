/*
 * Feeds option rows to add_option_row and checks the definition that each one leaves in a
 * ConfigDefinition. Accepted rows show how the default text is parsed into a value object of the
 * right class and how the descriptive fields are carried over. Refused rows must raise
 * ConfigurationError with their key in the message. Each test builds its own table, so no key
 * registered by one test can collide with a key of another.
 */
#include "engine/config/tables/PrintOptionRow.hpp"

#include "engine/config/Exception.hpp"
#include "engine/config/options/ConfigDefinition.hpp"

#include <gtest/gtest.h>

#include <typeinfo>

namespace Plyvex {
namespace {

TEST(PrintOptionRowTest, DefaultsTakeTheValueClassOfTheirType) {
    ConfigDefinition table;
    add_option_row(table, {.key = "bed",
                           .type = coEnum,
                           .default_text = "High Temp Plate",
                           .enumeration = &enumeration_of<BedType>});
    // The text is split at the comma and each piece is looked up as a key, so "Slope Lift,Auto
    // Lift" becomes zhtSlope, zhtAuto in that order.
    add_option_row(table, {.key = "hops",
                           .type = coEnums,
                           .default_text = "Slope Lift,Auto Lift",
                           .enumeration = &list_enumeration_of<ZHopType>});
    // A string list takes default_strings instead of default_text. No separator is involved, so an
    // item may hold a comma or be empty: two items go in and two must come out.
    add_option_row(table, {.key = "codes", .type = coStrings, .default_strings = {"a,b", ""}});
    add_option_row(table, {.key = "gcode", .type = coString, .default_text = "G28 ; home\n"});
    add_option_row(table, {.key = "width", .type = coFloatOrPercent, .default_text = "150%"});
    // A row without a default has to say so with no_default. Leaving the default out silently is
    // refused, as the bad_missing_default row below shows.
    add_option_row(table, {.key = "tool", .type = coInt, .no_default = true});

    const ConfigOptionDefinition& bed = *table.get("bed");
    // Applied to a reference to a polymorphic object, typeid names the dynamic class. The check
    // therefore sees the enumeration option itself and not its ConfigOption base.
    const ConfigOption& bed_default = *bed.default_value;
    EXPECT_EQ(typeid(bed_default), typeid(ConfigOptionEnum<BedType>));
    EXPECT_EQ(bed.default_value->getInt(), btHighTempPlate);
    // Addresses are compared, not contents: the definition must point at the one shared map. The
    // BedType{} argument only selects the overload.
    EXPECT_EQ(bed.enum_keys_map, &enum_keys_map_of(BedType{}));

    // Lists of an enumeration hold numbers and no key map; the definition has the map.
    const auto& hops =
        dynamic_cast<const ConfigOptionEnumsGeneric&>(*table.get("hops")->default_value);
    EXPECT_EQ(hops.values, (std::vector<int32_t>{zhtSlope, zhtAuto}));
    EXPECT_EQ(hops.keys_map, nullptr);
    EXPECT_EQ(table.get("hops")->enum_keys_map, &enum_keys_map_of(ZHopType{}));

    // A dynamic_cast to a reference throws std::bad_cast on the wrong class, so a default of
    // another class fails the test at this step.
    const auto& codes =
        dynamic_cast<const ConfigOptionStrings&>(*table.get("codes")->default_value);
    EXPECT_EQ(codes.values, (std::vector<std::string>{"a,b", ""}));
    // The row holds a real newline, while the serialized form holds a backslash followed by the
    // letter n.
    EXPECT_EQ(table.get("gcode")->default_value->serialize(), "G28 ; home\\n");
    const auto& width =
        dynamic_cast<const ConfigOptionFloatOrPercent&>(*table.get("width")->default_value);
    // "150%" is stored as the number 150 plus the percent flag, not as the factor 1.5.
    EXPECT_EQ(width.value, 150);
    EXPECT_TRUE(width.percent);
    EXPECT_EQ(table.get("tool")->default_value, nullptr);
}

TEST(PrintOptionRowTest, FieldsAndModeReachTheDefinition) {
    ConfigDefinition table;
    const ConfigOptionDefinition& d = add_option_row(table, {.key = "speed",
                                                             .type = coFloats,
                                                             .default_text = "1.5,2",
                                                             .side_text = "mm/s",
                                                             .min = 1,
                                                             .max = 9,
                                                             .absolute_max = 20,
                                                             .mode = OptionMode::Develop,
                                                             .category = "Speed",
                                                             .label = "Speed",
                                                             .full_label = "Travel speed",
                                                             .tooltip = "tip",
                                                             .enum_values = {"1", "2"},
                                                             .enum_labels = {"one", "two"},
                                                             .ratio_over = "base",
                                                             .widget_type = 2,
                                                             .widget_flags = "show_value",
                                                             .multiline = true,
                                                             .full_width = true,
                                                             .height = 6,
                                                             .read_only = true,
                                                             .no_cli = true,
                                                             .aliases = {"old_speed"}});
    EXPECT_EQ(d.key, "speed");
    EXPECT_EQ(d.type, coFloats);
    EXPECT_EQ(d.default_value->serialize(), "1.5,2");
    // OptionMode::Develop arrives as the number 2; the plain row below, which names no mode, ends
    // up with 0.
    EXPECT_EQ(d.mode, 2);
    EXPECT_EQ(d.min, 1);
    EXPECT_EQ(d.max, 9);
    EXPECT_EQ(d.absolute_max, 20);
    EXPECT_EQ(d.full_label, "Travel speed");
    EXPECT_EQ(d.enum_labels, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(d.ratio_over, "base");
    EXPECT_EQ(d.widget_flags, "show_value");
    EXPECT_TRUE(d.multiline && d.full_width && d.read_only);
    EXPECT_EQ(d.height, 6);
    // The no_cli flag of the row turns into the nocli marker in the cli text. Without the flag the
    // text stays empty.
    EXPECT_EQ(d.cli, ConfigOptionDefinition::nocli);
    EXPECT_EQ(d.aliases, std::vector<std::string>{"old_speed"});
    EXPECT_EQ(d.technology, OptionTechnology::Unassigned);

    // A row with only a key, a type and a default shows what the remaining fields fall back to,
    // among them -1 for height and 1 for absolute_max.
    const ConfigOptionDefinition& plain =
        add_option_row(table, {.key = "plain", .type = coBool, .default_text = "1"});
    EXPECT_EQ(plain.cli, "");
    EXPECT_EQ(plain.mode, 0);
    EXPECT_EQ(plain.height, -1);
    EXPECT_EQ(plain.absolute_max, 1);
}

TEST(PrintOptionRowTest, FaultyRowsAreRefusedByKey) {
    // Each row has one reason to be refused. "Hop" stands second in its list, so items after the
    // first must be checked too. "Auto Lift" is a valid key, but a single coEnum may not use a
    // list enumeration. An enumeration without an enum type is refused, and so is the reverse.
    // Strings lists reject default_text, and a single string rejects default_strings.
    const PrintOptionRow faulty[] = {
        {.key = "bad_float", .type = coFloat, .default_text = "fast"},
        {.key = "bad_missing_default", .type = coFloat},
        {.key = "bad_enum_key",
         .type = coEnum,
         .default_text = "Glass",
         .enumeration = &enumeration_of<BedType>},
        {.key = "bad_list_key",
         .type = coEnums,
         .default_text = "Auto Lift,Hop",
         .enumeration = &list_enumeration_of<ZHopType>},
        {.key = "bad_enum_without_keys", .type = coEnum, .default_text = "x"},
        {.key = "bad_keys_without_enum",
         .type = coInt,
         .default_text = "1",
         .enumeration = &enumeration_of<BedType>},
        {.key = "bad_single_of_list",
         .type = coEnum,
         .default_text = "Auto Lift",
         .enumeration = &list_enumeration_of<ZHopType>},
        {.key = "bad_strings_text", .type = coStrings, .default_text = "a;b"},
        {.key = "bad_items_on_string", .type = coString, .default_strings = {"a"}},
    };
    for (const PrintOptionRow& row : faulty) {
        // A fresh table for each row means a refusal can only come from the row itself and not
        // from an earlier key.
        ConfigDefinition table;
        try {
            add_option_row(table, row);
            // ADD_FAILURE does not end the test, so the remaining rows are still tried after one
            // was wrongly accepted.
            ADD_FAILURE() << row.key << " was accepted";
        } catch (const ConfigurationError& error) {
            EXPECT_NE(std::string(error.what()).find(row.key), std::string::npos) << error.what();
        }
    }

    ConfigDefinition table;
    add_option_row(table, {.key = "twice", .type = coInt, .default_text = "1", .label = "First"});
    // The second row is valid apart from its key. It must be refused without touching the first
    // definition, so the label stays "First" and the default stays 1.
    EXPECT_THROW(add_option_row(table, {.key = "twice", .type = coInt, .default_text = "2"}),
                 ConfigurationError);
    EXPECT_EQ(table.get("twice")->label, "First");
    EXPECT_EQ(table.get("twice")->default_value->getInt(), 1);
}

} // namespace
} // namespace Plyvex
