/*
 * Checks how extrusion entities are chained into a short travel order, with empty input, small
 * cases worked out by hand and random mixes. Ordering yields steps, each an index into the input
 * and a flag for reversing; the reorder functions rearrange the list itself and turn round what
 * they enter at its end. Loops and oriented paths must keep their direction in an entity list,
 * while a list of plain paths ignores the paths' own flag.
 */
#include "engine/slicing/ExtrusionOrdering.hpp"

#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionPathOriented.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace Plyvex {

using testing_support::SplitMix;
namespace {

ExtrusionPath infill_path(Points pts) {
    ExtrusionPath p(ExtrusionRole::SparseInfill);
    p.polyline = Polyline(std::move(pts));
    return p;
}

// A closed triangle that starts and ends at (x, y), so entering it by either end means the same
// place.
ExtrusionLoop loop_at(int32_t x, int32_t y) {
    ExtrusionPaths paths;
    paths.push_back(infill_path({{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y}}));
    return ExtrusionLoop(std::move(paths), 0);
}

TEST(ExtrusionOrdering, EmptyInputs) {
    ExtrusionEntitiesPtr none;
    EXPECT_TRUE(order_of_extrusion_entities(none).empty());
    reorder_extrusion_entities_by_chaining(none);
    ExtrusionPaths paths;
    reorder_extrusion_paths_by_chaining(paths);
    EXPECT_TRUE(paths.empty());
}

TEST(ExtrusionOrdering, EntitiesNeverReverseLoopsAndHonourTheirRule) {
    // The loop is nearest through its end point, the oriented path only at
    // its first point, the plain path is entered at its end.
    ExtrusionLoop loop = loop_at(0, 0);
    // The empty infill path only supplies the attributes; the points come from the polyline.
    ExtrusionPathOriented oriented(Polyline{{100, 0}, {40, 0}}, infill_path({}));
    ExtrusionPath plain = infill_path({{300, 0}, {200, 0}});
    const Points loop_points = loop.paths[0].polyline.points;
    // The list holds pointers to the locals and does not own them, so a reversal shows up directly
    // in plain.
    ExtrusionEntitiesPtr entities{&plain, &oriented, &loop};
    reorder_extrusion_entities_by_chaining(entities, Point{0, 0});
    // After the loop, the end of the oriented path at x = 40 is closest but may not be entered.
    // Its first point at 100 is still nearer than the plain path's end at 200, which comes last
    // and is reversed.
    EXPECT_EQ(entities, (ExtrusionEntitiesPtr{&loop, &oriented, &plain}));
    EXPECT_EQ(loop.paths[0].polyline.points, loop_points);
    EXPECT_EQ(oriented.first_point(), (Point{100, 0}));
    EXPECT_EQ(plain.first_point(), (Point{200, 0}));

    // Paths are reversed freely, whatever their own flag.
    ExtrusionPaths paths{infill_path({{5000000, 0}, {0, 0}})};
    paths[0].forbid_reverse();
    reorder_extrusion_paths_by_chaining(paths, Point{0, 0});
    EXPECT_EQ(paths[0].first_point(), (Point{0, 0}));

    // A step naming no path is refused before anything is moved.
    ExtrusionPaths two{infill_path({{0, 0}, {10, 0}}), infill_path({{20, 0}, {30, 0}})};
    // Index 2 is out of range for two paths. The step before it is valid, so applying steps one by
    // one would already have changed the list.
    EXPECT_THROW(apply_path_order(two, {{1, true}, {2, false}}), InvalidArgument);
    EXPECT_EQ(two[1].first_point(), (Point{20, 0}));
    // The second path moves to the front and is reversed, so it now starts at (30, 0); the first
    // follows as it was.
    apply_path_order(two, {{1, true}, {0, false}});
    EXPECT_EQ(two[0].first_point(), (Point{30, 0}));
    EXPECT_EQ(two[1].first_point(), (Point{0, 0}));
}

TEST(ExtrusionOrdering, RandomEntitiesAppearOnceAndLoopsKeepTheirDirection) {
    // The fixed seed gives the same entities on each run, so a failure can be repeated.
    SplitMix rng(7);
    for (int round = 0; round < 60; ++round) {
        const size_t n = 1 + rng.below(40);
        // Owns the entities and keeps them in creation order while the pointer list is rearranged.
        // Step indices refer to that order, so owned[s.index] stays right after the reordering.
        std::vector<std::unique_ptr<ExtrusionEntity>> owned;
        // Filled only for loops; the slots of other entities stay empty and are not compared.
        std::vector<Points> loop_points(n);
        ExtrusionEntitiesPtr entities;
        for (size_t i = 0; i < n; ++i) {
            const auto x = int32_t(rng.below(1000));
            const auto y = int32_t(rng.below(1000));
            switch (rng.below(3)) {
            case 0: {
                auto* l = new ExtrusionLoop(loop_at(x, y));
                loop_points[i] = l->paths[0].polyline.points;
                owned.emplace_back(l);
                break;
            }
            case 1:
                owned.emplace_back(
                    new ExtrusionPathOriented(Polyline{{x, y}, {y, x}}, infill_path({})));
                break;
            default:
                owned.emplace_back(new ExtrusionPath(infill_path({{x, y}, {y, x}})));
            }
            entities.push_back(owned.back().get());
        }
        // Odd rounds start from the origin, even rounds leave the choice of start to the ordering.
        const std::optional<Point> start =
            round % 2 ? std::optional<Point>(Point{0, 0}) : std::nullopt;
        // The steps must be taken first, because reordering changes both the list and the
        // direction of paths in it.
        const ChainSteps steps = order_of_extrusion_entities(entities, start);
        reorder_extrusion_entities_by_chaining(entities, start);
        ASSERT_EQ(entities.size(), n);
        std::vector<int> seen(n, 0);
        for (const ChainStep& s : steps) {
            ++seen[s.index];
            EXPECT_FALSE(s.reversed && owned[s.index]->is_loop());
            EXPECT_FALSE(s.reversed && !owned[s.index]->can_reverse());
        }
        for (size_t i = 0; i < n; ++i) {
            // A count of exactly one for each index rules out both lost and repeated entities.
            EXPECT_EQ(seen[i], 1);
            if (owned[i]->is_loop()) {
                EXPECT_EQ(static_cast<ExtrusionLoop&>(*owned[i]).paths[0].polyline.points,
                          loop_points[i]);
            }
        }
    }
}

} // namespace
} // namespace Plyvex
