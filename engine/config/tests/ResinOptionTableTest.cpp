/*
 * Spot checks the resin options of the print option table through option_def: labels and tooltips,
 * default values in serialized form, and numeric limits. Expected defaults are compared as text,
 * so one loop covers enumerations, percentages, booleans and lists alike.
 */
#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine/config/tests/OptionDef.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using test::option_def;

TEST(ResinOptionTableTest, LabelsAndPlaceholderTexts) {
    EXPECT_EQ(option_def("display_pixels_x").label, "X");
    // A single space and an empty text are different values here: X has the space, Y has nothing.
    EXPECT_EQ(option_def("display_pixels_x").full_label, " ");
    EXPECT_EQ(option_def("display_pixels_y").label, "Y");
    EXPECT_EQ(option_def("display_pixels_y").full_label, "");
    EXPECT_EQ(option_def("hollowing_closing_distance").side_text, "mm");
    EXPECT_EQ(option_def("material_vendor").tooltip, "");
    EXPECT_EQ(option_def("material_vendor").cli, ConfigOptionDefinition::nocli);
    // Three labels of one space each, so the number of labels counts even though no text is
    // visible.
    EXPECT_EQ(option_def("support_pillar_connection_mode").enum_labels,
              (std::vector<std::string>{" ", " ", " "}));
    // This key serves both kinds of printing and is therefore marked Any.
    EXPECT_EQ(option_def("layer_height").technology, OptionTechnology::Any);
}

TEST(ResinOptionTableTest, DefaultsAndLimits) {
    const struct {
        const char* key;
        const char* text;
    } defaults[] = {{"support_pillar_connection_mode", "dynamic"},
                    {"material_print_speed", "fast"},
                    {"display_orientation", "portrait"},
                    {"support_small_pillar_diameter_percent", "50%"},
                    {"relative_correction", "1,1"},
                    {"material_correction", "1,1,1"},
                    {"material_type", "Tough"},
                    {"display_mirror_x", "1"}};
    for (const auto& [key, text] : defaults)
        EXPECT_EQ(option_def(key).create_default_option()->serialize(), text) << key;

    // The option display_width has only a lower bound; its maximum is the largest int32_t, which
    // stands for no upper limit.
    const struct {
        const char* key;
        int32_t min;
        int32_t max;
    } limits[] = {{"hollowing_min_thickness", 1, 10},
                  {"pad_wall_slope", 45, 90},
                  {"faded_layers", 3, 20},
                  {"display_width", 1, std::numeric_limits<int32_t>::max()}};
    for (const auto& [key, min, max] : limits) {
        EXPECT_EQ(option_def(key).min, min) << key;
        EXPECT_EQ(option_def(key).max, max) << key;
    }
    // A free text with suggestions, not a choice.
    auto material = option_def("material_type").create_default_option();
    // A text that is not among the suggestions must still be accepted, which an enumeration option
    // would refuse.
    EXPECT_TRUE(material->deserialize("Anything"));
}

} // namespace
} // namespace Plyvex
