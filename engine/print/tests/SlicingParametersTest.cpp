/*
 * Tests the layer height rules of an object: the parameters derived from print and object config,
 * and the height profiles built on them. A profile is a flat list of z and height in turn; it can
 * come from layer ranges, from the slopes of a mesh or from smoothing another profile, and
 * layer_intervals_from_height_profile turns it into bottom and top pairs. The parameters are
 * computed first, since each of these functions takes its limits and first layer from them.
 */
#include "engine/print/SlicingParameters.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Plyvex {
namespace {

// One 0.4 mm nozzle whose filament leaves both height limits at 0, layers
// of 0.2 over a first layer of 0.3.
struct Configs {
    // Print and object settings stay separate, as from_config takes them. A test changes a value
    // and calls params() again; parameters obtained earlier keep their values.
    PrintConfig print;
    PrintObjectConfig object;

    Configs() {
        print.nozzle_diameter.values = {0.4};
        print.min_layer_height.values = {0};
        print.max_layer_height.values = {0};
        print.initial_layer_print_height.value = 0.3;
        print.independent_support_layer_height.value = false;
        object.layer_height.value = 0.2;
        object.raft_layers.value = 0;
        object.enable_support.value = false;
        object.enforce_support_layers.value = 0;
        object.support_filament.value = 1;
        object.support_interface_filament.value = 1;
        object.support_top_z_distance.value = 0;
        object.support_bottom_z_distance.value = 0;
        object.raft_contact_distance.value = 0;
        object.support_type.value = stNormalAuto;
        object.support_style.value = smsDefault;
    }
    ObjectSlicingParams params(double height = 10) const {
        return ObjectSlicingParams::from_config(print, object, height, {1});
    }
};

TEST(SlicingParams, LimitsRaftAndGaps) {
    Configs c;
    ObjectSlicingParams p = c.params();
    EXPECT_TRUE(p.valid);
    // With both nozzle limits at 0 the minimum falls back to 0.07 and the maximum to three
    // quarters of the nozzle diameter.
    EXPECT_DOUBLE_EQ(p.min_layer_height, 0.07);
    EXPECT_DOUBLE_EQ(p.max_layer_height, 0.75 * 0.4);
    EXPECT_DOUBLE_EQ(p.first_layer_height, 0.3);
    EXPECT_DOUBLE_EQ(p.object_first_layer_height, 0.3);
    // There is neither support nor a raft here; the raft rows below expect 0.3 instead.
    EXPECT_EQ(p.max_support_layer_height, 0);
    EXPECT_EQ(p.object_bottom_z, 0);
    EXPECT_EQ(p.object_top_z, 10);
    EXPECT_TRUE(p.interface_soluble);
    EXPECT_FALSE(p.has_raft());

    // The topmost interface layer is the contact layer, so interface_top lies one layer below
    // contact_top. Four raft layers: two base layers end at 0.6, one interface layer at 0.9 and
    // the contact layer at 1.2. A single layer is the contact layer itself, which leaves the other
    // two tops at 0.
    struct Raft {
        int layers;
        uint64_t base, interface;
        double base_top, interface_top, contact_top;
    };
    // Raft heights: 0.75 x 0.4 nozzle = 0.3 each; the first layer 0.3 too.
    const Raft rafts[] = {
        {1, 0, 1, 0, 0, 0.3},
        {3, 1, 2, 0.3, 0.6, 0.9},
        {4, 2, 2, 0.6, 0.9, 1.2},
    };
    for (const Raft& r : rafts) {
        c.object.raft_layers.value = r.layers;
        p = c.params();
        EXPECT_EQ(p.raft_base_layer_count, r.base) << r.layers;
        EXPECT_EQ(p.raft_interface_layer_count, r.interface) << r.layers;
        EXPECT_NEAR(p.raft_base_top, r.base_top, 1e-12) << r.layers;
        EXPECT_NEAR(p.raft_interface_top, r.interface_top, 1e-12) << r.layers;
        EXPECT_NEAR(p.raft_contact_top, r.contact_top, 1e-12) << r.layers;
        // On a raft the 0.3 first layer belongs to the raft, so the object starts with its normal
        // 0.2 layers.
        EXPECT_DOUBLE_EQ(p.object_first_layer_height, 0.2) << r.layers;
        // The contact distance is 0, so the object stands directly on the contact layer.
        EXPECT_NEAR(p.object_bottom_z, r.contact_top, 1e-12) << r.layers;
        EXPECT_NEAR(p.object_top_z, r.contact_top + 10, 1e-12) << r.layers;
        EXPECT_DOUBLE_EQ(p.max_support_layer_height, 0.3) << r.layers;
    }
    // Back to no raft, so that the gap rows differ only in their own settings.
    c.object.raft_layers.value = 0;

    struct Gaps {
        const char* name;
        double top, bottom;
        SupportType type;
        SupportMaterialStyle style;
        bool independent;
        double support_to_object, object_to_support;
    };
    const Gaps gaps[] = {
        {"rounded to whole layers", 0.25, 0.13, stNormalAuto, smsDefault, false, 0.2, 0.2},
        {"kept as they are", 0.25, 0.13, stNormalAuto, smsDefault, true, 0.25, 0.13},
        {"soluble interface: none", 0, 0.13, stNormalAuto, smsDefault, false, 0, 0},
        {"slim tree: set all the same", 0, 0.13, stTree, smsTreeSlim, false, 0, 0.2},
    };
    // Rounding is to the nearest whole 0.2 layer: 0.25 is 1.25 layers and 0.13 is 0.65, so both
    // become 0.2. Independent support layer heights leave the distances as set. A top distance of
    // 0 also removes the lower gap, except for the slim tree, where 0.13 is still rounded to 0.2.
    for (const Gaps& g : gaps) {
        c.object.support_top_z_distance.value = g.top;
        c.object.support_bottom_z_distance.value = g.bottom;
        c.object.support_type.value = g.type;
        c.object.support_style.value = g.style;
        // Each row sets all five values, so none is inherited from the row before.
        c.print.independent_support_layer_height.value = g.independent;
        p = c.params();
        EXPECT_NEAR(p.support_to_object_gap, g.support_to_object, 1e-12) << g.name;
        EXPECT_NEAR(p.object_to_support_gap, g.object_to_support, 1e-12) << g.name;
    }
}

TEST(SlicingParams, LayerIntervals) {
    Configs c;
    const ObjectSlicingParams p = c.params(0.95);
    // No profile: layers of the smallest height after the first one; a layer
    // whose middle would reach the top is left out.
    const std::vector<double> plain = layer_intervals_from_height_profile(p, {});
    ASSERT_EQ(plain.size() % 2, 0u);
    EXPECT_EQ(plain[0], 0);
    EXPECT_DOUBLE_EQ(plain[1], 0.3);
    EXPECT_NEAR(plain[3] - plain[2], 0.07, 1e-12);
    // Here the last layer runs from 0.86 to 0.93 with its middle at 0.895. The next middle would
    // be 0.965, above the object's 0.95.
    EXPECT_LT((plain[plain.size() - 2] + plain.back()) / 2, 0.95);
    EXPECT_GE(plain.back() + 0.07 / 2, 0.95);

    // The profile goes on to 1.0, but a layer from 0.9 to 1.1 would have its middle above 0.95, so
    // four layers remain.
    const std::vector<double> fixed =
        layer_intervals_from_height_profile(p, {0, 0.3, 0.3, 0.3, 0.3, 0.2, 1.0, 0.2});
    const std::vector<double> expected{0, 0.3, 0.3, 0.5, 0.5, 0.7, 0.7, 0.9};
    ASSERT_EQ(fixed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(fixed[i], expected[i], 1e-9) << i;

    // Two points at one z: the height steps there instead of dividing by zero.
    const std::vector<double> step =
        layer_intervals_from_height_profile(p, {0.5, 0.2, 0.5, 0.3, 2, 0.3});
    ASSERT_GE(step.size(), 4u);
    // The second layer starts at 0.3, below the first profile point, and takes that point's height
    // of 0.2.
    EXPECT_NEAR(step[3] - step[2], 0.2, 1e-12);
    for (double v : step)
        EXPECT_TRUE(std::isfinite(v));

    // The first list ends in a z without a height, the second has heights of 0.
    for (const HeightProfile& bad : std::vector<HeightProfile>{{0, 0.2, 0.5}, {0, 0, 1, 0}}) {
        EXPECT_THROW(layer_intervals_from_height_profile(p, bad), InvalidArgument);
    }
    ObjectSlicingParams no_minimum = p;
    // Without a profile the minimum height is the step itself, and a step of 0 would never reach
    // the top.
    no_minimum.min_layer_height = 0;
    EXPECT_THROW(layer_intervals_from_height_profile(no_minimum, {}), InvalidArgument);
}

// A profile of heights the printer cannot make (a project's 0.0001 mm, 5 mm) is held
// to the printer's layer height limits, so a 20 mm object stays at a few hundred layers.
TEST(SlicingParams, ProfileHeightsAreHeldToTheLimits) {
    Configs c;
    const ObjectSlicingParams p = c.params(20);
    // The numbers below rest on these two limits, so the test stops here if they differ.
    ASSERT_DOUBLE_EQ(p.min_layer_height, 0.07);
    ASSERT_DOUBLE_EQ(p.max_layer_height, 0.3);
    const std::vector<double> thin =
        layer_intervals_from_height_profile(p, {0, 0.0001, 20, 0.0001});
    // Unlimited, 0.0001 mm layers would number 200000. The bound is 285 + 2 = 287; the two extra
    // leave room for the first layer and rounding.
    EXPECT_LE(thin.size() / 2, size_t(20 / 0.07) + 2);
    // Starts at the second pair because the first layer keeps its own height of 0.3 whatever the
    // profile says.
    for (size_t i = 2; i + 1 < thin.size(); i += 2)
        EXPECT_NEAR(thin[i + 1] - thin[i], 0.07, 1e-9) << i;
    const std::vector<double> thick = layer_intervals_from_height_profile(p, {0, 5, 20, 5});
    for (size_t i = 2; i + 1 < thick.size(); i += 2)
        EXPECT_NEAR(thick[i + 1] - thick[i], 0.3, 1e-9) << i;
}

TEST(SlicingParams, ProfilesFromRangesAndTheFixedTest) {
    Configs c;
    ObjectSlicingParams p = c.params(4.0);
    const HeightProfile plain = height_profile_from_layer_ranges(p, {});
    // Two points at z 0.3 make the step from the first layer's height to the layer height.
    EXPECT_EQ(plain, (HeightProfile{0, 0.3, 0.3, 0.3, 0.3, 0.2, 4.0, 0.2}));
    EXPECT_TRUE(height_profile_is_fixed(p, plain));

    ObjectSlicingParams equal = p;
    // With the first layer as high as the others there is no step, and two points describe the
    // object.
    equal.object_first_layer_height = 0.2;
    const HeightProfile flat = height_profile_from_layer_ranges(equal, {});
    EXPECT_EQ(flat, (HeightProfile{0, 0.2, 4.0, 0.2}));
    EXPECT_TRUE(height_profile_is_fixed(equal, flat));

    // The later range starts where the earlier one ends.
    LayerConfigRanges ranges;
    // The ranges overlap from 1.5 to 2. The earlier one keeps that part, the later one is cut to 2
    // to 3, and outside both the height is 0.2 again.
    ranges[{1, 2}].config.set_from_text("layer_height", "0.1");
    ranges[{1.5, 3}].config.set_from_text("layer_height", "0.25");
    const HeightProfile ranged = height_profile_from_layer_ranges(p, ranges);
    const HeightProfile expected{0, 0.3, 0.3, 0.3,  0.3, 0.2,  1, 0.2, 1,   0.1,
                                 2, 0.1, 2,   0.25, 3,   0.25, 3, 0.2, 4.0, 0.2};
    ASSERT_EQ(ranged.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(ranged[i], expected[i], 1e-12) << i;
    EXPECT_FALSE(height_profile_is_fixed(p, ranged));
    // Neither is fixed: one stays at 0.3 above the first layer, where 0.2 is configured, the other
    // slopes from 0.3 to 0.2 without a step.
    EXPECT_FALSE(height_profile_is_fixed(p, {0, 0.3, 0.3, 0.3, 4.0, 0.3}));
    EXPECT_FALSE(height_profile_is_fixed(p, {0, 0.3, 4.0, 0.2}));
}

TEST(SlicingParams, SmoothingStaysWithinTheLimits) {
    Configs c;
    const ObjectSlicingParams p = c.params(4.0);
    const HeightProfile stepped{0, 0.3, 0.3, 0.3, 0.3, 0.1, 1, 0.1, 1.2, 0.3, 2, 0.3, 2.2, 0.1};
    const HeightProfile radius0 = gaussian_smooth_height_profile(stepped, p, {0, false});
    // A radius of 0 gives the same result as a radius of 1.
    EXPECT_EQ(radius0, gaussian_smooth_height_profile(stepped, p, {1, false}));
    const HeightProfile smooth = gaussian_smooth_height_profile(stepped, p, {3, false});
    const HeightProfile kept = gaussian_smooth_height_profile(stepped, p, {3, true});
    ASSERT_EQ(smooth.size(), stepped.size());
    // The first layer stays; the z values stay.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(smooth[i], stepped[i]);
    // Returning the input unchanged would pass each of the limit checks, so at least one height
    // has to move.
    bool changed = false;
    for (size_t i = 4; i < stepped.size(); i += 2) {
        EXPECT_EQ(smooth[i], stepped[i]);
        EXPECT_GE(smooth[i + 1], p.min_layer_height);
        EXPECT_LE(smooth[i + 1], p.max_layer_height);
        // With the flag set, smoothing may lower a height but never raise it.
        EXPECT_LE(kept[i + 1], stepped[i + 1]);
        changed |= std::abs(smooth[i + 1] - stepped[i + 1]) > 1e-6;
    }
    EXPECT_TRUE(changed);
    // Too short to smooth.
    const HeightProfile short_profile{0, 0.3, 0.3, 0.3, 0.3, 0.1, 1, 0.3};
    // Two of the four points belong to the first layer; the two that are left come back as they
    // were.
    EXPECT_EQ(gaussian_smooth_height_profile(short_profile, p, {3, false}), short_profile);
}

TEST(SlicingParams, AdaptiveProfileFollowsTheSlopes) {
    Configs c;
    // Equal to the layer height, so the object's first layer is 0.2 both on a raft and without
    // one.
    c.print.initial_layer_print_height.value = 0.2;
    struct Case {
        const char* name;
        TriangleMesh mesh;
        int raft_layers;
    };
    const std::vector<Case> cases{{"walls", TriangleMesh(test::cube(4, {0, 0, 2})), 0},
                                  {"walls on a raft", TriangleMesh(test::cube(4, {0, 0, 2})), 2},
                                  {"shallow slopes", TriangleMesh(test::pyramid(40, 4)), 0}};
    std::vector<double> mean_heights;
    for (const Case& k : cases) {
        // A new model per case, so that meshes do not add up.
        Model model;
        ModelObject* object = model.add_object();
        object->add_instance();
        object->add_volume(k.mesh);
        c.object.raft_layers.value = k.raft_layers;
        const ObjectSlicingParams p = c.params(4.0);
        const HeightProfile profile = adaptive_layer_height_profile(p, *object, 0.5f);
        const double first = p.object_first_layer_height;
        ASSERT_GE(profile.size(), 6u) << k.name;
        ASSERT_EQ(profile.size() % 2, 0u) << k.name;
        EXPECT_EQ(profile[0], 0) << k.name;
        EXPECT_EQ(profile[1], first) << k.name;
        // Without a raft the first layer takes two points, at 0 and at its top; on a raft it takes
        // only the one at 0.
        const size_t start = p.has_raft() ? 2 : 4;
        if (!p.has_raft()) {
            EXPECT_EQ(profile[2], first) << k.name;
            EXPECT_EQ(profile[3], first) << k.name;
        }
        EXPECT_NEAR(profile[profile.size() - 2], p.object_print_height(), 1e-9) << k.name;
        double z = first;
        // The last pair is left out: it is placed at the object's height, not at the running sum.
        // Each other point lies at the sum of the heights before it, so it marks the bottom of the
        // layer with its height.
        for (size_t i = start; i + 2 < profile.size(); i += 2) {
            EXPECT_NEAR(profile[i], z, 1e-9) << k.name << " " << i;
            // profile[i - 1] is the height of the previous point.
            EXPECT_LE(std::abs(profile[i + 1] - profile[i - 1]), 0.04 + 1e-6) << k.name << " " << i;
            EXPECT_GE(profile[i + 1], p.min_layer_height - 1e-6) << k.name;
            EXPECT_LE(profile[i + 1], p.max_layer_height + 1e-6) << k.name;
            z += profile[i + 1];
        }
        // A rough mean, height over number of points, good enough for comparing the cases.
        mean_heights.push_back(4.0 / double(profile.size() / 2));
    }
    // Vertical walls allow the largest layers, reached 0.04 mm at a time.
    const HeightProfile walls = [&] {
        Model model;
        ModelObject* object = model.add_object();
        object->add_instance();
        object->add_volume(TriangleMesh(test::cube(4, {0, 0, 2})));
        c.object.raft_layers.value = 0;
        return adaptive_layer_height_profile(c.params(4.0), *object, 0.5f);
    }();
    // Index 5 is the height of the third point, the first after the two of the first layer: 0.2 +
    // 0.04. Two steps later 0.32 would exceed the maximum, so 0.3 is expected.
    EXPECT_NEAR(walls[5], 0.24, 1e-6);
    EXPECT_NEAR(walls[7], 0.28, 1e-6);
    EXPECT_NEAR(walls[9], 0.3, 1e-6);
    EXPECT_GT(mean_heights[0], mean_heights[2]);
}

} // namespace
} // namespace Plyvex
