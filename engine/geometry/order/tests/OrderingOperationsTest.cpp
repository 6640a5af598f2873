#include "engine/geometry/order/OrderingOperations.hpp"

#include "engine/geometry/order/tests/SplitMix.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionPathOriented.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace Plyvex {
namespace {

ExtrusionPath path(Points pts) {
    ExtrusionPath p(ExtrusionRole::SparseInfill);
    p.polyline = Polyline(std::move(pts));
    return p;
}

ExtrusionLoop loop_at(int32_t x, int32_t y) {
    ExtrusionPaths paths;
    paths.push_back(path({{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y}}));
    return ExtrusionLoop(std::move(paths), 0);
}

TEST(OrderingOperations, EmptyInputs) {
    EXPECT_TRUE(order_points_by_chaining({}).empty());
    EXPECT_TRUE(order_polylines_by_chaining({}).empty());
    ExtrusionEntitiesPtr none;
    EXPECT_TRUE(order_of_extrusion_entities(none).empty());
    reorder_extrusion_entities_by_chaining(none);
    ExtrusionPaths paths;
    reorder_extrusion_paths_by_chaining(paths);
    EXPECT_TRUE(paths.empty());
    EXPECT_TRUE(order_print_instances(Print()).empty());
}

TEST(OrderingOperations, Points) {
    EXPECT_EQ(order_points_by_chaining({{0, 0}, {30, 0}, {10, 0}, {20, 0}}),
              (std::vector<size_t>{1, 3, 2, 0}));
    EXPECT_EQ(order_points_by_chaining({{0, 0}, {30, 0}, {10, 0}, {20, 0}}, Point{-1, 0}),
              (std::vector<size_t>{0, 2, 3, 1}));
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(order_items_by_points<int>({{0, 0}, {100, 0}, {10, 0}}, {&a, &b, &c}),
              (std::vector<int*>{&b, &c, &a}));
    EXPECT_THROW(order_items_by_points<int>({{0, 0}}, {&a, &b}), InvalidArgument);
}

TEST(OrderingOperations, RegionsByTheCentresOfTheirBoxes) {
    // By their first points the order would be 0, 1, 2; by box centres
    // (5, 5), (550, 5) and (410, 5) the long region comes last.
    const ExPolygons regions{ExPolygon(Polygon{{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                             ExPolygon(Polygon{{100, 0}, {1000, 0}, {1000, 10}, {100, 10}}),
                             ExPolygon(Polygon{{400, 0}, {420, 0}, {420, 10}, {400, 10}})};
    EXPECT_EQ(order_expolygons_by_box_centers(regions), (std::vector<size_t>{0, 2, 1}));
    EXPECT_TRUE(order_expolygons_by_box_centers({}).empty());
}

TEST(OrderingOperations, Polylines) {
    Polylines two{Polyline{{0, 0}, {10, 0}}, Polyline{{20, 0}, {30, 0}}};
    const Polylines out = order_polylines_by_chaining(std::move(two));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].points, (Points{{30, 0}, {20, 0}}));
    EXPECT_EQ(out[1].points, (Points{{10, 0}, {0, 0}}));

    // The improvement reverses the closed polyline; with a start point it
    // does not run.
    auto closed = [] {
        return Polylines{Polyline{{0, 0}, {10, 0}}, Polyline{{50, 0}, {60, 5}, {50, 0}}};
    };
    const Polylines improved = order_polylines_by_chaining(closed());
    ASSERT_EQ(improved.size(), 2u);
    const Polylines anchored = order_polylines_by_chaining(closed(), Point{0, 0});
    EXPECT_EQ(anchored[0].points, (Points{{0, 0}, {10, 0}}));
    EXPECT_EQ(anchored[1].points, (Points{{50, 0}, {60, 5}, {50, 0}}));
    EXPECT_NE(improved, anchored);
}

TEST(OrderingOperations, EntitiesNeverReverseLoopsAndHonourTheirRule) {
    // The loop is nearest through its end point, the oriented path only at
    // its first point, the plain path is entered at its end.
    ExtrusionLoop loop = loop_at(0, 0);
    ExtrusionPathOriented oriented(Polyline{{100, 0}, {40, 0}}, path({}));
    ExtrusionPath plain = path({{300, 0}, {200, 0}});
    const Points loop_points = loop.paths[0].polyline.points;
    ExtrusionEntitiesPtr entities{&plain, &oriented, &loop};
    reorder_extrusion_entities_by_chaining(entities, Point{0, 0});
    EXPECT_EQ(entities, (ExtrusionEntitiesPtr{&loop, &oriented, &plain}));
    EXPECT_EQ(loop.paths[0].polyline.points, loop_points);
    EXPECT_EQ(oriented.first_point(), (Point{100, 0}));
    EXPECT_EQ(plain.first_point(), (Point{200, 0}));

    // Paths are reversed freely, whatever their own flag.
    ExtrusionPaths paths{path({{5000000, 0}, {0, 0}})};
    paths[0].forbid_reverse();
    reorder_extrusion_paths_by_chaining(paths, Point{0, 0});
    EXPECT_EQ(paths[0].first_point(), (Point{0, 0}));

    // A step naming no path is refused before anything is moved.
    ExtrusionPaths two{path({{0, 0}, {10, 0}}), path({{20, 0}, {30, 0}})};
    EXPECT_THROW(apply_path_order(two, {{1, true}, {2, false}}), InvalidArgument);
    EXPECT_EQ(two[1].first_point(), (Point{20, 0}));
    apply_path_order(two, {{1, true}, {0, false}});
    EXPECT_EQ(two[0].first_point(), (Point{30, 0}));
    EXPECT_EQ(two[1].first_point(), (Point{0, 0}));
}

TEST(OrderingOperations, RandomEntitiesAppearOnceAndLoopsKeepTheirDirection) {
    SplitMix rng(7);
    for (int round = 0; round < 60; ++round) {
        const size_t n = 1 + rng.below(40);
        std::vector<std::unique_ptr<ExtrusionEntity>> owned;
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
                owned.emplace_back(new ExtrusionPathOriented(Polyline{{x, y}, {y, x}}, path({})));
                break;
            default:
                owned.emplace_back(new ExtrusionPath(path({{x, y}, {y, x}})));
            }
            entities.push_back(owned.back().get());
        }
        const std::optional<Point> start =
            round % 2 ? std::optional<Point>(Point{0, 0}) : std::nullopt;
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
            EXPECT_EQ(seen[i], 1);
            if (owned[i]->is_loop()) {
                EXPECT_EQ(static_cast<ExtrusionLoop&>(*owned[i]).paths[0].polyline.points,
                          loop_points[i]);
            }
        }
    }
}

TEST(OrderingOperations, InstancesOfASmallPrint) {
    Print print;
    auto add_object = [&](std::initializer_list<Point> shifts) {
        auto* object = new PrintObject(&print);
        for (const Point& s : shifts)
            object->instances().push_back({object, nullptr, s});
        print.objects().push_back(object);
        return object;
    };
    PrintObject* first = add_object({{0, 0}, {100, 0}});
    PrintObject* second = add_object({{50, 0}, {300, 0}});
    const auto& fi = first->instances();
    const auto& si = second->instances();

    EXPECT_EQ(order_print_instances(print),
              (std::vector<const PrintInstance*>{&si[1], &fi[1], &si[0], &fi[0]}));
    EXPECT_EQ(order_object_instances(print.objects(), Point{-10, 0}),
              (std::vector<const PrintInstance*>{&fi[0], &si[0], &fi[1], &si[1]}));

    Print single;
    auto* only = new PrintObject(&single);
    only->instances().push_back({only, nullptr, {7, 7}});
    single.objects().push_back(only);
    EXPECT_EQ(order_print_instances(single),
              (std::vector<const PrintInstance*>{&only->instances()[0]}));
}

} // namespace
} // namespace Plyvex
