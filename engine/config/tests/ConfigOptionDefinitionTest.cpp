/*
 * Checks how an option definition produces options: empty ones by type code, copies of its
 * default, and ones parsed from text. A definition is filled in field by field first, since the
 * create calls read its type, nullable flag, key map and default at the time they run. The last
 * part covers the table that owns definitions by key, and shared here is one colour key map that
 * definitions and options refer to by pointer.
 */
#include "engine/config/options/ConfigDefinition.hpp"

#include "engine/config/Exception.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// Must outlive the options made from it, because they keep its address and not a copy.
const EnumKeysMap kColours{{"blue", 2}, {"red", 0}, {"green", 1}};

struct CreationCase {
    ConfigOptionTypeCode type;
    bool nullable;
    bool creates; // false: ConfigurationError
};

TEST(ConfigOptionDefinitionTest, CreatesEmptyOptionsByTypeCode) {
    // Of the types listed, only the float, int, percent, float-or-percent, bool and enum vectors
    // have a nullable form. Single values, strings and points are refused when nullable is set,
    // and so is a code that matches no type.
    const CreationCase cases[] = {
        {coFloat, false, true},
        {coInt, false, true},
        {coString, false, true},
        {coPercent, false, true},
        {coFloatOrPercent, false, true},
        {coPoint, false, true},
        {coPoint3, false, true},
        {coBool, false, true},
        {coEnum, false, true},
        {coFloats, false, true},
        {coInts, false, true},
        {coStrings, false, true},
        {coPercents, false, true},
        {coFloatsOrPercents, false, true},
        {coPoints, false, true},
        {coBools, false, true},
        {coEnums, false, true},
        {coFloats, true, true},
        {coInts, true, true},
        {coPercents, true, true},
        {coFloatsOrPercents, true, true},
        {coBools, true, true},
        {coEnums, true, true},
        {coFloat, true, false},
        {coEnum, true, false},
        {coStrings, true, false},
        {coPoints, true, false},
        {coNone, false, false},
        {static_cast<ConfigOptionTypeCode>(16391), false, false},
    };
    for (const CreationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " nullable " << c.nullable);
        ConfigOptionDefinition def;
        def.type = c.type;
        def.nullable = c.nullable;
        def.label = "Widget";
        if (!c.creates) {
            // The message ends with the label, which is why the label is set above, and its
            // wording depends on the nullable flag.
            const std::string expected = c.nullable
                                             ? "Unknown option type for nullable option Widget"
                                             : "Unknown option type for option Widget";
            try {
                def.create_empty_option();
                ADD_FAILURE() << "no error";
            } catch (const ConfigurationError& e) {
                // `expected` is a std::string, so this compares the text and not two pointers.
                EXPECT_EQ(e.what(), expected);
            }
            continue;
        }
        const auto option = def.create_empty_option();
        EXPECT_EQ(option->type(), c.type);
        EXPECT_EQ(option->nullable(), c.nullable);
        // Single values have no notion of being empty, so the cast limits this check to vectors.
        if (auto* vector = dynamic_cast<ConfigOptionVectorBase*>(option.get())) {
            EXPECT_TRUE(vector->empty());
        }
    }
}

TEST(ConfigOptionDefinitionTest, EnumerationOptionsCarryTheDefinitionsKeyMap) {
    ConfigOptionDefinition single;
    single.type = coEnum;
    single.enum_keys_map = &kColours;
    // The default is given as a typed enumeration, yet the created option is the generic class: it
    // takes the number 2 and the definition's map, which together serialize as "blue".
    single.set_default_value(new ConfigOptionEnum<BrimType>(static_cast<BrimType>(2)));
    const auto option = single.create_default_option();
    const auto* generic = dynamic_cast<const ConfigOptionEnumGeneric*>(option.get());
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->value, 2);
    EXPECT_EQ(generic->keys_map, &kColours);
    EXPECT_EQ(option->serialize(), "blue");

    ConfigOptionDefinition vector;
    vector.type = coEnums;
    vector.enum_keys_map = &kColours;
    // This default has no key map of its own; the created option gets the definition's, without
    // which 1 and 0 could not be written as "green,red".
    vector.set_default_value(new ConfigOptionEnumsGeneric{1, 0});
    const auto items = vector.create_default_option();
    EXPECT_EQ(items->serialize(), "green,red");

    vector.nullable = true;
    vector.set_default_value(new ConfigOptionEnumsGenericNullable{1});
    const auto nullable_items = vector.create_default_option();
    EXPECT_TRUE(nullable_items->nullable());
    EXPECT_EQ(nullable_items->serialize(), "green");
}

// Without a default, the result is an empty option of the defined type. With one, writing 9 into
// the first copy must not reach the definition, so a second copy still reads "0.4,0.6".
TEST(ConfigOptionDefinitionTest, DefaultIsACopyOrAnEmptyOption) {
    ConfigOptionDefinition points;
    points.type = coPoints;
    const auto empty = points.create_default_option();
    EXPECT_EQ(empty->type(), coPoints);
    EXPECT_TRUE(static_cast<ConfigOptionPoints&>(*empty).values.empty());

    ConfigOptionDefinition floats;
    floats.type = coFloats;
    floats.set_default_value(new ConfigOptionFloats{0.4, 0.6});
    auto copy = floats.create_default_option();
    static_cast<ConfigOptionFloats&>(*copy).values[0] = 9;
    EXPECT_EQ(floats.create_default_option()->serialize(), "0.4,0.6");
}

TEST(ConfigDefinitionTest, AddingAKeyTwiceReusesTheDefinition) {
    ConfigDefinition table;
    ConfigOptionDefinition* first = table.add("speed", coFloat);
    first->label = "Speed";
    first->min = 1;
    first->set_default_value(new ConfigOptionFloat(10));
    // Adding the key again overwrites type and nullable but keeps label and minimum, so a later
    // declaration refines the earlier one. The pointer from the first call still refers to the
    // same definition.
    ConfigOptionDefinition* second = table.add_nullable("speed", coFloats);
    second->tooltip = "Later";
    second->set_default_value(new ConfigOptionFloats{20});

    EXPECT_EQ(first, second);
    ASSERT_EQ(table.options.size(), 1u);
    const ConfigOptionDefinition* def = table.get("speed");
    EXPECT_EQ(def->type, coFloats);
    EXPECT_TRUE(def->nullable);
    EXPECT_EQ(def->label, "Speed");
    EXPECT_EQ(def->min, 1);
    EXPECT_EQ(def->tooltip, "Later");
    // The second default replaces the first, even though it is of another class.
    EXPECT_EQ(def->default_value->serialize(), "20");
    EXPECT_EQ(table.get("missing"), nullptr);
}

TEST(ConfigOptionDefinitionTest, OptionFromTextNeverKeepsAPartialValue) {
    // Without a definition there is no type to parse for, so the text is kept whole as a string
    // option.
    const auto text = create_option_from_text("abc", nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->type(), coString);
    EXPECT_EQ(static_cast<ConfigOptionString&>(*text).value, "abc");

    ConfigOptionDefinition enums;
    enums.type = coEnums;
    enums.enum_keys_map = &kColours;
    EXPECT_EQ(create_option_from_text("red,blue", &enums)->serialize(), "red,blue");
    // "red" parses before "purple" fails; the result is null and not an option holding just the
    // first item.
    EXPECT_EQ(create_option_from_text("red,purple", &enums), nullptr);

    ConfigOptionDefinition floats;
    floats.type = coFloats;
    EXPECT_EQ(create_option_from_text("0.1,nil", &floats), nullptr); // nil in a plain vector
    // The same text is accepted once the flag is set, so nullable alone decides whether nil may be
    // read.
    floats.nullable = true;
    EXPECT_EQ(create_option_from_text("0.1,nil", &floats)->serialize(), "0.1,nil");
}

} // namespace
} // namespace Plyvex
