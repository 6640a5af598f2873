/*
 * Checks how a print configuration is completed from its own values, and how bed geometry is
 * derived from one. The completion tests build a config from key and text pairs, let a completion
 * method edit it in place, then read the results back as text. The bed tests turn millimetres into
 * integer points at 1,000,000 units per millimetre and scale polygon areas back to square
 * millimetres before comparing.
 */
#include "engine/config/BedShape.hpp"
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/Exception.hpp"
#include "engine/config/static/PrintConfig.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// Sets the keys in list order through the text parser, so one table can hold options of different
// types as plain strings.
DynamicPrintConfig config_of(const std::vector<std::pair<std::string, std::string>>& pairs) {
    DynamicPrintConfig config;
    for (const auto& [key, text] : pairs)
        config.set_from_text(key, text);
    return config;
}

// The marker keeps a missing key apart from a key whose value serializes to an empty text.
std::string text_or_absent(const DynamicPrintConfig& config, const std::string& key) {
    const ConfigOption* option = config.get_option(key);
    return option == nullptr ? "<absent>" : option->serialize();
}

// Only the keys named in `expected` are checked, so a row does not prove that the rest of the
// config stayed as it was.
struct BasicCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> given;
    std::vector<std::pair<std::string, std::string>> expected;
};

TEST(CompletionTest, BasicOptionRules) {
    // Extruder 2 is copied to the three feature filaments that have no value yet, then its key is
    // removed; support_filament is not created. In the second row solid_infill_filament comes out
    // as 4 because it falls back to the sparse infill filament. The spiral row keeps the length of
    // the retract list ("1,1" gives "0,0") and creates keys that were not given.
    const std::vector<BasicCase> cases = {
        {"extruder spreads to feature filaments",
         {{"extruder", "2"}},
         {{"extruder", "<absent>"},
          {"sparse_infill_filament", "2"},
          {"wall_filament", "2"},
          {"solid_infill_filament", "2"},
          {"support_filament", "<absent>"}}},
        {"extruder 0 only goes away",
         {{"extruder", "0"}, {"sparse_infill_filament", "4"}},
         {{"extruder", "<absent>"}, {"wall_filament", "<absent>"}, {"solid_infill_filament", "4"}}},
        {"explicit wall filament survives",
         {{"extruder", "2"}, {"wall_filament", "3"}},
         {{"wall_filament", "3"}, {"sparse_infill_filament", "2"}}},
        {"spiral vase",
         {{"spiral_mode", "1"}, {"retract_when_changing_layer", "1,1"}, {"wall_loops", "4"}},
         {{"retract_when_changing_layer", "0,0"},
          {"wall_loops", "1"},
          {"alternate_extra_wall", "0"},
          {"top_shell_layers", "0"},
          {"sparse_infill_density", "0%"}}},
        {"spiral off changes nothing",
         {{"spiral_mode", "0"}, {"wall_loops", "4"}},
         {{"wall_loops", "4"}}},
        {"resolution raised", {{"resolution", "0"}}, {{"resolution", "0.001"}}},
        {"resolution kept", {{"resolution", "0.01"}}, {{"resolution", "0.01"}}},
        {"resolution not created", {}, {{"resolution", "<absent>"}}},
    };
    for (const BasicCase& c : cases) {
        SCOPED_TRACE(c.name);
        DynamicPrintConfig config = config_of(c.given);
        config.complete_fdm_basic_options();
        for (const auto& [key, text] : c.expected)
            EXPECT_EQ(text_or_absent(config, key), text) << key;
    }
}

// Each item becomes an explicit false, because a nil item would give way to the base value when
// overrides are applied. The nil in "nil,1" must therefore turn into 0 as well.
TEST(CompletionTest, SpiralClearsFilamentOverridesToFalseNotNil) {
    DynamicPrintConfig config =
        config_of({{"spiral_mode", "1"}, {"filament_retract_when_changing_layer", "nil,1"}});
    config.complete_fdm_basic_options();
    EXPECT_EQ(text_or_absent(config, "filament_retract_when_changing_layer"), "0,0");
}

// `changed` is the exact list of keys the prime tower method reports. `tower_after` belongs to
// that method, `tower_after_old_rule` to complete_fdm_options run on a copy of the same input.
struct TowerCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> given;
    int32_t objects;
    int32_t filaments;
    std::vector<std::string> changed;
    const char* tower_after;
    const char* tower_after_old_rule;
};

TEST(CompletionTest, PrimeTowerRules) {
    // The two rules part ways in the row with one object printed by object: complete_fdm_options
    // gets no object count and turns the tower off, while the other method keeps it.
    // independent_support_layer_height is reported when it was absent or 1, but not when it was
    // already 0. Smooth timelapse keeps the tower even with one filament.
    const std::vector<TowerCase> cases = {
        {"one filament",
         {{"enable_prime_tower", "1"}, {"timelapse_type", "0"}},
         1,
         1,
         {"enable_prime_tower"},
         "0",
         "0"},
        {"by object with one object",
         {{"enable_prime_tower", "1"}, {"print_sequence", "by object"}, {"timelapse_type", "0"}},
         1,
         2,
         {"independent_support_layer_height"},
         "1",
         "0"},
        {"by object with two objects",
         {{"enable_prime_tower", "1"}, {"print_sequence", "by object"}, {"timelapse_type", "0"}},
         2,
         2,
         {"enable_prime_tower"},
         "0",
         "0"},
        {"smooth timelapse keeps the tower",
         {{"enable_prime_tower", "1"},
          {"timelapse_type", "1"},
          {"independent_support_layer_height", "1"}},
         3,
         1,
         {"independent_support_layer_height"},
         "1",
         "1"},
        {"no filaments in use", {{"enable_prime_tower", "1"}}, 1, 0, {}, "1", "1"},
        {"already off", {{"enable_prime_tower", "0"}}, 1, 1, {}, "0", "0"},
        {"no print sequence",
         {{"enable_prime_tower", "1"}, {"independent_support_layer_height", "0"}},
         2,
         2,
         {},
         "1",
         "1"},
    };
    for (const TowerCase& c : cases) {
        SCOPED_TRACE(c.name);
        DynamicPrintConfig config = config_of(c.given);
        // The copy must be taken before the first call, which edits `config` in place; otherwise
        // the second rule would start from completed values.
        DynamicPrintConfig old_rule = config;
        EXPECT_EQ(config.complete_prime_tower_options(c.objects, c.filaments), c.changed);
        EXPECT_EQ(text_or_absent(config, "enable_prime_tower"), c.tower_after);
        old_rule.complete_fdm_options(c.filaments);
        EXPECT_EQ(text_or_absent(old_rule, "enable_prime_tower"), c.tower_after_old_rule);
    }
    // With zero filaments no key may be created either. The table only sees the reported keys and
    // the tower, so this needs its own check.
    DynamicPrintConfig untouched = config_of({{"enable_prime_tower", "1"}});
    untouched.complete_prime_tower_options(1, 0);
    EXPECT_EQ(untouched.get_option("independent_support_layer_height"), nullptr);
}

TEST(BedShapeTest, PointsFromAreaOrCentre) {
    // Scaling cuts towards zero: -0.0000015 mm is -1.5 units and becomes -1, not -2.
    EXPECT_EQ(bed_shape_points(config_of({{"printable_area", "0x0,200x0,200x-0.0000015"}})),
              (Points{{0, 0}, {200000000, 0}, {200000000, -1}}));
    // Without a printable area the centre serves as a single point, and with neither option the
    // result is empty.
    DynamicConfig centred;
    centred.put_owned_option("center",
                             std::make_unique<ConfigOptionPoint>(Eigen::Vector2d(100, 100)));
    EXPECT_EQ(bed_shape_points(centred), (Points{{100000000, 100000000}}));
    EXPECT_TRUE(bed_shape_points(DynamicPrintConfig()).empty());
    // 2147.483647 mm is the largest coordinate that fits a signed 32-bit integer, so 2148 mm in
    // the next check must throw instead of wrapping.
    EXPECT_EQ(bed_shape_points(config_of({{"printable_area", "0.0000019x2147.483647"}})),
              (Points{{1, 2147483647}}));
    EXPECT_THROW(bed_shape_points(config_of({{"printable_area", "0x0,2148x0"}})),
                 ConfigurationError);
}

// `excluded` is one flat list in which every four consecutive points form an area.
struct ExcludedAreaCase {
    const char* name;
    std::vector<Eigen::Vector2d> excluded;
    double usable_area_mm2;
};

// A 200 x 100 mm bed; a difference that leaves nothing gives the bed itself back.
TEST(BedShapeTest, ExcludedAreasCutTheFirstPieceOffTheBed) {
    // The bed has 20000 mm2. The 50 x 20 corner takes 1000 and leaves 19000; the 10 x 10 corner
    // takes another 100 and leaves 18900. Seven points make one area, and the three left over are
    // dropped.
    const std::vector<ExcludedAreaCase> cases = {
        {"no areas", {}, 20000.},
        {"corner", {{0, 0}, {50, 0}, {50, 20}, {0, 20}}, 19000.},
        {"three trailing points ignored",
         {{0, 0}, {50, 0}, {50, 20}, {0, 20}, {100, 0}, {200, 0}, {200, 100}},
         19000.},
        {"two corners",
         {{0, 0}, {50, 0}, {50, 20}, {0, 20}, {190, 90}, {200, 90}, {200, 100}, {190, 100}},
         18900.},
        {"covers the bed", {{-1, -1}, {201, -1}, {201, 101}, {-1, 101}}, 20000.},
    };
    for (const ExcludedAreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrintConfig config;
        config.printable_area.values = {{0, 0}, {200, 0}, {200, 100}, {0, 100}};
        config.bed_exclude_area.values = c.excluded;
        const Polygon usable = bed_shape_without_excluded_areas(config);
        // An area in squared units needs the factor 1e-12, which is 1e-6 for each axis. The sign
        // also checks that the outline runs counter-clockwise.
        EXPECT_DOUBLE_EQ(usable.signed_area() * 1e-12, c.usable_area_mm2);
        // An uncut bed must come back with the same points in the same order, not just the same
        // area.
        if (c.usable_area_mm2 == 20000.) {
            EXPECT_EQ(usable.points, bed_shape_points(config));
        }
    }

    PrintConfig split;
    split.printable_area.values = {{0, 0}, {200, 0}, {200, 100}, {0, 100}};
    // The strip from x = 50 to 60 overshoots the bed by 1 mm at both edges and cuts it in two: 50
    // x 100 = 5000 and 140 x 100 = 14000. Which piece comes first is left open.
    split.bed_exclude_area.values = {{50, -1}, {60, -1}, {60, 101}, {50, 101}};
    const double area = bed_shape_without_excluded_areas(split).signed_area() * 1e-12;
    EXPECT_TRUE(area == 5000. || area == 14000.) << area; // one piece, not both

    split.bed_exclude_area.values = {{0, 0}, {2148, 0}, {2148, 1}, {0, 1}};
    EXPECT_THROW(bed_shape_without_excluded_areas(split), ConfigurationError);
}

// Index 5 lies past the end and yields the first flag, true; an empty list has no first flag and
// yields false.
TEST(BedShapeTest, ByteFlagFallsBackToFirstItem) {
    const ConfigOptionBools flags{true, false};
    EXPECT_TRUE(byte_flag_at(flags, 0));
    EXPECT_FALSE(byte_flag_at(flags, 1));
    EXPECT_TRUE(byte_flag_at(flags, 5));
    EXPECT_FALSE(byte_flag_at(ConfigOptionBools{}, 0));
}

} // namespace
} // namespace Plyvex
