/*
 * Expands custom G-code templates through a composer and checks what comes back: the text, the
 * writer state a template may change by assigning to output variables, and the record of failed
 * templates. SetUp prepares a writer with two tools, and expand runs a template for tool 2; the
 * tests then read the composer's writer, parser variables and failure map directly. State carries
 * over from one expansion to the next within a test, and several checks depend on that.
 */
#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/utils/Exception.hpp"

#include <gmock/gmock.h>

namespace Plyvex {
namespace {

using testing::HasSubstr;

// A composer whose writer holds tools 0 and 2, tool 2 in use and offset by (1, -2).
class TemplateExpansion : public testing::Test {
protected:
    void SetUp() override {
        PrintConfig print_config;
        print_config.use_relative_e_distances.value = relative_e();
        // Indexed by tool id, so tool 2 gets 2.0, the factor used in the weight check. Id 1 needs
        // an entry although the writer holds no such tool.
        print_config.filament_density.values = {1.25, 0, 2.0};
        print_config.single_extruder_multi_material.value = false;
        composer.writer.configure_from_print(print_config);
        composer.writer.rebuild_extruders({0, 2});
        composer.writer.emit_tool_change(2);
        composer.config.extruder_offset.values = {Vec2d(0, 0), Vec2d(0, 0), Vec2d(1, -2)};
        composer.origin = Vec2d(10, 20);
        composer.templates.bind_writer(composer.writer);
    }
    // SetUp asks this through a virtual call, so a derived fixture can switch the E mode before
    // the writer is configured.
    virtual bool relative_e() const { return false; }
    std::string expand(const std::string& text, const std::string& name = "custom") {
        return composer.expand_template(name, text, 2, nullptr);
    }
    // Takes the position in the writer's list, not the tool id: with tools 0 and 2 held, tool(1)
    // is tool 2.
    Extruder& tool(size_t index) { return composer.writer.extruders()[index]; }

    GCodeComposer composer;
};

TEST_F(TemplateExpansion, RetractionReadBack) {
    struct Case {
        const char* name;
        const char* text;
        double retracted;
        const char* error;
    };
    // In the second case 0.5 is taken over, while 0.00002 is too small a change and leaves
    // restart_extra at 0. In the last, 1e308 * 10 overflows to infinity, and infinity minus
    // infinity is not a number.
    const Case cases[] = {
        {"below the threshold", "{e_retracted[2] = 0.00005}", 0, nullptr},
        {"a change", "{e_retracted[2] = 0.5}{e_restart_extra[2] = 0.00002}", 0.5, nullptr},
        {"negative", "{e_retracted[2] = -0.5}", 0, "Custom G-code reports negative z_retracted."},
        {"not a number", "{e_retracted[2] = 1e308 * 10 - 1e308 * 10}", 0,
         "\"e_retracted\" output variable must hold finite numbers."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the tools up anew; the 0.5 retracted by the second case would otherwise still be
        // there when the third expects 0.
        SetUp();
        const std::string out = expand(c.text);
        EXPECT_DOUBLE_EQ(tool(1).retracted(), c.retracted);
        EXPECT_DOUBLE_EQ(tool(1).restart_extra(), 0);
        EXPECT_DOUBLE_EQ(tool(0).retracted(), 0);
        if (c.error) {
            // A failed template yields an error report in place of G-code, and the tool keeps its
            // old retraction.
            EXPECT_EQ(out, "\n!!!!! Failed to process the custom G-code template custom\n" +
                               std::string(c.error) +
                               "!!!!! End of an error report for the custom G-code template "
                               "custom\n\n");
        } else {
            EXPECT_EQ(out, "");
        }
    }
}

TEST_F(TemplateExpansion, PositionReadBackMovesWriterAndLastPosition) {
    composer.writer.set_position(Vec3d(5, 6, 0.2));
    // Assigning the value the position already has counts as no move, so last_pos stays undefined.
    EXPECT_EQ(expand("G1 X{position[0]}{position[0] = 5}"), "G1 X5");
    EXPECT_FALSE(composer.last_pos_defined);

    expand("{position[0] = 30.5}");
    EXPECT_EQ(composer.writer.position(), Vec3d(30.5, 6, 0.2));
    ASSERT_TRUE(composer.last_pos_defined);
    // Origin taken off, the current tool's offset added back, in scaled units.
    EXPECT_EQ(composer.last_pos, Point(21500000, -16000000));

    // The product overflows to infinity, which is refused, so the writer stays where the previous
    // template put it.
    EXPECT_THAT(expand("{position[1] = 1e308 * 10}"), HasSubstr("\"position\" output variable"));
    EXPECT_EQ(composer.writer.position(), Vec3d(30.5, 6, 0.2));
}

TEST_F(TemplateExpansion, PublishedStateAndFailureRecord) {
    tool(1).add_extrusion(10);
    expand("");
    const DynamicConfig& own = composer.templates.parser.own_variables();
    const auto* volume = own.option<ConfigOptionFloats>("extruded_volume");
    const auto* weight = own.option<ConfigOptionFloats>("extruded_weight");
    ASSERT_TRUE(volume && weight);
    // The lists reach up to the highest tool id, 2, with a 0 for the unused id 1.
    ASSERT_EQ(volume->values.size(), 3u);
    EXPECT_EQ(volume->values[1], 0);
    EXPECT_DOUBLE_EQ(volume->values[2], tool(1).consumed_volume());
    // The factor 0.001 turns mm3 into cm3, the unit the density refers to.
    EXPECT_DOUBLE_EQ(weight->values[2], tool(1).consumed_volume() * 2.0 * 0.001);
    EXPECT_EQ(weight->values[0], 0);
    EXPECT_DOUBLE_EQ(own.option<ConfigOptionFloat>("extruded_volume_total")->value,
                     tool(1).consumed_volume());

    EXPECT_EQ(expand("{e_position[2]}"), "10");
    // An assignment is visible to the rest of the same template, and the writer takes it over
    // afterwards.
    EXPECT_EQ(expand("{e_position[2] = 4}{e_position[2]}"), "4");
    expand("{e_position[2] = 4}");
    EXPECT_DOUBLE_EQ(tool(1).e_position(), 4);

    // The first failure of a name is kept; the export fails once with all names.
    expand("{missing_a}", "layer_change_gcode");
    expand("{missing_b}", "layer_change_gcode");
    expand("{missing_c}", "machine_end_gcode");
    ASSERT_EQ(composer.templates.failed_templates.size(), 2u);
    EXPECT_THAT(composer.templates.failed_templates.at("layer_change_gcode"),
                HasSubstr("missing_a"));
    try {
        composer.check_failed_templates();
        ADD_FAILURE() << "no exception";
    } catch (const PlaceholderParserError& e) {
        EXPECT_THAT(e.what(), HasSubstr("layer_change_gcode\n"));
        EXPECT_THAT(e.what(), HasSubstr("machine_end_gcode\n"));
    }
}

class RelativeETemplateExpansion : public TemplateExpansion {
    bool relative_e() const override { return true; }
};

// With relative E the variable is not defined at all, so assigning to it fails the template and
// leaves the tool's E position alone.
TEST_F(RelativeETemplateExpansion, NoEPositionVariable) {
    EXPECT_FALSE(composer.templates.output_config().has("e_position"));
    EXPECT_THAT(expand("{e_position[2] = 4}"), HasSubstr("Failed to process"));
    EXPECT_DOUBLE_EQ(tool(1).e_position(), 0);
}

} // namespace
} // namespace Plyvex
