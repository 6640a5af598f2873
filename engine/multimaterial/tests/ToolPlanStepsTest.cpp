/*
 * Runs the steps that build a tool change plan, mostly one at a time on small hand-made plans:
 * merging heights, ordering extruders, marking tower and skirt layers, summing up extruders and
 * binding custom G-code. The steps change the plan in place, so a test builds it with plan_of(),
 * runs a step and reads the layers back. The form of the extruder lists matters: the two ordering
 * steps for the first extruder and the first layer take one-based numbers with 0 for any extruder
 * and leave zero-based ones, which the purge ordering then expects. The last test covers the
 * record of extruders assigned to object instances.
 */
#include "engine/multimaterial/ToolPlanConstruction.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/model/Model.hpp"
#include "engine/print/Print.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using Lists = std::vector<std::vector<uint32_t>>;

// A plan of layers at the heights with the given extruder lists.
ToolChangePlan plan_of(const std::vector<double>& heights, const Lists& lists = {}) {
    ToolChangePlan plan;
    for (size_t i = 0; i < heights.size(); ++i) {
        plan.layers.emplace_back(heights[i]);
        // Layers past the end of the lists keep the extruder list they were constructed with, so a
        // test about heights alone can leave the lists out.
        if (i < lists.size())
            plan.layers.back().extruders = lists[i];
    }
    return plan;
}

Lists lists_of(const ToolChangePlan& plan) {
    Lists out;
    for (const LayerToolSet& layer : plan.layers)
        out.push_back(layer.extruders);
    return out;
}

TEST(ToolPlanSteps, MergesHeightsWithinATenthOfAMicronOfTheClustersFirst) {
    ToolChangePlan one;
    // The input may be unsorted and hold duplicates. The merged height is the middle of the lowest
    // and highest, (0.2 + 0.20009) / 2 = 0.200045, not the mean of the entries.
    merge_layer_heights(one, {0.20009, 0.2, 0.20005, 0.2});
    ASSERT_EQ(one.layers.size(), 1u);
    EXPECT_NEAR(one.layers[0].print_z, 0.200045, 1e-12);
    ToolChangePlan two;
    // The distance counts from the first height of the cluster, not from the neighbour: 0.20016 is
    // 0.00008 above 0.20008 but 0.00016 above 0.2, so it opens a second layer. This keeps a chain
    // of close heights from merging without end.
    merge_layer_heights(two, {0.2, 0.20008, 0.20016});
    ASSERT_EQ(two.layers.size(), 2u);
    EXPECT_NEAR(two.layers[0].print_z, 0.20004, 1e-12);
    EXPECT_NEAR(two.layers[1].print_z, 0.20016, 1e-12);
}

TEST(ToolPlanSteps, LayerLookupTakesTheNearestLayer) {
    const ToolChangePlan plan = plan_of({0.2, 0.4, 0.6});
    EXPECT_EQ(plan.layer_tools_at(0.2).print_z, 0.2);
    EXPECT_EQ(plan.layer_tools_at(0.39995).print_z, 0.4);
    // A height between two layers goes to the next one up, so 0.45 gives 0.6 although 0.4 is
    // closer.
    EXPECT_EQ(plan.layer_tools_at(0.45).print_z, 0.6);
    // Above the top: the top layer.
    EXPECT_EQ(plan.layer_tools_at(0.9).print_z, 0.6);
    // An empty plan has no layer to return, so the lookup throws.
    EXPECT_THROW(ToolChangePlan().layer_tools_at(0.2), RuntimeError);
}

TEST(ToolPlanSteps, OrdersEachLayerFromTheExtruderThePreviousEndsWith) {
    // One-based lists with 0 for any extruder, ordered from extruder 0.
    ToolChangePlan plan = plan_of({0.2, 0.4, 0.6}, {{1, 2}, {0}, {2, 3}});
    // The first layer becomes 0, 1. The "any" layer takes 1, with which the layer below ends, and
    // the third becomes 1, 2, so no change is needed between layers.
    order_from_first_extruder(plan, 0);
    EXPECT_EQ(lists_of(plan), (Lists{{0, 1}, {1}, {1, 2}}));

    // A leading "any" goes and the last extruder of the layer below comes first.
    ToolChangePlan after_three = plan_of({0.2, 0.4}, {{3}, {0, 1, 3}});
    order_from_first_extruder(after_three, NO_EXTRUDER);
    EXPECT_EQ(lists_of(after_three), (Lists{{2}, {2, 0}}));

    // Nothing but "any": the lists stay as they are.
    ToolChangePlan anything = plan_of({0.2}, {{0}});
    order_from_first_extruder(anything, NO_EXTRUDER);
    EXPECT_EQ(lists_of(anything), (Lists{{0}}));
}

TEST(ToolPlanSteps, FirstLayerFollowsTheGivenOrder) {
    ToolChangePlan plan = plan_of({0.2, 0.4, 0.6}, {{0, 1, 2, 3}, {0}, {1, 3}});
    // The given order is one-based too. Extruders 2 and 3 lead as 1 and 2, then the unlisted one
    // follows as 0. The third layer starts with that 0, so it becomes 0, 2.
    apply_first_layer_order(plan, {2, 3});
    // The unlisted 1 follows; "any" on the next layer is the last, 1.
    EXPECT_EQ(lists_of(plan), (Lists{{1, 2, 0}, {0}, {0, 2}}));
    ToolChangePlan only_any = plan_of({0.2}, {{0}});
    // A first layer with nothing but "any" takes the first extruder of the given order, 2, stored
    // as 1.
    apply_first_layer_order(only_any, {2});
    EXPECT_EQ(lists_of(only_any), (Lists{{1}}));
}

TEST(ToolPlanSteps, LeastPurgeOrdersLayersAboveTheFirst) {
    Print print;
    PrintConfig& config = print.config();
    // Changes 0→1 100, 1→0 300, 1→2 50, 2→1 400, 0→2 500, 2→0 20.
    config.flush_volumes_matrix.values = {0, 100, 500, 300, 0, 50, 20, 400, 0};
    config.purge_in_prime_tower.value = true;
    ToolChangePlan plan = plan_of({0.2, 0.4, 0.6}, {{2, 1, 0}, {}, {0, 1, 2}});
    // The plan keeps a plain pointer to the configuration, so the print that owns it must live as
    // long as the plan is used.
    plan.print_config = &config;
    // From extruder 0 the order 0-1-2 costs 100 + 50 = 150, less than 1-2-0 with 100 + 50 + 20 =
    // 170. The empty layer between passes on the extruder that the lowest layer ends with.
    order_for_minimum_purge(plan);
    // The lowest layer keeps its order; the layer above the empty one starts from 0.
    EXPECT_EQ(lists_of(plan), (Lists{{2, 1, 0}, {}, {0, 1, 2}}));
    // A layer above only empty ones starts from no extruder: 1-2-0 (70) wins.
    ToolChangePlan free_start = plan_of({0.2, 0.4}, {{}, {0, 1, 2}});
    free_start.print_config = &config;
    // With no extruder loaded the first one costs nothing: 1-2-0 takes 50 + 20 = 70, against 120
    // for 2-0-1 and 150 for 0-1-2.
    order_for_minimum_purge(free_start);
    EXPECT_EQ(free_start.layers[1].extruders, (std::vector<uint32_t>{1, 2, 0}));
    // Without any configuration nothing is reordered.
    ToolChangePlan unconfigured = plan_of({0.2, 0.4}, {{}, {0, 1, 2}});
    order_for_minimum_purge(unconfigured);
    EXPECT_EQ(unconfigured.layers[1].extruders, (std::vector<uint32_t>{0, 1, 2}));
}

TEST(ToolPlanSteps, TowerPartitionsCarryDownFromTheLayersAbove) {
    PrintConfig config;
    ToolChangePlan plan = plan_of({0.2, 0.4, 0.6}, {{0}, {0, 1}, {1}});
    for (LayerToolSet& layer : plan.layers)
        layer.prints_object = true;
    // The middle layer alone has a change, from 0 to 1. The layer below needs one partition as
    // well to carry it, while the layer above needs none. A maximum height of 10 mm keeps gaps out
    // of this test.
    plan_tower_layers(plan, config, 0., 10.);
    std::vector<uint64_t> partitions;
    for (const LayerToolSet& layer : plan.layers)
        partitions.push_back(layer.tower_partitions);
    EXPECT_EQ(partitions, (std::vector<uint64_t>{1, 1, 0}));
}

TEST(ToolPlanSteps, TowerGapsNeverExceedTheMaximumLayerHeight) {
    PrintConfig config;
    config.timelapse_type.value = tlTraditional;
    ToolChangePlan plan = plan_of({0.2, 0.4, 0.6, 0.8, 1.0, 1.2}, Lists(6, {0}));
    for (LayerToolSet& layer : plan.layers)
        layer.prints_object = true;
    plan_tower_layers(plan, config, 0., 0.3);
    std::vector<bool> tower;
    std::vector<double> tower_heights;
    for (const LayerToolSet& layer : plan.layers) {
        // One extruder means no tool changes, so no layer has a partition and the tower layers
        // found here do not stem from changes.
        EXPECT_EQ(layer.tower_partitions, 0u);
        tower.push_back(layer.prints_tower);
        if (layer.prints_tower)
            tower_heights.push_back(layer.tower_layer_height);
    }
    EXPECT_EQ(tower, (std::vector<bool>{false, false, true, true, true, false}));
    ASSERT_EQ(tower_heights.size(), 3u);
    // A tower layer's height is the distance from the previous tower layer, or from the bed for
    // the first: 0.6 - 0, then 0.8 - 0.6 and 1.0 - 0.8.
    EXPECT_NEAR(tower_heights[0], 0.6, 1e-9);
    EXPECT_NEAR(tower_heights[1], 0.2, 1e-9);
    EXPECT_NEAR(tower_heights[2], 0.2, 1e-9);
}

TEST(ToolPlanSteps, TowerLayerIsInsertedBetweenSupportAndARaisedObject) {
    PrintConfig config;
    ToolChangePlan plan = plan_of({0.1, 0.3, 0.5, 1.1}, {{0}, {0}, {0}, {0, 1}});
    plan.layers[3].prints_object = true;
    // The gap from 0.5 to 1.1 is 0.6, twice the maximum of 0.3. The new layer at 0.8 splits it
    // into two steps of 0.3 and moves the object's layer from index 3 to 4.
    plan_tower_layers(plan, config, 0.9, 0.3);
    ASSERT_EQ(plan.layers.size(), 5u);
    const LayerToolSet& inserted = plan.layers[3];
    EXPECT_NEAR(inserted.print_z, 0.8, 1e-9);
    EXPECT_TRUE(inserted.prints_tower);
    EXPECT_EQ(inserted.extruders, (std::vector<uint32_t>{0}));
    // The inserted layer has to carry the tower above it, so it takes over as many partitions as
    // that layer has.
    EXPECT_EQ(inserted.tower_partitions, plan.layers[4].tower_partitions);
}

TEST(ToolPlanSteps, SummaryAndPriming) {
    ToolChangePlan plan = plan_of({0.2, 0.4, 0.6}, {{}, {1, 2}, {0}});
    // The empty lowest layer is skipped, so the first extruder comes from the layer at 0.4.
    // Without priming the full list is in ascending order.
    sum_up_extruders(plan, false);
    EXPECT_EQ(plan.first_extruder, 1u);
    EXPECT_EQ(plan.last_extruder, 0u);
    EXPECT_EQ(plan.all_extruders, (std::vector<uint32_t>{0, 1, 2}));
    // With priming, the extruder that the print needs first, 1, moves to the end of the list, so
    // it is the one loaded when printing starts. The first extruder is then the first one primed,
    // 0.
    sum_up_extruders(plan, true);
    EXPECT_EQ(plan.all_extruders, (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(plan.first_extruder, 0u);
    // A plan whose layers use no extruder reports NO_EXTRUDER for both ends.
    ToolChangePlan empty = plan_of({0.2}, {{}});
    sum_up_extruders(empty, true);
    EXPECT_EQ(empty.first_extruder, NO_EXTRUDER);
    EXPECT_EQ(empty.last_extruder, NO_EXTRUDER);
}

TEST(ToolPlanSteps, SkirtPrintsOnTheFirstLayerAndBridgesTallGaps) {
    ToolChangePlan plan = plan_of({0.2, 0.4, 0.6, 0.8, 1.0}, Lists(5, {0}));
    plan.layers[4].prints_object = true;
    // The skirt may not rise by more than 0.5 in one step. From 0.2 the object's layer at 1.0 is
    // too far, and so is 0.8, so 0.6 gets a skirt as well, and from there 1.0 is 0.4 away.
    plan_skirt_layers(plan, 0.5);
    std::vector<bool> skirt;
    for (const LayerToolSet& layer : plan.layers)
        skirt.push_back(layer.prints_skirt);
    EXPECT_EQ(skirt, (std::vector<bool>{true, false, true, false, true}));
}

TEST(ToolPlanSteps, ToolChangeItemsBecomeFilamentSwitches) {
    CustomGCodeInfo info;
    info.mode = 2;
    info.gcodes = {
        {1.0, 2, 2, "", ""}, {1.5, 1, 1, "", "pause"}, {2.0, 2, 9, "", ""}, {2.5, 2, -1, "", ""}};
    // There are two extruders, so 9 and -1 are out of range and become 1. The pause at 1.5 is no
    // tool change and is left out, and the repeated switch to 1 at 2.5 is kept.
    const std::vector<FilamentSwitch> switches = custom_tool_changes(info, 2);
    EXPECT_EQ(switches, (std::vector<FilamentSwitch>{{1.0, 2}, {2.0, 1}, {2.5, 1}}));
}

// The purge plan points back to the layer that holds it. A plain memberwise copy would keep the
// address of the source, which dangles once the source is gone, so a copy has to point to itself
// while keeping the other values.
TEST(ToolPlanSteps, CopiedLayerNamesItselfInItsPurgePlan) {
    LayerToolSet layer(0.2);
    layer.purge_plan.layer = &layer;
    layer.purge_plan.has_overrides = true;
    const LayerToolSet copy = layer;
    EXPECT_EQ(copy.purge_plan.layer, &copy);
    EXPECT_TRUE(copy.purge_plan.has_overrides);
    // A copied plan's layers name the copy's layers.
    const ToolChangePlan plan = plan_of({0.2, 0.4, 0.6});
    const ToolChangePlan copied = plan;
    for (const LayerToolSet& layer_copy : copied.layers)
        EXPECT_EQ(layer_copy.purge_plan.layer, &layer_copy);
}

// Binds the items to a plan of layers at 0.2, 0.4, 0.6 printed by extruder 0;
// the heights of the layers that got an item, with the item's height.
std::vector<std::pair<double, double>> bound_items(const std::vector<CustomGCodeItem>& items) {
    Print print;
    print.config().filament_diameter.values = {1.75};
    // The items are filed under the model's current plate, in a record of mode 1.
    print.model().custom_gcodes_per_plate[print.model().current_plate] = {1, items};
    ToolChangePlan plan = plan_of({0.2, 0.4, 0.6}, Lists(3, {0}));
    plan.attach_custom_gcodes(print);
    std::vector<std::pair<double, double>> out;
    for (const LayerToolSet& layer : plan.layers)
        if (layer.custom_gcode)
            out.emplace_back(layer.print_z, layer.custom_gcode->print_z);
    return out;
}

CustomGCodeItem pause_at(double z) {
    return {z, 1, 1, "", "pause"};
}

TEST(ToolPlanSteps, CustomGCodeBindsToTheLayerItFallsInto) {
    using Bound = std::vector<std::pair<double, double>>;
    EXPECT_EQ(bound_items({pause_at(0.5)}), (Bound{{0.6, 0.5}}));
    // Two in one layer: the higher one, the lower is dropped.
    EXPECT_EQ(bound_items({pause_at(0.45), pause_at(0.55)}), (Bound{{0.6, 0.55}}));
    // Just 0.00005 above the top layer still binds to it, whereas 0.7 lies beyond the plan and is
    // dropped.
    EXPECT_EQ(bound_items({pause_at(0.60005)}), (Bound{{0.6, 0.60005}}));
    EXPECT_EQ(bound_items({pause_at(0.7)}), Bound{});
    // Tool changes are never bound.
    EXPECT_EQ(bound_items({{0.4, 2, 1, "", ""}}), Bound{});
}

// The item's extruder 2 is index 1 in the layer lists. It prints at 0.8 in both runs and never at
// 1.2, so its use on the layer at 1.0 alone decides whether the change binds.
TEST(ToolPlanSteps, ColourChangeBindsOnlyWhereItsExtruderStillPrints) {
    for (const bool prints_above : {false, true}) {
        Print print;
        print.config().filament_diameter.values = {1.75, 1.75};
        print.model().custom_gcodes_per_plate[print.model().current_plate] = {
            3, {{1.0, 0, 2, "#FF0000", ""}}};
        ToolChangePlan plan = plan_of(
            {0.8, 1.0, 1.2},
            {{1}, prints_above ? std::vector<uint32_t>{0, 1} : std::vector<uint32_t>{0}, {0}});
        plan.attach_custom_gcodes(print);
        EXPECT_EQ(plan.layers[1].custom_gcode != nullptr, prints_above);
        if (prints_above) {
            // The plan owns its item: the model's record may go.
            print.model().custom_gcodes_per_plate.clear();
            EXPECT_EQ(plan.layers[1].custom_gcode->color, "#FF0000");
        }
    }
}

TEST(PurgeIntoObjects, InstanceListsEncodeTheUsualExtruder) {
    Print print;
    PrintObject object(&print);
    ExtrusionEntityCollection infill;
    LayerToolSet layer(0.2);
    layer.purge_plan.layer = &layer;
    WipeIntoObjectsPlan& plan = layer.purge_plan;
    // Nothing has been assigned yet, so there is no list to return.
    EXPECT_FALSE(plan.instance_extruders(infill, object, 1, 3));
    plan.assign_instance_extruder(infill, object, 1, 2, 3);
    EXPECT_TRUE(plan.has_overrides);
    EXPECT_TRUE(plan.instance_assigned(infill, object, 1));
    EXPECT_FALSE(plan.instance_assigned(infill, object, 0));
    // Instance 1 holds its assigned extruder 2. The other two hold the usual extruder 1 as -(1 +
    // 1) = -2, and the negative form keeps even a usual extruder 0, stored as -1, apart from an
    // assigned one.
    EXPECT_EQ(*plan.instance_extruders(infill, object, 1, 3),
              (WipeIntoObjectsPlan::InstanceExtruders{-2, 2, -2}));
    // Assigning the infill leaves the object's support alone, for which -1 means no override.
    EXPECT_EQ(plan.support_override(object), -1);
    EXPECT_FALSE(plan.support_overridden(object));
    // Nothing can take purge: the whole volume goes to the tower, never less than 0.
    plan.has_overridable = false;
    EXPECT_EQ(plan.mark_purge_targets(print, 0, 1, 30.f), 30.f);
    EXPECT_EQ(plan.mark_purge_targets(print, 0, 1, -5.f), 0.f);
}

} // namespace
} // namespace Plyvex
