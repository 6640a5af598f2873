// Layer-height planning and the top-gap layer count of the tree support.

#include "engine/print/Print.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Plyvex {
namespace {

using support_test::rect;

// 20 layers of 0.1 mm; support printed on its own layers up to 0.4 mm.
struct TreePlanStack : support_test::SupportStack {
    // The lists hold plain pointers to this node, so it has to live as long as the stack does.
    TreeSupportNode contact;
    TreeSupportNodeLists lists = TreeSupportNodeLists(20);

    TreePlanStack() {
        object->config().support_type.value = stTreeAuto;
        object->config().layer_height.value = 0.1;
        object->config().tree_support_adaptive_layer_height.value = true;
        object->config().support_interface_top_layers.value = 2;
        // Regrouping needs this switch, the adaptive one above and a max_layer_height larger than
        // the 0.1 mm object layers; PlainPlanUsesEveryLayer takes away one of the three at a time.
        print.config().independent_support_layer_height.value = true;
        build_layers(std::vector<ExPolygons>(20, ExPolygons{rect(0, 0, 10, 10)}), 0.1);
        ObjectSlicingParams& slicing = object->slicing_parameters();
        slicing.max_layer_height = 0.3;
        // This limit, not the 0.3 above, decides the regrouping: 1.0 mm divided by 0.4 rounds up
        // to 3 layers, where 0.3 would give 4.
        slicing.max_support_layer_height = 0.4;
        slicing.support_to_object_gap = 0.1;
        slicing.interface_soluble = false;
    }
    std::vector<PlannedLayer> plan() {
        // A new generator on each call lets a test change settings or lists between two plans.
        return TreeSupportGenerator(*object, object->slicing_parameters())
            .plan_layer_heights(lists);
    }
};

TEST(TreeSupportLayerPlan, TopGapLayerCount) {
    const struct {
        // The counts equal the gap divided by the 0.1 mm layer height, rounded up, plus one: 0.25
        // gives 2.5, then 3, then 4. Even a zero gap counts one layer.
        double gap;
        int32_t count;
    } cases[] = {{0., 1}, {0.1, 2}, {0.15, 3}, {0.2, 3}, {0.25, 4}};
    for (const auto& c : cases) {
        TreePlanStack stack;
        stack.object->slicing_parameters().support_to_object_gap = c.gap;
        EXPECT_EQ(TreeSupportGenerator(*stack.object, stack.object->slicing_parameters())
                      .top_gap_layer_count(),
                  c.count)
            << c.gap;
    }
}

TEST(TreeSupportLayerPlan, PlainPlanUsesEveryLayer) {
    // Each round disables one condition for regrouping. The plan then ignores where the contact
    // is: layers 16 to 19 above it are planned too.
    for (const int which : {0, 1, 2}) {
        TreePlanStack stack;
        stack.lists[15].push_back(&stack.contact);
        if (which == 0)
            stack.object->config().tree_support_adaptive_layer_height.value = false;
        else if (which == 1)
            stack.print.config().independent_support_layer_height.value = false;
        else
            stack.object->slicing_parameters().max_layer_height = 0.1;
        const std::vector<PlannedLayer> plan = stack.plan();
        ASSERT_EQ(plan.size(), 20u);
        for (size_t i = 0; i < plan.size(); ++i) {
            EXPECT_DOUBLE_EQ(plan[i].print_z, stack.layer(i).print_z);
            EXPECT_DOUBLE_EQ(plan[i].height, 0.1);
            // next_layer_nr is the index of the next planned layer below; layer 0 refers to
            // itself, which also keeps the unsigned i - 1 from wrapping.
            EXPECT_EQ(plan[i].next_layer_nr, i == 0 ? 0 : i - 1);
        }
    }
}

TEST(TreeSupportLayerPlan, AdaptivePlanRegroupsTheLayersBetweenContactZones) {
    TreePlanStack stack;
    std::vector<PlannedLayer> plan = stack.plan();
    // No contact: layer 0 alone.
    EXPECT_DOUBLE_EQ(plan[0].height, 0.1);
    // The plan keeps one entry per object layer; a height of 0 marks a layer without support of
    // its own.
    for (size_t i = 1; i < plan.size(); ++i)
        EXPECT_EQ(plan[i].height, 0.) << i;

    // A contact on layer 15 keeps 11 to 15 (2 interface + 2 gap + 1); the
    // 1.0 mm below them becomes 3 layers of 1/3 mm on layers 2, 5 and 9.
    stack.lists[15].push_back(&stack.contact);
    plan = stack.plan();
    for (size_t i = 11; i <= 15; ++i) {
        EXPECT_DOUBLE_EQ(plan[i].print_z, stack.layer(i).print_z) << i;
        EXPECT_DOUBLE_EQ(plan[i].height, 0.1) << i;
        EXPECT_EQ(plan[i].next_layer_nr, i == 11 ? 9 : i - 1) << i;
    }
    std::vector<size_t> used;
    for (size_t i = 1; i < 11; ++i)
        if (plan[i].height > 1e-4) {
            used.push_back(i);
            EXPECT_NEAR(plan[i].height, 1. / 3., 1e-9);
        }
    EXPECT_EQ(used, (std::vector<size_t>{2, 5, 9}));
    // A regrouped entry has its own print_z: object layer 9 ends at 1.0 mm, but the planned layer
    // reaches 1.1, the underside of layer 11, so no space is left between them.
    EXPECT_NEAR(plan[9].print_z, 1.1, 1e-9);
    // The links skip the unused entries, so the way down from the contact zone is 11, 9, 5, 2, 0.
    EXPECT_EQ(plan[9].next_layer_nr, 5u);
    EXPECT_EQ(plan[2].next_layer_nr, 0u);
    for (size_t i = 16; i < plan.size(); ++i)
        EXPECT_EQ(plan[i].height, 0.) << i;
}

} // namespace
} // namespace Plyvex
