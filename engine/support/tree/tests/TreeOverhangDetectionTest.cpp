// Overhang detection of the layer-based tree support on small hand-built stacks.

#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace Plyvex {
namespace {

using support_test::area_mm2;
using support_test::rect;

// Runs the tree support overhang detection on stacks of a few rectangles and checks what it leaves
// behind: flags and a longest distance on the generator, cantilevers and sharp tails on the
// object's layers, overhang areas on the support layers. The detection tests set options on the
// stack's object, build the layers, construct a generator from the object and its slicing
// parameters, and then detect. The fixture starts with the automatic tree type, and tests of
// manual types overwrite it before building. Support layers are looked up by object layer number,
// which skips the raft layers in front.
struct TreeOverhangStack : support_test::SupportStack {
    TreeOverhangStack() { object->config().support_type.value = stTreeAuto; }
    // Raft layers occupy the front of the support layer list, so the object layer number is
    // shifted by their count. With a raft of 3, object layer 5 is entry 8.
    const SupportLayer& support_of(size_t object_layer) const {
        const size_t raft = object->slicing_parameters().raft_base_layer_count +
                            object->slicing_parameters().raft_interface_layer_count;
        return *object->support_layers()[raft + object_layer];
    }
    // The areas are measured as stored, without a union. Where the same spot may be listed twice,
    // as for the floating island, the test unites the areas itself first.
    double overhang_mm2(size_t object_layer) const {
        return area_mm2(support_of(object_layer).overhang_areas);
    }
};

// A 10 mm post, 5 layers high, under a bar reaching `arm` mm out on both sides.
std::vector<ExPolygons> tree_t_shape(double arm) {
    // Layers 0 to 4 are the post and 5 to 7 the bar, so layer 5 is the one that hangs out. With an
    // arm of 15 the bar runs from x = 0 to 40 and has 150 mm² on each side; with 2 it runs from 13
    // to 27 and has 20 mm².
    std::vector<ExPolygons> slices(5, ExPolygons{rect(15, 0, 25, 10)});
    for (int i = 0; i < 3; ++i)
        slices.push_back({rect(15 - arm, 0, 25 + arm, 10)});
    return slices;
}

TEST(TreeOverhangDetection, ThresholdAngles) {
    // A positive setting is used one degree larger but never above 89: 30 gives 31, 88 gives 89,
    // and 120 also ends at 89. Zero and negative settings fall back to 30, without the extra
    // degree.
    const struct {
        int32_t degrees, used;
    } cases[] = {{0, 30}, {-5, 30}, {30, 31}, {45, 46}, {88, 89}, {89, 89}, {120, 89}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(tree_support_threshold_angle(c.degrees),
                         double(c.used) * std::numbers::pi / 180.)
            << c.degrees;
}

TEST(TreeOverhangDetection, LongArmsAreCantileversShortOnesPlainOverhangs) {
    TreeOverhangStack stack;
    stack.build_layers(tree_t_shape(15));
    TreeSupportGenerator g(*stack.object, stack.object->slicing_parameters());
    g.detect_overhangs(true);
    // Five post layers and three bar layers, with no raft in front. This stops the test early
    // because layer 5 is indexed below.
    ASSERT_EQ(stack.object->support_layers().size(), 8u);
    EXPECT_TRUE(g.has_overhangs);
    EXPECT_TRUE(g.has_cantilever);
    EXPECT_FALSE(g.has_sharp_tails);
    // The far corner of an arm lies about 14.5 mm from the post's grown edge.
    EXPECT_GT(g.max_cantilever_dist, 14e6);
    // Distances are in scaled units, a million to the millimetre, so the accepted range is 14 to
    // 15.5 mm.
    EXPECT_LT(g.max_cantilever_dist, 15.5e6);
    // The post separates the two arms, so they are two cantilevers and not one.
    EXPECT_EQ(stack.layer(5).cantilevers.size(), 2u);
    // Each arm has 150 mm² beyond the post. The bound of 140 leaves room for the strip next to the
    // post that counts as supported.
    EXPECT_GT(stack.overhang_mm2(5), 2 * 140.);
    // Layer 6 has the same outline as layer 5 and rests on it completely, so the overhang is
    // reported once, where it begins.
    EXPECT_EQ(stack.overhang_mm2(6), 0.);
    const SupportLayer& arms = stack.support_of(5);
    // Types run parallel to the areas, one entry per area. Comparing with a vector of the same
    // length checks both the count and the values.
    EXPECT_EQ(arms.overhang_types,
              std::vector<int32_t>(arms.overhang_areas.size(), SupportLayer::Detected));

    TreeOverhangStack short_arms;
    short_arms.build_layers(tree_t_shape(2));
    TreeSupportGenerator s(*short_arms.object, short_arms.object->slicing_parameters());
    s.detect_overhangs(true);
    EXPECT_TRUE(s.has_overhangs);
    EXPECT_FALSE(s.has_cantilever);
    EXPECT_TRUE(short_arms.layer(5).cantilevers.empty());
}

// A 20 mm block with a 3 mm island floating beside it from layer 3 up.
std::vector<ExPolygons> tree_floating_island() {
    // Layers 0 to 2 hold the block alone. The 9 mm² island appears on layer 3, 10 mm away from the
    // block, with nothing beneath it.
    std::vector<ExPolygons> slices(3, ExPolygons{rect(0, 0, 20, 20)});
    for (int i = 0; i < 3; ++i)
        slices.push_back({rect(0, 0, 20, 20), rect(30, 0, 33, 3)});
    return slices;
}

TEST(TreeOverhangDetection, FloatingIslandsAreTailsFollowedUpOnlyOnTheFullRun) {
    // Detection writes tails onto the layers, so each mode gets a stack of its own; a shared one
    // would carry results from the first run into the second.
    for (const bool first_only : {true, false}) {
        TreeOverhangStack stack;
        stack.build_layers(tree_floating_island());
        TreeSupportGenerator g(*stack.object, stack.object->slicing_parameters());
        g.detect_overhangs(first_only);
        EXPECT_TRUE(g.has_sharp_tails);
        EXPECT_FALSE(g.has_cantilever);
        ASSERT_EQ(stack.layer(3).sharp_tails.size(), 1u);
        // Heights run parallel to the tails. The first layer of the island counts its own 0.2 mm,
        // and layer 4 adds another 0.2 to reach 0.4 when tails are followed up.
        EXPECT_NEAR(stack.layer(3).sharp_tail_heights[0], 0.2, 1e-6);
        // Found both as a plain overhang and as a floating island.
        EXPECT_NEAR(area_mm2(clip_union_expolygons(stack.support_of(3).overhang_areas)), 9., 0.01);
        // Above, the island rests on itself: a tail only when followed up.
        EXPECT_EQ(stack.layer(4).sharp_tails.size(), first_only ? 0u : 1u) << first_only;
        // On the first-only run layer 4 has no tail, so reading its first height would go past the
        // end of an empty list.
        if (!first_only) {
            EXPECT_NEAR(stack.layer(4).sharp_tail_heights[0], 0.4, 1e-6);
        }
        // Holds in both modes: being followed up as a tail adds no overhang area on a layer that
        // rests on the one below.
        EXPECT_EQ(stack.overhang_mm2(4), 0.);
        // The 20 mm block of layer 0 is too wide to start a tail.
        EXPECT_TRUE(stack.layer(0).sharp_tails.empty());
    }

    // Manual types find no tails.
    TreeOverhangStack manual;
    manual.object->config().support_type.value = stTree;
    // Manual types detect just the enforced layers. Ten covers all six layers here, so the missing
    // tails come from the type and not from layer 3 being skipped.
    manual.object->config().enforce_support_layers.value = 10;
    manual.build_layers(tree_floating_island());
    TreeSupportGenerator m(*manual.object, manual.object->slicing_parameters());
    m.detect_overhangs(false);
    EXPECT_FALSE(m.has_sharp_tails);
    EXPECT_TRUE(manual.layer(3).sharp_tails.empty());
}

// The support necessity check runs only the per-layer part: its verdict must be
// the one of the whole detection.
TEST(TreeOverhangDetection, LayerPartGivesTheVerdictOfTheWholeDetection) {
    const struct {
        const char* name;
        std::vector<ExPolygons> slices;
    } cases[] = {{"long arms", tree_t_shape(15)},
                 {"short arms", tree_t_shape(2)},
                 {"floating island", tree_floating_island()}};
    for (const auto& c : cases) {
        TreeOverhangStack whole_stack;
        whole_stack.build_layers(c.slices);
        TreeSupportGenerator whole(*whole_stack.object, whole_stack.object->slicing_parameters());
        whole.detect_overhangs(true);
        TreeOverhangStack layer_stack;
        // A second stack from the same slices, because the whole detection has already left its
        // results on the first one's layers.
        layer_stack.build_layers(c.slices);
        TreeSupportGenerator part(*layer_stack.object, layer_stack.object->slicing_parameters());
        ASSERT_TRUE(part.detect_layer_overhangs()) << c.name;
        EXPECT_EQ(part.has_sharp_tails, whole.has_sharp_tails) << c.name;
        EXPECT_EQ(part.has_cantilever, whole.has_cantilever) << c.name;
        // Compared exactly, without a tolerance: both routes have to arrive at the same number,
        // not merely a close one.
        EXPECT_EQ(part.max_cantilever_dist, whole.max_cantilever_dist) << c.name;
    }
    // Not a tree type: nothing to detect.
    TreeOverhangStack normal;
    normal.build_layers(tree_t_shape(15));
    TreeSupportGenerator n(*normal.object, normal.object->slicing_parameters());
    // The type is changed on the generator after its construction, while the object's config still
    // says tree. The long arms would give a cantilever if the generator's own field were not
    // consulted.
    n.support_type = stNormalAuto;
    EXPECT_FALSE(n.detect_layer_overhangs());
    EXPECT_FALSE(n.has_cantilever);
}

TEST(TreeOverhangDetection, NarrowFirstLayerIslandsStartTails) {
    TreeOverhangStack stack;
    // The strip beside the block is 5 mm wide and 20 mm long, hence the 100 mm² tail below. The
    // block, 20 mm both ways, starts none.
    stack.build_layers({{rect(0, 0, 20, 20), rect(30, 0, 35, 20)}, {rect(0, 0, 20, 20)}});
    TreeSupportGenerator g(*stack.object, stack.object->slicing_parameters());
    g.detect_overhangs(true);
    ASSERT_EQ(stack.layer(0).sharp_tails.size(), 1u);
    EXPECT_NEAR(area_mm2(stack.layer(0).sharp_tails), 100., 1e-6);
    // A tail on layer 0 is recorded without any overhang area to support.
    EXPECT_EQ(stack.overhang_mm2(0), 0.);
}

// A stack growing 1 mm to the right at layer `step_layer` only.
std::vector<ExPolygons> tree_one_step(size_t step_layer, size_t count) {
    // The width stays at 11 mm from the step upwards, so later layers rest fully on the one below
    // and the step is the single place that sticks out.
    std::vector<ExPolygons> slices;
    for (size_t i = 0; i < count; ++i)
        slices.push_back({rect(0, 0, i < step_layer ? 10 : 11, 10)});
    return slices;
}

TEST(TreeOverhangDetection, ManualTypesDetectOnlyTheEnforcedLayers) {
    for (const size_t step : {size_t(2), size_t(5)}) {
        TreeOverhangStack stack;
        stack.object->config().support_type.value = stTree;
        stack.object->config().enforce_support_layers.value = 3;
        stack.build_layers(tree_one_step(step, 8));
        TreeSupportGenerator g(*stack.object, stack.object->slicing_parameters());
        g.detect_overhangs(false);
        EXPECT_EQ(g.has_overhangs, step <= 3) << step;
        // Inside the enforced layers everything beyond the lower layer
        // shrunk by 0.15 widths needs support: the step and a thin frame.
        const double inner = 10. - 2 * 0.15 * 0.42;
        // For step 2 the lower square shrinks by 0.15 x 0.42 = 0.063 mm a side to 9.874 mm,
        // leaving 110 - 97.5 = 12.5 mm²: 10 for the step and 2.5 for the frame.
        if (step <= 3) {
            EXPECT_NEAR(stack.overhang_mm2(step), 110. - inner * inner, 0.05);
        }
    }
}

TEST(TreeOverhangDetection, SmallOverhangsAndCriticalOnlyMode) {
    // The overhang is a 1 mm by 10 mm strip at layer 4. It survives with both options off, and
    // either option alone is enough to drop it.
    const struct {
        bool remove_small, critical_only, kept;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        TreeOverhangStack stack;
        stack.object->config().support_remove_small_overhang.value = c.remove_small;
        stack.object->config().support_critical_regions_only.value = c.critical_only;
        stack.build_layers(tree_one_step(4, 6));
        TreeSupportGenerator g(*stack.object, stack.object->slicing_parameters());
        g.detect_overhangs(false);
        EXPECT_EQ(g.has_overhangs, c.kept) << c.remove_small << c.critical_only;
    }

    // Critical-only keeps a cantilever.
    TreeOverhangStack critical;
    critical.object->config().support_critical_regions_only.value = true;
    critical.build_layers(tree_t_shape(15));
    TreeSupportGenerator g(*critical.object, critical.object->slicing_parameters());
    g.detect_overhangs(false);
    EXPECT_TRUE(g.has_overhangs);
    // Equal areas show that the cantilevers are all that critical-only mode passes on as overhang.
    EXPECT_NEAR(critical.overhang_mm2(5), area_mm2(critical.layer(5).cantilevers), 1e-6);
}

// The raft of every support style: its first layer as thick as the print's
// first layer, then the base and interface layers, its top at the raft
// contact (so that the object keeps its gap above it).
TEST(TreeOverhangDetection, RaftLayersComeFirstWithTheirHeights) {
    TreeOverhangStack stack;
    stack.object->config().raft_layers.value = 3;
    stack.build_layers(tree_t_shape(15));
    const ObjectSlicingParams& slicing = stack.object->slicing_parameters();
    const size_t raft = slicing.raft_base_layer_count + slicing.raft_interface_layer_count;
    ASSERT_GT(slicing.raft_interface_layer_count, 0u);
    // The height table below has three entries and is indexed by raft layer, so any other count
    // must stop the test here.
    ASSERT_EQ(raft, 3u);
    TreeSupportGenerator g(*stack.object, slicing);
    EXPECT_EQ(g.raft_layers, raft);
    g.detect_overhangs(false);
    const SupportLayerPtrs& layers = stack.object->support_layers();
    ASSERT_EQ(layers.size(), raft + 8);
    const double heights[] = {slicing.first_layer_height, slicing.raft_interface_layer_height,
                              slicing.raft_contact_layer_height};
    // Tops are summed from the plate upwards, and the slicing height is the middle of a layer: one
    // 0.2 mm thick with its top at 0.6 is sliced at 0.5.
    double z = 0;
    for (size_t i = 0; i < raft; ++i) {
        const double h = heights[i];
        z += h;
        EXPECT_DOUBLE_EQ(layers[i]->height, h) << i;
        EXPECT_DOUBLE_EQ(layers[i]->print_z, z) << i;
        EXPECT_DOUBLE_EQ(layers[i]->slice_z, z - h / 2) << i;
    }
    EXPECT_NEAR(layers[raft - 1]->print_z, slicing.raft_contact_top, 1e-9);
    // The first support layer above the raft sits at exactly the height of the object's first
    // layer, which already includes the raft.
    EXPECT_EQ(layers[raft]->print_z, stack.layer(0).print_z);
    EXPECT_EQ(layers[raft + 1]->lower_layer, layers[raft]);
    EXPECT_EQ(layers[raft]->upper_layer, layers[raft + 1]);
    EXPECT_GT(stack.overhang_mm2(5), 280.);
}

TEST(TreeOverhangDetection, ALineWidthTooThinToOffsetIsRefused) {
    TreeOverhangStack stack;
    // An absolute width, not a percentage: 0.000002 mm is two scaled units. The generator is built
    // outside the throw check, so the refusal has to come from detection itself.
    stack.object->config().line_width = ConfigOptionFloatOrPercent(0.000002, false);
    stack.build_layers(tree_t_shape(15));
    TreeSupportGenerator g(*stack.object, stack.object->slicing_parameters());
    EXPECT_THROW(g.detect_overhangs(false), SlicingError);
}

} // namespace
} // namespace Plyvex
