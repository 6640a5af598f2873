/*
 * Checks that hash, equality and ordering of region configs agree with one another, and that text
 * settings fold into a region config as intended. The first two tests build configs from defaults
 * and change single options, so a result can be traced to the option touched. The last test starts
 * from a known config, fills a DynamicPrintConfig from key and value text, applies it and reads
 * the fields back.
 */
#include "engine/print/RegionConfigIdentity.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

TEST(RegionConfigIdentity, HashFollowsTheValues) {
    const PrintRegionConfig base;
    PrintRegionConfig same = base;
    EXPECT_EQ(region_config_hash(base), region_config_hash(same));
    EXPECT_TRUE(region_config_equal(base, same));

    // -0 and 0 are one value, so they must hash alike.
    PrintRegionConfig zero = base, negative_zero = base;
    zero.bridge_angle.value = 0.0;
    negative_zero.bridge_angle.value = -0.0;
    EXPECT_EQ(region_config_hash(zero), region_config_hash(negative_zero));
    EXPECT_TRUE(region_config_equal(zero, negative_zero));

    // Flipping the flag leaves the number as it was, so the hash must take in both halves of a
    // width. Differing hashes are expected for these particular values; unequal configs in general
    // may still collide.
    PrintRegionConfig other = base;
    other.sparse_infill_line_width.percent = !other.sparse_infill_line_width.percent;
    EXPECT_NE(region_config_hash(base), region_config_hash(other));
    // Starting again from base keeps the flipped flag from hiding a hash that ignores
    // arc_tolerance.
    other = base;
    other.arc_tolerance.value += 1;
    EXPECT_NE(region_config_hash(base), region_config_hash(other));
}

TEST(RegionConfigIdentity, EqualityAndOrderingOptionByOption) {
    struct Case {
        const char* name;
        void (*change_a)(PrintRegionConfig&);
        void (*change_b)(PrintRegionConfig&);
        // Ordering is asked in both directions, because unequal configs need not be ordered: both
        // answers may be false.
        bool equal, a_less, b_less;
    };
    const Case cases[] = {
        {"only the percent flag differs: the plain value first",
         [](PrintRegionConfig& c) {
             c.outer_wall_line_width = {0.4, false};
         },
         [](PrintRegionConfig& c) {
             c.outer_wall_line_width = {0.4, true};
         },
         false, true, false},
        {"the first declared difference decides",
         [](PrintRegionConfig& c) {
             // The two options disagree on purpose: 1 < 2 puts a first, 9 > 1 would put b first.
             // Expecting a pins bottom_shell_layers as the one compared earlier.
             c.bottom_shell_layers.value = 1;
             c.arc_tolerance.value = 9;
         },
         [](PrintRegionConfig& c) {
             c.bottom_shell_layers.value = 2;
             c.arc_tolerance.value = 1;
         },
         false, true, false},
        {"booleans: false first", [](PrintRegionConfig& c) { c.ai_infill.value = false; },
         [](PrintRegionConfig& c) { c.ai_infill.value = true; }, false, true, false},
        {"enumerations by their numbers",
         [](PrintRegionConfig& c) { c.sparse_infill_pattern.setInt(3); },
         [](PrintRegionConfig& c) { c.sparse_infill_pattern.setInt(1); }, false, false, true},
        {"NaN: unequal and unordered, whatever follows",
         [](PrintRegionConfig& c) {
             // NaN differs from itself, so the configs are unequal though both hold it. Were the
             // comparison to go on to arc_tolerance, 1 < 2 would make a less; the expected row has
             // neither less.
             c.bridge_angle.value = std::numeric_limits<double>::quiet_NaN();
             c.arc_tolerance.value = 1;
         },
         [](PrintRegionConfig& c) {
             c.bridge_angle.value = std::numeric_limits<double>::quiet_NaN();
             c.arc_tolerance.value = 2;
         },
         false, false, false},
    };
    for (const Case& c : cases) {
        PrintRegionConfig a, b;
        c.change_a(a);
        c.change_b(b);
        EXPECT_EQ(region_config_equal(a, b), c.equal) << c.name;
        EXPECT_EQ(region_config_less(a, b), c.a_less) << c.name;
        EXPECT_EQ(region_config_less(b, a), c.b_less) << c.name;
    }
}

TEST(RegionConfigIdentity, SettingsFoldIntoTheRegion) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> settings;
        int32_t walls, sparse, solid;
    };
    const Case cases[] = {
        {"extruder sets every filament", {{"extruder", "3"}}, 3, 3, 3},
        {"a zero filament keeps the extruder's",
         {{"extruder", "3"}, {"wall_filament", "0"}},
         3,
         3,
         3},
        {"an explicit filament wins", {{"extruder", "3"}, {"wall_filament", "2"}}, 2, 3, 3},
        {"extruder 0 changes nothing", {{"extruder", "0"}}, 1, 1, 1},
        {"a filament alone", {{"solid_infill_filament", "4"}}, 1, 1, 4},
    };
    for (const Case& c : cases) {
        PrintRegionConfig config;
        // A start value of 1 differs from the 2, 3 and 4 used in the settings, so a filament still
        // at 1 was left alone.
        config.wall_filament.value = 1;
        config.sparse_infill_filament.value = 1;
        config.solid_infill_filament.value = 1;
        DynamicPrintConfig settings;
        for (const auto& [key, value] : c.settings)
            settings.set_from_text(key, value);
        // With extruder 3 and wall_filament 2, the walls end at 2 while sparse and solid infill
        // take 3. With wall_filament 0 the walls end at 3 as well.
        apply_to_region_config(config, settings);
        EXPECT_EQ(config.wall_filament.value, c.walls) << c.name;
        EXPECT_EQ(config.sparse_infill_filament.value, c.sparse) << c.name;
        EXPECT_EQ(config.solid_infill_filament.value, c.solid) << c.name;
    }

    // Other region keys are copied; keys the region does not hold are passed over.
    PrintRegionConfig config;
    DynamicPrintConfig settings;
    settings.set_from_text("wall_loops", "5");
    settings.set_from_text("layer_height", "0.3");
    settings.set_from_text("top_surface_line_width", "80%");
    apply_to_region_config(config, settings);
    EXPECT_EQ(config.wall_loops.value, 5);
    // The number keeps its percent scale: "80%" is stored as 80 with the flag set, not as 0.8.
    EXPECT_DOUBLE_EQ(config.top_surface_line_width.value, 80);
    EXPECT_TRUE(config.top_surface_line_width.percent);
}

} // namespace
} // namespace Plyvex
