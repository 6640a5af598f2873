/*
 * Checks how a configured line width turns into millimetres and what is thrown when a needed
 * option is missing. The table cases build a small configuration from optional entries, hand it to
 * Flow::resolve_line_width together with an option, and compare the width or the message. The
 * order tested is the option itself, then line_width if the option is zero, then a default made
 * from the role and the nozzle. The nozzle list has to be there even for an absolute width.
 */
#include "engine/config/DynamicConfig.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/slicing/Flow.hpp"
#include "engine/slicing/FlowErrors.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace Plyvex {
namespace {

// An empty member leaves its key out of the configuration, so {} in the tables below means a
// missing option, not a zero width or a list without entries.
struct Options {
    std::optional<ConfigOptionFloatOrPercent> line_width;
    std::optional<std::vector<double>> nozzles;
};

DynamicConfig config_of(const Options& s) {
    DynamicConfig config;
    // The configuration takes ownership of what it is given, so it gets a copy and the const table
    // entry stays as it is.
    if (s.line_width)
        config.put_owned_option("line_width",
                                std::make_unique<ConfigOptionFloatOrPercent>(*s.line_width));
    if (s.nozzles)
        config.put_owned_option("nozzle_diameter",
                                std::make_unique<ConfigOptionFloats>(*s.nozzles));
    return config;
}

TEST(FlowLineWidth, ResolvesAbsolutePercentAndDefaultWidths) {
    struct Case {
        const char* name;
        const char* key;
        ConfigOptionFloatOrPercent option;
        Options setup;
        uint32_t extruder;
        // Nozzle diameters pass through single precision, so expectations start from 0.6f: 150 %
        // of it is about 0.90000004, which EXPECT_DOUBLE_EQ, allowing four units in the last
        // place, tells apart from 0.9.
        double expected;
    };
    const std::vector<double> two{0.4, 0.6};
    // Extruder 1 uses the 0.6 nozzle, so 150 % gives 0.9; extruder 5 has no entry in the list of
    // two and falls back to the first nozzle, giving 0.6. A zero option defers to line_width even
    // when it is a percentage: 110 % of 0.6 is 0.66. If both are a plain zero, an outer wall gets
    // 1.125 x 0.6 = 0.675.
    const Case cases[] = {
        {"absolute", "outer_wall_line_width", {0.5, false}, {{}, two}, 0, 0.5},
        {"negative kept", "outer_wall_line_width", {-0.3, false}, {{}, two}, 0, -0.3},
        {"percent of its nozzle",
         "sparse_infill_line_width",
         {150, true},
         {{}, two},
         1,
         double(0.6f) * 150 / 100},
        {"extruder past the list",
         "sparse_infill_line_width",
         {150, true},
         {{}, two},
         5,
         double(0.4f) * 150 / 100},
        {"zero takes line_width",
         "top_surface_line_width",
         {0, false},
         {ConfigOptionFloatOrPercent(0.42, false), two},
         0,
         0.42},
        {"zero percent too",
         "top_surface_line_width",
         {0, true},
         {ConfigOptionFloatOrPercent(110, true), two},
         1,
         double(0.6f) * 110 / 100},
        {"both zero: role default",
         "outer_wall_line_width",
         {0, false},
         {ConfigOptionFloatOrPercent(0, false), two},
         1,
         double(1.125f * 0.6f)},
        {"both zero: nozzle-wide role",
         "support_line_width",
         {0, false},
         {ConfigOptionFloatOrPercent(0, false), two},
         0,
         double(0.4f)},
        // A percentage is taken as it is, 0 % included.
        {"zero percent line_width",
         "support_line_width",
         {0, false},
         {ConfigOptionFloatOrPercent(0, true), two},
         0,
         0},
    };
    for (const Case& c : cases) {
        const DynamicConfig config = config_of(c.setup);
        EXPECT_DOUBLE_EQ(Flow::resolve_line_width(c.key, c.option, config, c.extruder), c.expected)
            << c.name;
    }

    // By key: the option is looked up in the configuration itself.
    DynamicConfig config = config_of({{}, two});
    config.put_owned_option("inner_wall_line_width",
                            std::make_unique<ConfigOptionFloatOrPercent>(100, true));
    EXPECT_DOUBLE_EQ(Flow::resolve_line_width("inner_wall_line_width", config, 1), double(0.6f));
}

TEST(FlowLineWidth, MissingVariablesAreNamed) {
    struct Case {
        const char* name;
        std::string key;
        ConfigOptionFloatOrPercent option;
        Options setup;
        const char* missing;
    };
    // The message names the first option that could not be read: a zero width stops at line_width,
    // while a usable line_width of 0.4 lets the lookup go on to the nozzle.
    const Case cases[] = {
        {"no line_width",
         "outer_wall_line_width",
         {0, false},
         {{}, std::vector<double>{0.4}},
         "line_width"},
        {"no nozzle", "outer_wall_line_width", {0.5, false}, {{}, {}}, "nozzle_diameter"},
        {"no nozzle after line_width",
         "outer_wall_line_width",
         {0, false},
         {ConfigOptionFloatOrPercent(0.4, false), {}},
         "nozzle_diameter"},
    };
    for (const Case& c : cases) {
        const DynamicConfig config = config_of(c.setup);
        try {
            Flow::resolve_line_width(c.key, c.option, config, 0);
            // FAIL() returns from the test, so the cases after one that throws nothing are not
            // run.
            FAIL() << c.name;
        } catch (const FlowErrorMissingVariable& e) {
            EXPECT_EQ(std::string(e.what()), "Failed to calculate line width of " + c.key +
                                                 ". Can not get value of \"" + c.missing + "\" ")
                << c.name;
        }
    }

    // Options of another type count as missing.
    DynamicConfig wrong;
    wrong.put_owned_option("line_width", std::make_unique<ConfigOptionFloat>(0.4));
    wrong.put_owned_option("nozzle_diameter", std::make_unique<ConfigOptionFloat>(0.4));
    EXPECT_THROW(Flow::resolve_line_width("line_width", {0, false}, wrong, 0),
                 FlowErrorMissingVariable);
    // A nonzero width has no need of line_width, so here it is the nozzle_diameter of the wrong
    // type that throws.
    EXPECT_THROW(Flow::resolve_line_width("line_width", {0.4, false}, wrong, 0),
                 FlowErrorMissingVariable);
    EXPECT_THROW(Flow::resolve_line_width("line_width", wrong, 0), FlowErrorMissingVariable);
    // This key is not in the configuration at all, which ends in the same error as a wrong type.
    EXPECT_THROW(Flow::resolve_line_width("outer_wall_line_width", wrong, 0),
                 FlowErrorMissingVariable);

    // A default width needs a role.
    const DynamicConfig full =
        config_of({ConfigOptionFloatOrPercent(0, false), std::vector<double>{0.4}});
    // Both widths are zero, which forces the lookup of a role, and this key has none.
    EXPECT_THROW(Flow::resolve_line_width("skirt_line_width", {0, false}, full, 0), RuntimeError);
}

} // namespace
} // namespace Plyvex
