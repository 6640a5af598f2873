/*
 * Runs first_option_out_of_range over whole print configurations, first with every option at its
 * default and then with one option changed at a time. Each changed case starts from fresh
 * defaults, so only the changed option should be reported; that holds as long as the defaults
 * pass, which the first test checks. Values enter as text through set_from_text, except infinity,
 * which is written straight into the option.
 */
#include "engine/config/OptionRanges.hpp"
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"

#include "engine/config/options/ConfigOptionScalars.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace Plyvex {
namespace {

// Every option at its default: a default outside its own limits would make
// every slice fail validation.
DynamicPrintConfig ranges_all_defaults() {
    DynamicPrintConfig config;
    // Walks the definition table itself, so an option added there is covered without a change
    // here.
    for (const auto& [key, definition] : print_config_def().options)
        config.put_owned_option(key, definition.create_default_option());
    return config;
}

TEST(OptionRanges, EveryDefaultLiesWithinItsLimits) {
    const std::optional<OptionRangeError> error = first_option_out_of_range(ranges_all_defaults());
    // The message is streamed only when the expectation fails, which is exactly when error holds a
    // value to read.
    EXPECT_FALSE(error) << error->message;
}

TEST(OptionRanges, ValuesOutsideTheLimitsNameTheOptionTheValueAndTheRange) {
    // The wording tells the kind of limit: "between" and "at most" include the bound, so 100% and
    // a coordinate of 1000 pass, while "above" excludes it, so 0 is refused. A list is checked
    // item by item: "0.4,120" is refused for its second diameter.
    const struct {
        const char* key;
        const char* value;
        const char* message; // empty: within the limits
    } cases[] = {
        {"sparse_infill_density", "100%", ""},
        {"sparse_infill_density", "1e9",
         "The value 1000000000 of sparse_infill_density is out of range: it must be between 0 "
         "and 100"},
        {"sparse_infill_density", "-5%",
         "The value -5 of sparse_infill_density is out of range: it must be between 0 and 100"},
        // A zero height and a negative one are refused alike.
        {"layer_height", "-0.2",
         "The value -0.2 of layer_height is out of range: it must be above 0"},
        {"layer_height", "0", "The value 0 of layer_height is out of range: it must be above 0"},
        {"nozzle_diameter", "0",
         "The value 0 of nozzle_diameter is out of range: it must be above 0 and at most 100"},
        {"initial_layer_print_height", "0",
         "The value 0 of initial_layer_print_height is out of range: it must be above 0"},
        {"printable_height", "2001",
         "The value 2001 of printable_height is out of range: it must be between 0 and 2000"},
        {"nozzle_diameter", "0.4,120",
         "The value 120 of nozzle_diameter is out of range: it must be above 0 and at most 100"},
        // Either coordinate of any point of a point list.
        {"printable_area", "0x0,1000x0,1000x1000,0x1000", ""},
        {"printable_area", "0x0,200x0,200x1e6,0x200",
         "The value 1000000 of printable_area is out of range: it must be between -1000 and "
         "1000"},
        {"bed_mesh_probe_distance", "50x-1",
         "The value -1 of bed_mesh_probe_distance is out of range: it must be at least 0"},
    };
    for (const auto& c : cases) {
        DynamicPrintConfig config = ranges_all_defaults();
        ASSERT_TRUE(config.set_from_text(c.key, c.value)) << c.key << "=" << c.value;
        const std::optional<OptionRangeError> error = first_option_out_of_range(config);
        if (*c.message == 0) {
            EXPECT_FALSE(error) << c.key << "=" << c.value << ": " << error->message;
            continue;
        }
        // Stops the test here if nothing was reported, since the next checks read through error.
        ASSERT_TRUE(error) << c.key << "=" << c.value;
        EXPECT_EQ(error->key, c.key);
        EXPECT_EQ(error->message, c.message);
    }

    // No text reads as infinity; a host or a project may still hand one over.
    DynamicPrintConfig config = ranges_all_defaults();
    // layer_height has only a lower limit in its message, and infinity is above 0, so a range
    // comparison alone would let it through; it needs a check and a message of its own.
    config.option<ConfigOptionFloat>("layer_height", true)->value =
        std::numeric_limits<double>::infinity();
    const std::optional<OptionRangeError> error = first_option_out_of_range(config);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "The value of layer_height is not a finite number");
}

} // namespace
} // namespace Plyvex
