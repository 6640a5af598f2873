// The collision and avoidance caches of the layer-based tree support.

#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

using support_test::area_mm2;
using support_test::rect;

// Three layers: a 10 mm square, the same, and a 20 mm square over it.
struct TreeDataStack : support_test::SupportStack {
    // The top square reaches 5 mm past the lower two on every side. That makes layer 2 differ from
    // the layers below it, which the outline and avoidance checks rely on.
    TreeDataStack() {
        build_layers({{rect(0, 0, 10, 10)}, {rect(0, 0, 10, 10)}, {rect(-5, -5, 15, 15)}});
    }
    // With every layer planned, each dropping to the one below.
    std::unique_ptr<TreeSupportData> planned_data() {
        // The arguments after the object are the 0.35 mm xy distance, the 0.2 mm a branch may move
        // per layer, and the radius step. The step is a widened float, so it is slightly more than
        // 0.2.
        auto made = std::make_unique<TreeSupportData>(*object, 0.35, 0.2, double(0.2f));
        made->layer_heights.resize(object->layers().size());
        // An entry holds the top height, the thickness and the layer to drop to. Layer 2 gets 0.6,
        // 0.2 and 1. Layer 0 has nothing below it, so its entry keeps its default.
        for (size_t i = 1; i < made->layer_heights.size(); ++i)
            made->layer_heights[i] = {0.2 * double(i + 1), 0.2, i - 1};
        return made;
    }
};

TEST(TreeSupportData, RadiiAreQuantisedUpToWholeSteps) {
    TreeDataStack stack;
    TreeSupportData data(*stack.object, 0.35, 0.2, double(0.2f));
    const double step = 0.20000000298023224;
    // A radius goes up to the next multiple of the step: 0.45 is 2.25 steps and becomes 3. The
    // pair at 0.4 and 0.6 lies just under 2 and 3 of the widened steps. A radius a hair over a
    // step, here by 0.00005, is returned unchanged instead of jumping to the next one, and zero
    // stays zero.
    const struct {
        double radius, expected;
    } cases[] = {{0.1, step},     {0.2, step},
                 {0.4, 2 * step}, {0.45, 3 * step},
                 {0.6, 3 * step}, {step + 0.00005, step + 0.00005},
                 {0, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(data.quantise_radius(c.radius), c.expected) << c.radius;
    // With a step of zero there are no multiples to round to, so construction itself fails.
    EXPECT_THROW(TreeSupportData(*stack.object, 0.35, 0.2, 0.), InvalidArgument);
}

TEST(TreeSupportData, KeysIgnoreRecursions) {
    const AvoidanceKeyHash hash;
    // The fields are radius, layer and recursion count. Keys a and b differ in the count alone and
    // must be equal with equal hashes, or the same area would be stored twice.
    const AvoidanceKey a{0.4, 7, 0}, b{0.4, 7, 150}, other_layer{0.4, 8, 0};
    EXPECT_TRUE(a == b);
    EXPECT_EQ(hash(a), hash(b));
    EXPECT_FALSE(a == other_layer);
    EXPECT_NE(hash(a), hash(other_layer));

    TreeDataStack stack;
    const auto planned = stack.planned_data();
    TreeSupportData& data = *planned;
    // Compares addresses, not contents: the second request has another recursion count and still
    // finds the entry made by the first.
    EXPECT_EQ(&data.get_avoidance(0.4, 2, 0), &data.get_avoidance(0.4, 2, 5));
}

// Side lengths explain the expected areas. At radius 1.0, layer 0 gives 12 mm. On layer 1 that
// square shrunk by the 0.2 mm move is 11.6 mm, which lies inside the layer's own 12 mm, so 144 mm²
// remains. On layer 2 the 20 mm square grows to 22 mm and covers what comes from below.
TEST(TreeSupportData, OutlinesCollisionAndAvoidance) {
    TreeDataStack stack;
    const auto planned = stack.planned_data();
    TreeSupportData& data = *planned;
    ASSERT_EQ(data.layer_count(), 3u);
    EXPECT_NEAR(area_mm2(data.outlines_below(2)), 400., 1e-6);
    EXPECT_NEAR(area_mm2(data.outline_polygons(0)), 100., 1e-6);

    // A 1 mm radius grows the 10 mm square by 1 mm on each side (mitred).
    const ExPolygons& collision = data.get_collision(1.0, 0);
    EXPECT_NEAR(area_mm2(collision), 144., 0.01);
    // 0.95 is 4.75 steps and rounds up to 5, the same key as 1.0, so the very same object comes
    // back.
    EXPECT_EQ(&data.get_collision(0.95, 0), &collision);
    EXPECT_NEAR(area_mm2(data.get_avoidance(1.0, 0)), area_mm2(collision), 1e-9);

    // Layer 1: the collision of its own square joined with the avoidance
    // below shrunk by one move.
    EXPECT_NEAR(area_mm2(data.get_avoidance(1.0, 1)), 144., 0.01);
    // Layer 2 reaches out over nothing: its own collision rules.
    EXPECT_NEAR(area_mm2(data.get_avoidance(1.0, 2)), 22. * 22., 0.01);
}

// The expected size tells the two routes apart. The fallback adds the 0.35 mm distance as well as
// the radius, so 20 + 2 x 1.35 = 22.7 mm, whereas the ordinary route gives 22 mm for this layer.
TEST(TreeSupportData, DeepRecursionFallsBackToTheGrownUnionBelow) {
    TreeDataStack stack;
    const auto planned = stack.planned_data();
    TreeSupportData& data = *planned;
    // 0.35 + 1.0 mm around the union of everything up to layer 2.
    EXPECT_NEAR(area_mm2(data.get_avoidance(1.0, 2, 201)), 22.7 * 22.7, 0.05);
}

TEST(TreeSupportData, AnUnlimitedMoveLeavesOnlyTheLayersOwnCollision) {
    TreeDataStack stack;
    // Shrinking the avoidance below by the largest double leaves nothing of it, so the layer's own
    // collision is all that remains.
    TreeSupportData data(*stack.object, 0.35, std::numeric_limits<double>::max(), double(0.2f));
    data.layer_heights = {{0.2, 0.2, 0}, {0.4, 0.2, 0}, {0.6, 0.2, 1}};
    EXPECT_NEAR(area_mm2(data.get_avoidance(1.0, 2)), 22. * 22., 0.01);
    EXPECT_NEAR(area_mm2(data.get_avoidance(1.0, 1)), 144., 0.01);
}

TEST(TreeSupportData, AvoidanceWithoutPlannedLayersIsAnError) {
    TreeDataStack stack;
    // The layer plan is deliberately left empty. Avoidance cannot tell which layer to drop to and
    // throws, while the collision request fails for another reason: index 3 is past the last of
    // three layers.
    TreeSupportData data(*stack.object, 0.35, 0.2, double(0.2f));
    EXPECT_THROW(data.get_avoidance(1.0, 2), RuntimeError);
    EXPECT_THROW(data.get_collision(1.0, 3), InvalidArgument);
}

TEST(TreeSupportData, PrefilledAvoidanceEqualsTheOneMadeOnDemand) {
    TreeDataStack stack;
    const auto lazy = stack.planned_data();
    // Five radii give four keys: 0.55 and 0.6 both round to 3 steps, and 2.5 rounds to 13. Over
    // three layers that makes the 12 cache entries expected below.
    const std::vector<double> radii{0., 0.6, 0.55, 1.0, 2.5};
    for (const size_t threads : {1u, 8u}) {
        const auto prefilled = stack.planned_data();
        {
            tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
            prefilled->prefill_avoidance(radii, 2);
        }
        EXPECT_EQ(prefilled->avoidance_cache_size(), 3u * 4u) << threads;
        for (const double r : radii)
            for (size_t layer = 0; layer < 3; ++layer)
                EXPECT_EQ(prefilled->get_avoidance(r, layer), lazy->get_avoidance(r, layer))
                    << threads << " threads, radius " << r << ", layer " << layer;
        // The size is checked again after all the lookups: had one of them missed the prefilled
        // entries, the cache would have grown.
        EXPECT_EQ(prefilled->avoidance_cache_size(), 3u * 4u) << threads;
    }
    // The grown avoidance is the avoidance offset once, cached.
    const ExPolygons& grown = lazy->get_grown_avoidance(1.0, 1, 0.5e6f);
    // The avoidance on layer 1 is 12 mm wide, and the margin of 0.5e6 scaled units adds 0.5 mm on
    // each side, which makes 13 mm.
    EXPECT_NEAR(area_mm2(grown), 13. * 13., 0.3);
    EXPECT_EQ(&lazy->get_grown_avoidance(0.95, 1, 0.5e6f), &grown);
}

// Grown areas are keyed by rounded radius, layer and margin. Prefilling for layer 99 must simply
// return, unlike a collision request beyond the object, which throws.
TEST(TreeSupportData, PrefilledGrownAvoidanceEqualsTheOneMadeOnDemand) {
    TreeDataStack stack;
    const auto lazy = stack.planned_data();
    const auto prefilled = stack.planned_data();
    // 0.95 and 1.0 share a key; the repeat pair asks nothing more.
    const std::vector<std::pair<double, float>> pushes{
        {1.0, 0.5e6f}, {0.95, 0.5e6f}, {2.5, 0.5e6f}, {1.0, 0.25e6f}, {2.5, 0.5e6f}};
    {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
        prefilled->prefill_grown_avoidance(pushes, 1);
    }
    for (const auto& [radius, margin] : pushes) {
        // The address is kept so that the check after the second prefill can tell an untouched
        // entry from an equal one made anew.
        const ExPolygons* made = &prefilled->get_grown_avoidance(radius, 1, margin);
        EXPECT_EQ(*made, lazy->get_grown_avoidance(radius, 1, margin)) << radius << " " << margin;
        // Prefilling again keeps the areas already made.
        prefilled->prefill_grown_avoidance(pushes, 1);
        EXPECT_EQ(&prefilled->get_grown_avoidance(radius, 1, margin), made);
    }
    // A layer beyond the object asks for nothing.
    prefilled->prefill_grown_avoidance(pushes, 99);
}

TEST(TreeSupportData, LayersReleasedFromAboveAreMadeAgainOnceForgotten) {
    TreeDataStack stack;
    const auto plain = stack.planned_data();
    const auto released = stack.planned_data();
    const std::vector<double> radii{0., 0.6, 1.0};
    released->prefill_avoidance(radii, 2);
    for (const double r : radii)
        for (size_t layer = 0; layer < 3; ++layer) {
            // The results are not needed here. The calls put entries into the collision and grown
            // caches, so that the release has something to empty in all three.
            released->get_collision(r, layer);
            released->get_grown_avoidance(r, layer, 0.5e6f);
        }
    const ExPolygons* kept_avoidance = &released->get_avoidance(1.0, 0);
    const ExPolygons* kept_collision = &released->get_collision(1.0, 0);
    // Layers 1 and 2 are emptied, one step after the other, and layer 0 is untouched.
    released->release_layers_from(2);
    released->release_layers_from(1);
    // Layer 2 was emptied by the first call, so this repeat from a higher start has nothing left
    // to do and must not disturb anything.
    released->release_layers_from(2);
    for (const double r : radii) {
        // A released layer answers with an empty area and is not recomputed. Such an answer does
        // not mean free space, so a layer still needed must not be released.
        EXPECT_TRUE(released->get_avoidance(r, 2).empty()) << r;
        EXPECT_TRUE(released->get_collision(r, 1).empty()) << r;
        EXPECT_TRUE(released->get_grown_avoidance(r, 1, 0.5e6f).empty()) << r;
    }
    EXPECT_EQ(&released->get_avoidance(1.0, 0), kept_avoidance);
    EXPECT_EQ(&released->get_collision(1.0, 0), kept_collision);
    released->forget_released();
    // The emptied entries are gone, leaving the three radii on layer 0. Later requests for layers
    // 1 and 2 therefore compute again and must match the stack that was never released.
    EXPECT_EQ(released->avoidance_cache_size(), 3u);
    for (const double r : radii)
        for (size_t layer = 0; layer < 3; ++layer) {
            EXPECT_EQ(released->get_collision(r, layer), plain->get_collision(r, layer))
                << r << " " << layer;
            EXPECT_EQ(released->get_avoidance(r, layer), plain->get_avoidance(r, layer))
                << r << " " << layer;
            EXPECT_EQ(released->get_grown_avoidance(r, layer, 0.5e6f),
                      plain->get_grown_avoidance(r, layer, 0.5e6f))
                << r << " " << layer;
        }
    // Shows that the comparisons above were not merely matching empty areas.
    EXPECT_FALSE(plain->get_avoidance(1.0, 2).empty());
}

TEST(TreeSupportData, ManyThreadsAskingTheSameKeysShareOneValue) {
    TreeDataStack stack;
    const auto planned = stack.planned_data();
    TreeSupportData& data = *planned;
    constexpr size_t thread_count = 16;
    // Sized before the threads start, with one slot for each, so the threads write to separate
    // elements and need no lock.
    std::vector<const ExPolygons*> collisions(thread_count), avoidances(thread_count);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < thread_count; ++t)
        threads.emplace_back([&, t] {
            collisions[t] = &data.get_collision(0.6, 1);
            // Avoidance on layer 2 builds on layer 1, whose collision the threads also request
            // directly, so the same entry is wanted by both routes at once.
            avoidances[t] = &data.get_avoidance(0.6, 2);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 1; t < thread_count; ++t) {
        // Equal addresses mean that all threads ended up with one stored value, even if several
        // began before it existed.
        EXPECT_EQ(collisions[t], collisions[0]);
        EXPECT_EQ(avoidances[t], avoidances[0]);
    }
}

} // namespace
} // namespace Plyvex
