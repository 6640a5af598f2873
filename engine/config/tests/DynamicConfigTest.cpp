/*
 * Checks how a configuration stores, creates, copies, reads and writes options by key. A plain
 * DynamicConfig has no table of definitions, so a get or a text set cannot create options in it,
 * while DynamicPrintConfig and ShortcutConfig create a missing option from its definition. Many
 * tests set text and then read back the serialized text or the typed value, so the reader and the
 * writer are checked against each other. Tables of cases build a fresh configuration for each
 * case, so no case sees what another one stored.
 */
#include "engine/config/DynamicPrintConfig.hpp"

#include "ConfigErrorMatchers.hpp"
#include "engine/config/Exception.hpp"

#include <gtest/gtest.h>
#include <scrivo/KVLog.h>

namespace Plyvex {
namespace {

// A configuration over a small table of its own.
class ShortcutConfig : public DynamicConfig {
public:
    // Returning a table here is what lets the base class create options and read text. Both throw
    // NoDefinitionException in a configuration that has none.
    const ConfigDefinition* def() const override { return &table(); }

    // Built once, on the first call, and shared by every ShortcutConfig, so the address def()
    // returns stays valid however many configurations come and go.
    static const ConfigDefinition& table() {
        static const ConfigDefinition definitions = [] {
            ConfigDefinition t;
            t.add("first", coFloat)->set_default_value(new ConfigOptionFloat(1));
            t.add("second", coInt)->set_default_value(new ConfigOptionInt(2));
            // A shortcut is a key that stands for other keys: text set for it is read into first
            // and second, and nothing is stored under both itself.
            t.add("both", coString)->shortcut_keys = {"first", "second"};
            return t;
        }();
        return definitions;
    }
};

TEST(DynamicConfigTest, KeysIterateInByteOrder) {
    DynamicConfig config;
    // Comparison is by byte value: A is 65, the underscore 95, a 97 and b 98. So Ab comes first
    // and a_b comes before ab, which a case-blind or locale order would not give.
    for (const char* key : {"ab", "a_b", "Ab", "a", "b_"})
        config.put_owned_option(key, std::make_unique<ConfigOptionInt>(1));
    EXPECT_EQ(config.keys(), (std::vector<std::string>{"Ab", "a", "a_b", "ab", "b_"}));
}

TEST(DynamicConfigTest, PutCopyAndEquality) {
    DynamicConfig a;
    EXPECT_TRUE(a.put_owned_option("x", std::make_unique<ConfigOptionInt>(1)));
    EXPECT_TRUE(a.put_owned_option("y", std::make_unique<ConfigOptionString>("s")));
    // The result tells whether the key was new, not whether the put worked: x now holds 3 although
    // the call returns false.
    EXPECT_FALSE(a.put_owned_option("x", std::make_unique<ConfigOptionInt>(3)));
    EXPECT_EQ(a.option<ConfigOptionInt>("x")->value, 3);

    DynamicConfig b;
    // The same options go in here in the opposite order, so the comparison below also shows that
    // insertion order does not matter.
    b.put_owned_option("y", std::make_unique<ConfigOptionString>("s"));
    b.put_owned_option("x", std::make_unique<ConfigOptionInt>(3));
    EXPECT_TRUE(a == b);

    // The copy has to own its options. If it shared them with a, writing 4 through the copy would
    // change a as well.
    DynamicConfig copy = a;
    copy.option<ConfigOptionInt>("x", false)->value = 4;
    EXPECT_FALSE(copy == a);
    EXPECT_EQ(a.option<ConfigOptionInt>("x")->value, 3);
    EXPECT_EQ(copy.differing_keys(a), std::vector<std::string>{"x"});

    b.put_owned_option("x", std::make_unique<ConfigOptionFloat>(3)); // other type: unequal
    EXPECT_FALSE(a == b);
}

TEST(DynamicConfigTest, CreatesOptionsOnlyThroughATable) {
    DynamicConfig plain;
    // A missing key gives a null pointer when creation is not asked for, so callers have to test
    // the result.
    EXPECT_EQ(plain.get_option("layer_height", false), nullptr);
    EXPECT_THROW(plain.get_option("layer_height", true), NoDefinitionException);
    EXPECT_THROW(plain.set_from_text("layer_height", "0.3"), NoDefinitionException);

    DynamicPrintConfig print;
    // With a table, a key the table lacks gives null even when creation is asked for. Setting text
    // for such a key throws instead, as the last line of this test shows.
    EXPECT_EQ(print.get_option("no_such_option", true), nullptr);
    ConfigOption* created = print.get_option("layer_height", true);
    ASSERT_NE(created, nullptr);
    // No value was set before, so 0.2 can come only from the option's definition.
    EXPECT_EQ(created->getFloat(), 0.2);
    SubstitutionLog log;
    EXPECT_THROW(print.set_from_text_raw("no_such_option_key", "1", log), UnknownOptionException);
}

TEST(DynamicConfigTest, ApplyCopiesListedKeysAndCreatesMissingTargets) {
    DynamicPrintConfig source;
    source.set_from_text("layer_height", "0.3");
    DynamicPrintConfig target;
    // The source holds layer_height but not wall_loops, so the second key has nothing to copy and
    // still ends up in the target.
    target.apply_listed_keys(source, {"layer_height", "wall_loops"});
    EXPECT_EQ(target.option<ConfigOptionFloat>("layer_height")->value, 0.3);
    EXPECT_EQ(target.option<ConfigOptionInt>("wall_loops")->value, 2); // created from default

    EXPECT_THROW(target.apply_listed_keys(source, {"not_an_option"}), UnknownOptionException);
    // The last argument turns an unknown key from an exception into a skip. The line passes by not
    // throwing.
    target.apply_listed_keys(source, {"not_an_option"}, true);

    DynamicConfig plain;
    // The plain target lacks layer_height and has no table to create it from, so even a valid
    // source cannot be applied.
    EXPECT_THROW(plain.apply_all(source), NoDefinitionException);
}

TEST(DynamicConfigTest, TextSettersFollowAliasesShortcutsAndLegacyKeys) {
    DynamicPrintConfig config;
    // An alias is resolved before storing, so the value lands under inner_wall_speed and the alias
    // never becomes a key of its own.
    config.set_from_text("perimeter_feed_rate", "45");
    EXPECT_FALSE(config.has("perimeter_feed_rate"));
    EXPECT_EQ(config.option<ConfigOptionFloat>("inner_wall_speed")->value, 45);

    SubstitutionLog log;
    // The legacy translation drops this key, which still counts as success. Setting it twice
    // leaves a single entry in unrecognized_keys, while the renamed infill_extruder leaves none.
    EXPECT_TRUE(config.try_set_from_text("bed_temperature", "60", log));
    EXPECT_TRUE(config.try_set_from_text("bed_temperature", "65", log));
    EXPECT_TRUE(config.try_set_from_text("infill_extruder", "2", log));
    EXPECT_EQ(log.unrecognized_keys, std::vector<std::string>{"bed_temperature"});
    EXPECT_EQ(config.option<ConfigOptionInt>("sparse_infill_filament")->value, 2);

    ShortcutConfig shortcuts;
    shortcuts.set_from_text("both", "7");
    EXPECT_FALSE(shortcuts.has("both"));
    EXPECT_EQ(shortcuts.option<ConfigOptionFloat>("first")->value, 7);
    EXPECT_EQ(shortcuts.option<ConfigOptionInt>("second")->value, 7);
    // The letter x reads as neither a float nor an int, and the failure of a target key reaches
    // the caller that set the shortcut.
    EXPECT_THROW(shortcuts.set_from_text("both", "x"), BadOptionValueException);
}

// One text read under one rule. The fields stored and recorded are compared only when read is
// true.
struct SubstitutionCase {
    const char* key;
    const char* text;
    SubstitutionRule rule;
    bool read;          // false: set_from_text throws
    const char* stored; // text form afterwards, when read
    size_t recorded;    // substitutions in the log
};

TEST(DynamicConfigTest, SubstitutesUnreadableEnumBoolAndBoolListValues) {
    using R = SubstitutionRule;
    // Substitution covers enums and bools, not numbers: thick for layer_height throws even under
    // Enable. For brim_type, EnableSilent replaces the value but records nothing. In
    // activate_air_filtration the text 0,yes,on becomes 0,0,1, because yes falls back to false and
    // on is taken as true, while # still throws. In overhang_fan_threshold the unreadable 3% is
    // left out and 95% stays.
    const SubstitutionCase cases[] = {
        {"brim_type", "wide", R::Disable, false, "", 0},
        {"brim_type", "wide", R::Enable, true, "auto_brim", 1},
        {"brim_type", "wide", R::EnableSilent, true, "auto_brim", 0},
        {"brim_type", "wide", R::EnableSystem, true, "auto_brim", 1},
        {"brim_type", "no_brim", R::Enable, true, "no_brim", 0},
        {"overhang_fan_threshold", "95%,3%", R::Enable, true, "95%", 1},
        {"spiral_mode", "On", R::Enable, true, "1", 1},
        {"spiral_mode", "enabled", R::Enable, true, "1", 1},
        {"spiral_mode", "yes", R::Enable, true, "0", 1},
        {"spiral_mode", "yes", R::Disable, false, "", 0},
        {"spiral_mode", "1", R::Enable, true, "1", 0},
        {"layer_height", "thick", R::Enable, false, "", 0},
        // A bool list whose default is one true item takes true for any word.
        {"enable_overhang_bridge_fan", "0,yes", R::Enable, true, "0,1", 1},
        {"activate_air_filtration", "0,yes,on", R::Enable, true, "0,0,1", 1},
        {"activate_air_filtration", "1,0", R::Enable, true, "1,0", 0},
        {"activate_air_filtration", "1,#", R::Enable, false, "", 0},
        {"activate_air_filtration", "1,on", R::Disable, false, "", 0},
    };
    for (const SubstitutionCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.key << " = " << c.text << " rule " << static_cast<int>(c.rule));
        DynamicPrintConfig config;
        SubstitutionLog log;
        // The rule travels inside the log, so it has to be set before the read it governs.
        log.rule = c.rule;
        if (!c.read) {
            EXPECT_THROW(config.set_from_text(c.key, c.text, log), BadOptionValueException);
            continue;
        }
        EXPECT_TRUE(config.set_from_text(c.key, c.text, log));
        EXPECT_EQ(config.serialize_option(c.key), c.stored);
        // ASSERT leaves the test on a wrong count, so index 0 below cannot be out of range.
        ASSERT_EQ(log.substitutions.size(), c.recorded);
        if (c.recorded == 1) {
            EXPECT_EQ(log.substitutions[0].definition->key, c.key);
            // The log keeps the whole text that was given, not just the item that failed: for
            // 95%,3% the old value is 95%,3% and the new one 95%.
            EXPECT_EQ(log.substitutions[0].old_value, c.text);
            EXPECT_EQ(log.substitutions[0].new_value->serialize(), c.stored);
        }
    }
}

TEST(DynamicConfigTest, AFailedReadLeavesTheStoredValueWhole) {
    using R = SubstitutionRule;
    // Apart from the enum case, each bad text starts with an item that reads well. A reader that
    // wrote items straight into the stored list would leave 0.5 or 0.8 behind when the second item
    // fails.
    const struct {
        const char* key;
        const char* before;
        const char* bad;
        R rule;
        bool append;
    } cases[] = {
        {"nozzle_diameter", "0.4,0.6", "0.5,abc", R::Disable, false},
        {"nozzle_diameter", "0.4,0.6", "0.8,nil", R::Enable, false},
        {"nozzle_diameter", "0.4,0.6", "0.8,abc", R::Disable, true},
        {"activate_air_filtration", "1,1", "0,2", R::Enable, false},
        {"cool_plate_temp", "35,40", "45,2147483647", R::Enable, false},
        {"brim_type", "no_brim", "wide", R::Disable, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = " << c.bad);
        DynamicPrintConfig config;
        config.set_from_text(c.key, c.before);
        // Taken from the writer rather than from the case, so the comparison holds even where text
        // is written in another form than it was read.
        const std::string before = config.serialize_option(c.key);
        SubstitutionLog log;
        log.rule = c.rule;
        // The base exception type is expected because the cases may fail in different ways, for
        // instance on a bad number or on nil in a plain list.
        EXPECT_THROW(config.set_from_text(c.key, c.bad, log, c.append), ConfigurationError);
        EXPECT_EQ(config.serialize_option(c.key), before);
        EXPECT_TRUE(log.substitutions.empty());
    }
}

// The nil marker's own value cannot be stored where it could not be written
// back as text.
TEST(DynamicConfigTest, TheNilMarkerValueIsRefusedByAPlainList) {
    DynamicPrintConfig config;
    expect_throws_message(
        [&] { config.set_from_text("cool_plate_temp", "2147483647"); },
        "Deserializing 2147483647 into a non-nullable object: the value is reserved for nil");
    // One below the largest int32 value is an ordinary number and comes back unchanged.
    config.set_from_text("cool_plate_temp", "2147483646");
    EXPECT_EQ(config.serialize_option("cool_plate_temp"), "2147483646");
}

TEST(DynamicConfigTest, NilIntoAPlainVectorPassesThroughTheSetter) {
    DynamicPrintConfig config;
    // retraction_length is a plain list and refuses nil. Its filament counterpart is nullable and
    // keeps nil for a single item next to a real 0.5.
    EXPECT_THROW(config.set_from_text("retraction_length", "nil"), ConfigurationError);
    config.set_from_text("filament_retraction_length", "nil,0.5");
    EXPECT_EQ(config.serialize_option("filament_retraction_length"), "nil,0.5");
}

// The settings are applied in order, then key is resolved without a base value from the caller.
struct AbsCase {
    std::vector<std::pair<const char*, const char*>> settings;
    const char* key;
    double expected;
};

TEST(DynamicConfigTest, AbsoluteValuesResolvePercentagesAlongTheirChain) {
    // A percentage is taken of the option it refers to: 150% of a bridge_speed of 25 is 37.5. A
    // line width of 0 or 0% means the general line_width, so the overlap of 15% follows
    // inner_wall_line_width, finds 0, goes on to 0.5 and gives 0.075. bridge_density refers to no
    // other option, so 15% is 0.15. Ints and bools come back as plain numbers.
    const AbsCase cases[] = {
        {{{"bridge_speed", "25"}, {"internal_bridge_speed", "150%"}},
         "internal_bridge_speed",
         37.5},
        {{{"internal_bridge_speed", "30"}}, "internal_bridge_speed", 30},
        {{{"line_width", "0.45"}, {"outer_wall_line_width", "0"}}, "outer_wall_line_width", 0.45},
        {{{"line_width", "0.45"}, {"outer_wall_line_width", "0%"}}, "outer_wall_line_width", 0.45},
        {{{"line_width", "0.5"}, {"inner_wall_line_width", "0"}, {"infill_wall_overlap", "15%"}},
         "infill_wall_overlap",
         0.075},
        {{{"bridge_density", "15%"}}, "bridge_density", 0.15},
        {{{"wall_loops", "3"}}, "wall_loops", 3},
        {{{"spiral_mode", "1"}}, "spiral_mode", 1},
    };
    for (const AbsCase& c : cases) {
        SCOPED_TRACE(c.key);
        DynamicPrintConfig config;
        for (const auto& [key, text] : c.settings)
            config.set_from_text(key, text);
        EXPECT_DOUBLE_EQ(config.get_abs_value(c.key), c.expected);
    }

    DynamicPrintConfig config;
    // A base given by the caller takes the place of the chain: 50% of 3000 is 1500. A value that
    // is not a percentage, such as 700, ignores the base.
    config.set_from_text("sparse_infill_acceleration", "50%");
    EXPECT_EQ(config.get_abs_value("sparse_infill_acceleration", 3000), 1500);
    config.set_from_text("sparse_infill_acceleration", "700");
    EXPECT_EQ(config.get_abs_value("sparse_infill_acceleration", 3000), 700);
}

TEST(DynamicConfigTest, AbsoluteValueAndSerializationFailClearly) {
    DynamicPrintConfig config;
    try {
        config.get_abs_value("line_width");
        // Reached only if nothing was thrown. Without it, a missing exception would let the test
        // pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const ConfigurationError& e) {
        EXPECT_STREQ(e.what(),
                     "You can't define an option that need line_width without defining it!");
    }
    // A percentage line width resolves against the per-extruder nozzle list.
    config.set_from_text("line_width", "100%");
    // The list has a single item and still does not serve as a base, so the percentage above
    // cannot be resolved.
    config.set_from_text("nozzle_diameter", "0.4");
    EXPECT_THROW(config.get_abs_value("line_width"), ConfigurationError);
    config.set_from_text("brim_type", "no_brim");
    EXPECT_THROW(config.get_abs_value("brim_type"), ConfigurationError);
    try {
        // An explicit base leads to a different check with its own message: an enum is refused
        // because it is not a float or a percentage.
        config.get_abs_value("brim_type", 2.);
        ADD_FAILURE() << "no error";
    } catch (const ConfigurationError& e) {
        EXPECT_STREQ(e.what(), "ConfigBase::get_abs_value(): opt_key is not of coFloatOrPercent");
    }
    // top_shell_layers has not been set here. Both calls throw rather than answer with the default
    // from the table.
    EXPECT_THROW(config.get_abs_value("top_shell_layers", 2.), ConfigurationError);
    EXPECT_THROW(config.serialize_option("top_shell_layers"), ConfigurationError);

    DynamicConfig plain;
    plain.put_owned_option("share", std::make_unique<ConfigOptionPercent>(20));
    // The option is present, but without a table nothing says what the 20% is a share of.
    EXPECT_THROW(plain.get_abs_value("share"), NoDefinitionException);
}

TEST(DynamicConfigTest, HostTextThatDoesNotReadIsReportedAndNeverStored) {
    scrivo::ScopedCapture capture;
    DynamicPrintConfig config;
    EXPECT_FALSE(config_set_option_text(&config, "brim_type", "wide"));
    // serialize_option throws for an absent option, so this also shows that brim_type now exists
    // with its default although wide was refused.
    EXPECT_EQ(config.serialize_option("brim_type"), "auto_brim");
    EXPECT_TRUE(capture.contains("brim_type"));

    EXPECT_TRUE(config_set_option_text(&config, "nozzle_diameter", "0.6,0.8"));
    // The first item is valid and the nil after it is not, and the earlier list has to survive
    // whole.
    EXPECT_FALSE(config_set_option_text(&config, "nozzle_diameter", "0.4,nil"));
    EXPECT_EQ(config.serialize_option("nozzle_diameter"), "0.6,0.8");

    // No legacy translation: the key is stored as it is, as text.
    EXPECT_TRUE(config_set_option_text(&config, "custom_key", "a\\nb"));
    // The text passed in holds a backslash followed by the letter n. Reading turns those two
    // characters into one line break.
    EXPECT_EQ(config.option<ConfigOptionString>("custom_key")->value, "a\nb");
    EXPECT_FALSE(config_set_option_text(nullptr, "brim_type", "no_brim"));
}

} // namespace
} // namespace Plyvex
