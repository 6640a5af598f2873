// Growth tries and the growth of one layer's influence areas on a T-shape:
// a 10 mm column under a 30 mm shelf on layers 4 and 5.

#include "engine/support/organic/LayerGrowth.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/support/organic/InfluenceAreaOffsets.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/tests/OrganicCacheFixtures.hpp"

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

namespace Plyvex {
namespace {

using organic_test::mm;

// By default branches may end on the model. Passing false restricts them to the build plate, which
// takes that way out from a tip that cannot reach the plate.
std::unique_ptr<TreeCollisionCache> layer_growth_cache(bool rest_on_model = true) {
    OrganicTreeSettings s = organic_test::organic_cache_settings(0.5, 1);
    s.support_material_buildplate_only = !rest_on_model;
    return organic_test::organic_cache(s, organic_test::organic_t_shape(12));
}

// A tip of 0.4 mm square area centred at (x, y) mm on `layer`.
BranchElement layer_growth_tip(double x, double y, int32_t layer, bool to_buildplate) {
    // Layer and target height are equal, so this is a fresh tip. The gracious flag and the result
    // point are set on purpose: the growth test below checks that a failure clears both.
    BranchElement e;
    e.state.to_buildplate = to_buildplate;
    e.state.to_model_gracious = true;
    e.state.on_layer = e.state.target_height = layer;
    e.state.target_point = e.state.next_point = e.state.result_point =
        Point(int32_t(x * mm), int32_t(y * mm));
    e.influence_area = {organic_test::organic_rect(x - 0.2, y - 0.2, x + 0.2, y + 0.2)};
    return e;
}

TEST(BranchGrowthTry, MovesDownAndKeepsTheArea) {
    const auto cache = layer_growth_cache();
    const OrganicTreeParameters& p = cache->parameters();
    const BranchElement tip = layer_growth_tip(50, 5, 8, true);
    GrowthStep step;
    step.avoidance = AvoidanceKind::fast;
    step.moves = step.error_free = step.grow_radius = true;
    Polygons plate, model, grown;
    // A moving step takes the area already grown by the fast move, so the test prepares it the way
    // a caller must. No obstacle is passed, so nothing is cut from it here.
    const Polygons moved = offset_in_safe_steps(tip.influence_area, p.max_move_fast(), {},
                                                safe_step_of(p, tip.state), 0, 1);
    // The layer passed is that of the tip, 8, and the state returned belongs to the layer below,
    // 7.
    const auto s = try_growth_step(*cache, p, step, 8, tip, moved, plate, model, grown, 0, false);
    // Stops the test here on failure, as the lines below read through the result.
    ASSERT_TRUE(s);
    EXPECT_EQ(s->on_layer, 7);
    EXPECT_EQ(s->distance_to_top, 1u);
    EXPECT_GE(s->radius_height, 1u);
    EXPECT_TRUE(s->to_buildplate);
    EXPECT_TRUE(area_present(plate));
    EXPECT_GT(polygons_signed_area(grown), polygons_signed_area(tip.influence_area));
}

TEST(BranchGrowthTry, MergePassCorrectsTheTaintAndTheColumnLosesTheArea) {
    const auto cache = layer_growth_cache();
    const OrganicTreeParameters& p = cache->parameters();
    GrowthStep step;
    step.avoidance = AvoidanceKind::fast;
    step.error_free = true;
    Polygons plate, model, grown;
    // Far from the model a branch thought to end on it reaches the plate.
    const BranchElement free = layer_growth_tip(50, 5, 8, false);
    // The last argument marks the merge pass, in which the plate flag may be corrected. The step
    // doesn't move, so an empty moved area will do.
    const auto corrected =
        try_growth_step(*cache, p, step, 8, free, {}, plate, model, grown, 0, true);
    ASSERT_TRUE(corrected);
    EXPECT_TRUE(corrected->to_buildplate);
    // Inside the column no branch keeps an area.
    const BranchElement inside = layer_growth_tip(15, 5, 3, true);
    EXPECT_FALSE(try_growth_step(*cache, p, step, 3, inside, {}, plate, model, grown, 0, false));
}

TEST(BranchGrowthOrder, DedupesAndEndsWithTheErrorStep) {
    GrowthOrder order;
    GrowthStep a;
    a.increase_speed = 10;
    // The two steps differ in one field only, so b would be lost if the comparison ignored it.
    GrowthStep b = a;
    b.moves = true;
    add_growth_step(order, a);
    add_growth_step(order, b);
    add_growth_step(order, a);
    add_growth_step(order, b, false);
    EXPECT_EQ(order, (GrowthOrder{a, b}));

    const auto cache = layer_growth_cache();
    const OrganicTreeParameters& p = cache->parameters();
    const BranchElement tip = layer_growth_tip(50, 5, 8, true);
    // The order is planned for the state one layer down, while the distances come from the tip's
    // own state on layer 8.
    const BranchState elem = tip.state.step_down();
    const GrowthDistances d = growth_distances(*cache, p, tip.state, 8);
    EXPECT_GE(d.fast_step, d.slow_step);
    const GrowthOrder plate = growth_order(*cache, p, tip, elem, d, 8, false, [] {});
    ASSERT_FALSE(plate.empty());
    // The last step is the fallback for when the others find no area, and the only one allowed to
    // report an error. Placed earlier, it would be taken before the clean tries had their turn.
    EXPECT_FALSE(plate.back().error_free);
    EXPECT_EQ(plate.back().avoidance, AvoidanceKind::fast);
    for (size_t i = 0; i + 1 < plate.size(); ++i)
        EXPECT_TRUE(plate[i].error_free) << i;

    // Minimum xy distance doubles every step; holding still comes first.
    BranchState hold = elem;
    // Together these fields describe a branch that may stay where it is for some layers yet.
    hold.use_min_xy_dist = true;
    hold.safe_radius = true;
    hold.until_move = 5;
    const GrowthOrder held = growth_order(*cache, p, tip, hold, d, 8, false, [] {});
    EXPECT_FALSE(held.front().moves);
    EXPECT_EQ(held.front().increase_speed, 0);
    // After the holding step, the same try comes first with the full xy distance and then with the
    // minimum one, so the smaller gap is used only when the larger fails.
    EXPECT_FALSE(held[1].min_xy_distance);
    EXPECT_TRUE(held[2].min_xy_distance);
    EXPECT_TRUE(held.back().min_xy_distance);
    EXPECT_FALSE(held.back().error_free);

    // Saturated moves do not wrap.
    OrganicTreeParameters vertical = p;
    // Whatever is added to the largest int32_t overflows, so both distances have to be clamped at
    // that value.
    vertical.max_move_distance = std::numeric_limits<int32_t>::max();
    vertical.max_move_distance_slow = std::numeric_limits<int32_t>::max();
    const GrowthDistances far = growth_distances(*cache, vertical, tip.state, 8);
    EXPECT_EQ(far.fast_step, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(far.slow_step, std::numeric_limits<int32_t>::max());
}

// Makes one candidate per element of the upper layer, each with its own index as the sole parent.
// Growth uses that index to mark failures in the upper layer, which is why it is not const here.
std::vector<BranchCandidate> layer_growth_run(const TreeCollisionCache& cache, ElementLayer& upper,
                                              int32_t layer) {
    std::vector<BranchCandidate> candidates(upper.size());
    for (size_t i = 0; i < upper.size(); ++i) {
        candidates[i].state = upper[i].state;
        candidates[i].parents = {int32_t(i)};
    }
    grow_candidates_one_layer(cache, cache.parameters(), candidates, layer, upper, true, [] {});
    return candidates;
}

TEST(LayerGrowth, GrowsEveryElementAndFlagsFailedParents) {
    const auto cache = layer_growth_cache(false);
    ElementLayer upper;
    for (int i = 0; i < 6; ++i)
        upper.push_back(layer_growth_tip(40 + 3 * i, 5 + i, 3, true));
    // Buried in the column: nothing to grow into.
    upper.push_back(layer_growth_tip(15, 5, 3, true));
    std::vector<Polygons> reference;
    // The same layer is grown with one thread and with eight, and the areas must match exactly, so
    // the result may not depend on how the work is split.
    for (int threads : {1, 8}) {
        // The limit lasts as long as this object, that is for one round of the loop.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        // Growth writes failure flags into the layer, so each round starts from an unmarked copy.
        ElementLayer layer = upper;
        const std::vector<BranchCandidate> out = layer_growth_run(*cache, layer, 3);
        ASSERT_EQ(out.size(), upper.size());
        std::vector<Polygons> areas;
        // Leaves out the last element, the buried one, which is checked on its own after the loop.
        for (size_t i = 0; i + 1 < out.size(); ++i) {
            EXPECT_TRUE(area_present(out[i].areas.all_areas)) << i;
            EXPECT_TRUE(out[i].state.to_buildplate) << i;
            EXPECT_EQ(out[i].state.on_layer, 2) << i;
            // The box must reach at least 100 units beyond the area, so that a search by boxes
            // doesn't miss areas that barely touch.
            EXPECT_LE(out[i].box_min.x, extents_of_polygons(out[i].areas.all_areas).min.x - 100);
            // Never inside the column.
            EXPECT_LT(polygons_signed_area(
                          clip_intersect(out[i].areas.all_areas, cache->collision(0, 2, true))),
                      1e6);
            areas.push_back(out[i].areas.all_areas);
        }
        EXPECT_TRUE(out.back().areas.all_areas.empty());
        // The failure is recorded on the parent in the upper layer, while the candidate merely
        // ends up with an empty area.
        EXPECT_TRUE(layer.back().state.growth_failed);
        EXPECT_FALSE(layer.back().state.to_model_gracious);
        EXPECT_FALSE(layer.back().state.result_point_set());
        // The first round, with one thread, supplies the areas that the second is compared with.
        if (reference.empty())
            reference = areas;
        else
            EXPECT_EQ(areas, reference);
    }
}

} // namespace
} // namespace Plyvex
