/*
 * Checks how an object's settings, slicing parameters, extruders in use and layer height profile
 * follow from defaults, the model object, its volumes and its layer ranges. The fixture supplies a
 * box and full settings in which the filament choices are 1. Tests then switch a volume or range
 * to filament 2, whose smallest layer height of 0.12 instead of 0.05 shows whether that choice was
 * taken into account.
 */
#include "engine/print/PrintObject.hpp"

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Plyvex {
namespace {

// A 10 x 20 x 5 mm box on a print with two filaments whose smallest layer
// heights differ, so the filaments an object uses show in its parameters.
struct ConfigFixture : ::testing::Test {
    Model model;
    // Initialised from model, so it has to be declared after it.
    ModelObject* object = model.add_object();
    ModelVolume* part = nullptr;
    DynamicPrintConfig full;

    ConfigFixture() {
        part = object->add_volume(TriangleMesh(test::box({0, 0, 0}, {10, 20, 5})));
        object->add_instance();
        full.apply_all(PrintConfig(), true);
        full.apply_all(PrintObjectConfig(), true);
        full.apply_all(PrintRegionConfig(), true);
        set(full, "filament_diameter", "1.75,1.75");
        set(full, "nozzle_diameter", "0.4,0.4");
        set(full, "min_layer_height", "0.05,0.12");
        set(full, "max_layer_height", "0.3,0.3");
        set(full, "layer_height", "0.2");
        set(full, "initial_layer_print_height", "0.2");
        set(full, "enable_support", "0");
        set(full, "raft_layers", "0");
        set(full, "enforce_support_layers", "0");
        // With these at 1, a minimum height of 0.12 can come only from a filament the test itself
        // chose.
        for (const char* key : {"wall_filament", "sparse_infill_filament", "solid_infill_filament",
                                "support_filament", "support_interface_filament"})
            set(full, key, "1");
    }
    // A failed ASSERT leaves only this function, and the calling test goes on. It needs a void
    // function, which is why the constructor sets its values through this one.
    static void set(ConfigBase& config, const std::string& key, const std::string& value) {
        ASSERT_TRUE(config.set_from_text(key, value)) << key;
    }
};

TEST_F(ConfigFixture, ObjectSettingsOverTheDefaultsWithSupportFilamentsInRange) {
    struct Case {
        const char* support_filament;
        size_t extruders;
        int32_t expected;
    };
    // A filament beyond the extruder count falls back to 1: 4 of 2 gives 1, while 4 of 4 stays.
    // The value 0 is kept and not treated as out of range.
    for (const Case& c : std::vector<Case>{{"4", 2, 1}, {"4", 4, 4}, {"0", 2, 0}, {"2", 2, 2}}) {
        set(object->config.config, "support_filament", c.support_filament);
        set(object->config.config, "raft_layers", "3");
        PrintObjectConfig defaults;
        // The object sets no layer height, so this default has to come through beside the object's
        // own raft_layers.
        defaults.layer_height.value = 0.16;
        const PrintObjectConfig config =
            PrintObject::config_for_model_object(defaults, *object, c.extruders);
        EXPECT_EQ(config.support_filament.value, c.expected)
            << c.support_filament << " of " << c.extruders;
        EXPECT_EQ(config.raft_layers.value, 3);
        EXPECT_DOUBLE_EQ(config.layer_height.value, 0.16);
    }
}

TEST_F(ConfigFixture, SlicingParametersTakeTheFilamentsOfPartsAndRanges) {
    // Filament 1 alone: its smallest height, and the box's height for 0.
    ObjectSlicingParams p = PrintObject::slicing_parameters(full, *object, 0.f);
    EXPECT_TRUE(p.valid);
    EXPECT_DOUBLE_EQ(p.min_layer_height, 0.05);
    EXPECT_DOUBLE_EQ(p.object_top_z, 5);
    // A height other than 0 takes the place of the box's own, here 3 instead of 5.
    EXPECT_DOUBLE_EQ(PrintObject::slicing_parameters(full, *object, 3.f).object_top_z, 3);

    // Filament 2 through a layer range, then through the part itself.
    ModelConfig range;
    set(range.config, "wall_filament", "2");
    object->layer_config_ranges[{1, 2}] = range;
    EXPECT_DOUBLE_EQ(PrintObject::slicing_parameters(full, *object, 0.f).min_layer_height, 0.12);
    // Cleared so that the next 0.12 can come from the part alone.
    object->layer_config_ranges.clear();
    set(part->config.config, "wall_filament", "2");
    EXPECT_DOUBLE_EQ(PrintObject::slicing_parameters(full, *object, 0.f).min_layer_height, 0.12);
    // A modifier's filament is not counted.
    part->config.config.erase("wall_filament");
    ModelVolume* modifier = object->add_volume(TriangleMesh(test::box({0, 0, 0}, {1, 1, 1})),
                                               ModelVolumeType::PARAMETER_MODIFIER);
    set(modifier->config.config, "wall_filament", "2");
    EXPECT_DOUBLE_EQ(PrintObject::slicing_parameters(full, *object, 0.f).min_layer_height, 0.05);
}

TEST_F(ConfigFixture, ObjectParametersFollowTheVolumesExtruders) {
    Print print;
    print.config().apply_all(full, true);
    // The print object reads the model object when asked, so the setting and the volume changed
    // below show up without making it again.
    auto* made = new PrintObject(&print, object, Transform3d::Identity(),
                                 {{nullptr, object->instances[0], {}}});
    print.objects().push_back(made);
    made->config().apply_all(full, true);

    EXPECT_EQ(made->used_extruders(), std::vector<unsigned int>{0});
    set(part->config.config, "extruder", "2");
    object->add_volume(TriangleMesh(test::box({0, 0, 5}, {1, 1, 6})));
    // Settings count filaments from 1, used_extruders from 0. The first part now uses filament 2
    // and the added one, without a setting, filament 1.
    EXPECT_EQ(made->used_extruders(), (std::vector<unsigned int>{0, 1}));

    made->update_slicing_parameters();
    const ObjectSlicingParams& p = made->slicing_parameters();
    ASSERT_TRUE(p.valid);
    // With both filaments in use, the larger of their two minimum heights counts.
    EXPECT_DOUBLE_EQ(p.min_layer_height, 0.12);
    EXPECT_DOUBLE_EQ(p.object_top_z, 6);
    // Valid parameters are kept.
    made->slicing_parameters().layer_height = 0.3;
    // 0.3 differs from the configured 0.2, so working the parameters out again would overwrite it.
    made->update_slicing_parameters();
    EXPECT_DOUBLE_EQ(made->slicing_parameters().layer_height, 0.3);
}

TEST_F(ConfigFixture, HeightProfileIsKeptOnlyWhenItFitsTheObject) {
    const ObjectSlicingParams p = PrintObject::slicing_parameters(full, *object, 0.f);
    const HeightProfile fresh = height_profile_from_layer_ranges(p, object->layer_config_ranges);
    // A profile lists z and layer height in turn. To be kept it needs an even length, the object's
    // first layer height and a last z close to the top: 4.9995 passes for 5, 5.5 does not. The
    // result is true when the given profile was replaced, by the stored one if that fits and
    // otherwise by a fresh one.
    struct Case {
        const char* name;
        HeightProfile stored;
        HeightProfile given;
        bool replaced;
        HeightProfile expected;
    };
    const HeightProfile near{0, 0.2, 4.9995, 0.1};
    const std::vector<Case> cases{
        {"stored copied and kept", near, {}, true, near},
        {"given kept", {}, near, false, near},
        {"odd length", {}, {0, 0.2, 5}, true, fresh},
        {"other first layer", {}, {0, 0.25, 5, 0.1}, true, fresh},
        {"too tall", {}, {0, 0.2, 5.5, 0.1}, true, fresh},
        {"nothing stored", {}, {}, true, fresh},
    };
    for (const Case& c : cases) {
        object->layer_height_profile.values = c.stored;
        HeightProfile profile = c.given;
        EXPECT_EQ(PrintObject::refresh_layer_height_profile(*object, p, profile), c.replaced)
            << c.name;
        EXPECT_EQ(profile, c.expected) << c.name;
    }
}

TEST(SupportTypes, AutomaticAndPresetNames) {
    EXPECT_TRUE(is_auto_support_type(stNormalAuto));
    EXPECT_TRUE(is_auto_support_type(stTreeAuto));
    EXPECT_FALSE(is_auto_support_type(stNormal));
    EXPECT_FALSE(is_auto_support_type(stTree));
}

} // namespace
} // namespace Plyvex
