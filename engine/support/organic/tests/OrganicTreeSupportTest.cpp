// The organic tree support end to end on a hand-built object: a mushroom, a
// 4 x 4 mm stem under a 16 x 16 mm cap overhanging it on every side.

#include "engine/support/organic/OrganicTreeSupport.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/print/Print.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"
#include "engine/support/organic/RaftContact.hpp"
#include "engine/support/organic/TipPlacer.hpp"
#include "engine/support/organic/TreeOverhangs.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <atomic>

namespace Plyvex::support_test {
namespace {

// Runs organic tree support on a small mushroom-shaped object and inspects the support layers it
// installs. The scene sets its options, stacks the slices and lifts them by the raft; a test may
// then change an option before it generates under a chosen thread limit. The end-to-end tests look
// at clearance, equal results across thread counts, cancellation and state kept between runs. The
// remaining ones call overhang detection and raft trimming directly, where layer indices count the
// raft's layers first.
struct MushroomScene {
    SupportStack stack;

    explicit MushroomScene(double top_gap = 0.2, int raft_layers = 0) {
        PrintObjectConfig& config = stack.object->config();
        config.support_type.value = stTreeAuto;
        config.support_style.value = smsOrganic;
        config.support_top_z_distance.value = top_gap;
        config.raft_layers.value = raft_layers;
        config.support_base_pattern.value = smpZigzag;
        config.support_interface_spacing.value = 0;
        // Layers 0 to 7 are the stem and 8 to 10 the cap, 11 in all. The cap reaches 4 mm beyond
        // the stem on each side.
        std::vector<ExPolygons> slices(8, {rect(4, 4, 8, 8)});
        slices.insert(slices.end(), 3, {rect(0, 0, 12, 12)});
        stack.build_layers(slices);
        // The layers are moved up by the height of the object's bottom, so that they stand on the
        // raft. This relies on the raft option having been set before the layers were built.
        const double bottom = stack.object->slicing_parameters().object_bottom_z;
        for (Layer* layer : stack.object->layers()) {
            layer->print_z += bottom;
            layer->slice_z += bottom;
        }
    }
    void generate(
        size_t threads, const TreeCancel& cancel = [] {}) {
        // The thread limit lasts as long as this object, so it covers the whole generation and
        // ends with the call.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        organic_tree_support_generate(*stack.object, cancel);
    }
    const SupportLayerPtrs& layers() const { return stack.object->support_layers(); }
};

TEST(OrganicTreeSupportDriver, CarriesTheCapClearOfTheStem) {
    MushroomScene scene;
    scene.generate(8);
    ASSERT_FALSE(scene.layers().empty());
    // Layer 7 is the top of the stem, and its print height is the underside of the cap.
    const double cap_bottom = scene.stack.layer(7).print_z;
    size_t support = 0;
    size_t on_the_plate = 0;
    for (const SupportLayer* layer : scene.layers()) {
        for (const ExtrusionEntity* entity : layer->support_fills.entities)
            support += count_role(*entity, ExtrusionRole::Support);
        EXPECT_LT(layer->print_z, cap_bottom + 1e-6) << "support above the cap's underside";
        // No branch runs into the stem (rounding slivers aside).
        const Layer* own = scene.stack.object->find_layer_at_print_z(layer->print_z, 1e-4);
        // A support layer may lie at a height where the object has no layer of its own; there is
        // then no stem outline to compare it with.
        if (own != nullptr) {
            EXPECT_LT(area_mm2(clip_intersect(layer->support_islands, own->sliced_polygons)), 0.01)
                << "support inside the stem at z " << layer->print_z;
        }
        // Adds at most 1 per support layer, however many islands it has. The final count of 1
        // therefore means that exactly one layer at or below 0.2 mm has support on it.
        if (layer->print_z < 0.2 + 1e-6)
            on_the_plate += layer->support_islands.empty() ? 0 : 1;
    }
    EXPECT_GT(support, 0u);
    // The branches reach the plate.
    EXPECT_EQ(on_the_plate, 1u);
}

TEST(OrganicTreeSupportDriver, SameSupportOnOneAndEightThreads) {
    MushroomScene one;
    one.generate(1);
    MushroomScene eight;
    eight.generate(8);
    // Two empty results would also compare equal, so there must be layers before the comparison
    // says anything.
    ASSERT_FALSE(one.layers().empty());
    EXPECT_EQ(describe_support(one.layers()), describe_support(eight.layers()));
}

TEST(OrganicTreeSupportDriver, ACancelMidGrowthInstallsNothing) {
    MushroomScene scene;
    // The cancel callback is called from the worker threads.
    std::atomic<int> calls{0};
    EXPECT_THROW(scene.generate(8,
                                [&calls] {
                                    // The first 40 calls pass and the 41st throws. The counter
                                    // keeps rising, so later calls from other workers throw too.
                                    if (++calls > 40)
                                        throw CanceledException();
                                }),
                 CanceledException);
    // Confirms that the exception came from the callback after the run was under way.
    EXPECT_GT(calls.load(), 40);
    EXPECT_TRUE(scene.layers().empty());
}

// A cancel thrown on one worker cuts short the loops nested in the work the
// others are doing; whichever phase it comes in, the run still ends in the
// cancellation, reads no table left half filled, and installs nothing.
TEST(OrganicTreeSupportDriver, CancelInAnyPhaseInstallsNothing) {
    std::atomic<int> calls{0};
    {
        MushroomScene scene;
        // A full run without cancelling counts the callback's calls, which gives the range of
        // stopping points for the loop below.
        scene.generate(8, [&calls] { ++calls; });
    }
    const int total = calls.load();
    ASSERT_GT(total, 100);
    // Spreads about 40 stops over the run, beginning with the very first call. For a total of 1000
    // the step is 25 and the stops are 1, 26, 51 and so on up to 976. The lower bound of 1 keeps
    // the loop moving if the total is small.
    for (int stop = 1; stop <= total; stop += std::max(1, total / 40)) {
        SCOPED_TRACE(stop);
        // Each stop gets a new scene, so an empty layer list cannot be the work of an earlier
        // round.
        MushroomScene scene;
        std::atomic<int> seen{0};
        EXPECT_THROW(scene.generate(8,
                                    [&seen, stop] {
                                        if (++seen >= stop)
                                            throw CanceledException();
                                    }),
                     CanceledException);
        EXPECT_TRUE(scene.layers().empty());
    }
}

TEST(OrganicTreeSupportDriver, AZeroTopGapDoesNotCarryIntoTheNextSlice) {
    MushroomScene alone;
    alone.generate(8);
    // The run with a zero gap is placed between two runs with the same 0.2 mm gap. If it left
    // anything behind in the process, the third result would differ from the first.
    MushroomScene soluble(0.);
    soluble.generate(8);
    MushroomScene after(0.2);
    after.generate(8);
    ASSERT_FALSE(alone.layers().empty());
    EXPECT_EQ(describe_support(alone.layers()), describe_support(after.layers()));
    EXPECT_TRUE(soluble_interface_mode(soluble.stack.print));
    EXPECT_FALSE(soluble_interface_mode(after.stack.print));
}

TEST(OrganicTreeSupportDriver, NoOverhangAndNoRaftAddsNothing) {
    SupportStack stack;
    stack.object->config().support_type.value = stTreeAuto;
    stack.object->config().support_style.value = smsOrganic;
    // Ten equal squares rest fully on one another, so no layer has an overhang.
    stack.build_layers(std::vector<ExPolygons>(10, {rect(0, 0, 10, 10)}));
    organic_tree_support_generate(*stack.object, [] {});
    EXPECT_TRUE(stack.object->support_layers().empty());
}

TEST(TreeOverhangDetection, CapOverhangShiftedByTheRaftAndNothingWithSupportOff) {
    // The raft's layers come first in the index, so the same cap layer is looked up at 8 without a
    // raft and at 8 plus the raft's count with one.
    for (const int raft : {0, 2}) {
        MushroomScene scene(0.2, raft);
        const OrganicTreeParameters params(OrganicTreeSettings(*scene.stack.object),
                                           scene.stack.object->slicing_parameters(), false);
        const size_t raft_count = params.raft_layers_z().size();
        const std::vector<Polygons> overhangs =
            detect_tree_overhangs(params, *scene.stack.object, [] {});
        ASSERT_EQ(overhangs.size(), raft_count + 11);
        for (size_t i = 0; i < overhangs.size(); ++i) {
            const double area = area_mm2(overhangs[i]);
            // Only the first cap layer overhangs. The stem layers lie on each other, and cap
            // layers 9 and 10 are carried by layer 8, so their areas must be exactly 0.
            if (i == raft_count + 8)
                // The cap less the stem, widened by half a wall width.
                EXPECT_GT(area, 12 * 12 - 5 * 5) << raft;
            else
                EXPECT_EQ(area, 0.) << "layer " << i << " raft " << raft;
        }
    }
    // Both options are turned off here, general support and the count of enforced layers, and
    // detection must then report no area on any layer.
    MushroomScene off;
    off.stack.object->config().enable_support.value = false;
    off.stack.object->config().enforce_support_layers.value = 0;
    const OrganicTreeParameters params(OrganicTreeSettings(*off.stack.object),
                                       off.stack.object->slicing_parameters(), false);
    for (const Polygons& overhang : detect_tree_overhangs(params, *off.stack.object, [] {}))
        EXPECT_TRUE(overhang.empty());
}

TEST(OrganicRaftContact, TipsUnderTheRaftContactAndInsideTheExpandedRaftAreDropped) {
    for (const double expansion : {0., 1.}) {
        MushroomScene scene(0.2, 3);
        // The loop covers a raft patch of the stem's own size and one grown by 1 mm. The option is
        // set before the contact is added, because the patch depends on it.
        scene.stack.object->config().raft_expansion.value = expansion;
        const ObjectSlicingParams& slicing = scene.stack.object->slicing_parameters();
        // The number of raft layers below the contact, which is also the index of the first layer
        // where tips may survive.
        const size_t first =
            size_t(slicing.raft_base_layer_count + slicing.raft_interface_layer_count - 1);
        ASSERT_GT(first, 0u);
        const OrganicTreeParameters params(OrganicTreeSettings(*scene.stack.object), slicing,
                                           false);
        SupportGenLayerStorage storage;
        SupportGenLayerPtrs top_contacts, interfaces, base_interfaces;
        RoofPlacer roofs(slicing, 2, 0, params, storage, top_contacts, interfaces, base_interfaces);
        const int64_t contact = add_raft_contact(*scene.stack.object, params, roofs);
        // The result is used as an index right after this, so a negative value has to end the test
        // here.
        ASSERT_GE(contact, 0);
        ASSERT_NE(top_contacts[size_t(contact)], nullptr);
        // One layer more than the trimming touches, to show that the layers above keep their tips.
        BranchLayers layers(first + 2);
        const auto tip_at = [](double x, double y) {
            BranchElement e;
            e.state.result_point = Point(int32_t(x * mm), int32_t(y * mm));
            return e;
        };
        for (ElementLayer& layer : layers) {
            // On the expanded raft patch under the stem (4 to 8 mm), near
            // its edge, and far out beside it.
            layer.push_back(tip_at(3.5, 6));
            layer.push_back(tip_at(40, 40));
        }
        // Contacts and branch layers share one index, so both lists are brought to the same length
        // before the trimming walks them.
        top_contacts.resize(layers.size(), nullptr);
        trim_below_raft_contact(*scene.stack.object, contact, top_contacts, layers);
        // Below the contact even the far tip at 40 mm must go, so position plays no part there,
        // unlike on the contact's own layer.
        for (size_t i = 0; i < first; ++i) {
            EXPECT_TRUE(layers[i].empty()) << i;
            EXPECT_EQ(top_contacts[i], nullptr) << i;
        }
        // Inside the expanded raft a tip is dropped; without expansion all stay.
        ASSERT_EQ(layers[first].size(), expansion > 0 ? 1u : 2u) << expansion;
        // The far tip was added last, so it is the last one left whether or not its neighbour was
        // dropped.
        EXPECT_EQ(layers[first].back().state.result_point, Point(40 * mm, 40 * mm));
        EXPECT_EQ(layers[first + 1].size(), 2u);
    }
}

// Branches standing on the bed pass through the raft's layers: there their
// areas are printed as tree bases, not lost under the raft's own fill
// (which, without raft expansion, covers only the stem).
TEST(OrganicRaftTrees, BranchesArePrintedThroughTheRaftLayers) {
    MushroomScene scene(0.2, 5);
    // Without expansion the raft's own fill stays under the stem, so lines found farther out must
    // come from branches.
    scene.stack.object->config().raft_expansion.value = 0;
    scene.generate(8);
    const ObjectSlicingParams& slicing = scene.stack.object->slicing_parameters();
    const size_t raft_fill_layers =
        size_t(slicing.raft_base_layer_count + slicing.raft_interface_layer_count - 1);
    ASSERT_EQ(raft_fill_layers, 4u);
    ASSERT_GT(scene.layers().size(), raft_fill_layers);
    for (size_t i = 0; i < raft_fill_layers; ++i) {
        Polylines lines;
        for (const ExtrusionEntity* entity : scene.layers()[i]->support_fills.entities)
            entity->collect_polylines(lines);
        // Points well clear of the stem's footprint (4 to 8 mm) belong to
        // the branches under the cap.
        size_t beside_stem = 0;
        // The limits of 3 and 9 mm leave 1 mm around the stem, so the width of the raft's fill at
        // its edge is not mistaken for a branch. Each comparison adds 1 or 0 to the count.
        for (const Polyline& line : lines)
            for (const Point& p : line.points)
                beside_stem += p.x < 3 * mm || p.x > 9 * mm || p.y < 3 * mm || p.y > 9 * mm;
        EXPECT_GT(beside_stem, 0u) << "raft layer " << i;
    }
}

} // namespace
} // namespace Plyvex::support_test
