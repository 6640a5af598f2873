// The tree support generator's settings, its node record and stage times.

#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/fill/Fill.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"
#include "engine/support/tree/TreeSupportStageTimes.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using support_test::rect;

// Two identical 10 by 10 layers with the support type set before they are built. Tests change the
// configuration afterwards, which works because a generator takes its settings when it is
// constructed.
struct TreeGeneratorStack : support_test::SupportStack {
    TreeGeneratorStack() {
        object->config().support_type.value = stTreeAuto;
        build_layers({{rect(0, 0, 10, 10)}, {rect(0, 0, 10, 10)}});
    }
    // Builds a new generator on each call, so a test must finish changing settings before calling
    // this. A generator obtained earlier says nothing about later changes.
    TreeSupportGenerator generator() {
        return TreeSupportGenerator(*object, object->slicing_parameters());
    }
};

TEST(TreeSupportGenerator, StylesAndPatternsFromTheSettings) {
    const struct {
        SupportMaterialStyle style;
        SupportMaterialPattern base;
        SupportMaterialStyle stored;
        InfillPattern base_pattern;
        // Infill is off in two different ways here: slim with the default base, and an explicitly
        // hollow base. Both still store ipSupportBase as the pattern, so with_infill has to be
        // read alongside it. An explicit honeycomb base turns infill back on for slim.
        bool with_infill, slim, strong;
    } cases[] = {
        // "default" acts as hybrid, whose default base becomes rectilinear.
        {smsDefault, smpDefault, smsTreeHybrid, ipSupportBase, true, false, false},
        {smsTreeHybrid, smpDefault, smsTreeHybrid, ipSupportBase, true, false, false},
        {smsTreeSlim, smpDefault, smsTreeSlim, ipSupportBase, false, true, false},
        {smsTreeStrong, smpHollow, smsTreeStrong, ipSupportBase, false, false, true},
        {smsTreeStrong, smpLightning, smsTreeStrong, ipLightning, true, false, true},
        {smsTreeSlim, smpHoneycomb, smsTreeSlim, ipHoneycomb, true, true, false},
    };
    for (const auto& c : cases) {
        // A fresh stack for each case keeps one row's style and pattern from leaking into the
        // next.
        TreeGeneratorStack stack;
        stack.object->config().support_style.value = c.style;
        stack.object->config().support_base_pattern.value = c.base;
        const TreeSupportGenerator g = stack.generator();
        EXPECT_EQ(g.support_style, c.stored) << int(c.style);
        EXPECT_EQ(g.base_pattern, c.base_pattern) << int(c.style) << " " << int(c.base);
        EXPECT_EQ(g.with_infill, c.with_infill) << int(c.base);
        EXPECT_EQ(g.is_slim, c.slim);
        EXPECT_EQ(g.is_strong, c.strong);
        EXPECT_EQ(g.raft_layers, 0u);
        EXPECT_EQ(g.polygon_node_area_limit, 1e14);
    }
}

TEST(TreeSupportGenerator, InterfacePatternsAndWidths) {
    // Auto and plain rectilinear share ipSupportBase, while the interlaced variant is told apart
    // as ipZigZag.
    const struct {
        SupportMaterialInterfacePattern pattern;
        InfillPattern expected;
    } patterns[] = {{smipGrid, ipGrid},
                    {smipRectilinearInterlaced, ipZigZag},
                    {smipConcentric, ipConcentric},
                    {smipAuto, ipSupportBase},
                    {smipRectilinear, ipSupportBase}};
    for (const auto& c : patterns) {
        TreeGeneratorStack stack;
        stack.object->config().support_interface_pattern.value = c.pattern;
        EXPECT_EQ(stack.generator().interface_pattern, c.expected) << int(c.pattern);
    }

    TreeGeneratorStack stack;
    // Two different diameters let the resulting width reveal which nozzle was picked.
    stack.print.config().nozzle_diameter.values = {0.4, 0.6};
    // An absolute width of 0 does not give zero-width lines; a usable width of 0.42 is derived
    // instead.
    stack.object->config().support_line_width = ConfigOptionFloatOrPercent(0, false);
    EXPECT_DOUBLE_EQ(stack.generator().support_extrusion_width, 0.42);
    stack.object->config().support_line_width = ConfigOptionFloatOrPercent(150, true);
    // The filament number counts from 1, so 2 selects the 0.6 nozzle and 150% of it is 0.9.
    stack.object->config().support_interface_filament.value = 2;
    EXPECT_DOUBLE_EQ(stack.generator().support_extrusion_width, 0.9);
    // Filament 0 or one beyond the list takes the first nozzle.
    stack.object->config().support_interface_filament.value = 5;
    // The 150% width is still in force, so this is 1.5 times the first nozzle's 0.4, not the plain
    // diameter of the second.
    EXPECT_DOUBLE_EQ(stack.generator().support_extrusion_width, 0.6);

    // A zero layer height is rejected with an exception while the generator is being obtained, so
    // no object with unusable parameters comes out.
    stack.object->config().layer_height.value = 0;
    EXPECT_THROW(stack.generator(), SlicingError);
}

TEST(TreeSupportNode, ChildOfItsParentAndOfWhatMergedIntoIt) {
    ExPolygon overhang = rect(0, 0, 1, 1);
    TreeSupportNodeArena arena;
    TreeSupportNode* top = arena.make(Point(1, 2), -1, 5, 2, false, nullptr, 1.2, 0.2);
    top->kind = TreeSupportNode::PolygonNode;
    top->overhang = &overhang;
    // Set before the child is made, because the child works out its own distance from the parent's
    // value at creation.
    top->mm_from_tip = 0.5;
    TreeSupportNode* absorbed = arena.make(Point(3, 4), 0, 5, 0, false, nullptr, 1.2, 0.2);
    // The merge must be recorded before the child is made: creating the child also links the nodes
    // in the parent's merged list to it.
    arena.merged_list(*top).push_back(absorbed);

    // The parent's layer is 0.2 mm high.
    TreeSupportNode* below = arena.make(Point(1, 1), 0, 4, 1, true, top, 1.0, 0.3);
    EXPECT_EQ(top->child, below);
    EXPECT_EQ(absorbed->child, below);
    EXPECT_EQ(below->parent, top);
    EXPECT_EQ(below->kind, TreeSupportNode::PolygonNode);
    EXPECT_EQ(below->overhang, &overhang);
    // The distance grows by the parent's height, not the new node's: 0.5 + 0.2 = 0.7, where using
    // the node's own 0.3 would give 0.8.
    EXPECT_DOUBLE_EQ(below->mm_from_tip, 0.7);
    EXPECT_FALSE(below->merged_here);
    EXPECT_EQ(below->max_step, 0);
    // Kind and overhang pass down from the parent, but its merged list does not; the absorbed node
    // stays listed under top alone.
    EXPECT_TRUE(arena.merged(*below).empty());

    // An explicit last argument replaces the computed distance. Without it, the next node gets 0.7
    // + 0.3 = 1.0 from the same parent.
    TreeSupportNode* given = arena.make(Point(0, 0), 1, 3, 0, true, below, 0.7, 0.3, 3.0);
    EXPECT_DOUBLE_EQ(given->mm_from_tip, 3.0);
    TreeSupportNode* next = arena.make(Point(0, 0), 1, 3, 0, true, below, 0.7, 0.3);
    EXPECT_DOUBLE_EQ(next->mm_from_tip, 1.0);
}

TEST(TreeSupportNodeArena, KeepsWhereEachLayerPrints) {
    TreeSupportNodeArena arena;
    TreeSupportNode* node = arena.make(Point(), 0, 4, 0, true, nullptr, 1.0, 0.2);
    EXPECT_DOUBLE_EQ(arena.placement(*node).print_z, 1.0);
    EXPECT_DOUBLE_EQ(arena.placement(4).height, 0.2);
    // Layers without a placement read as zero, whether just below a used layer or far beyond it,
    // so callers need no range check.
    EXPECT_EQ(arena.placement(3).height, 0);
    EXPECT_EQ(arena.placement(40).print_z, 0);
    // Print height belongs to the layer, not the node, so placing layer 4 again changes what the
    // existing node reports.
    arena.place(4, 1.1, 0.3);
    EXPECT_DOUBLE_EQ(arena.placement(*node).print_z, 1.1);
    EXPECT_DOUBLE_EQ(arena.placement(*node).height, 0.3);
    arena.release_layer(4);
    // Asked by layer number, since the node pointer must not be used once its layer is released.
    EXPECT_EQ(arena.placement(4).print_z, 0);
}

TEST(TreeSupportNodeArena, KeepsNodesInPlaceAndForgetsTheMergesOfWhatItFrees) {
    TreeSupportNodeArena arena;
    // Enough nodes on one layer to fill several chunks.
    std::vector<TreeSupportNode*> made;
    for (int32_t i = 0; i < 300; ++i)
        made.push_back(arena.make(Point(i, 0), i, 3, 0, true, nullptr, 0.8, 0.2));
    // Reading back only after all 300 are made shows that earlier pointers stay valid while the
    // layer grows.
    for (int32_t i = 0; i < 300; ++i) {
        EXPECT_EQ(made[size_t(i)]->position, Point(i, 0)) << i;
        EXPECT_EQ(made[size_t(i)]->layers_from_tip, i) << i;
    }
    EXPECT_EQ(arena.size(), 300u);

    TreeSupportNode* into = arena.make(Point(), 0, 7, 0, true, nullptr, 1.6, 0.2);
    arena.merged_list(*into).push_back(made[0]);
    arena.release_layer(7);
    // Releasing layer 7 frees only the node on it. The absorbed made[0] lives on layer 3 and
    // survives, leaving 300.
    EXPECT_EQ(arena.size(), 300u);
    // A node made where the freed one was has merged nothing.
    TreeSupportNode* again = arena.make(Point(), 0, 7, 0, true, nullptr, 1.6, 0.2);
    EXPECT_TRUE(arena.merged(*again).empty());

    arena.merged_list(*made[1]).push_back(made[2]);
    // Drops the merge lists but keeps the nodes, so made[1] can still be queried, unlike after the
    // full release below.
    arena.release_merged();
    EXPECT_TRUE(arena.merged(*made[1]).empty());
    arena.release();
    EXPECT_EQ(arena.size(), 0u);
}

// Floor layers count the configured bottom interface, within what a node holds.
TEST(TreeSupportNode, FloorLayerCountKeepsTheConfiguredOneWhereItFits) {
    const struct {
        int32_t configured;
        // Values below -1 collapse to -1, and large ones stop at 32766, one short of the int16_t
        // maximum; 40000 would not fit at all.
        int16_t expected;
    } cases[] = {{-5, -1}, {-1, -1}, {0, 0}, {3, 3}, {32766, 32766}, {40000, 32766}};
    for (const auto& c : cases)
        EXPECT_EQ(floor_layer_count(c.configured), c.expected) << c.configured;
}

TEST(TreeSupportStageTimes, TextListsEveryCounterInOrder) {
    // The instance is shared across the process, so the loop overwrites each counter first and
    // earlier contents cannot affect the text.
    TreeSupportStageTimes& times = TreeSupportStageTimes::instance();
    for (size_t i = 0; i < tree_support_stage_count; ++i)
        times.set(TreeSupportStage(i), uint32_t(i + 1));
    // Adding accumulates on top of the set value: 6 + 10 = 16.
    times.add(TreeSupportStage::SpanningTree, 10);
    // The leading total is a counter of its own, not a sum: it shows 11, the value given to the
    // last stage, which is printed first.
    EXPECT_EQ(times.text(),
              "total overhange cost: 11; STAGE_DETECT_OVERHANGS: 1; "
              "STAGE_GENERATE_CONTACT_NODES: 2; STAGE_DROP_DOWN_NODES: 3; STAGE_DRAW_CIRCLES: 4; "
              "STAGE_GENERATE_TOOLPATHS: 5; STAGE_MinimumSpanningTree: 16; "
              "STAGE_GET_AVOIDANCE: 7; STAGE_projection_onto_ex: 8; STAGE_get_collision: 9; "
              "STAGE_intersection_ln: 10");
}

} // namespace
} // namespace Plyvex
