// The island router's parts: the variable inward offset, the route search around boundary
// loops, and the router's choice of boundary, detour limit and wipe hint.

#include "engine/gcode/BoundaryRoute.hpp"
#include "engine/gcode/IslandRouter.hpp"
#include "engine/gcode/VariableIslandShrink.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/gcode/tests/ExtrusionFixture.hpp"
#include "engine/geometry/ops/SegmentCrossingVisitor.hpp"
#include "engine/print/SupportLayer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace Plyvex::extrusion_test {
namespace {

Polygon routing_rect(double x0, double y0, double x1, double y1, bool clockwise = false) {
    const auto p = [](double x, double y) { return Point(int32_t(x / 1e-6), int32_t(y / 1e-6)); };
    Polygon r{p(x0, y0), p(x1, y0), p(x1, y1), p(x0, y1)};
    if (clockwise)
        std::reverse(r.points.begin(), r.points.end());
    return r;
}

bool routing_crosses_any(const Polyline& route, const Polygons& loops) {
    for (size_t i = 1; i < route.points.size(); ++i)
        for (const Polygon& loop : loops)
            for (size_t k = 0; k < loop.points.size(); ++k)
                if (segments_cross(route.points[i - 1], route.points[i], loop.points[k],
                                   loop.points[(k + 1) % loop.points.size()]))
                    return true;
    return false;
}

TEST(VariableIslandShrink, UniformOffsetNecksTinyIslandsAndBadDistances) {
    const double d = 600000;
    // A wide island moves inward by d everywhere.
    const ExPolygons wide = shrink_islands_variably({ExPolygon(routing_rect(0, 0, 20, 20))}, d);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_NEAR(wide[0].net_area(), std::pow(20e6 - 2 * d, 2), 0.01 * std::pow(20e6, 2));

    // Two squares joined by a 0.4 mm neck stay one island.
    ExPolygon dumbbell(Polygon{Point(0, 0), Point(10000000, 0), Point(10000000, 4800000),
                               Point(14000000, 4800000), Point(14000000, 0), Point(24000000, 0),
                               Point(24000000, 10000000), Point(14000000, 10000000),
                               Point(14000000, 5200000), Point(10000000, 5200000),
                               Point(10000000, 10000000), Point(0, 10000000)});
    const ExPolygons necked = shrink_islands_variably({dumbbell}, d);
    ASSERT_EQ(necked.size(), 1u);
    EXPECT_LT(necked[0].net_area(), dumbbell.net_area());

    // A ring keeps its hole.
    ExPolygon ring(routing_rect(0, 0, 20, 20));
    ring.holes.push_back(routing_rect(5, 5, 15, 15, true));
    const ExPolygons rings = shrink_islands_variably({ring}, d);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].holes.size(), 1u);

    // Below 0.01 mm², and for distances that are not positive numbers: unchanged.
    const ExPolygon tiny(routing_rect(0, 0, 0.05, 0.05));
    EXPECT_EQ(shrink_islands_variably({tiny}, d)[0].contour.points, tiny.contour.points);
    for (const double bad : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()})
        EXPECT_EQ(shrink_islands_variably({ring}, bad)[0].contour.points, ring.contour.points)
            << bad;
}

// Two small holes whose widened outlines close around the wall between them: every trial
// width splits that wall off as a piece of its own, so the island keeps its largest part,
// with the holes joined into one.
ExPolygon routing_wall_between_holes() {
    ExPolygon island(routing_rect(0, 0, 20, 20));
    Polygon sliver{Point(6000000, 9770000), Point(6000000, 10230000), Point(6300000, 10000000)};
    Polygon wider{Point(6600000, 9400000), Point(6600000, 10600000), Point(7200000, 10000000)};
    sliver.orient_clockwise();
    wider.orient_clockwise();
    island.holes = {sliver, wider};
    return island;
}

bool routing_inside(const ExPolygon& island, const Point& p) {
    if (!island.contour.contains_point(p, false))
        return false;
    for (const Polygon& hole : island.holes)
        if (hole.contains_point(p, true))
            return false;
    return true;
}

TEST(VariableIslandShrink, TheLastWidthsAndTheLargestPart) {
    const double d = 600000;
    struct Case {
        const char* what;
        ExPolygon island;
        size_t holes;
    };
    // A thin hole beside a larger one: the first two widths join the holes, the third keeps
    // them apart, so the island keeps both.
    ExPolygon apart(routing_rect(0, 0, 20, 20));
    apart.holes = {
        Polygon{Point(7637584, 9668281), Point(7637584, 10807271), Point(7805247, 10237776)},
        Polygon{Point(6397407, 8344641), Point(6397407, 10441819), Point(7082640, 9393230)}};
    const Case cases[] = {
        {"the third width keeps both holes", apart, 2},
        {"no width keeps the wall between the holes", routing_wall_between_holes(), 1},
    };
    for (const Case& c : cases) {
        const ExPolygons shrunk = shrink_islands_variably({c.island}, d);
        ASSERT_EQ(shrunk.size(), 1u) << c.what;
        const ExPolygon& kept = shrunk.front();
        EXPECT_EQ(kept.holes.size(), c.holes) << c.what;
        // The outline moves inward by d; the holes only grow.
        EXPECT_NEAR(kept.contour.signed_area(), std::pow(20e6 - 2 * d, 2), 0.01 * std::pow(20e6, 2))
            << c.what;
        for (const Polygon& hole : c.island.holes)
            for (const Point& p : hole.points)
                EXPECT_FALSE(routing_inside(kept, p)) << c.what;
    }
    // Of the wall between the holes nothing is left: the joined hole covers it.
    const ExPolygon kept = shrink_islands_variably({routing_wall_between_holes()}, d).front();
    EXPECT_FALSE(routing_inside(kept, Point(6450000, 10000000)));
    EXPECT_TRUE(kept.holes.front().contains_point(Point(6450000, 10000000), false));
}

TEST(VariableIslandShrink, ResamplingClearancesAndGridCells) {
    // a = 0.2 mm: a 10 mm side gets points 0.2 mm from its ends and the 9.6 mm between in
    // 20 pieces of 0.48 mm; sides up to 0.4 mm stay as they are.
    Polygon side{Point(0, 0), Point(10000000, 0), Point(10000000, 300000)};
    resample_polygon(side, 200000, 500000);
    ASSERT_GE(side.points.size(), 23u);
    EXPECT_EQ(side.points[1], Point(200000, 0));
    EXPECT_EQ(side.points[2], Point(680000, 0));
    EXPECT_EQ(side.points[21], Point(9800000, 0));
    EXPECT_EQ(side.points[22], Point(10000000, 0));
    EXPECT_EQ(side.points[23], Point(10000000, 300000));

    const std::vector<float> positions =
        compute_perimeter_positions(Polygon{Point(0, 0), Point(3, 0), Point(3, 4)});
    EXPECT_EQ(positions, (std::vector<float>{0, 3, 7, 12}));

    // Loops of fewer than 3 points have no clearances.
    SegmentGrid grid;
    const ExPolygon square(routing_rect(0, 0, 10, 10));
    grid.build_from_expolygon(square, 1000000);
    EXPECT_TRUE(
        wall_clearances(grid, {0, 1, 2}, 0, Polygon{Point(0, 0), Point(1, 0)}, 1e5, 1e6).empty());
    // In a 10 mm square the opposite wall is beyond any small radius.
    const std::vector<float> clear = wall_clearances(
        grid, compute_perimeter_positions(square.contour), 0, square.contour, 600000, 2400000);
    ASSERT_EQ(clear.size(), 4u);
    EXPECT_FLOAT_EQ(clear[0], 2400000.f);

    // A huge box gets a coarser cell, so a grid holds about 4 million cells at most.
    const BoundingBox huge(Point(-2000000000, -2000000000), Point(2000000000, 2000000000));
    const double cell = capped_grid_cell(huge, 1000);
    EXPECT_LE(std::ceil(4e9 / cell) * std::ceil(4e9 / cell), double(1 << 22));
    EXPECT_EQ(capped_grid_cell(BoundingBox(Point(0, 0), Point(10, 10)), 1e6), 1000000);
    EXPECT_EQ(capped_grid_cell(BoundingBox(Point(0, 0), Point(10, 10)),
                               std::numeric_limits<double>::quiet_NaN()),
              1);
}

TEST(BoundaryRouteSearch, WalksAroundLoopsAndKeepsTheEnds) {
    RoutingBoundary boundary;
    // An island 0..20 mm with a hole 6..14 mm: the hole's loop runs clockwise, so the
    // route walks on its outside, in the material.
    boundary.reset({routing_rect(0, 0, 20, 20), routing_rect(6, 6, 14, 14, true)});
    Polyline route;
    // Nothing crossed, nothing near: the straight travel.
    EXPECT_EQ(route_around_boundary(boundary, Point(2000000, 2000000), Point(4000000, 2000000),
                                    900000, route),
              0u);
    EXPECT_EQ(route.points, (Points{Point(2000000, 2000000), Point(4000000, 2000000)}));

    // Across the hole: around it, crossing no loop, from start to end.
    const Point start(3000000, 10000000), end(17000000, 10500000);
    EXPECT_EQ(route_around_boundary(boundary, start, end, 900000, route), 2u);
    EXPECT_EQ(route.points.front(), start);
    EXPECT_EQ(route.points.back(), end);
    EXPECT_GT(route.points.size(), 2u);
    EXPECT_FALSE(routing_crosses_any(route, boundary.polygons));

    // Start and end near the same loop: the route is built from the two nearby segments,
    // which the pruning keeps.
    const Point near_a(5800000, 9000000), near_b(14200000, 11000000);
    EXPECT_EQ(route_around_boundary(boundary, near_a, near_b, 900000, route), 2u);
    EXPECT_FALSE(routing_crosses_any(route, boundary.polygons));
    EXPECT_GE(route.points.size(), 4u);
}

TEST(BoundaryRouteSearch, RoutesInsideRandomIslandsWithHolesCrossNoLoop) {
    std::mt19937 rng(1558);
    const auto uniform = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    for (int round = 0; round < 40; ++round) {
        Polygons loops{routing_rect(0, 0, 60, 20)};
        // Up to five holes in separate 12 mm columns.
        std::vector<Polygon> holes;
        for (int column = 0; column < 5; ++column)
            if (uniform(0, 3) > 0) {
                const double x0 = column * 12 + uniform(2, 4), y0 = uniform(3, 8);
                holes.push_back(routing_rect(x0, y0, x0 + uniform(3, 5), y0 + uniform(4, 9), true));
            }
        loops.insert(loops.end(), holes.begin(), holes.end());
        RoutingBoundary boundary;
        boundary.reset(loops);
        const auto free_point = [&] {
            for (;;) {
                const Point p(uniform(1000000, 59000000), uniform(1000000, 19000000));
                bool in_hole = false;
                for (const Polygon& hole : holes) {
                    const BoundingBox box = hole.extents();
                    in_hole =
                        in_hole || (p.x >= box.min.x - 1000000 && p.x <= box.max.x + 1000000 &&
                                    p.y >= box.min.y - 1000000 && p.y <= box.max.y + 1000000);
                }
                if (!in_hole)
                    return p;
            }
        };
        const Point start = free_point(), end = free_point();
        Polyline route;
        route_around_boundary(boundary, start, end, 900000, route);
        ASSERT_GE(route.points.size(), 2u);
        EXPECT_EQ(route.points.front(), start) << round;
        EXPECT_EQ(route.points.back(), end) << round;
        EXPECT_FALSE(routing_crosses_any(route, boundary.polygons)) << round;
    }
}

TEST(BoundaryRouteSearch, EqualWalkCostsGoBackward) {
    // A clockwise hole 0..20 mm: the walk runs outside it. Straight through its middle both
    // sides cost the same and the backward walk (below the hole) wins; 2 mm higher the walk
    // over the top is cheaper.
    RoutingBoundary boundary;
    boundary.reset({routing_rect(0, 0, 20, 20, true)});
    struct Case {
        const char* name;
        double y;
        bool below;
    };
    const Case cases[] = {{"tie", 10, true}, {"nearer the top", 12, false}};
    for (const Case& c : cases) {
        Polyline route;
        const Point start = Point(-5000000, int32_t(c.y * 1e6)),
                    end = Point(25000000, int32_t(c.y * 1e6));
        EXPECT_EQ(route_around_boundary(boundary, start, end, 900000, route), 2u) << c.name;
        EXPECT_FALSE(routing_crosses_any(route, boundary.polygons)) << c.name;
        int32_t lowest = start.y, highest = start.y;
        for (const Point& p : route.points) {
            lowest = std::min(lowest, p.y);
            highest = std::max(highest, p.y);
        }
        EXPECT_EQ(lowest < 0, c.below) << c.name;
        EXPECT_EQ(highest > 20000000, !c.below) << c.name;
    }
}

TEST(BoundaryRouteSearch, CrossingAtAVertexTurnsAlongItsNeighbours) {
    // Start and end lie just off opposite corners of a clockwise hole, so their crossings
    // sit exactly on the corners (0, 0) and (20, 20) and are kept: each detour point leaves
    // its corner along the bisector of the two sides, not along one side only.
    RoutingBoundary boundary;
    boundary.reset({routing_rect(0, 0, 20, 20, true)});
    Polyline route;
    const Point start(-300, -300), end(20000300, 20000300);
    EXPECT_EQ(route_around_boundary(boundary, start, end, 900000, route), 2u);
    ASSERT_GE(route.points.size(), 4u);
    EXPECT_EQ(route.points.front(), start);
    EXPECT_EQ(route.points[1], Point(-70, -70));
    EXPECT_EQ(route.points[route.points.size() - 2], Point(20000070, 20000070));
    EXPECT_EQ(route.points.back(), end);
    EXPECT_FALSE(routing_crosses_any(route, boundary.polygons));
}

class IslandRouterTest : public ExtrusionComposerTest {
protected:
    void SetUp() override {
        ExtrusionComposerTest::SetUp();
        object = print.add_object("part", {0.2}, 1);
        Layer* layer = object->layers()[0];
        // Two islands 0..10 and 14..24 mm, the first with a hole 3..7 mm.
        ExPolygon left(routing_rect(0, 0, 10, 10));
        left.holes.push_back(routing_rect(3, 3, 7, 7, true));
        layer->sliced_polygons = {left, ExPolygon(routing_rect(14, 0, 24, 10))};
        support_object = print.add_object("supported", {0.2}, 1, {0.4});
        support_object->layers()[0]->sliced_polygons = {left};
        composer.config.reduce_crossing_wall.value = true;
        composer.config.max_travel_detour_distance = ConfigOptionFloatOrPercent(0, false);
        start();
        composer.current_layer = layer;
        composer.router.prepare_layer(*layer);
    }
    Polyline route_from(const Point& from, const Point& to, bool& skip) {
        composer.last_pos = from;
        return composer.router.route(composer, to, skip);
    }

    export_test::TestPrint print;
    PrintObject* object = nullptr;
    PrintObject* support_object = nullptr;
};

TEST_F(IslandRouterTest, InsideOneIslandStraightAndWithoutWipe) {
    EXPECT_TRUE(IslandRouter().disabled_once); // the first travel of an export goes straight
    bool skip = false;
    const Polyline straight = route_from(mm(1, 1), mm(9, 1), skip);
    EXPECT_EQ(straight.points, (Points{mm(1, 1), mm(9, 1)}));
    EXPECT_TRUE(skip);
    EXPECT_TRUE(composer.router.islands_contain(mm(1, 1), mm(9, 1)));
    EXPECT_FALSE(composer.router.islands_contain(mm(1, 5), mm(9, 5))); // through the hole
}

TEST_F(IslandRouterTest, AcrossTheHoleARouteAndTheDetourLimit) {
    bool skip = true;
    const Polyline routed = route_from(mm(1, 5), mm(9, 5.5), skip);
    ASSERT_GT(routed.points.size(), 2u);
    EXPECT_EQ(routed.points.front(), mm(1, 5));
    EXPECT_EQ(routed.points.back(), mm(9, 5.5));
    EXPECT_FALSE(
        routing_crosses_any(Polyline(Points(routed.points.begin() + 1, routed.points.end() - 1)),
                            {routing_rect(3, 3, 7, 7, true)}));
    const double direct = Polyline{mm(1, 5), mm(9, 5.5)}.total_length();
    const double detour = routed.total_length() - direct;
    ASSERT_GT(detour, 0);

    struct Case {
        const char* name;
        double value;
        bool percent;
        bool straight;
    };
    const Case cases[] = {
        {"0 disables the limit", 0, false, false},
        {"a percentage of the straight distance, too small", 1, true, true},
        {"a percentage large enough", 500, true, false},
        {"millimetres, too small", 0.001, false, true},
        {"millimetres, enough", 100, false, false},
    };
    for (const Case& c : cases) {
        composer.config.max_travel_detour_distance = ConfigOptionFloatOrPercent(c.value, c.percent);
        bool wipe_skip = true;
        const Polyline r = route_from(mm(1, 5), mm(9, 5.5), wipe_skip);
        EXPECT_EQ(r.points.size() == 2, c.straight) << c.name;
        if (c.straight) {
            EXPECT_FALSE(wipe_skip) << c.name;
        }
    }
}

TEST_F(IslandRouterTest, ExternalModeAddsAndRemovesTheOrigin) {
    composer.set_origin(Vec2d(50, 50));
    composer.router.external_route_once = true;
    bool skip = true;
    const Polyline r = route_from(mm(1, 1), mm(20, 1), skip);
    EXPECT_FALSE(skip);
    EXPECT_EQ(r.points.front(), mm(1, 1));
    EXPECT_EQ(r.points.back(), mm(20, 1));
}

TEST_F(IslandRouterTest, ATravelMissingTheBoundaryBoxGoesStraight) {
    // Outside every island, so the island boundary is chosen, but the travel misses its box.
    bool skip = false;
    const Polyline r = route_from(mm(40, 40), mm(60, 45), skip);
    EXPECT_EQ(r.points, (Points{mm(40, 40), mm(60, 45)}));
    EXPECT_TRUE(skip);
}

TEST_F(IslandRouterTest, VanishedIslandsAndSupportLayers) {
    // Islands thinner than the outer wall vanish when shrunk: no routing off support layers.
    Layer* thin = object->layers()[0];
    thin->sliced_polygons = {ExPolygon(routing_rect(0, 0, 10, 0.2))};
    composer.router.prepare_layer(*thin);
    EXPECT_TRUE(composer.router.shrunk_islands().empty());
    bool skip = false;
    EXPECT_EQ(route_from(mm(1, 0.1), mm(9, 0.1), skip).points.size(), 2u);
    EXPECT_TRUE(skip);

    // A support layer above the ringed island has no islands of its own, yet its travels
    // are routed around the object layer's hole below it.
    SupportLayer* support = support_object->support_layers().front();
    composer.current_layer = support;
    composer.router.prepare_layer(*support);
    EXPECT_TRUE(composer.router.shrunk_islands().empty());
    const Polyline routed = route_from(mm(1, 5), mm(9, 5.5), skip);
    EXPECT_GT(routed.points.size(), 2u);
    EXPECT_FALSE(
        routing_crosses_any(Polyline(Points(routed.points.begin() + 1, routed.points.end() - 1)),
                            {routing_rect(3, 3, 7, 7, true)}));
}

TEST_F(IslandRouterTest, ATravelOverAWallTheShrinkDroppedGoesAround) {
    Layer* layer = object->layers()[0];
    layer->sliced_polygons = {routing_wall_between_holes()};
    composer.router.prepare_layer(*layer);
    ASSERT_EQ(composer.router.shrunk_islands().size(), 1u);
    const ExPolygon& kept = composer.router.shrunk_islands().front();
    ASSERT_EQ(kept.holes.size(), 1u);

    // Straight up over the thin wall between the holes: the route walks around both.
    bool skip = true;
    const Polyline routed = route_from(mm(6.45, 7), mm(6.45, 13), skip);
    ASSERT_GT(routed.points.size(), 2u);
    EXPECT_EQ(routed.points.front(), mm(6.45, 7));
    EXPECT_EQ(routed.points.back(), mm(6.45, 13));
    const Polyline inner(Points(routed.points.begin() + 1, routed.points.end() - 1));
    EXPECT_FALSE(routing_crosses_any(inner, kept.holes));
    EXPECT_FALSE(routing_crosses_any(routed, routing_wall_between_holes().holes));
    for (const Point& p : inner.points)
        EXPECT_FALSE(kept.holes.front().contains_point(p, false)) << p.x << " " << p.y;
}

} // namespace
} // namespace Plyvex::extrusion_test
