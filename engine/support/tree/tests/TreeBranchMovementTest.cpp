// Branch radius, step, push and pull of the tree support's circle nodes.

#include "engine/support/tree/TreeBranchMovement.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"
#include "engine/support/tree/MinimumSpanningTree.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace Plyvex {
namespace {

using support_test::rect;

constexpr int32_t move_mm = 1000000;

double tan_deg(double degrees) {
    return std::tan(degrees * std::numbers::pi / 180.);
}

// 30 layers of a 2 mm square post at the origin, support layers made and
// every layer planned.
struct TreeMoveStack : support_test::SupportStack {
    std::unique_ptr<TreeSupportGenerator> generator;
    std::unique_ptr<TreeSupportData> data;
    TreeSupportNodeArena arena;

    TreeMoveStack(double branch_angle = 40, int32_t top_layers = 0) {
        object->config().support_type.value = stTreeAuto;
        object->config().tree_support_branch_diameter.value = 2;
        object->config().tree_support_branch_angle.value = branch_angle;
        object->config().tree_support_wall_count.value = 0;
        object->config().support_interface_top_layers.value = top_layers;
        build_layers(std::vector<ExPolygons>(30, ExPolygons{rect(0, 0, 2, 2)}));
        generator = std::make_unique<TreeSupportGenerator>(*object, object->slicing_parameters());
        generator->detect_overhangs(false);
        data = std::make_unique<TreeSupportData>(*object, 0.35, 0.2, double(0.2f));
        data->layer_heights = generator->plan_layer_heights(TreeSupportNodeLists(30));
    }
    TreeBranchMovement movement() { return TreeBranchMovement(*generator, *data, arena); }
    // A contact node on object layer `layer`, `mm_from_tip` below its tip.
    TreeSupportNode& node(const Point& p, size_t layer, double mm_from_tip = 0) {
        return *arena.make(p, 0, int32_t(layer), 0, true, nullptr, object->layers()[layer]->print_z,
                           0.2, mm_from_tip);
    }
};

TEST(TreeBranchMovement, RadiusGrowsWithDepthWithinItsBounds) {
    TreeMoveStack stack;
    TreeBranchMovement move = stack.movement();
    EXPECT_DOUBLE_EQ(move.radius_for_depth(0.4), 0.5);
    EXPECT_DOUBLE_EQ(move.radius_for_depth(1), 1);
    EXPECT_NEAR(move.radius_for_depth(11), 1 + 10 * tan_deg(5), 1e-6);
    EXPECT_DOUBLE_EQ(move.radius_for_depth(1000), 10);

    TreeMoveStack roofed(40, 2);
    EXPECT_DOUBLE_EQ(roofed.movement().radius_for_depth(0.4), 1);

    stack.object->config().tree_support_branch_diameter.value = 0;
    EXPECT_THROW(stack.movement(), SlicingError);
}

TEST(TreeBranchMovement, StepsLeanLessOnThickBranches) {
    TreeMoveStack stack;
    TreeBranchMovement move = stack.movement();
    // 40 degrees at 5.25 mm: 35 degrees.
    TreeSupportNode& thick = stack.node(Point(), 5, 1 + 4.25 / tan_deg(5));
    EXPECT_NEAR(move.max_step_of(thick), tan_deg(35) * 0.2, 1e-9);
    EXPECT_NEAR(move.max_step_of(thick, 2), std::pow(tan_deg(35) * 0.2, 2), 1e-9);
    // The step stays that of the depth first asked for.
    thick.mm_from_tip = 0.4;
    EXPECT_NEAR(move.max_step_of(thick), tan_deg(35) * 0.2, 1e-9);
    // A thin node keeps the full angle.
    TreeSupportNode& thin = stack.node(Point(), 5, 0.4);
    EXPECT_NEAR(move.max_step_of(thin), tan_deg(40) * 0.2, 1e-9);

    // Unlimited angles: the plain step is unlimited, the node's step is the cap.
    TreeMoveStack flat(90);
    TreeBranchMovement free_move = flat.movement();
    EXPECT_EQ(free_move.plain_step(), std::numeric_limits<double>::max());
    EXPECT_DOUBLE_EQ(free_move.max_step_of(flat.node(Point(), 5)),
                     flat.generator->support_extrusion_width);
}

TEST(TreeBranchMovement, StepsStopAtTheCap) {
    // The step of a thin node against caps of none, a little and a lot;
    // a backward angle gives a step below a cap of 0.
    const struct {
        double angle;
        double cap;
    } cases[] = {{40, 0}, {90, 0}, {-10, 0}, {40, 0.1}, {40, 1}, {90, 0.3}};
    for (const auto& c : cases) {
        TreeMoveStack stack(c.angle);
        stack.generator->support_extrusion_width = c.cap;
        TreeBranchMovement move = stack.movement();
        TreeSupportNode& thin = stack.node(Point(), 5, 0.4);
        const double step =
            c.angle < 90 ? tan_deg(c.angle) * 0.2 : std::numeric_limits<double>::max();
        EXPECT_DOUBLE_EQ(move.max_step_of(thin), std::min(step, c.cap))
            << c.angle << " degrees, cap " << c.cap;
        EXPECT_DOUBLE_EQ(move.max_step_of(thin, 2), std::pow(std::min(step, c.cap), 2))
            << c.angle << " degrees, cap " << c.cap;
    }
}

TEST(TreeBranchMovement, PushOutOfAreas) {
    const ExPolygons square{rect(0, 0, 10, 10)};
    const struct {
        double x;
        bool freed;
        double expected_x;
    } cases[] = {
        {12, true, 12},     // outside the grown square: left alone
        {10.1, true, 10.2}, // in the margin: onto the grown border
        {9.5, true, 10.5},  // inside, a step from the way out: one step
        {5, false, 5},      // deep inside: stuck
    };
    for (const auto& c : cases) {
        Point p(int32_t(c.x * move_mm), 5 * move_mm);
        EXPECT_EQ(push_out_of_areas(square, p, 0.2, 1.0), c.freed) << c.x;
        EXPECT_NEAR(double(p.x) / move_mm, c.expected_x, 1e-3) << c.x;
        EXPECT_EQ(p.y, 5 * move_mm) << c.x;
    }
    EXPECT_EQ(with_length(Point(3, 4), 10), Point(6, 8));
    EXPECT_EQ(with_length(Point(), 10), Point());
}

TEST(TreeBranchMovement, CrossingTestIsCachedBothWays) {
    TreeMoveStack stack;
    TreeBranchMovement move = stack.movement();
    move.set_layer_outline({rect(0, 0, 2, 2).contour});
    const Point left(-move_mm, move_mm), right(3 * move_mm, move_mm), above(-move_mm, 5 * move_mm);
    EXPECT_TRUE(move.crosses_outline(left, right));
    EXPECT_TRUE(move.crosses_outline(right, left));
    EXPECT_FALSE(move.crosses_outline(left, above));
    move.set_layer_outline({});
    EXPECT_FALSE(move.crosses_outline(left, right));
}

// Segments that clearly miss or lie within the outline are answered without
// the clip; every answer, touching ones included, must be the clip's.
TEST(TreeBranchMovement, CrossingTestAgreesWithTheClip) {
    TreeMoveStack stack;
    TreeBranchMovement move = stack.movement();
    const auto mm = [](double x, double y) {
        return Point(int32_t(std::lround(x * move_mm)), int32_t(std::lround(y * move_mm)));
    };
    // A 10 mm square with a 4 mm hole, an overlapping square, a notched
    // (concave) outline and a lone clockwise square.
    ExPolygon holed = rect(0, 0, 10, 10);
    Polygon hole = rect(3, 3, 7, 7).contour;
    hole.orient_clockwise();
    holed.holes.push_back(hole);
    Polygons outline = {holed.contour, holed.holes.front(), rect(8, 8, 14, 14).contour,
                        Polygon({mm(20, 0), mm(30, 0), mm(30, 10), mm(25, 10), mm(25, 2), mm(23, 2),
                                 mm(23, 10), mm(20, 10)})};
    Polygon clockwise = rect(40, 0, 45, 5).contour;
    clockwise.orient_clockwise();
    outline.push_back(clockwise);
    move.set_layer_outline(outline);
    struct Case {
        Point a, b;
        bool crosses;
    };
    const std::vector<Case> cases{
        {mm(1, 1), mm(2, 9), true},      // inside the square
        {mm(-5, 1), mm(-1, 9), false},   // beside it
        {mm(4, 4), mm(6, 6), false},     // inside the hole
        {mm(4, 4), mm(8, 5), true},      // from the hole into the square
        {mm(-1, 5), mm(11, 5), true},    // across, hole and all
        {mm(-1, -1), mm(0, 0), false},   // ends on a corner
        {mm(-1, 1), mm(1, -1), false},   // through a corner only
        {mm(0, -2), mm(0, 12), false},   // along an edge
        {mm(-1, 5), mm(0, 5), false},    // ends on an edge
        {mm(-1, 5), mm(1, 5), true},     // enters through an edge
        {mm(9, 9), mm(12, 12), true},    // where the squares overlap
        {mm(24, 4), mm(24, 9), false},   // in the notch
        {mm(22, 5), mm(26, 5), true},    // across the notch
        {mm(41, 1), mm(44, 4), true},    // in the clockwise square
        {mm(5, 1), mm(5, 1), false},     // a point, inside
        {mm(50, 50), mm(60, 61), false}, // far away
    };
    for (const Case& c : cases) {
        const bool clipped =
            !clip_intersect_polylines(Polylines{polyline_from_points(c.b, c.a)}, outline).empty();
        EXPECT_EQ(move.crosses_outline(c.a, c.b), clipped) << c.a.x << "," << c.a.y;
        // The cases pin the clip's answers, so a change there shows too.
        EXPECT_EQ(clipped, c.crosses) << c.a.x << "," << c.a.y;
    }
}

// Two nodes 2 mm apart, far from the post, on object layer `layer`.
struct TreeMovePair {
    TreeSupportNode& a;
    TreeSupportNode& b;
    MinimumSpanningTree tree;
    TreeMovePair(TreeMoveStack& stack, size_t layer)
        : a(stack.node(Point(20 * move_mm, 0), layer)),
          b(stack.node(Point(22 * move_mm, 0), layer)), tree({a.position, b.position}) {}
    TreeBranchMovement::Group group() {
        return {&tree, [this](const Point& p) { return p == a.position ? &a : &b; }, true};
    }
};

TEST(TreeBranchMovement, NeighboursPullOnlyAboveThePullHeight) {
    TreeMoveStack stack;
    TreeBranchMovement move = stack.movement();
    move.set_layer_outline({rect(0, 0, 2, 2).contour});
    // Layer 29 prints at 6 mm: pulled one whole step towards the neighbour.
    TreeMovePair high(stack, 29);
    Point moved;
    const Point next = move.next_position(high.a, 29, 28, high.group(), moved);
    EXPECT_NEAR(double(moved.x) / move_mm, tan_deg(40) * 0.2, 1e-5);
    EXPECT_EQ(moved.y, 0);
    EXPECT_EQ(next, high.a.position + moved);

    // Layer 10 prints at 2.2 mm: no pull, and nothing to avoid out there.
    TreeMovePair low(stack, 10);
    EXPECT_EQ(move.next_position(low.a, 10, 9, low.group(), moved), low.a.position);
    EXPECT_EQ(moved, Point());
}

TEST(TreeBranchMovement, AVeryCloseNeighbourPullsOneStepNotOutOfRange) {
    TreeMoveStack stack;
    TreeBranchMovement move = stack.movement();
    move.set_layer_outline({rect(0, 0, 2, 2).contour});
    // One unit away, a neighbour pulls with 1e12 units before the cut to a step.
    TreeSupportNode& a = stack.node(Point(20 * move_mm, 0), 29);
    TreeSupportNode& b = stack.node(Point(20 * move_mm + 1, 0), 29);
    TreeSupportNode& c = stack.node(Point(18 * move_mm, 0), 29);
    const MinimumSpanningTree tree({a.position, b.position, c.position});
    const auto node_at = [&](const Point& p) {
        return p == a.position ? &a : p == b.position ? &b : &c;
    };
    Point moved;
    const Point next = move.next_position(a, 29, 28, {&tree, node_at, true}, moved);
    EXPECT_NEAR(double(moved.x) / move_mm, tan_deg(40) * 0.2, 1e-5);
    EXPECT_EQ(moved.y, 0);
    EXPECT_EQ(next, a.position + moved);
}

TEST(TreeBranchMovement, StrongBranchesHeadForTheWayOutOfTheAvoidance) {
    TreeMoveStack stack;
    stack.generator->is_strong = true;
    TreeBranchMovement move = stack.movement();
    move.set_layer_outline({rect(0, 0, 2, 2).contour});
    // Just beside the post, inside its avoidance: pushed away from it.
    TreeSupportNode& node = stack.node(Point(2 * move_mm + 300000, move_mm), 10);
    const MinimumSpanningTree alone({node.position});
    Point moved;
    const Point next =
        move.next_position(node, 10, 9, {&alone, [&](const Point&) { return &node; }, true}, moved);
    EXPECT_GT(moved.x, 0);
    EXPECT_EQ(moved.y, 0);
    EXPECT_GT(next.x, node.position.x);
}

// A move whose layer's areas were set up front goes where one that looks
// them up goes: beside the post, inside its avoidance, and far from it, at
// several depths, to the plate or not; with the areas set for its radius,
// for other radii only, for another layer, and for moves not to the plate.
TEST(TreeBranchMovement, MovesWithTheLayerAvoidanceSetGoWhereLookedUpMovesGo) {
    TreeMoveStack stack;
    const std::vector<Point> places{Point(2 * move_mm + 300000, move_mm),
                                    Point(move_mm, -move_mm / 2), Point(4 * move_mm, 3 * move_mm),
                                    Point(30 * move_mm, 0)};
    const std::vector<double> depths{0, 1.5, 6};
    struct Setting {
        const char* name;
        size_t layer;
        bool other_radii;
        bool to_plate;
    };
    const std::vector<Setting> settings{{"its radius", 9, false, true},
                                        {"its radius, not to the plate", 9, false, false},
                                        {"other radii", 9, true, true},
                                        {"another layer", 8, false, true}};
    for (const bool to_plate : {true, false})
        for (const Setting& setting : settings)
            for (const Point& place : places)
                for (const double depth : depths) {
                    Point expected_move, moved;
                    TreeBranchMovement plain = stack.movement();
                    plain.set_layer_outline({rect(0, 0, 2, 2).contour});
                    TreeSupportNode& looked_up = stack.node(place, 10, depth);
                    const MinimumSpanningTree alone({place});
                    const Point expected = plain.next_position(
                        looked_up, 10, 9,
                        {&alone, [&](const Point&) { return &looked_up; }, to_plate},
                        expected_move);

                    TreeBranchMovement tabled = stack.movement();
                    tabled.set_layer_outline({rect(0, 0, 2, 2).contour});
                    TreeSupportNode& node = stack.node(place, 10, depth);
                    const double radius = tabled.radius_for_depth(depth);
                    tabled.set_move_avoidance(setting.layer,
                                              setting.other_radii
                                                  ? std::vector<double>{radius + 0.5, radius + 1.}
                                                  : std::vector<double>{radius + 1., radius},
                                              setting.to_plate);
                    const Point next = tabled.next_position(
                        node, 10, 9, {&alone, [&](const Point&) { return &node; }, to_plate},
                        moved);
                    EXPECT_EQ(next, expected) << setting.name << ", depth " << depth << " at "
                                              << place << (to_plate ? ", to the plate" : "");
                    EXPECT_EQ(moved, expected_move) << setting.name << ", depth " << depth;
                }
}

} // namespace
} // namespace Plyvex
