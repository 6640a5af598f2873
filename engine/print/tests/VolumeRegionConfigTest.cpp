/*
 * Checks how the settings of a region are put together for one volume and then corrected to
 * printable values. The first half stacks settings for the same key on object, height range,
 * volume and material and reads the result after each step. The second half feeds a table of odd
 * values through the same function, one new volume per row.
 */
#include "engine/print/VolumeRegionConfig.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/ModelMaterial.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Plyvex {
namespace {

TEST(VolumeRegionConfig, SettingsLayerAndAreKeptPrintable) {
    Model model;
    ModelObject* object = model.add_object();
    ModelVolume* part = object->add_volume(TriangleMesh(test::cube(1)));
    ModelVolume* modifier =
        object->add_volume(TriangleMesh(test::cube(1)), ModelVolumeType::PARAMETER_MODIFIER);
    ASSERT_TRUE(settings_set_option_text(&object->config, "wall_loops", "4"));
    ASSERT_TRUE(settings_set_option_text(&object->config, "top_shell_layers", "6"));
    ModelConfig range;
    ASSERT_TRUE(settings_set_option_text(&range, "top_shell_layers", "8"));
    const PrintRegionConfig base;

    // Object, range, volume, material: each later one wins.
    PrintRegionConfig c = region_config_for_volume(base, &range.config, *part, 1);
    // wall_loops is set on the object alone, so its 4 comes through. top_shell_layers is 6 on the
    // object and 8 in the range, and the range wins.
    EXPECT_EQ(c.wall_loops.value, 4);
    EXPECT_EQ(c.top_shell_layers.value, 8);
    ASSERT_TRUE(settings_set_option_text(&part->config, "top_shell_layers", "9"));
    EXPECT_EQ(region_config_for_volume(base, &range.config, *part, 1).top_shell_layers.value, 9);
    ModelMaterial material(&model);
    ASSERT_TRUE(settings_set_option_text(&material.config, "top_shell_layers", "10"));
    part->set_material("pla", material);
    // The volume still carries its own 9 here, so the 10 can only come from the material.
    EXPECT_EQ(region_config_for_volume(base, &range.config, *part, 1).top_shell_layers.value, 10);
    // A modifier's base already holds the object's settings.
    EXPECT_EQ(region_config_for_volume(base, nullptr, *modifier, 1).wall_loops.value,
              base.wall_loops.value);

    // The key that is read back may differ from the one that is set: a fuzzy skin value that is
    // too small shows up as fuzzy_skin switched off.
    struct Case {
        const char* key;
        const char* value;
        size_t extruders;
        const char* expected_key;
        std::string expected;
    };
    // A filament number beyond the extruder count falls back to 1, not to the highest valid
    // number: 4 on 2 extruders gives 1, while 4 on 4 extruders stays 4. Densities snap to the
    // ends, 0.0001% to 0% and 120% to 100%.
    const std::vector<Case> cases{
        {"wall_filament", "4", 2, "wall_filament", "1"},
        {"wall_filament", "4", 4, "wall_filament", "4"},
        {"solid_infill_filament", "3", 2, "solid_infill_filament", "1"},
        {"sparse_infill_density", "0.0001%", 1, "sparse_infill_density", "0%"},
        {"sparse_infill_density", "120%", 1, "sparse_infill_density", "100%"},
        {"fuzzy_skin_thickness", "0.0005", 1, "fuzzy_skin", "none"},
        {"fuzzy_skin_point_distance", "0.005", 1, "fuzzy_skin", "none"},
        {"fuzzy_skin_thickness", "0.3", 1, "fuzzy_skin", "external"},
    };
    for (const Case& k : cases) {
        // A new volume per row keeps the settings of earlier rows out of this one.
        ModelVolume* v = object->add_volume(TriangleMesh(test::cube(1)));
        // Fuzzy skin is turned on for each row, so a "none" in the result must come from the row's
        // own value.
        ASSERT_TRUE(settings_set_option_text(&v->config, "fuzzy_skin", "external"));
        ASSERT_TRUE(settings_set_option_text(&v->config, k.key, k.value)) << k.key;
        const PrintRegionConfig got = region_config_for_volume(base, nullptr, *v, k.extruders);
        EXPECT_EQ(got.serialize_option(k.expected_key), k.expected)
            << k.key << "=" << k.value << " on " << k.extruders << " extruders";
    }
}

} // namespace
} // namespace Plyvex
