// The organic tree support's model-volume caches: radius rounding, the
// per-layer cache, the collision and avoidance areas on small stacks, the
// miss reports, precalculation and its thread independence.

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/support/organic/RadiusLayerCache.hpp"
#include "engine/support/organic/tests/OrganicCacheFixtures.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>

#include <cmath>
#include <thread>

namespace Plyvex::organic_test {
namespace {

// Checks the caches behind the organic tree support on small stacks of rectangles with widths and
// areas that can be worked out by hand. A query's radius is first rounded up to one of a few
// steps, and the result is kept per rounded radius and layer, so many tests compare addresses as
// well as shapes to show that an entry is reused. Avoidance builds on collision, layer by layer
// from the bottom. Queries may come before precalculation, which fills the caches in parallel, or
// after it, when a miss is still answered but reported. The last tests compare threaded results
// with those of a single thread.
TEST(TreeRadiusRounding, StepsThenGeometricSeries) {
    const auto cache = organic_cache(organic_cache_settings(1, 1), organic_t_shape(8));
    ASSERT_EQ(cache->radius_0(), 200000);
    struct Case {
        int32_t radius;
        int32_t rounded;
    };
    // d = 1.3 mm gives one linear step of 1.3 mm, then the factor 1.5.
    for (const Case& c : {Case{0, 0}, Case{1, 200000}, Case{200000, 200000}, Case{300000, 1500000},
                          Case{1500000, 1500000}, Case{1600000, 2800000}, Case{3000000, 4200000}}) {
        SCOPED_TRACE(c.radius);
        // The steps met here are 0.2, 1.5, 2.8 and 4.2 mm, where 2.8 is 1.5 + 1.3 and 4.2 is 2.8 x
        // 1.5. A radius already on a step, such as 1.5 mm, stays as it is.
        EXPECT_EQ(cache->round_up_radius(c.radius), c.rounded);
    }
    // The regular xy distance adds its excess first; radius 0 is the excess.
    OrganicTreeSettings wide = organic_cache_settings(1, 1);
    wide.support_xy_distance_overhang = 600000;
    const auto delta = organic_cache(wide, organic_t_shape(8));
    // The excess is the regular distance less the overhang distance: 1 mm - 0.6 mm = 0.4 mm.
    ASSERT_EQ(delta->current_min_xy_dist_delta(), 400000);
    EXPECT_EQ(delta->round_up_radius(0, false), 400000);
    // 1.2 mm + 0.4 mm = 1.6 mm, which passes the 1.5 mm step and goes up to 2.8 mm. With the
    // minimum distance asked for, nothing is added and 1.2 mm stops at 1.5 mm.
    EXPECT_EQ(delta->round_up_radius(1200000, false), 2800000);
    EXPECT_EQ(delta->round_up_radius(1200000, true), 1500000);

    OrganicTreeSettings thick = organic_cache_settings(1, 1);
    // The diameters halve to radii of 1.5 mm and 1.2 mm, 0.3 mm apart.
    thick.support_tree_branch_diameter = 3000000;
    thick.support_tree_tip_diameter = 2400000;
    const auto big_tip = organic_cache(thick, organic_t_shape(8));
    // d = 0.3 mm: one step of 0.5 mm, then the factor 1.5.
    EXPECT_EQ(big_tip->round_up_radius(1300000), 1700000);
    // The step after 1.2 + 0.5 = 1.7 mm is 1.7 x 1.5 = 2.55 mm.
    EXPECT_EQ(big_tip->round_up_radius(1800000), 2550000);
}

TEST(TreeRadiusLayerCache, KeepsFirstEntriesAndReferences) {
    RadiusLayerCache cache;
    cache.insert_layers({{organic_rect(0, 0, 1, 1)}, {organic_rect(0, 0, 2, 2)}}, 0, 500);
    EXPECT_EQ(cache.max_calculated_layer(500), 1);
    // Held across the insertions below: callers keep such references while other queries make the
    // cache grow, so stored polygons must not move.
    const Polygons& kept = cache.get(500, 1)->get();
    // A second insertion of the key is dropped; growing keeps the reference.
    cache.insert_entries({{RadiusLayerKey{500, 1}, {organic_rect(0, 0, 9, 9)}}});
    cache.insert_layers(std::vector<Polygons>(5000, Polygons{organic_rect(0, 0, 3, 3)}), 2, 700);
    EXPECT_EQ(&cache.get(500, 1)->get(), &kept);
    EXPECT_EQ(organic_width_mm(kept), 2);
    // The 5000 layers start at layer 2 and end at 5001, which makes 5002 with layers 0 and 1.
    EXPECT_EQ(cache.layer_count(), 5002u);

    // Layer 0 alone is never reported.
    RadiusLayerCache ground;
    ground.insert_layers({{organic_rect(0, 0, 1, 1)}}, 0, 9);
    EXPECT_EQ(ground.max_calculated_layer(9), -1);
    // A radius with no entries gives the same -1, so the value does not tell the two cases apart.
    EXPECT_EQ(ground.max_calculated_layer(8), -1);

    cache.insert_entries({{RadiusLayerKey{900, 3}, {organic_rect(0, 0, 4, 4)}}});
    // Layer 3 holds radii 700 and 900. The lookup takes the largest radius not above the one asked
    // for, so 800 finds 700 and 100 finds nothing.
    EXPECT_EQ(cache.lower_bound_area(3, 800)->first, 700);
    EXPECT_EQ(cache.lower_bound_area(3, 900)->first, 900);
    EXPECT_FALSE(cache.lower_bound_area(3, 100));
    // A layer past the end of the cache is answered with no result rather than an error.
    EXPECT_FALSE(cache.lower_bound_area(90000, 900));
    // The smallest radius is chosen for each layer on its own: layer 3 loses 900 and keeps 700,
    // although layer 1 keeps the smaller 500.
    cache.keep_smallest_radius();
    EXPECT_FALSE(cache.get(900, 3));
    EXPECT_TRUE(cache.get(700, 3));
    EXPECT_TRUE(cache.get(500, 1));
    cache.clear();
    EXPECT_EQ(cache.layer_count(), 0u);
}

TEST(TreeCollision, TopGapGrowsTheLayersBelowLess) {
    // A lone 10 mm square on layer 5; r = 1.5 mm, xy = 1 mm.
    std::vector<Polygons> outlines(8);
    outlines[5] = {organic_rect(0, 0, 10, 10)};
    struct Case {
        int zt;
        // Expected widths in mm of layers 5, 4, 3, 2.
        double widths[4];
    };
    // What is left of the 1 mm xy distance one and two layers below the square with a gap of three
    // layers: 2/3 and 1/3 mm, cut to whole units.
    const double third = 666666e-6, two_thirds = 333333e-6;
    // On its own layer the square grows by 1.5 + 1 = 2.5 mm a side, so 10 becomes 15 mm. Further
    // down only the xy part shrinks, to nothing at the last gap layer, where 10 + 2 x 1.5 = 13 mm.
    // A gap of a single layer keeps half the xy distance instead: 10 + 2 x (1.5 + 0.5) = 14 mm.
    for (const Case& c : {Case{0, {15, 0, 0, 0}}, Case{1, {15, 14, 0, 0}},
                          Case{3, {15, 13 + 2 * third, 13 + 2 * two_thirds, 13}}}) {
        SCOPED_TRACE(c.zt);
        const auto cache = organic_cache(organic_cache_settings(1, c.zt), outlines);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(organic_width_mm(cache->collision(1500000, 5 - i, true)), c.widths[i], 1e-5)
                << "layer " << 5 - i;
        // Layer 1 lies four below the square, out of reach of even the largest gap tried.
        EXPECT_TRUE(cache->collision(1500000, 1, true).empty());
    }
    // r + xy = 0: the plain outline.
    OrganicTreeSettings touching = organic_cache_settings(0, 0);
    const auto plain = organic_cache(touching, outlines);
    EXPECT_NEAR(polygons_signed_area(plain->collision(0, 5, true)) / (double(mm) * mm), 100, 1e-9);
}

TEST(TreeCollision, HigherLayersAddOnlyNewLayersAndBlockersCountFromTheObject) {
    const std::vector<Polygons> outlines = organic_t_shape(12);
    const auto cache = organic_cache(organic_cache_settings(0.5, 1), outlines);
    const Polygons& low = cache->collision(1500000, 3, true);
    // Asking for layer 9 after layer 3 makes the cache extend upwards; the entry behind the
    // earlier reference has to stay where it is.
    const Polygons& again = cache->collision(1500000, 9, true);
    EXPECT_EQ(&cache->collision(1500000, 3, true), &low);
    const auto fresh = organic_cache(organic_cache_settings(0.5, 1), outlines);
    // A cache extended in two goes must hold the same polygons as one asked layer by layer from
    // the bottom.
    for (int32_t l = 0; l <= 9; ++l)
        EXPECT_EQ(cache->collision(1500000, l, true), fresh->collision(1500000, l, true)) << l;
    EXPECT_TRUE(again.empty());

    // With a two-layer raft, the blocker of object layer 0 lands on layer 2.
    ObjectSlicingParams raft;
    raft.raft_base_layer_count = 1;
    raft.raft_interface_layer_count = 1;
    raft.first_layer_height = 0.2;
    raft.raft_interface_layer_height = 0.2;
    raft.raft_contact_top = 0.4;
    raft.object_bottom_z = 0.4;
    std::vector<Polygons> blockers(1, Polygons{organic_rect(40, 0, 50, 10)});
    const auto rafted =
        organic_cache(organic_cache_settings(0.5, 0), organic_t_shape(4), blockers, raft);
    // One base and one interface layer of raft go below the four object layers.
    ASSERT_EQ(rafted->layer_count(), 6u);
    EXPECT_TRUE(rafted->collision(0, 0, true).empty());
    // The left edge at 9.5 mm is the object's edge at 10 mm less the 0.5 mm xy distance. The right
    // edge stays at the blocker's own 50 mm, so a blocker is added without that distance.
    EXPECT_NEAR(organic_width_mm(rafted->collision(0, 2, true)), 50 - 9.5, 1e-5);
    // The single blocker layer ends with layer 2, leaving the 10 mm column with 0.5 mm on both
    // sides.
    EXPECT_NEAR(organic_width_mm(rafted->collision(0, 3, true)), 11, 1e-5);
}

TEST(TreeAvoidance, MoveSplitsIntoStepsNoWiderThanTheBranch) {
    struct Case {
        double move_mm;
        int32_t radius;
        int32_t steps;
        double step_mm;
        double last_mm;
    };
    // Steps of 1.9 x 0.4 = 0.76 mm and 1.9 x 0.4105 = 0.78 mm.
    for (const Case& c : {Case{1.0, 400000, 2, 0.76, 0.24}, Case{0.8, 410527, 1, 0.8, 0.8},
                          Case{0.0, 400000, 1, 0.76, 0.0}, Case{0.5, 0, 1, 0.5, 0.5}}) {
        SCOPED_TRACE(c.move_mm);
        const auto split = TreeCollisionCache::split_move(float(c.move_mm * mm), c.radius, 0);
        // A move of 1 mm splits into 0.76 + 0.24 mm. At 0.8 mm the full step of 0.78 mm would
        // leave just 0.02 mm, so the whole move is made in one step. A zero move still counts as
        // one step, and a zero radius, which would give steps of no length, takes the move whole.
        EXPECT_EQ(split.steps, c.steps);
        EXPECT_NEAR(split.step / mm, c.step_mm, 1e-4);
        EXPECT_NEAR(split.last_step / mm, c.last_mm, 1e-4);
    }
}

TEST(TreeAvoidance, GrowsUnderTheShelfAndAtLayerZeroIsTheCollision) {
    const auto cache = organic_cache(organic_cache_settings(0.5, 1), organic_t_shape(12));
    // Nothing lies below layer 0 to spread from, so the collision entry itself is returned, not a
    // copy.
    EXPECT_EQ(&cache->avoidance(200000, 0, AvoidanceType::fast, false, true),
              &cache->collision(200000, 0, true));
    EXPECT_EQ(&cache->wall_restriction(200000, 0, true), &cache->collision(200000, 0, true));
    // Below the column the avoidance is the collision; the shelf's shadow
    // becomes unreachable from above only as far as a branch cannot escape.
    const Polygons& fast = cache->avoidance(200000, 8, AvoidanceType::fast, false, true);
    const Polygons& slow = cache->avoidance(200000, 8, AvoidanceType::slow, false, true);
    const double fast_area = polygons_signed_area(fast);
    const double slow_area = polygons_signed_area(slow);
    // A slow branch moves less per layer and gets out from over the shelf later, so more of the
    // layer is closed to it.
    EXPECT_GT(slow_area, fast_area);
    EXPECT_GT(fast_area, polygons_signed_area(cache->collision(200000, 8, true)));
    // Every layer's avoidance covers its collision.
    for (int32_t l = 1; l <= 8; ++l)
        EXPECT_LT(polygons_signed_area(
                      clip_diff(cache->collision(200000, l, true),
                                cache->avoidance(200000, l, AvoidanceType::fast, false, true))),
                  1e6)
            << l;
}

TEST(TreeAvoidance, ToModelLeavesThePlaceableTopsFree) {
    const auto cache = organic_cache(organic_cache_settings(0.5, 1), organic_t_shape(12));
    // The placeable areas below are of use only when support may stand on the model, so the test
    // stops here if the settings say otherwise.
    ASSERT_TRUE(cache->support_rests_on_model());
    // The shelf's top (layer 5) is placeable on the layer above, never the
    // collision itself, whichever query comes first.
    EXPECT_TRUE(cache->placeable_areas(0, 5, [] {}).empty());
    // Shows that layer 5 does have an outline, so the empty placeable area above does not come
    // from an empty layer.
    EXPECT_FALSE(cache->collision(0, 5, true).empty());
    const Polygons& top = cache->placeable_areas(0, 6, [] {});
    // The area is 31 x 11 = 341 square mm, the shelf with the 0.5 mm xy distance on each side.
    EXPECT_NEAR(polygons_signed_area(top) / (double(mm) * mm), 31 * 11, 1e-6);
    EXPECT_TRUE(cache->placeable_areas(0, 7, [] {}).empty());
    const Polygons& to_model = cache->avoidance(200000, 8, AvoidanceType::fast, true, true);
    const Polygons& to_plate = cache->avoidance(200000, 8, AvoidanceType::fast, false, true);
    // Tops a branch may rest on are taken out of what it has to avoid, which leaves a smaller area
    // than on the way to the plate.
    EXPECT_LT(polygons_signed_area(to_model), polygons_signed_area(to_plate));
}

TEST(TreeCollisionMisses, ReportedAfterPrecalculationWithTheirTexts) {
    const auto cache = organic_cache(organic_cache_settings(0.5, 1), organic_t_shape(10));
    cache->precalculate(9, [] {});
    scrivo::ScopedCapture capture;
    // Radius and layer are both within what was precalculated, so these two queries must log
    // nothing.
    cache->collision(200000, 9, true);
    cache->avoidance(200000, 9, AvoidanceType::fast, false, true);
    EXPECT_TRUE(capture.lines().empty());

    struct Case {
        std::function<void()> query;
        const char* leading;
        const char* error;
    };
    // Layers 20 to 25 all lie above the precalculated 9, and each case asks for another kind of
    // area. The radii are rounding steps already, so the messages show the number passed in. The
    // texts are matched as written: a changed wording in the cache has to be changed here too.
    const Case cases[] = {
        {[&] { cache->collision(200000, 20, true); },
         "Had to calculate collision at radius 200000 and layer 20, but precalculate was "
         "called. Performance may suffer!",
         "Error: Not precalculated Collision requested., critical: 0"},
        {[&] { cache->avoidance(200000, 21, AvoidanceType::fast, true, true); },
         "Had to calculate Avoidance to model at radius 200000 and layer 21",
         "Error: Not precalculated Avoidance(to model) requested., critical: 0"},
        {[&] { cache->avoidance(200000, 22, AvoidanceType::slow, false, true); },
         "Had to calculate Avoidance at radius 200000 and layer 22",
         "Error: Not precalculated Avoidance(to buildplate) requested., critical: 0"},
        {[&] { cache->placeable_areas(1500000, 23, [] {}); },
         "Had to calculate Placeable Areas at radius 1500000 and layer 23",
         "Error: Not precalculated Placeable areas requested, radius 1500000, layer 23, "
         "critical: 0"},
        {[&] { cache->wall_restriction(200000, 24, false); },
         "Had to calculate Wall restricions at radius 200000 and layer 24",
         "Error: Not precalculated Wall restriction requested )., critical: 0"},
        {[&] { cache->collision_holefree(200000, 25); },
         "Had to calculate collision holefree at radius 200000 and layer 25",
         "Error: Not precalculated Holefree Collision requested., critical: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A capture per case keeps the messages of one query from satisfying the next.
        scrivo::ScopedCapture one;
        // Building the table ran none of the queries; each runs here, inside its own capture.
        c.query();
        EXPECT_TRUE(one.contains(c.leading));
        EXPECT_TRUE(one.contains(c.error));
    }
}

TEST(TreePrecalculation, RadiusPlanAndIgnorableRadii) {
    // tip_layers = max(0.8 / (0.8 / 3), 1 / 0.4) = 3: radii 0.2, 0.466,
    // 0.733, 1.0 mm round to 0.2, 1.5, 1.5, 1.5 mm; nothing is ignorable.
    OrganicTreeSettings s = organic_cache_settings(0.5, 1);
    s.layer_height = 400000;
    s.support_line_width = 800000;
    s.support_top_distance = 400000;
    const auto cache = organic_cache(s, organic_t_shape(10));
    // The first term wins the maximum, 3 against 1 / 0.4 = 2.5.
    ASSERT_EQ(cache->parameters().tip_layers, 3u);
    cache->precalculate(6, [] {});
    EXPECT_TRUE(cache->ignorable_radii().empty());
    // Entries are looked up by rounded radius, so the three upper tip radii share the one at 1.5
    // mm. Radius 0 is filled as well, though no tip has it.
    EXPECT_TRUE(cache->collision_cache().get(200000, 6));
    EXPECT_TRUE(cache->collision_cache().get(1500000, 3));
    EXPECT_TRUE(cache->collision_cache().get(0, 6));

    // With a thin line the tip takes 9 layers: radii between the tip
    // steps that no tip layer reaches are skipped by the rounding.
    OrganicTreeSettings thin = organic_cache_settings(0.5, 1);
    thin.support_tree_tip_diameter = 1200000;
    thin.support_tree_branch_diameter = 4000000;
    const auto fine = organic_cache(thin, organic_t_shape(10));
    fine->precalculate(9, [] {});
    for (int32_t r : fine->ignorable_radii()) {
        EXPECT_GE(r, fine->radius_0());
        EXPECT_LE(r, fine->parameters().branch_radius);
        // A radius that is a rounding step can be asked for by any query that rounds up to it, so
        // it must not be listed as ignorable.
        EXPECT_NE(fine->round_up_radius(r), r);
    }
}

TEST(TreePrecalculation, SameCachesOnOneAndEightThreads) {
    const auto run = [](int threads) {
        // The limit holds for the whole process while this object lives; it ends with the lambda,
        // before the next run sets its own.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        OrganicTreeSettings s = organic_cache_settings(0.5, 1);
        s.support_xy_distance = 800000;
        const auto cache = organic_cache(s, organic_t_shape(14));
        cache->precalculate(12, [] {});
        // The cache is destroyed on return, so the comparison below relies on the snapshot keeping
        // its own polygons.
        return cache->snapshot();
    };
    const auto one = run(1);
    const auto eight = run(8);
    // Everything is compared by position, so the snapshot's order must not depend on which thread
    // finished first. The size checks also guard the indexing.
    ASSERT_EQ(one.size(), eight.size());
    size_t entries = 0;
    for (size_t i = 0; i < one.size(); ++i) {
        SCOPED_TRACE(one[i].first);
        ASSERT_EQ(one[i].second.size(), eight[i].second.size());
        for (size_t k = 0; k < one[i].second.size(); ++k) {
            EXPECT_EQ(one[i].second[k].first, eight[i].second[k].first);
            EXPECT_EQ(one[i].second[k].second, eight[i].second[k].second);
        }
        entries += one[i].second.size();
    }
    // Two empty snapshots would compare equal; this makes sure there was something to compare.
    EXPECT_GT(entries, 100u);
}

TEST(TreeCollisionMisses, StormFromManyThreadsMatchesOneThread) {
    const std::vector<Polygons> outlines = organic_t_shape(16);
    const auto shared = organic_cache(organic_cache_settings(0.5, 1), outlines);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&shared, t] {
            for (int i = 0; i < 12; ++i) {
                // Gives layers 1 to 15, never 0: thread 3 in round 4 gets (15 + 28) % 15 + 1 = 14.
                // Threads 0, 3 and 6 walk the same layers in the same order, which makes them
                // meet.
                const int32_t layer = (t * 5 + i * 7) % 15 + 1;
                // The radii are 0.2, 0.9, 1.6 and 2.3 mm.
                const int32_t radius = 200000 + ((t + i) % 4) * 700000;
                shared->avoidance(radius, layer, AvoidanceType(i % 3), (t + i) % 2 == 0, true);
                shared->wall_restriction(radius, layer, false);
                shared->collision(radius, layer, false);
            }
        });
    // The snapshot below is taken only once no thread can still add entries.
    for (std::thread& t : threads)
        t.join();
    // Set after the storm, since an earlier limit would also have held back the parallel work
    // inside the shared cache.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 1);
    const auto serial = organic_cache(organic_cache_settings(0.5, 1), outlines);
    for (const auto& [name, entries] : shared->snapshot()) {
        SCOPED_TRACE(name);
        for (const auto& [key, polygons] : entries) {
            // Stays null for the caches not named below, whose entries are passed over.
            const Polygons* expected = nullptr;
            if (name == "collision")
                expected = &serial->collision(key.radius, key.layer, true);
            else if (name == "avoidance")
                expected =
                    &serial->avoidance(key.radius, key.layer, AvoidanceType::fast, false, true);
            else if (name == "avoidance_to_model_slow")
                expected =
                    &serial->avoidance(key.radius, key.layer, AvoidanceType::slow, true, true);
            if (expected != nullptr) {
                EXPECT_EQ(polygons, *expected) << key.radius << " " << key.layer;
            }
        }
    }
}

} // namespace
} // namespace Plyvex::organic_test
