// Placement of branch centres and the purge of removed elements.

#include "engine/support/organic/BranchPlacement.hpp"

#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/tests/OrganicCacheFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using organic_test::mm;

// Builds an element for a branch passing through its layer: a target height of 100 lies above the
// layers used here, so it counts as a tip only once a test lowers that height to the element's own
// layer.
BranchElement placement_element(int32_t layer, Point next, std::vector<int32_t> parents,
                                Polygons area) {
    BranchElement e;
    e.state.to_buildplate = true;
    e.state.on_layer = layer;
    e.state.target_height = 100;
    e.state.distance_to_top = 10;
    e.state.next_point = next;
    // Parents are indices into the layer above, so they hold only as long as that layer keeps its
    // order.
    e.parents.assign(parents.begin(), parents.end());
    e.influence_area = std::move(area);
    return e;
}

TEST(MovePointIntoPolygons, NearestOutlinePoint) {
    const Polygons square = {Polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}})};
    struct Case {
        Point from, to;
        int result;
    };
    const Case cases[] = {
        // Foot of the perpendicular on an edge.
        {{500, -300}, {500, 0}, 0},
        {{1400, 200}, {1000, 200}, 0},
        // Beyond a corner: the vertex.
        {{1200, 1300}, {1000, 1000}, 0},
        {{-5, -5}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        // The point is moved in place, so each case works on a copy and keeps its start for the
        // failure message.
        Point p = c.from;
        EXPECT_EQ(move_point_into_polygons(square, p, 0, std::numeric_limits<int64_t>::max()),
                  c.result);
        EXPECT_EQ(p, c.to) << c.from.x << "," << c.from.y;
    }
    // Too far for the limit, or nothing to move onto: unchanged.
    Point far(5000, 500);
    // The nearest outline point is (1000, 500), 4000 units away and so beyond the limit of 100.
    EXPECT_EQ(move_point_into_polygons(square, far, 0, 100), -1);
    EXPECT_EQ(far, Point(5000, 500));
    Point lone(1, 1);
    // Here distance is no obstacle, as the point is about one unit away. A polygon of a single
    // point has no edge to move onto.
    EXPECT_EQ(move_point_into_polygons({Polygon({{0, 0}})}, lone, 0, 1000000), -1);
    EXPECT_EQ(lone, Point(1, 1));
}

TEST(PurgeRemovedElements, FillsHolesFromTheBackAndRenumbersParents) {
    BranchLayers layers(2);
    const Polygons none;
    // Top layer: elements 0..4; 0 and 3 and 4 are removed.
    for (int i = 0; i < 5; ++i) {
        // The x coordinate records the original index, so an element can still be recognised after
        // it has changed slots.
        layers[1].push_back(placement_element(1, Point(i, 0), {}, none));
        layers[1].back().state.removed = i == 0 || i >= 3;
    }
    // Below: carrying 1 and 2, and one carrying removed 0 and 2.
    layers[0].push_back(placement_element(0, Point(), {1, 2}, none));
    layers[0].push_back(placement_element(0, Point(), {0, 2}, none));
    // Popping 4 and 3 leaves 0, 1 and 2. Element 2 then fills slot 0, so old index 1 stays 1, old
    // 2 becomes 0 and old 0 has no new index.
    purge_removed_elements(layers);
    ASSERT_EQ(layers[1].size(), 2u);
    // 3 and 4 were popped, 2 moved into slot 0.
    EXPECT_EQ(layers[1][0].state.next_point, Point(2, 0));
    EXPECT_EQ(layers[1][1].state.next_point, Point(1, 0));
    // Renumbering keeps the order of the parents: {1, 2} turns into {1, 0}, unsorted.
    EXPECT_EQ(std::vector<int32_t>(layers[0][0].parents.begin(), layers[0][0].parents.end()),
              (std::vector<int32_t>{1, 0}));
    // The remaining 0 is the old element 2. The old parent 0 was dropped, not kept under its
    // unchanged number.
    EXPECT_EQ(std::vector<int32_t>(layers[0][1].parents.begin(), layers[0][1].parents.end()),
              (std::vector<int32_t>{0}));
}

TEST(PlaceBranchPoints, ChildPointsMovedIntoParentAreasAndUncarriedTipsRemoved) {
    const auto cache = organic_test::organic_cache(organic_test::organic_cache_settings(0.5, 1),
                                                   organic_test::organic_t_shape(12));
    const OrganicTreeParameters& params = cache->parameters();
    const auto square = [](double x0, double x1) {
        return Polygons{organic_test::organic_rect(x0, 0, x1, 1)};
    };
    BranchLayers layers(3);
    // A branch from the plate to a tip on layer 2, drifting right, and a tip
    // on layer 1 that nothing carries.
    layers[0].push_back(placement_element(0, Point(40 * mm, mm / 2), {0}, square(40, 41)));
    layers[1].push_back(placement_element(1, Point(), {0}, square(42, 43)));
    // No parent list on layer 0 names index 1, which is what leaves this tip uncarried.
    layers[1].push_back(placement_element(1, Point(60 * mm, 0), {}, square(60, 61)));
    layers[1].back().state.target_height = 1;
    // A result point set beforehand must not save the tip from removal.
    layers[1].back().state.result_point = Point(60 * mm, 0);
    layers[2].push_back(placement_element(2, Point(), {}, square(42.5, 43)));
    layers[2].back().state.target_height = 2;
    place_branch_points(*cache, params, layers, [] {});
    ASSERT_EQ(layers[1].size(), 1u);
    // Each point is the nearest one in the next area: x goes from 40 to 42, the left edge of [42,
    // 43], then to 42.5, while y stays at 0.5 mm.
    EXPECT_EQ(layers[0][0].state.result_point, Point(40 * mm, mm / 2));
    EXPECT_EQ(layers[1][0].state.result_point, Point(42 * mm, mm / 2));
    EXPECT_EQ(layers[2][0].state.result_point, Point(int32_t(42.5 * mm), mm / 2));
    EXPECT_TRUE(layers[2][0].state.claimed);
}

TEST(PlaceBranchPoints, ShortToModelBranchesGoUnlessARoofIsAbove) {
    const auto cache = organic_test::organic_cache(organic_test::organic_cache_settings(0.5, 1),
                                                   organic_test::organic_t_shape(12));
    OrganicTreeParameters params = cache->parameters();
    // The branch below has a distance to top of 2, under this minimum of 3, so it is too short to
    // stand on the model.
    params.min_to_model_layers = 3;
    for (bool roof : {false, true}) {
        // Placement changes and purges the layers, so each round builds them anew.
        BranchLayers layers(2);
        BranchElement e = placement_element(1, Point(50 * mm, mm / 2), {},
                                            {organic_test::organic_rect(50, 0, 51, 1)});
        e.state.to_buildplate = false;
        e.state.distance_to_top = 2;
        // A height above layer 1 keeps the element from being a tip, so only its length and the
        // roof decide its fate.
        e.state.target_height = 5;
        e.state.roof_above = roof;
        layers[1].push_back(e);
        place_branch_points(*cache, params, layers, [] {});
        ASSERT_EQ(layers[1].size(), roof ? 1u : 0u) << roof;
        if (roof) {
            EXPECT_EQ(layers[1][0].state.result_point, Point(50 * mm, mm / 2));
        }
    }
}

} // namespace
} // namespace Plyvex
