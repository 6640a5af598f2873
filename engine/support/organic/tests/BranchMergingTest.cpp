// Merging of influence areas, and the layer pathing built on growth and
// merging, beside the T-shape fixture (a 10 mm column under a 30 mm shelf).

#include "engine/support/organic/BranchMerging.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/support/organic/BranchPlacement.hpp"
#include "engine/support/organic/InfluenceAreaOffsets.hpp"
#include "engine/support/organic/LayerPathing.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/tests/OrganicCacheFixtures.hpp"

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include <algorithm>

namespace Plyvex {
namespace {

using organic_test::mm;

// Tests how the branch areas of a layer are joined, and how growth, merging and point placement
// bring tips down to the plate. Pairs go straight to try_merge_candidates, which changes both
// candidates in place; whole lists go through merge_layer_candidates, where the parent indices
// show which inputs ended up in which branch. The pathing tests run grow_influence_areas, with
// place_branch_points after it where positions are needed, since points are chosen from the grown
// areas. Two tests repeat their work with one and with eight threads and demand equal results,
// order included, because output must not depend on scheduling.
std::unique_ptr<TreeCollisionCache> merging_cache() {
    return organic_test::organic_cache(organic_test::organic_cache_settings(0.5, 1),
                                       organic_test::organic_t_shape(12));
}

// A plate branch 10 layers below its tip on layer 7, its areas the square
// [x0, x1] x [y0, y0 + 1] mm.
BranchCandidate merging_candidate(double x0, double x1, double y0, int32_t parent) {
    BranchCandidate c;
    c.state.to_buildplate = true;
    c.state.to_model_gracious = true;
    c.state.on_layer = 7;
    c.state.distance_to_top = 10;
    c.state.radius_height = 10;
    // The point is the lower left corner of the square, so after a merge it can lie outside the
    // common area and has to be chosen anew.
    c.state.next_point = Point(int32_t(x0 * mm), int32_t(y0 * mm));
    c.parents = {parent};
    const Polygons area = {organic_test::organic_rect(x0, y0, x1, y0 + 1)};
    c.areas = {area, area, area};
    // The box is stored beside the areas and does not follow them, so it is set from the same
    // square.
    c.set_box(extents_of_polygons(area));
    return c;
}

TEST(BranchMerge, OverlappingBranchesJoinWithBothParents) {
    const auto cache = merging_cache();
    const OrganicTreeParameters& p = cache->parameters();
    BranchCandidate a = merging_candidate(40, 42, 0, 0);
    BranchCandidate b = merging_candidate(41, 43, 0, 1);
    // Only b gets this height, so finding it in a afterwards shows that the survivor takes over
    // values of the branch it absorbs.
    b.state.target_height = 11;
    // The layer passed is 8, one above the candidates' own layer 7; the merged branch must still
    // stand on 7.
    ASSERT_TRUE(try_merge_candidates(*cache, p, 8, a, b));
    EXPECT_EQ(std::vector<int32_t>(a.parents.begin(), a.parents.end()),
              (std::vector<int32_t>{0, 1}));
    // The absorbed branch is left without parents and areas, so its parent is not carried twice.
    EXPECT_TRUE(b.parents.empty());
    EXPECT_TRUE(b.areas.all_areas.empty());
    EXPECT_TRUE(a.state.to_buildplate);
    EXPECT_EQ(a.state.target_height, 11);
    EXPECT_EQ(a.state.on_layer, 7);
    // The overlap [41, 42] mm is what both can reach.
    EXPECT_NEAR(polygons_signed_area(a.areas.plate_areas) / (double(mm) * mm), 1, 1e-6);
    // The old point of a, at x = 40 mm, lies outside the overlap, so this fails if the merge keeps
    // it.
    EXPECT_TRUE(polygons_contain_point(a.areas.plate_areas, a.state.next_point, true));
    // A one-sided bound: the box must reach at least 100 units left of the overlap, and a box
    // still starting at 40 mm passes too.
    EXPECT_LE(a.box_min.x, 41 * mm - 100);
}

TEST(BranchMerge, Rejects) {
    const auto cache = merging_cache();
    const OrganicTreeParameters& p = cache->parameters();
    struct Case {
        const char* name;
        BranchCandidate a, b;
    };
    std::vector<Case> cases;
    cases.push_back({"apart", merging_candidate(40, 42, 0, 0), merging_candidate(45, 47, 0, 1)});
    {
        Case c{"gracious mismatch", merging_candidate(40, 42, 0, 0),
               merging_candidate(41, 43, 0, 1)};
        // Changed on one side only, with areas that overlap by 1 mm, so the differing flag is what
        // forbids the merge.
        c.b.state.to_model_gracious = false;
        cases.push_back(std::move(c));
    }
    {
        Case c{"min xy mismatch", merging_candidate(40, 42, 0, 0), merging_candidate(41, 43, 0, 1)};
        c.b.state.use_min_xy_dist = true;
        cases.push_back(std::move(c));
    }
    // A 0.04 mm strip vanishes when shrunk by 0.025 mm.
    cases.push_back(
        {"sliver", merging_candidate(40, 42, 0, 0), merging_candidate(41.96, 44, 0, 1)});
    {
        // A too short branch ending on the model.
        Case c{"short to model", merging_candidate(40, 42, 0, 0), merging_candidate(41, 43, 0, 1)};
        // Both branches get the same values, so they agree with each other and only the short way
        // to the tip, 1 layer, stands against joining them.
        c.a.state.to_buildplate = c.b.state.to_buildplate = false;
        c.a.state.distance_to_top = c.b.state.distance_to_top = 1;
        cases.push_back(std::move(c));
    }
    for (Case& c : cases) {
        // The call takes both candidates by reference, so a copy is needed to show that a refused
        // merge leaves the areas of a as they were.
        const BranchCandidate before = c.a;
        EXPECT_FALSE(try_merge_candidates(*cache, p, 8, c.a, c.b)) << c.name;
        EXPECT_EQ(c.a.areas.all_areas, before.areas.all_areas) << c.name;
        EXPECT_EQ(c.b.parents.size(), 1u) << c.name;
    }
}

// Pairs that overlap on a layer yet must stay two branches, each pair far
// from the others, through the whole layer merge; one pair that may merge
// shows the merge runs at all.
TEST(BranchMerge, LayerMergeKeepsPairsTheRulesKeepApart) {
    const auto cache = merging_cache();
    const OrganicTreeParameters& p = cache->parameters();
    struct Pair {
        const char* name;
        BranchCandidate a, b;
        bool merges;
    };
    std::vector<Pair> pairs;
    // Returns a reference into the vector, which the next call may invalidate by growing it; each
    // caller is done with it before adding another pair.
    const auto pair = [&](const char* name, double b_x0, bool merges) -> Pair& {
        // Pairs lie 5 mm apart and the squares are 1 mm high, which leaves 4 mm between
        // neighbours, so a candidate can only meet its own partner.
        const double y = 20 + 5.0 * double(pairs.size());
        return pairs.emplace_back(Pair{name, merging_candidate(40, 42, y, 0),
                                       merging_candidate(b_x0, b_x0 + 2, y, 0), merges});
    };
    pair("may merge", 41, true);
    pair("gracious mismatch", 41, false).b.state.to_model_gracious = false;
    pair("min xy mismatch", 41, false).b.state.use_min_xy_dist = true;
    // Boxes farther apart than the radius difference.
    pair("box apart", 42.5, false);
    // A 0.04 mm strip vanishes when shrunk by 0.025 mm.
    pair("sliver", 41.96, false);
    {
        // The thinner branch would rest on the model: only the safe-radius
        // one may absorb the other.
        Pair& c = pair("safe radius on the thinner", 41, false);
        c.b.state.radius_height = 2;
        c.b.state.safe_radius = true;
    }
    {
        // A model branch already at its radius gain cannot absorb a thicker
        // plate branch.
        Pair& c = pair("to-model gain over the limit", 41, false);
        c.b.state.to_buildplate = false;
        // Set on both branches, as the last line of this block does for a, so that the pair does
        // not differ in this flag.
        c.b.state.roof_above = true;
        c.b.state.radius_height = 2;
        // The gain starts exactly at the limit, so any further widening toward the thicker branch
        // would exceed it.
        c.b.state.to_model_radius_increase = p.max_to_model_radius_gain();
        c.a.state.roof_above = true;
    }
    std::vector<BranchCandidate> layer;
    for (Pair& c : pairs) {
        // The parent becomes the candidate's own position in the list: pair i holds 2 * i and 2 *
        // i + 1, which the search after the merge relies on.
        c.a.parents = {int32_t(layer.size())};
        layer.push_back(c.a);
        c.b.parents = {int32_t(layer.size())};
        layer.push_back(c.b);
    }
    merge_layer_candidates(*cache, p, 8, layer, [] {});
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto first = int32_t(2 * i);
        // Positions in the list can shift once a branch is absorbed, so the survivor is found by
        // the parent it carries and not by index.
        const auto holder = std::find_if(layer.begin(), layer.end(), [&](const BranchCandidate& c) {
            return std::find(c.parents.begin(), c.parents.end(), first) != c.parents.end();
        });
        ASSERT_NE(holder, layer.end()) << pairs[i].name;
        const std::vector<int32_t> parents(holder->parents.begin(), holder->parents.end());
        EXPECT_EQ(parents.size(), pairs[i].merges ? 2u : 1u) << pairs[i].name;
    }
    // Seven pairs give 14 candidates and one of them is absorbed, which leaves 13. This also
    // catches a merge across two pairs.
    EXPECT_EQ(layer.size(), 2 * pairs.size() - 1);
}

TEST(BranchMerge, MergedStateTakesTheWiderAndStricterValues) {
    const auto cache = merging_cache();
    // A copy, because the end of the test changes a growth rate that the cache's own parameters
    // must keep.
    OrganicTreeParameters p = cache->parameters();
    BranchState a, b;
    a.to_buildplate = true;
    a.safe_radius = true;
    a.distance_to_top = 4;
    a.radius_height = 4;
    a.pending_roof_layers = 3;
    a.last_growth.increase_speed = 100;
    a.last_growth.avoidance = AvoidanceKind::fast;
    b.distance_to_top = 9;
    b.radius_height = 2;
    b.pending_roof_layers = 1;
    b.last_growth.increase_speed = 50;
    b.last_growth.avoidance = AvoidanceKind::fast_holefree;
    b.target_height = 5;
    // The plate is kept only if both branches reach it, while one safe radius is enough. Distance
    // and radius height take the larger value, 9 and 4; the pending roof layers take the smaller,
    // 1.
    const BranchState m = merged_branch_state(p, a, b, Point(7, 8), 3);
    EXPECT_FALSE(m.to_buildplate);
    EXPECT_TRUE(m.safe_radius);
    EXPECT_EQ(m.distance_to_top, 9u);
    EXPECT_EQ(m.radius_height, 4u);
    EXPECT_EQ(m.pending_roof_layers, 1u);
    EXPECT_EQ(m.target_height, 5);
    EXPECT_EQ(m.next_point, Point(7, 8));
    EXPECT_EQ(m.on_layer, 3);
    EXPECT_FALSE(m.result_point_set());
    // The slower speed wins, 50 against 100, so the merged branch does not move faster than either
    // of the two did.
    EXPECT_EQ(m.last_growth.increase_speed, 50);
    EXPECT_EQ(m.last_growth.avoidance, AvoidanceKind::fast_holefree);
    // A foot growing no faster than the radius counts no widening steps.
    p.base_radius_increase_per_layer = p.radius_increase_per_layer;
    // With equal rates a widening step adds no radius, so no number of steps could make up a
    // difference and the count has to be 0.
    EXPECT_EQ(merged_branch_state(p, a, b, Point(), 3).elephant_foot_increases, 0);
}

TEST(BranchMerge, LayerMergeIsTheSameOnOneAndEightThreads) {
    const auto cache = merging_cache();
    const OrganicTreeParameters& p = cache->parameters();
    // Rows of overlapping squares: each row merges into few branches.
    std::vector<BranchCandidate> input;
    // Squares 2 mm wide at a pitch of 1.5 mm overlap their neighbours by 0.5 mm. Rows are 3 mm
    // apart and 1 mm high, so they never touch each other.
    for (int row = 0; row < 6; ++row)
        for (int i = 0; i < 8; ++i)
            input.push_back(
                merging_candidate(40 + 1.5 * i, 42 + 1.5 * i, 3.0 * row, int32_t(input.size())));
    std::vector<std::vector<int32_t>> reference;
    for (int threads : {1, 8}) {
        // The limit lasts until the end of this pass. It is an upper bound, so a machine with
        // fewer cores may run fewer than 8 threads.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        std::vector<BranchCandidate> c = input;
        merge_layer_candidates(*cache, p, 8, c, [] {});
        ASSERT_LT(c.size(), input.size());
        // Six rows that cannot join each other must leave at least one branch each.
        ASSERT_GE(c.size(), 6u);
        std::vector<std::vector<int32_t>> parents;
        size_t carried = 0;
        for (const BranchCandidate& s : c) {
            parents.emplace_back(s.parents.begin(), s.parents.end());
            carried += s.parents.size();
        }
        // The parents still add up to the 48 inputs, so no branch got lost in the merges.
        EXPECT_EQ(carried, input.size());
        // The first pass, on one thread, sets the reference. The comparison covers the order of
        // the branches and of the parents within them.
        if (reference.empty())
            reference = parents;
        else
            EXPECT_EQ(parents, reference);
    }
}

TEST(LayerPathing, TipsGrowToThePlateOutsideTheModel) {
    const auto cache = merging_cache();
    const OrganicTreeParameters& p = cache->parameters();
    // Tips under the shelf's free ends, which is over empty plate.
    BranchLayers tips(3);
    // Two tips on each side of the column, on layer 2 and so below the shelf, which starts at
    // layer 4.
    for (double x : {2.0, 4.0, 26.0, 28.0}) {
        BranchElement e;
        e.state.to_buildplate = true;
        e.state.on_layer = e.state.target_height = 2;
        e.state.target_point = e.state.next_point = Point(int32_t(x * mm), 5 * mm);
        e.influence_area = {organic_test::organic_rect(x - 0.2, 4.8, x + 0.2, 5.2)};
        tips[2].push_back(e);
    }
    OrganicElementLayers reference;
    for (int threads : {1, 8}) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        // Growth and placement both write into the layers, so each pass starts from a new copy of
        // the tips.
        BranchLayers layers = tips;
        grow_influence_areas(*cache, p, layers, [] {});
        // Without this the checks on layer 0 would pass by having nothing to look at.
        ASSERT_FALSE(layers[0].empty());
        place_branch_points(*cache, p, layers, [] {});
        for (size_t l = 0; l < layers.size(); ++l)
            for (const BranchElement& e : layers[l]) {
                ASSERT_TRUE(e.state.result_point_set());
                // Radius 0 asks for the collision area of the model without a branch's width, so
                // this tests the centre point alone.
                EXPECT_FALSE(polygons_contain_point(cache->collision(0, int32_t(l), true),
                                                    e.state.result_point, false))
                    << l;
            }
        const OrganicElementLayers view = organic_element_view(layers);
        if (reference.empty()) {
            reference = view;
            continue;
        }
        ASSERT_EQ(view.size(), reference.size());
        for (size_t l = 0; l < view.size(); ++l) {
            // Sizes are asserted first, since the loop below indexes both views with the same i.
            ASSERT_EQ(view[l].size(), reference[l].size());
            for (size_t i = 0; i < view[l].size(); ++i) {
                EXPECT_EQ(view[l][i].position, reference[l][i].position);
                EXPECT_EQ(view[l][i].parent_indices, reference[l][i].parent_indices);
            }
        }
    }
}

TEST(LayerPathing, CancelStopsTheWalk) {
    const auto cache = merging_cache();
    BranchLayers layers(6);
    BranchElement e;
    e.state.to_buildplate = true;
    e.state.on_layer = e.state.target_height = 5;
    e.influence_area = {organic_test::organic_rect(50, 0, 51, 1)};
    layers[5].push_back(e);
    // A type of its own, so that no other exception can be taken for the cancellation.
    struct Canceled {};
    int calls = 0;
    EXPECT_THROW(grow_influence_areas(*cache, cache->parameters(), layers,
                                      [&] {
                                          // The first two calls return and the third throws, which
                                          // lets the walk begin before it is stopped.
                                          if (++calls == 3)
                                              throw Canceled{};
                                      }),
                 Canceled);
    // Nothing reached the plate.
    EXPECT_TRUE(layers[0].empty());
    // The walk starts at layer 5, so the third call has to come before it has filled layer 1; a
    // walk that asks too rarely fails here.
    EXPECT_TRUE(layers[1].empty());
}

} // namespace
} // namespace Plyvex
