// Support generation parameters derived from the settings, classic and tree.

#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

namespace Plyvex::support_test {
namespace {

// Two nozzles and two filaments with different values, so that a result reveals which entry it
// came from: 0.4 mm and insoluble for the first, 0.6 mm and soluble for the second. The filament
// settings count from 1, so the value 2 picks the second entry.
struct ParamsScene {
    SupportStack stack;
    ParamsScene() {
        stack.print.config().nozzle_diameter.values = {0.4, 0.6};
        stack.print.config().filament_soluble.values = {0, 1};
        stack.print.config().min_layer_height.values = {0.08, 0.06};
        stack.build_layers({{rect(0, 0, 10, 10)}, {rect(0, 0, 10, 10)}}, 0.2);
    }
    PrintObjectConfig& config() { return stack.object->config(); }
    // Slicing parameters are derived anew before each construction, because the test changes
    // settings such as the raft layer count or the top gap after the scene was built.
    SupportGenParams make(SupportGenVariant variant) {
        stack.update_slicing();
        return SupportGenParams(*stack.object, variant);
    }
};

// Inheriting the scene lets a test body call config() and make() directly.
struct ParamsFixture : ParamsScene, ::testing::Test {};

TEST_F(ParamsFixture, RulesAsATable) {
    using Variant = SupportGenVariant;
    // One row: `set` changes settings on a fresh scene, and `check` receives the parameters both
    // generators derive from those same settings. A row that concerns one generator leaves the
    // other argument unnamed.
    struct Case {
        const char* name;
        std::function<void(PrintObjectConfig&)> set;
        std::function<void(const SupportGenParams& classic, const SupportGenParams& tree)> check;
    };
    const Case cases[] = {
        {"R1 R3 defaults", [](PrintObjectConfig&) {},
         [](const SupportGenParams& c, const SupportGenParams& t) {
             // The fixture's top gap is 0.2 mm, so it is not zero. Two interface layers are set at
             // top and bottom, and each count comes out one lower, at 1.
             EXPECT_FALSE(c.zero_top_gap);
             EXPECT_TRUE(t.has_top_interface && t.has_bottom_interface);
             EXPECT_EQ(t.top_interface_count, 1u);
             EXPECT_EQ(t.bottom_interface_count, 1u);
             EXPECT_EQ(t.top_base_interface_count + t.bottom_base_interface_count, 0u);
         }},
        {"R3 bottom -1 takes the top count",
         [](PrintObjectConfig& c) {
             c.support_interface_top_layers.value = 3;
             c.support_interface_bottom_layers.value = -1;
         },
         [](const SupportGenParams&, const SupportGenParams& t) {
             // The top setting of 3 gives 2, and -1 at the bottom copies that setting, so it gives
             // 2 as well instead of a count below zero.
             EXPECT_EQ(t.top_interface_count, 2u);
             EXPECT_EQ(t.bottom_interface_count, 2u);
         }},
        {"R2 R3 soluble interface, 5 layers",
         [](PrintObjectConfig& c) {
             // Interface filament 2 is soluble and base filament 1 is not, which is the
             // combination that brings in base interface layers.
             c.support_top_z_distance.value = 0;
             c.support_interface_filament.value = 2;
             c.support_filament.value = 1;
             c.support_interface_top_layers.value = 5;
         },
         [](const SupportGenParams& c, const SupportGenParams& t) {
             EXPECT_TRUE(c.zero_top_gap);
             EXPECT_TRUE(t.soluble_interface_insoluble_base);
             // Two base interface layers for a setting of 5; the row below expects one for a
             // setting of 3.
             EXPECT_EQ(t.top_base_interface_count, 2u);
             EXPECT_FALSE(t.same_support_filament);
         }},
        {"R3 soluble interface, 3 layers",
         [](PrintObjectConfig& c) {
             c.support_top_z_distance.value = 0;
             // The support filament stays at 0 here, and the base still counts as insoluble.
             c.support_interface_filament.value = 2;
             c.support_interface_top_layers.value = 3;
         },
         [](const SupportGenParams&, const SupportGenParams& t) {
             EXPECT_EQ(t.top_base_interface_count, 1u);
         }},
        {"R4 R9 no top interface: base flow and density",
         [](PrintObjectConfig& c) {
             c.support_interface_top_layers.value = 0;
             c.support_interface_filament.value = 2;
         },
         [](const SupportGenParams& c, const SupportGenParams& t) {
             // Filament 2 would bring the 0.6 mm nozzle; the 0.4 mm expected here shows that the
             // classic interface flow is taken from the base instead.
             EXPECT_EQ(c.interface_flow.width(), c.base_flow.width());
             EXPECT_EQ(c.interface_flow.nozzle_diameter(), 0.4f);
             EXPECT_EQ(c.interface_density, c.base_density);
             EXPECT_EQ(c.interface_spacing, c.base_spacing);
             // The tree keeps its interface spacing and the interface filament's raft flow.
             EXPECT_NE(t.interface_spacing, t.base_spacing);
             EXPECT_EQ(t.raft_interface_flow.nozzle_diameter(), 0.6f);
         }},
        {"R5 thick bridges give a round bottom interface strand",
         [](PrintObjectConfig& c) { c.thick_bridges.value = true; },
         [](const SupportGenParams& c, const SupportGenParams&) {
             // The round strand is as wide as the 0.4 mm nozzle, and its spacing is 0.05 mm more
             // than that width.
             EXPECT_TRUE(c.bottom_interface_flow.bridge());
             EXPECT_FLOAT_EQ(c.bottom_interface_flow.width(), 0.4f);
             EXPECT_FLOAT_EQ(c.bottom_interface_flow.spacing(), 0.45f);
         }},
        {"R6 filaments", [](PrintObjectConfig& c) { c.support_filament.value = 2; },
         [](const SupportGenParams& c, const SupportGenParams&) {
             // The interface filament stays at 0 while the base uses 2, so the two differ.
             EXPECT_FALSE(c.same_support_filament);
         }},
        {"R7 smallest support layer height", [](PrintObjectConfig&) {},
         [](const SupportGenParams& c, const SupportGenParams& t) {
             // The smaller of the two nozzles' minimum heights, 0.08 and 0.06, wins for both
             // generators.
             EXPECT_DOUBLE_EQ(c.min_support_layer_height, 0.06);
             EXPECT_DOUBLE_EQ(t.min_support_layer_height, 0.06);
         }},
        {"R8 angles in single precision", [](PrintObjectConfig& c) { c.support_angle.value = 30; },
         [](const SupportGenParams& c, const SupportGenParams&) {
             // The comparison is exact, so the expected value is computed in float and in this
             // order; double arithmetic could differ in the last bit. The interface runs at 30 +
             // 90 = 120 degrees.
             const float pi = std::numbers::pi_v<float>;
             EXPECT_EQ(c.base_angle, 30.f * pi / 180.f);
             EXPECT_EQ(c.interface_angle, 120.f * pi / 180.f);
         }},
        {"R10 gyroid: classic keeps it, tree goes by density",
         [](PrintObjectConfig& c) { c.support_base_pattern.value = smpGyroid; },
         [](const SupportGenParams& c, const SupportGenParams& t) {
             // The base density at the fixture's 2.5 mm spacing does not exceed 0.95, so the tree
             // gets ipSupportBase whatever pattern is set.
             EXPECT_EQ(c.base_pattern, ipGyroid);
             EXPECT_EQ(t.base_pattern, ipSupportBase);
         }},
        {"R10 dense base is rectilinear",
         [](PrintObjectConfig& c) { c.support_base_pattern_spacing.value = 0; },
         [](const SupportGenParams& c, const SupportGenParams& t) {
             // A spacing of 0 leaves no gap between lines, so the density is exactly 1. That is
             // above the 0.95 limit, and both generators switch to ipZigZag.
             EXPECT_EQ(c.base_density, 1.);
             EXPECT_EQ(c.base_pattern, ipZigZag);
             EXPECT_EQ(t.base_pattern, ipZigZag);
         }},
        {"R11 grid: classic grid, tree the interface pattern",
         [](PrintObjectConfig& c) { c.support_interface_pattern.value = smipGrid; },
         [](const SupportGenParams& c, const SupportGenParams& t) {
             EXPECT_EQ(c.contact_pattern, ipGrid);
             // The tree is compared with its own interface pattern rather than a fixed value,
             // since the grid choice does not carry over to its contacts.
             EXPECT_EQ(t.contact_pattern, t.interface_pattern);
         }},
        {"R11 auto with a zero gap is concentric",
         [](PrintObjectConfig& c) { c.support_top_z_distance.value = 0; },
         [](const SupportGenParams& c, const SupportGenParams& t) {
             EXPECT_EQ(c.contact_pattern, ipConcentric);
             EXPECT_EQ(t.contact_pattern, ipConcentric);
         }},
        {"R12 double wall branch area",
         [](PrintObjectConfig& c) { c.tree_support_branch_diameter_double_wall.value = 2; },
         [](const SupportGenParams& c, const SupportGenParams&) {
             // A diameter of 2 mm is a radius of 1 mm, or 1e6 scaled units, so the area is pi *
             // 1e12 square units. The tolerance of 1e3 is only 1e-9 square millimetres.
             EXPECT_NEAR(c.double_wall_branch_area, std::numbers::pi * 1e12, 1e3);
         }},
    };
    // Each row gets its own scene so that settings from one row cannot leak into the next; the
    // trace names the row in any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParamsScene fresh;
        c.set(fresh.config());
        c.check(fresh.make(Variant::Classic), fresh.make(Variant::Tree));
    }
}

TEST(SupportPatternByDensity, SwitchesAboveNinetyFivePercent) {
    EXPECT_EQ(support_pattern_by_density(0.95), ipSupportBase);
    // nextafter gives the smallest double above 0.95, which pins the limit as exclusive: 0.95
    // itself still gets the sparse pattern.
    EXPECT_EQ(support_pattern_by_density(std::nextafter(0.95, 1.)), ipZigZag);
    EXPECT_EQ(support_pattern_by_density(0.2), ipSupportBase);
}

TEST_F(ParamsFixture, RaftAnglesOfTheTree) {
    const float pi = std::numbers::pi_v<float>;
    // No raft layers are set yet, so both raft angles stay at zero.
    SupportGenParams plain = make(SupportGenVariant::Tree);
    EXPECT_EQ(plain.raft_first_layer_angle, 0.f);
    EXPECT_EQ(plain.raft_interface_angle, 0.f);
    // 4 raft layers: 2 base and 2 interface layers; 5: 2 base and 3 interface layers.
    config().raft_layers.value = 4;
    const SupportGenParams even = make(SupportGenVariant::Tree);
    // The angles below depend on the split into base and interface layers, so the test stops here
    // if the split is not the expected one.
    ASSERT_EQ(stack.object->slicing_parameters().raft_base_layer_count, 2u);
    EXPECT_EQ(even.raft_first_layer_angle, even.interface_angle);
    EXPECT_EQ(even.raft_base_angle, even.base_angle);
    // An even number of interface layers turns the raft interface by 90 degrees and an odd number
    // does not: 2 layers here are turned, while the 3 layers of the five-layer raft are not.
    EXPECT_EQ(even.raft_interface_angle, even.interface_angle + pi / 2);
    config().raft_layers.value = 5;
    EXPECT_EQ(make(SupportGenVariant::Tree).raft_interface_angle, even.interface_angle);
    // 3 raft layers: 1 base layer.
    config().raft_layers.value = 3;
    const SupportGenParams one = make(SupportGenVariant::Tree);
    // The only base layer is also the first layer, so it takes the base angle and raft_base_angle
    // stays unset at 0. The remaining 2 interface layers are an even number, so they are turned.
    EXPECT_EQ(one.raft_first_layer_angle, one.base_angle);
    EXPECT_EQ(one.raft_base_angle, 0.f);
    EXPECT_EQ(one.raft_interface_angle, one.interface_angle + pi / 2);
    // 1 raft layer: one interface layer and no base.
    config().raft_layers.value = 1;
    const SupportGenParams single = make(SupportGenVariant::Tree);
    EXPECT_EQ(single.raft_first_layer_angle, pi / 2);
    EXPECT_EQ(single.raft_interface_angle, pi / 2);
    // The classic generator keeps no raft angles.
    EXPECT_EQ(make(SupportGenVariant::Classic).raft_first_layer_angle, 0.f);
}

} // namespace
} // namespace Plyvex::support_test
