// Branch elements: radius rule, state step, layer heights, range checks and
// tip line tests.

#include "engine/support/organic/BranchElement.hpp"

#include "engine/geometry/clipper/ClipperException.hpp"
#include "engine/support/layered/SupportGenLayer.hpp"
#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/tests/OrganicCacheFixtures.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using organic_test::mm;

// Checks the small rules that branches are built from: the radius at a height, the step to the
// next layer down, layer heights over a raft, the coordinate limit, the splitting and validity of
// tip lines, and the conversion to the elements used for drawing. The tests are independent of
// each other. The radius and layer height tests share one parameter set with round figures, so
// that expected values can be worked out by hand, while the tip validity test needs collision
// caches built from a model. Lengths in the parameters and points are in units of 1e-6 mm.
OrganicTreeParameters branch_element_params() {
    OrganicTreeParameters p(organic_test::organic_cache_settings(0.5, 1), ObjectSlicingParams{},
                            false);
    // Round figures: tip 0.2 mm widening to 1 mm over 4 layers, then 0.01 mm
    // a layer; the foot grows 0.03 mm a layer.
    p.min_radius = 200000;
    p.branch_radius = 1000000;
    // Four layers split the 0.8 mm between the two radii into steps of 0.2 mm, so height 3 is
    // still tip and height 4 is the first with the full branch radius.
    p.tip_layers = 4;
    p.radius_increase_per_layer = 10000;
    p.base_radius_increase_per_layer = 30000;
    return p;
}

TEST(BranchRadius, TipThenGrowthThenFoot) {
    OrganicTreeParameters p = branch_element_params();
    struct Case {
        uint64_t height;
        double foot;
        int32_t radius;
    };
    // Height 10 is 6 layers past the tip: 1000000 + 6 * 10000 = 1060000. A foot of 2 adds 2 *
    // (30000 - 10000) = 40000 to that, and a foot of 0.5 adds 10000 even at height 0.
    const Case cases[] = {
        {0, 0, 200000},
        {1, 0, 400000},
        {3, 0, 800000},
        {4, 0, 1000000},
        {10, 0, 1060000},
        // Each foot step adds what the foot grows beyond the radius growth.
        {10, 2, 1100000},
        {0, 0.5, 210000},
        // Saturates instead of wrapping.
        {uint64_t(1) << 40, 0, std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.radius_at(c.height, c.foot), c.radius) << c.height << " " << c.foot;
    // A foot growing slower than the radius never shrinks the branch.
    p.base_radius_increase_per_layer = 5000;
    // The foot's share would be 3 * (5000 - 10000) = -15000; it counts as 0, so the radius stays
    // what height 10 alone gives.
    EXPECT_EQ(p.radius_at(10, 3), 1060000);
    EXPECT_EQ(p.radius_below_tip(10), p.radius_at(10, 0));
}

TEST(BranchState, StepDownMovesOneLayerAndForgetsThePoint) {
    BranchState s;
    s.on_layer = 7;
    s.distance_to_top = 2;
    s.radius_height = 1;
    // This flag and the result point are set to the opposite of what the step must leave, so the
    // checks cannot pass on untouched values.
    s.keep_round = true;
    s.to_buildplate = true;
    s.result_point = Point(5, 6);
    s.last_growth.increase_speed = 42;
    s.last_growth.moves = true;
    const BranchState below = s.step_down();
    EXPECT_EQ(below.on_layer, 6);
    EXPECT_EQ(below.distance_to_top, 3u);
    // Only the distance to the top advances. The height that sets the radius stays at 1, so a step
    // down by itself does not thicken the branch.
    EXPECT_EQ(below.radius_height, 1u);
    EXPECT_FALSE(below.result_point_set());
    EXPECT_FALSE(below.keep_round);
    EXPECT_TRUE(below.to_buildplate);
    EXPECT_EQ(below.last_growth, s.last_growth);
}

TEST(BranchLayerHeights, RaftLayersFirstThenTheObject) {
    OrganicTreeParameters p = branch_element_params();
    p.raft_layers = {0.3, 0.5};
    ObjectSlicingParams slicing;
    slicing.object_bottom_z = 0.5;
    slicing.object_first_layer_height = 0.2;
    slicing.layer_height = 0.2;
    struct Case {
        int64_t index;
        double print_z, lower_z;
    };
    // Indices 0 and 1 are the raft tops as given. Index 2 is the object's first layer, 0.5 + 0.2 =
    // 0.7, and index 4 lies two layers of 0.2 higher, at 1.1 over 0.9.
    const Case cases[] = {{0, 0.3, 0}, {1, 0.5, 0.3}, {2, 0.7, 0.5}, {4, 1.1, 0.9}};
    for (const Case& c : cases) {
        SupportGenLayer layer(SupportGenLayerType::Base);
        layer_init_z(layer, slicing, p, c.index);
        EXPECT_NEAR(layer.print_z, c.print_z, 1e-9) << c.index;
        EXPECT_NEAR(layer.lower_z, c.lower_z, 1e-9) << c.index;
        EXPECT_NEAR(layer.height, c.print_z - c.lower_z, 1e-9) << c.index;
    }
}

TEST(BranchRangeCheck, TwoToTheThirtyIsTheLimit) {
    const int32_t limit = int32_t(1) << 30;
    EXPECT_NO_THROW(check_point(Point(limit, -limit)));
    EXPECT_THROW(check_point(Point(limit + 1, 0)), ClipperLib::clipperException);
    EXPECT_THROW(check_point(Point(0, -limit - 1)), ClipperLib::clipperException);
    // The smallest int32_t has no positive counterpart, so a check that took the absolute value in
    // 32 bits would go wrong on it.
    EXPECT_THROW(check_point(Point(std::numeric_limits<int32_t>::min(), 0)),
                 ClipperLib::clipperException);
    // Caught by hand because EXPECT_THROW checks the type of the exception but not its text.
    try {
        check_polylines({Polyline({Point(0, 0), Point(limit + 1, 0)})});
        ADD_FAILURE() << "no exception";
    } catch (const ClipperLib::clipperException& e) {
        EXPECT_STREQ(e.what(), "Coordinate outside allowed range");
    }
    // The first line is in range and the second is not, so the check has to go through the whole
    // list, and look at y as well as x.
    EXPECT_THROW(check_tip_lines({{{Point(0, 0), TipStatus::ToModel}},
                                  {{Point(0, limit + 1), TipStatus::ToModel}}}),
                 ClipperLib::clipperException);
}

TEST(BranchTipLines, SplitIntoPassingAndFailingRuns) {
    // The sign of x marks which tips the test predicate lets pass.
    const auto tip = [](int32_t x) { return TipPoint{Point(x, 0), TipStatus::ToBuildplate}; };
    const TipLines lines = {{tip(1), tip(2), tip(-3), tip(-4), tip(5)}, {tip(-6)}, {}};
    const auto [pass, fail] =
        split_tip_lines(lines, [](const TipPoint& t) { return t.point.x > 0; });
    // A run ends where the verdict changes: 5 starts a line of its own instead of joining 1 and 2
    // across the failing tips.
    EXPECT_EQ(pass, (TipLines{{tip(1), tip(2)}, {tip(5)}}));
    EXPECT_EQ(fail, (TipLines{{tip(-3), tip(-4)}, {tip(-6)}}));
    const auto [all, none] = split_tip_lines(lines, [](const TipPoint&) { return true; });
    // The empty third line yields no run, so it is in neither result even when every tip passes.
    EXPECT_EQ(all, (TipLines{lines[0], lines[1]}));
    EXPECT_TRUE(none.empty());
}

TEST(BranchTipLines, ValidBelowFollowsTheStatus) {
    // A 10 mm column under a 30 mm shelf on layers 4 and 5.
    OrganicTreeSettings settings = organic_test::organic_cache_settings(0.5, 1);
    const auto cache = organic_test::organic_cache(settings, organic_test::organic_t_shape(12));
    const OrganicTreeParameters& p = cache->parameters();
    // The expectations for the model statuses below hold only while branches may rest on the
    // model.
    ASSERT_TRUE(p.may_rest_on_model());
    const auto valid = [&](const TipPoint& t, int32_t layer) {
        return tip_valid_below(*cache, p, layer, t);
    };
    // Far from the model: valid whatever the status.
    for (TipStatus s : {TipStatus::ToBuildplate, TipStatus::ToBuildplateSafe, TipStatus::ToModel})
        EXPECT_TRUE(valid({Point(60 * mm, 5 * mm), s}, 3));
    // Inside the column: no branch gets through.
    for (TipStatus s : {TipStatus::ToBuildplate, TipStatus::ToModel, TipStatus::ToModelGracious})
        EXPECT_FALSE(valid({Point(15 * mm, 5 * mm), s}, 3)) << int(s);
    // Above the shelf the plate is out of reach, the model is not.
    // Over the middle of the shelf, more than three layers' moves from its edges.
    const Point over_shelf(15 * mm, 5 * mm);
    EXPECT_FALSE(valid({over_shelf, TipStatus::ToBuildplate}, 9));
    EXPECT_TRUE(valid({over_shelf, TipStatus::ToModelGracious}, 9));
    EXPECT_TRUE(valid({over_shelf, TipStatus::ToModel}, 9));

    settings.support_material_buildplate_only = true;
    const auto plate_only =
        organic_test::organic_cache(settings, organic_test::organic_t_shape(12));
    // The same point, status and layer were valid with the first settings, so it is the plate-only
    // option that turns the answer.
    EXPECT_FALSE(tip_valid_below(*plate_only, plate_only->parameters(), 9,
                                 {over_shelf, TipStatus::ToModel}));
}

TEST(BranchElementView, MapsTheStateTheDrawingReads) {
    BranchLayers layers(2);
    BranchElement below;
    below.state.result_point = Point(1, 2);
    below.state.radius_height = 3;
    below.state.distance_to_top = 4;
    below.state.elephant_foot_increases = 0.5;
    below.state.to_model_gracious = true;
    // Parents are indices into the layer above, which is why two elements are put into layer 1
    // further down.
    below.parents = {0, 1};
    layers[0].push_back(below);
    BranchElement top;
    top.state.on_layer = 1;
    top.state.lost = true;
    layers[1].push_back(top);
    layers[1].push_back(top);
    const OrganicElementLayers view = organic_element_view(layers);
    ASSERT_EQ(view.size(), 2u);
    ASSERT_EQ(view[1].size(), 2u);
    const OrganicElement& e = view[0][0];
    EXPECT_EQ(e.position, Point(1, 2));
    EXPECT_EQ(e.effective_height, 3u);
    EXPECT_EQ(e.layers_to_tip, 4u);
    EXPECT_EQ(e.foot_widening, 0.5);
    EXPECT_EQ(e.parent_indices, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(e.rests_on_model);
    EXPECT_FALSE(e.hangs_free);
    // A lost branch appears as one that hangs free, and without a result point it has no position
    // to draw.
    EXPECT_TRUE(view[1][0].hangs_free);
    EXPECT_FALSE(view[1][0].position_set());
    EXPECT_EQ(view[1][0].layer, 1);
}

} // namespace
} // namespace Plyvex
