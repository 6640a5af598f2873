// Bottom contacts snapping onto top contacts, and intermediate layers in
// uniform steps.

#include "engine/support/layered/IntermediateLayers.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/support/layered/BottomContacts.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex::support_test {
namespace {

// Checks how support heights are settled between contacts: first the snapping of a bottom contact
// onto a nearby top contact, then the placing of intermediate layers. Uniform steps divide the
// space between two contacts evenly under a largest height, and a top contact without a height of
// its own receives one of the steps. The other mode takes its heights from the object layers and
// ignores that limit. Placement returns new layers from the storage but also writes into the top
// contacts it is given.
TEST(BottomContactSnap, OntoCloseTopContactsWhileThickEnough) {
    SupportGenLayerStorage storage;
    const auto top_at = [&](double z) {
        SupportGenLayer& top = storage.allocate_unguarded(SupportGenLayerType::TopContact);
        top.print_z = z;
        return &top;
    };
    // These pointers are used again after more contacts are allocated, so the storage must not
    // move its records.
    const SupportGenLayerPtrs tops = {top_at(1.0), top_at(1.08)};
    struct Case {
        const char* name;
        double height;
        double print_z;
        double height_after;
    };
    const Case cases[] = {
        // 0.05 mm below: 0.16 - 0.05 = 0.11 > 0.1.
        {"0.16 mm snaps down", 0.16, 1.0, 0.11},
        // 0.12 - 0.05 = 0.07 is too thin; the contact 0.03 mm above takes it.
        {"0.12 mm snaps up", 0.12, 1.08, 0.15},
    };
    for (const Case& c : cases) {
        SupportGenLayer& contact = storage.allocate_unguarded(SupportGenLayerType::BottomContact);
        contact.print_z = 1.05;
        contact.height = c.height;
        snap_bottom_contact(contact, tops, 0, 0.1);
        // The underside stays put while the top moves: 1.05 - 0.16 = 0.89 = 1.0 - 0.11, and 1.05 -
        // 0.12 = 0.93 = 1.08 - 0.15.
        EXPECT_DOUBLE_EQ(contact.print_z, c.print_z) << c.name;
        EXPECT_NEAR(contact.height, c.height_after, 1e-12) << c.name;
    }
}

struct UniformStepsFixture : ::testing::Test {
    SupportStack stack;
    SupportGenLayerStorage storage;
    UniformStepsFixture() {
        // Selects uniform steps; each test builds its parameters after this. With the flag off the
        // layers would follow the object.
        stack.print.config().independent_support_layer_height.value = true;
        stack.build_layers(std::vector<ExPolygons>(15, {rect(0, 0, 10, 10)}));
        stack.object->slicing_parameters().max_support_layer_height = 0.3;
    }
    SupportGenLayer* contact(SupportGenLayerType kind, double print_z, double height) {
        SupportGenLayer& layer = storage.allocate_unguarded(kind);
        layer.print_z = print_z;
        layer.height = height;
        // A height of 0 puts the underside at print_z, the state of a top contact still waiting
        // for its height.
        layer.lower_z = print_z - height;
        return &layer;
    }
    // The placed layers between z 1.0 and 2.0 as (lower, top) pairs.
    std::vector<std::pair<double, double>> between(const SupportGenLayerPtrs& placed) {
        std::vector<std::pair<double, double>> out;
        // Drops layers placed below or above the tested span; the tolerance keeps those whose ends
        // miss 1.0 or 2.0 by rounding.
        for (const SupportGenLayer* l : placed)
            if (l->lower_z >= 1.0 - 1e-9 && l->print_z <= 2.0 + 1e-9)
                out.emplace_back(l->lower_z, l->print_z);
        return out;
    }
};

TEST_F(UniformStepsFixture, AMillimetreAtMostPointThreeGivesFourQuarters) {
    const SupportGenParams params(*stack.object, SupportGenVariant::Classic);
    // The span runs from top to top of the contacts, 1.0 to 2.0 mm, and not to the second one's
    // underside at 1.8 mm. 1.0 / 0.3 = 3.33 rounds up to 4 steps of 0.25 mm.
    const SupportGenLayerPtrs bottoms = {contact(SupportGenLayerType::BottomContact, 1.0, 0.2),
                                         contact(SupportGenLayerType::BottomContact, 2.0, 0.2)};
    const auto layers =
        between(place_intermediate_layers(*stack.object, params, bottoms, {}, storage));
    ASSERT_EQ(layers.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(layers[i].first, 1.0 + 0.25 * double(i), 1e-12);
        EXPECT_NEAR(layers[i].second - layers[i].first, 0.25, 1e-12);
    }
    // Compared exactly: the last layer must end on the contact's own height, not on a sum of steps
    // that may be off by rounding.
    EXPECT_EQ(layers.back().second, 2.0);
}

TEST_F(UniformStepsFixture, ATopContactAboveTakesOneStep) {
    const SupportGenParams params(*stack.object, SupportGenVariant::Classic);
    ASSERT_FALSE(params.zero_top_gap);
    // Independent heights: a new top contact has no height yet.
    SupportGenLayer* top = contact(SupportGenLayerType::TopContact, 2.0, 0.);
    const SupportGenLayerPtrs bottoms = {contact(SupportGenLayerType::BottomContact, 1.0, 0.2)};
    const auto layers =
        between(place_intermediate_layers(*stack.object, params, bottoms, {top}, storage));
    // The same four steps of 0.25 mm, but the contact is the fourth, so three layers end at 1.75
    // mm and the call sets the contact's height and underside.
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_NEAR(layers.back().second, 1.75, 1e-12);
    EXPECT_NEAR(top->height, 0.25, 1e-12);
    EXPECT_NEAR(top->lower_z, 1.75, 1e-12);
}

TEST_F(UniformStepsFixture, NoLargestHeightIsASlicingError) {
    // Built while the limit is still 0.3 mm, so the throws below show that the limit is looked up
    // when placing.
    const SupportGenParams params(*stack.object, SupportGenVariant::Classic);
    const SupportGenLayerPtrs bottoms = {contact(SupportGenLayerType::BottomContact, 1.0, 0.2)};
    // NaN compares false with everything, so a check for `<= 0` alone would let it through.
    for (const double bad : {0., -0.2, std::nan("")}) {
        stack.object->slicing_parameters().max_support_layer_height = bad;
        EXPECT_THROW(place_intermediate_layers(*stack.object, params, bottoms, {}, storage),
                     SlicingError)
            << bad;
    }
    // Layers that follow the object need no largest height.
    stack.print.config().independent_support_layer_height.value = false;
    // The limit is still NaN from the loop's last round.
    EXPECT_FALSE(place_intermediate_layers(*stack.object, params, bottoms, {}, storage).empty());
}

TEST(IntermediateLayersFollowingTheObject, CoincideWithObjectLayers) {
    SupportStack stack;
    stack.build_layers(std::vector<ExPolygons>(10, {rect(0, 0, 10, 10)}));
    SupportGenLayerStorage storage;
    const SupportGenParams params(*stack.object, SupportGenVariant::Classic);
    SupportGenLayer& top = storage.allocate_unguarded(SupportGenLayerType::TopContact);
    top.print_z = 1.2;
    top.height = 0.2;
    top.lower_z = 1.0;
    const SupportGenLayerPtrs placed =
        place_intermediate_layers(*stack.object, params, {}, {&top}, storage);
    // From the first layer up to the contact's bottom: object layers 1 to 5.
    ASSERT_EQ(placed.size(), 5u);
    // The fifth layer ends at 1.0 mm, where the contact begins; the object layer at 1.2 mm belongs
    // to the contact and gets no intermediate layer.
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_DOUBLE_EQ(placed[i]->print_z, stack.layer(i).print_z);
        EXPECT_DOUBLE_EQ(placed[i]->height, 0.2);
    }
}

} // namespace
} // namespace Plyvex::support_test
