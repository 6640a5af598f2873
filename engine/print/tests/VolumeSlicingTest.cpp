/*
 * Slices real cube meshes and checks the areas that end up in each print region. The fixture's
 * slice() runs the whole chain: it builds the region set from the object's volumes, slices the
 * volumes at the given heights, then assigns the slices to regions. Tests add volumes and change
 * settings before calling it. Others call one step directly, such as slicing within height ranges,
 * and two plain tests check the slicing options and the count of solid bottom layers for spiral
 * printing.
 */
#include "engine/print/VolumeSlicing.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/slicing/tests/AreaSums.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Plyvex {
namespace {

using testing_support::mm2;

// Computes each height from its index rather than by repeated adding, so rounding errors do not
// pile up.
std::vector<float> heights(float first, float step, size_t count) {
    std::vector<float> zs;
    for (size_t i = 0; i < count; ++i)
        zs.push_back(first + step * float(i));
    return zs;
}

// An object with one placement whose volumes the tests add, sliced through
// its region set.
struct VolumeSlicingFixture : ::testing::Test {
    Model model;
    // Initialised from model, so model has to stay declared above it.
    ModelObject* object = model.add_object();
    PrintRegionConfig defaults;
    PrintConfig print_config;
    PrintObjectConfig object_config;
    ObjectRegionSet set;
    const std::function<void()> no_cancel = [] {};

    VolumeSlicingFixture() {
        object->add_instance();
        print_config.resolution.value = 0.01;
        // 100 percent means no scaling, so the areas in the other tests are those of the plain
        // cubes.
        print_config.filament_shrink.values = {100.};
    }

    // The cube is placed by its centre: side 10 at z 5 reaches from z 0 to 10.
    ModelVolume* add_cube(float side, const Vec3f& centre,
                          ModelVolumeType type = ModelVolumeType::MODEL_PART) {
        return object->add_volume(TriangleMesh(test::cube(side, centre)), type);
    }
    // Returns void because ASSERT_TRUE needs that. A failure ends this helper but not the test
    // that called it.
    static void set_option(ModelVolume* volume, const char* key, const char* value) {
        ASSERT_TRUE(settings_set_option_text(&volume->config, key, value));
    }
    // Per region, per z, the region's slices.
    std::vector<std::vector<ExPolygons>> slice(const std::vector<float>& zs,
                                               const LayerConfigRanges& ranges = {}) {
        // Has to come first: the slicing reads set.ranges and the assignment reads the whole set.
        // Rebuilding it on each call picks up volumes and settings changed since the last one.
        build_object_region_set(set, object->volumes, build_layer_ranges(ranges), defaults,
                                Transform3d::Identity(), 1, 0, {});
        std::vector<VolumeSlices> volumes =
            slice_object_volumes(print_config, object_config, Transform3d::Identity(),
                                 object->volumes, set.ranges, zs, no_cancel);
        return assign_volume_slices_to_regions(print_config, set, zs, volumes, no_cancel);
    }
};

TEST_F(VolumeSlicingFixture, PartsSideBySideEachKeepTheirRegion) {
    add_cube(10, {0, 0, 5});
    // The different wall_loops gives this cube a region of its own; the test expects two regions.
    set_option(add_cube(10, {20, 0, 5}), "wall_loops", "5");
    const auto regions = slice(heights(0.5f, 1.f, 10));
    ASSERT_EQ(regions.size(), 2u);
    for (size_t r = 0; r < 2; ++r)
        for (size_t k = 0; k < 10; ++k)
            EXPECT_NEAR(test::net_area_sum(regions[r][k]) / mm2, 100, 1e-3)
                << "region " << r << " layer " << k;
}

TEST_F(VolumeSlicingFixture, NegativePartCutsAndModifierSplits) {
    add_cube(10, {0, 0, 5});
    add_cube(2, {0, 0, 5}, ModelVolumeType::NEGATIVE_VOLUME);
    // The upper half of the part's right side gets more walls.
    ModelVolume* modifier = add_cube(4, {4, 0, 8}, ModelVolumeType::PARAMETER_MODIFIER);
    set_option(modifier, "wall_loops", "6");
    // At 0.5 neither small cube is reached. At 5 the negative cube, z 4 to 6, removes 2 by 2,
    // leaving 96. At 9 the modifier, z 6 to 10, takes 12 from the part's 100, leaving 88.
    const auto regions = slice({0.5f, 5.f, 9.f});
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_NEAR(test::net_area_sum(regions[0][0]) / mm2, 100, 1e-3);
    EXPECT_TRUE(regions[1][0].empty());
    EXPECT_NEAR(test::net_area_sum(regions[0][1]) / mm2, 96, 1e-3);
    // The modifier reaches 2 mm over the part's side: only 3 mm by 4 mm lie inside.
    EXPECT_NEAR(test::net_area_sum(regions[0][2]) / mm2, 88, 1e-3);
    EXPECT_NEAR(test::net_area_sum(regions[1][2]) / mm2, 12, 1e-3);
}

TEST_F(VolumeSlicingFixture, FilamentShrinkScalesTheRegion) {
    add_cube(10, {0, 0, 5});
    struct Case {
        double shrink;
        double area;
    };
    // A shrink of 0 or less would blow the part up or mirror it: no scaling.
    for (const Case& c :
         {Case{100, 100}, Case{98, 100 / (0.98 * 0.98)}, Case{0, 100}, Case{-5, 100}}) {
        print_config.filament_shrink.values = {c.shrink};
        const auto regions = slice({5.f});
        EXPECT_NEAR(test::net_area_sum(regions[0][0]) / mm2, c.area, 1e-2) << "shrink " << c.shrink;
    }
}

TEST_F(VolumeSlicingFixture, MirroredVolumeStillSlicesSolid) {
    ModelVolume* part = add_cube(10, {0, 0, 5});
    Transform3d mirror = Transform3d::Identity();
    // Negating x turns the winding of the facets around, yet the cross-section must stay a solid
    // 10 by 10. The cube is centred on x 0, so its outline does not move.
    mirror.linear()(0, 0) = -1;
    part->set_transformation_matrix(mirror);
    const auto regions = slice({5.f});
    EXPECT_NEAR(test::net_area_sum(regions[0][0]) / mm2, 100, 1e-3);
}

TEST_F(VolumeSlicingFixture, NoHeightsGiveNoVolumeSlices) {
    add_cube(10, {0, 0, 5});
    // Builds the set directly because slice() would go on to the assignment. Without heights the
    // result is an empty list, not one empty entry per volume.
    build_object_region_set(set, object->volumes, build_layer_ranges({}), defaults,
                            Transform3d::Identity(), 1, 0, {});
    EXPECT_TRUE(slice_object_volumes(print_config, object_config, Transform3d::Identity(),
                                     object->volumes, set.ranges, {}, no_cancel)
                    .empty());
}

TEST_F(VolumeSlicingFixture, VolumeInTwoRangesIsSlicedOnlyInsideThem) {
    ModelVolume* part = add_cube(20, {0, 0, 10});
    const std::vector<float> zs = heights(1.f, 1.f, 19);
    const auto slices = slice_model_volume_in_ranges(
        *part, zs, {{0, 5}, {10, 20}},
        volume_slice_options(print_config, object_config, Transform3d::Identity()), no_cancel);
    ASSERT_EQ(slices.size(), zs.size());
    for (size_t k = 0; k < zs.size(); ++k) {
        // The ranges include their lower end and exclude the upper: z 5 is empty, z 10 is sliced.
        // The result still has one entry per height, so indices match zs.
        const bool inside = zs[k] < 5 || zs[k] >= 10;
        EXPECT_NEAR(test::net_area_sum(slices[k]) / mm2, inside ? 400 : 0, 1e-3) << "z " << zs[k];
    }
}

TEST(VolumeSliceOptions, FollowTheObjectAndPrintSettings) {
    PrintConfig print_config;
    PrintObjectConfig object_config;
    struct Case {
        double resolution;
        SlicingMode mode;
        double tolerance;
        LoopMode loop_mode;
    };
    // A resolution of 0.01 gives a quarter of it, 0.0025, as tolerance, while 0.001 gives 0 and
    // not 0.00025. The slicing mode sets both loop modes alike.
    for (const Case& c : {Case{0.01, smRegular, 0.0025, LoopMode::AsSliced},
                          Case{0.001, smEvenOdd, 0, LoopMode::EvenOdd},
                          Case{0.01, smCloseHoles, 0.0025, LoopMode::AllOuter}}) {
        print_config.resolution.value = c.resolution;
        object_config.slicing_mode.value = c.mode;
        const MeshSliceExOptions options =
            volume_slice_options(print_config, object_config, Transform3d::Identity());
        EXPECT_EQ(options.simplify_tolerance, c.tolerance) << c.resolution;
        EXPECT_EQ(options.loop_mode, c.loop_mode) << int(c.mode);
        EXPECT_EQ(options.lower_loop_mode, c.loop_mode) << int(c.mode);
    }
}

TEST(SpiralBottomLayers, RiseUntilTheBottomShellThickness) {
    PrintRegionConfig region;
    region.bottom_shell_layers.value = 3;
    region.bottom_shell_thickness.value = 1.0;
    // The heights are 0.1, 0.3, 0.5, 0.7, 0.9, 1.1 and so on. Three layers are asked for, but the
    // thickness of 1.0 raises the count to the five heights below it. A list of four heights caps
    // it at 4, and a thickness of 0 leaves the plain count of 3.
    EXPECT_EQ(spiral_bottom_layer_count(region, heights(0.1f, 0.2f, 10)), 5u);
    EXPECT_EQ(spiral_bottom_layer_count(region, heights(0.1f, 0.2f, 4)), 4u);
    region.bottom_shell_thickness.value = 0;
    EXPECT_EQ(spiral_bottom_layer_count(region, heights(0.1f, 0.2f, 10)), 3u);
}

} // namespace
} // namespace Plyvex
