// Contact nodes of the layer-based tree support and their placement geometry.

#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"
#include "engine/support/tree/TreeContactGeometry.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

namespace Plyvex {
namespace {

using support_test::rect;

// Coordinate units in one millimetre. Coordinates are int32_t, so a value stays in range up to
// about 2147 mm.
constexpr int32_t contact_mm = 1000000;

TEST(TreeContactGeometry, RotatedGridStaysInsideAndRefusesUnusableSpacings) {
    // The two extents are half sides: points may lie from -5 to 5 mm on both axes. A 10 mm square
    // at 2 mm spacing has room for about 25 points, and the bounds of 20 and 40 leave slack for
    // how the rotated rows meet the border.
    const Points grid = rotated_contact_grid(5 * contact_mm, 5 * contact_mm, 2. * contact_mm, 1000);
    EXPECT_GT(grid.size(), 20u);
    EXPECT_LT(grid.size(), 40u);
    std::set<Point> distinct(grid.begin(), grid.end());
    EXPECT_EQ(distinct.size(), grid.size());
    for (const Point& p : grid) {
        EXPECT_LE(std::abs(p.x), 5 * contact_mm);
        EXPECT_LE(std::abs(p.y), 5 * contact_mm);
    }
    // Spacings are in coordinate units, so 0.5 is less than one unit and neighbouring points would
    // round onto each other. The last call asks for 1000 units over sides of 2e8, which is 200000
    // points a row and about 4e10 in all; it has to throw instead of filling memory.
    EXPECT_THROW(rotated_contact_grid(contact_mm, contact_mm, 0.5, 1000), InvalidArgument);
    EXPECT_THROW(rotated_contact_grid(contact_mm, contact_mm, 0., 1000), InvalidArgument);
    EXPECT_THROW(rotated_contact_grid(100 * contact_mm, 100 * contact_mm, 1000., 1000000),
                 InvalidArgument);
}

TEST(TreeContactGeometry, PointsMoveOntoTheNearestContourPoint) {
    const ExPolygon square = rect(0, 0, 10, 10);
    const struct {
        // The limit is passed on unscaled and counts millimetres, unlike the point. The point (5,
        // -2) is 2 mm from the square, so a limit of 100 lets it move to (5, 0) and a limit of 1
        // leaves it where it is.
        double x, y, limit, ex, ey;
    } cases[] = {
        {5, -2, 100, 5, 0},    // below an edge: its foot
        {12, 12, 100, 10, 10}, // beyond the last corner: the corner itself
        {-1, -3, 100, 0, 0},   // beyond the first corner
        {5, -2, 1, 5, -2},     // too far for the limit: stays
    };
    for (const auto& c : cases) {
        Point p(int32_t(c.x * contact_mm), int32_t(c.y * contact_mm));
        move_to_contour(square, p, c.limit);
        EXPECT_EQ(p, Point(int32_t(c.ex * contact_mm), int32_t(c.ey * contact_mm)))
            << c.x << "," << c.y;
    }
    // The point (10, 5) lies on the right edge: the border counts as inside. Points moved onto a
    // contour rely on this when later tests ask whether their area contains them.
    EXPECT_TRUE(area_contains(square, Point(10 * contact_mm, 5 * contact_mm)));
    EXPECT_FALSE(areas_contain({square}, Point(11 * contact_mm, 5 * contact_mm)));
}

TEST(TreeContactGeometry, PointGridAnswersAsTheCheckOfEveryPoint) {
    // The fixed seed makes each run draw the same points. x runs from -20 to 20 mm, so cells on
    // both sides of zero are filled.
    testing_support::SplitMix random(63);
    const float reach = 2.5e6f;
    ContactPointGrid grid(reach);
    std::vector<std::array<float, 3>> all;
    const auto random_point = [&] {
        return std::array<float, 3>{float(random.unit() * 4e7 - 2e7), float(random.unit() * 4e7),
                                    float(random.unit() * 2e8)};
    };
    for (int i = 0; i < 2000; ++i) {
        all.push_back(random_point());
        grid.add(all.back());
    }
    EXPECT_EQ(grid.size(), all.size());
    size_t near = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::array<float, 3> p = random_point();
        bool expected = false;
        for (const auto& q : all) {
            // The reference works in float and compares with a strict less-than, so a point
            // exactly at the reach is not near. The grid has to give the same answer, rounding
            // included.
            const float x = p[0] - q[0], y = p[1] - q[1], z = p[2] - q[2];
            expected = expected || std::sqrt(x * x + y * y + z * z) < reach;
        }
        near += expected ? 1 : 0;
        EXPECT_EQ(grid.has_point_within_reach(p), expected) << i;
    }
    // Guards the comparison itself: were nearly all queries near, or nearly none, a grid that gave
    // one constant answer could almost pass. At this density roughly a third of the 2000 queries
    // have a point within reach.
    EXPECT_GT(near, 100u);
    EXPECT_LT(near, 1900u);

    // Queries on and beside the cells' edges and middles (cells a little over
    // two reaches wide), each with one point just within or just beyond
    // the reach along an axis, either way.
    const double half_cell = double(reach) * 1.001;
    // Half a cell is 2502500 units, so j takes the query from -5005000 to 7507500. The negative
    // side matters because a cell index cut towards zero instead of rounded down would merge the
    // two cells next to zero.
    for (int j = -2; j <= 3; ++j)
        for (const double offset : {-3., 0., 3.})
            for (const double distance : {0.999999, 1.000001})
                for (const int axis : {0, 1, 2})
                    for (const double sign : {-1., 1.}) {
                        std::array<float, 3> query{1e7f, 2e7f, 3e7f};
                        query[size_t(axis)] = float(j * half_cell + offset);
                        std::array<float, 3> other = query;
                        // The distances come to 2499997.5 and 2500002.5 units. Coordinates here
                        // stay below about 1.001e7, where floats are at most one unit apart, so
                        // the 2.5 units either side of the reach survive the rounding.
                        other[size_t(axis)] =
                            float(double(query[size_t(axis)]) + sign * distance * double(reach));
                        // A new grid for each combination holds just this one point, so no other
                        // point can hide a neighbouring cell that was not searched.
                        ContactPointGrid edge(reach);
                        edge.add(other);
                        const float x = query[0] - other[0], y = query[1] - other[1],
                                    z = query[2] - other[2];
                        EXPECT_EQ(edge.has_point_within_reach(query),
                                  std::sqrt(x * x + y * y + z * z) < reach)
                            << j << " " << offset << " " << distance << " " << axis << " " << sign;
                    }
}

// Centred on the origin, radius in millimetres, counter-clockwise from (radius, 0). Its outline
// turns by only 45 degrees at a vertex, and the cases below expect no corner nodes from it,
// against four from a square.
ExPolygon contact_octagon(double radius) {
    ExPolygon octagon;
    for (int i = 0; i < 8; ++i) {
        const double a = double(i) * std::numbers::pi / 4;
        octagon.contour.points.emplace_back(
            int32_t(std::lround(radius * std::cos(a) * contact_mm)),
            int32_t(std::lround(radius * std::sin(a) * contact_mm)));
    }
    return octagon;
}

// Eight layers of a small post; the test puts overhang areas where it wants them.
struct TreeContactStack : support_test::SupportStack {
    std::unique_ptr<TreeSupportGenerator> generator;
    // One list per object layer; the 8 has to match the number of layers built in the constructor.
    TreeSupportNodeLists lists = TreeSupportNodeLists(8);
    TreeSupportNodeArena arena;

    // The settings go in before the layers and the generator are made from them. Detection then
    // runs before any call of put, which writes into the object's support layers and replaces what
    // detection left there.
    explicit TreeContactStack(SupportMaterialStyle style = smsTreeHybrid) {
        object->config().support_type.value = stTreeAuto;
        object->config().support_style.value = style;
        object->config().tree_support_branch_distance.value = 5;
        object->config().support_interface_top_layers.value = 0;
        build_layers(std::vector<ExPolygons>(8, ExPolygons{rect(-1, -1, 1, 1)}));
        generator = std::make_unique<TreeSupportGenerator>(*object, object->slicing_parameters());
        generator->detect_overhangs(false);
    }
    void put(size_t layer, ExPolygons areas, int32_t type = SupportLayer::Detected) {
        SupportLayer& support = *object->support_layers()[layer];
        // The types are sized from the areas before those are moved away; in the other order the
        // size would be read from a moved-from vector. Both vectors stay parallel, one type per
        // area.
        support.overhang_types.assign(areas.size(), type);
        support.overhang_areas = std::move(areas);
    }
    size_t corners(size_t layer) const {
        return size_t(std::count_if(lists[layer].begin(), lists[layer].end(),
                                    [](const TreeSupportNode* n) { return n->on_corner; }));
    }
};

TEST(TreeContactNodes, LargeHybridAreasGetOnePolygonNode) {
    TreeContactStack stack;
    ExPolygon ring = rect(-10, -10, 10, 10);
    ring.holes.push_back(rect(-5, -5, 5, 5).contour);
    ring.holes.back().orient_clockwise();
    stack.put(5, {ring});
    stack.generator->generate_contact_points(stack.lists, stack.arena);
    ASSERT_EQ(stack.lists[5].size(), 1u);
    const TreeSupportNode& node = *stack.lists[5].front();
    EXPECT_EQ(node.kind, TreeSupportNode::PolygonNode);
    // The centre lies in the hole: moved onto the outer contour.
    EXPECT_TRUE(area_contains(ring, node.position));
    // The larger of |x| and |y| is 10 mm only on the outer square; on the hole's contour, which is
    // nearer to the centre, it would be 5 mm.
    EXPECT_EQ(std::max(std::abs(node.position.x), std::abs(node.position.y)), 10 * contact_mm);
    // Compared by address: the node points into the support layer's own vector, so that vector
    // must not be changed while the nodes are in use.
    EXPECT_EQ(node.overhang, &stack.object->support_layers()[5]->overhang_areas.front());
    // Gap of 0.2 mm on 0.2 mm layers: 2 gap layers, no roof.
    EXPECT_EQ(node.layers_from_tip, -2);
    EXPECT_EQ(node.roof_layers_left, 2);
    EXPECT_DOUBLE_EQ(node.mm_from_tip, 0.2);
    EXPECT_TRUE(node.reaches_plate);
    EXPECT_EQ(stack.generator->highest_overhang_layer, 5u);

    // On the plate only, a centre over the model makes ordinary nodes.
    TreeContactStack plate;
    plate.object->config().support_on_build_plate_only.value = true;
    plate.generator->ts_data = std::make_shared<TreeSupportData>(*plate.object, 0.35, 0.2, 0.2);
    // The centre of this square is (0, 0), right above the 2 mm post, so a branch straight down
    // from it would end on the model. Three ordinary nodes and four corner nodes are expected in
    // place of the single polygon node.
    plate.put(5, {rect(-10, -10, 10, 10)});
    plate.generator->generate_contact_points(plate.lists, plate.arena);
    EXPECT_EQ(plate.lists[5].size(), 3u + 4u);
    EXPECT_EQ(plate.corners(5), 4u);
}

TEST(TreeContactNodes, SmallAreasFallBackAndSquaresGetCorners) {
    const struct {
        ExPolygon area;
        int32_t type;
        // The fallback count leaves out corner nodes: a detected square gives 7 nodes, 4 of them
        // on corners, so 3. Enforced areas get a single one besides their corners.
        size_t fallback, corners;
    } cases[] = {
        {rect(3, 3, 5, 5), SupportLayer::Detected, 3, 4},
        {rect(3, 3, 5, 5), SupportLayer::Enforced, 1, 4},
        {contact_octagon(3), SupportLayer::Detected, 3, 0},
    };
    for (const auto& c : cases) {
        TreeContactStack stack;
        stack.put(4, {c.area}, c.type);
        stack.generator->generate_contact_points(stack.lists, stack.arena);
        EXPECT_EQ(stack.corners(4), c.corners) << c.type;
        EXPECT_EQ(stack.lists[4].size() - stack.corners(4), c.fallback) << c.type;
        for (const TreeSupportNode* node : stack.lists[4])
            EXPECT_TRUE(area_contains(c.area, node->position));
    }
}

// Slim: above the nodes of layer 3 only the square's corners stay; the
// octagon, without corners, keeps one node, or nothing would be drawn under
// it (a sphere's rings went bare).
TEST(TreeContactNodes, SlimStyleThinsNodesAboveEarlierContacts) {
    const struct {
        const char* name;
        ExPolygon area;
        SupportMaterialStyle style;
        size_t below, above, corners;
        // The mean is taken over the layers that have nodes, not all eight, and is cut to a whole
        // number: (7 + 4) / 2 = 5.5 gives 5, and (3 + 1) / 2 gives 2.
        int32_t average;
    } cases[] = {
        {"square, slim", rect(3, 3, 5, 5), smsTreeSlim, 7, 4, 4, 5},
        {"square, strong", rect(3, 3, 5, 5), smsTreeStrong, 7, 7, 4, 7},
        {"octagon, slim", contact_octagon(3), smsTreeSlim, 3, 1, 0, 2},
        {"octagon, strong", contact_octagon(3), smsTreeStrong, 3, 3, 0, 3},
    };
    for (const auto& c : cases) {
        TreeContactStack stack(c.style);
        stack.put(3, {c.area});
        stack.put(4, {c.area});
        stack.generator->generate_contact_points(stack.lists, stack.arena);
        EXPECT_EQ(stack.lists[3].size(), c.below) << c.name;
        EXPECT_EQ(stack.lists[4].size(), c.above) << c.name;
        EXPECT_EQ(stack.corners(4), c.corners) << c.name;
        EXPECT_EQ(stack.generator->avg_node_per_layer, c.average) << c.name;
        // Layers 3 and 4 hold equal areas, so only the address shows that a node refers to the
        // overhang of its own layer.
        for (const TreeSupportNode* node : stack.lists[4])
            EXPECT_EQ(node->overhang, &stack.object->support_layers()[4]->overhang_areas.front())
                << c.name;
    }
}

TEST(TreeContactNodes, StatisticsAndUnusableSpacings) {
    // No areas are put here, so there are no nodes to average or to fit a direction to; both
    // statistics must still come out as plain zeros.
    TreeContactStack stack;
    stack.generator->generate_contact_points(stack.lists, stack.arena);
    EXPECT_EQ(stack.generator->avg_node_per_layer, 0);
    EXPECT_EQ(stack.generator->nodes_angle, 0.f);

    // Nodes along a line at 45 degrees.
    TreeContactStack line;
    // The squares are centred on (1.25, 1.25) and (6.25, 6.25), which gives a slope of 1 and an
    // angle of pi / 4. The tolerance of 0.05, nearly 3 degrees, allows for the spread of nodes
    // within each square.
    line.put(3, {rect(1, 1, 1.5, 1.5)});
    line.put(5, {rect(6, 6, 6.5, 6.5)});
    line.generator->generate_contact_points(line.lists, line.arena);
    EXPECT_NEAR(line.generator->nodes_angle, std::numbers::pi / 4, 0.05);

    TreeContactStack zero;
    // Set after the constructor, so the distance must be read when contact points are generated.
    // No area is put either: the zero is refused even with nothing to support, and as a
    // SlicingError, where the grid helper throws InvalidArgument.
    zero.object->config().tree_support_branch_distance.value = 0;
    EXPECT_THROW(zero.generator->generate_contact_points(zero.lists, zero.arena), SlicingError);
}

} // namespace
} // namespace Plyvex
