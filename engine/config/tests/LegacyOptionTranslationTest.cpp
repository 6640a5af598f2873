/*
 * Checks how keys and values of older configurations are brought to the present form. One step
 * rewrites a single key and value in place, and also translates the keys listed inside the value
 * of different_settings_to_system. A second step works on a whole configuration and spreads
 * list-valued resin corrections over options for each axis.
 */
#include "engine/config/tables/PrintConfigDefinition.hpp"

#include "engine/config/DynamicConfig.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// Holds a pair before and after translation. The value is compared for dropped pairs too, where it
// stays as it was given.
struct LegacyCase {
    const char* key;
    const char* value;
    const char* new_key; // empty: the pair is dropped
    const char* new_value;
};

TEST(LegacyOptionTranslationTest, RenamesRewritesAndDrops) {
    // A rule can depend on the value: outer_wall_speed is dropped for 50% but kept for 120. Values
    // match exactly, so 5% becomes 10% while the same text with a trailing blank stays.
    // wall_infill_order loses its infill part on the way to wall_sequence, and an unknown value
    // such as sideways passes through under the new key.
    const LegacyCase cases[] = {
        {"infill_extruder", "2", "sparse_infill_filament", "2"},
        {"enable_wipe_tower", "1", "enable_prime_tower", "1"},
        {"cooling", "1", "slow_down_for_layer_cooling", "1"},
        {"outer_wall_speed", "50%", "", "50%"},
        {"outer_wall_speed", "120", "outer_wall_speed", "120"},
        {"support_object_xy_distance", "%", "", "%"},
        {"timelapse_no_toolhead", "2", "timelapse_type", "2"}, // not rewritten twice
        {"timelapse_type", "2", "timelapse_type", "0"},
        {"support_type", "normal", "support_type", "normal(manual)"},
        {"support_type", "tree", "support_type", "tree(manual)"},
        {"support_type", "hybrid(auto)", "support_type", "tree(auto)"},
        {"support_type", "normal(auto)", "support_type", "normal(auto)"},
        {"support_base_pattern", "none", "support_base_pattern", "hollow"},
        {"overhang_fan_threshold", "5%", "overhang_fan_threshold", "10%"},
        {"overhang_fan_threshold", "5% ", "overhang_fan_threshold", "5% "},
        {"wall_infill_order", "infill/outer wall/inner wall", "wall_sequence",
         "outer wall/inner wall"},
        {"wall_infill_order", "inner wall/outer wall/infill", "wall_sequence",
         "inner wall/outer wall"},
        {"wall_infill_order", "inner-outer-inner wall/infill", "wall_sequence",
         "inner-outer-inner wall"},
        {"wall_infill_order", "sideways", "wall_sequence", "sideways"},
        {"single_extruder_multi_material", "0", "single_extruder_multi_material", "1"},
        {"ensure_vertical_shell_thickness", "1", "ensure_vertical_shell_thickness", "ensure_all"},
        {"ensure_vertical_shell_thickness", "0", "ensure_vertical_shell_thickness",
         "ensure_moderate"},
        {"ensure_vertical_shell_thickness", "none", "ensure_vertical_shell_thickness", "none"},
        {"sparse_infill_anchor_max", "5", "infill_anchor_max", "5"},
        {"thumbnail_size", "96x96", "thumbnails", "96x96"},
        {"top_one_wall_type", "none", "", "none"},
        {"top_one_wall_type", "all", "only_one_wall_top", "1"},
        {"counterbole_hole_bridging", "none", "counterbore_hole_bridging", "none"},
        {"bed_temperature", "60", "", "60"},
        {"tree_support_with_infill", "1", "", "1"},
        {"center", "1", "", "1"},
        {"", "1", "", "1"},
        {"layer_height", "0.3", "layer_height", "0.3"},
        {"perimeter_feed_rate", "45", "perimeter_feed_rate", "45"}, // an alias stays
    };
    for (const LegacyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = " << c.value);
        // Both are copied into strings because the translation changes its arguments. An empty key
        // afterwards is the sign to drop the pair.
        std::string key = c.key;
        std::string value = c.value;
        PrintConfigDefinition::translate_legacy_option(key, value);
        EXPECT_EQ(key, c.new_key);
        EXPECT_EQ(value, c.new_value);
    }
}

TEST(LegacyOptionTranslationTest, TranslatesTheKeysListedAsDifferentFromTheSystem) {
    // Each item is translated like a key of its own, and quotes around it are kept. A dropped key
    // leaves an empty item, so two dropped keys still give one semicolon and the number of items
    // does not change.
    const std::pair<const char*, const char*> cases[] = {
        {"infill_extruder;layer_height", "sparse_infill_filament;layer_height"},
        {"bed_temperature;bed_temperature_initial_layer", ";"},
        {"cooling", "slow_down_for_layer_cooling"},
        {"\"infill_extruder\";\"cooling\"",
         "\"sparse_infill_filament\";\"slow_down_for_layer_cooling\""},
        // Items are replaced whole, never inside a longer key.
        {"layer_height;infill_extruder_x", "layer_height;"},
        {"", ""},
    };
    for (const auto& [value_in, value_out] : cases) {
        std::string key = "different_settings_to_system";
        std::string value = value_in;
        PrintConfigDefinition::translate_legacy_option(key, value);
        EXPECT_EQ(key, "different_settings_to_system");
        EXPECT_EQ(value, value_out) << value_in;
    }
}

// A configuration over a table that holds the resin correction options.
class CorrectionsConfig : public DynamicConfig {
public:
    const ConfigDefinition* def() const override { return &table(); }
    static const ConfigDefinition& table() {
        // Built on first use and shared by every CorrectionsConfig.
        static const ConfigDefinition definitions = [] {
            ConfigDefinition t;
            // For both names this defines the old list option and three single options ending in
            // _x, _y and _z, eight definitions in all.
            for (const char* base : {"relative_correction", "material_correction"}) {
                t.add(base, coFloats)->set_default_value(new ConfigOptionFloats{1, 1});
                for (const char* axis : {"_x", "_y", "_z"})
                    t.add(std::string(base) + axis, coFloat)
                        ->set_default_value(new ConfigOptionFloat(1));
            }
            return t;
        }();
        return definitions;
    }
};

TEST(LegacyOptionTranslationTest, SplitsListValuedResinCorrections) {
    CorrectionsConfig config;
    config.set_from_text("relative_correction", "1.01,0.99");
    config.set_from_text("material_correction", "1.05");
    // Set before the split, so that it can be seen whether a value already present wins over the
    // list.
    config.set_from_text("material_correction_y", "2");
    split_legacy_sla_corrections(config);
    // The first list value goes to both x and y, the second to z: 1.01,0.99 gives 1.01, 1.01 and
    // 0.99.
    EXPECT_EQ(config.get_abs_value("relative_correction_x"), 1.01);
    EXPECT_EQ(config.get_abs_value("relative_correction_y"), 1.01);
    EXPECT_EQ(config.get_abs_value("relative_correction_z"), 0.99);
    // With a single value in the list, x gets 1.05 and z is not created, not even with its default
    // of 1.
    EXPECT_EQ(config.get_abs_value("material_correction_x"), 1.05);
    EXPECT_EQ(config.get_abs_value("material_correction_y"), 2); // present: left alone
    EXPECT_FALSE(config.has("material_correction_z"));           // no second value
    // The split adds the single options and leaves the list in place.
    EXPECT_TRUE(config.has("relative_correction"));
}

} // namespace
} // namespace Plyvex
