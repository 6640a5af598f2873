// When a travel retracts, and which lift "Auto Lift" picks, on small hand-made layers.

#include "engine/gcode/InternalRegionIndex.hpp"
#include "engine/gcode/tests/ExportFixture.hpp"
#include "engine/gcode/tests/ExtrusionFixture.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/slicing/Surface.hpp"

#include <gtest/gtest.h>

#include <random>

namespace Plyvex::extrusion_test {
namespace {

ExPolygon decision_square(double x0, double y0, double x1, double y1) {
    const auto p = [](double x, double y) { return Point(int32_t(x / 1e-6), int32_t(y / 1e-6)); };
    return ExPolygon(Polygon{p(x0, y0), p(x1, y0), p(x1, y1), p(x0, y1)});
}

// Sets up an object with layers at 0.2 and 0.4 mm and a support layer at 0.4 mm. The internal
// surface and the support island cover the same square, 0..10 mm, so one set of travels serves
// both kinds of layer. Tests write the composer's state and settings directly and ask only for the
// decision, without extruding anything.
class TravelRetractionDecision : public ExtrusionComposerTest {
protected:
    void SetUp() override {
        ExtrusionComposerTest::SetUp();
        object = print.add_object("part", {0.2, 0.4}, 1, {0.4});
        for (Layer* layer : object->layers()) {
            RegionLayer* region_layer = layer->add_region(&region);
            // Internal 0..10 mm, a top skin 10..20 mm beside it.
            region_layer->slices.surfaces.emplace_back(SurfaceType::Internal,
                                                       decision_square(0, 0, 10, 10));
            region_layer->slices.surfaces.emplace_back(SurfaceType::Top,
                                                       decision_square(10, 0, 20, 10));
        }
        support = object->support_layers().front();
        support->support_islands = {decision_square(0, 0, 10, 10)};
        // This setting and a density above 0 are both preconditions of the infill exemption:
        // without either, travels inside the internal region retract too.
        composer.config.reduce_infill_retraction.value = true;
        composer.config.sparse_infill_density.value = 15;
        start();
    }

    export_test::TestPrint print;
    PrintRegion region{PrintRegionConfig(), 0};
    PrintObject* object = nullptr;
    SupportLayer* support = nullptr;
};

// The second case meets every condition for sparse infill, and the six after it each break one:
// role, previous role, setting, density or containment. A failure thus names the condition that
// went wrong. The cases that travel to a support role pass false for the setting, since their
// exemption does not depend on it.
TEST_F(TravelRetractionDecision, ExemptionsByRoleRegionAndSetting) {
    struct Case {
        const char* name;
        bool support_layer;
        ExtrusionRole last;
        ExtrusionRole role;
        bool reduce;
        double density;
        Polyline travel;
        bool retracts;
    };
    const Polyline inside{mm(1, 1), mm(3, 1)}; // exactly retraction_minimum_travel long
    // 1.999 mm, just below the limit. Its case travels to an inner wall, a role that gets no
    // exemption inside a region, so only the length can spare it.
    const Polyline shorter{mm(1, 1), mm(2.999, 1)};
    const Polyline leaving{mm(1, 1), mm(15, 1)}; // into the top skin
    const Case cases[] = {
        {"shorter than the minimum", false, ExtrusionRole::InnerWall, ExtrusionRole::InnerWall,
         true, 15, shorter, false},
        {"exactly the minimum, to sparse infill inside", false, ExtrusionRole::SparseInfill,
         ExtrusionRole::SparseInfill, true, 15, inside, false},
        {"exactly the minimum, to an inner wall", false, ExtrusionRole::SparseInfill,
         ExtrusionRole::InnerWall, true, 15, inside, true},
        {"after an outer wall", false, ExtrusionRole::OuterWall, ExtrusionRole::SparseInfill, true,
         15, inside, true},
        {"after an overhang wall", false, ExtrusionRole::OverhangWall, ExtrusionRole::SparseInfill,
         true, 15, inside, true},
        {"setting off", false, ExtrusionRole::SparseInfill, ExtrusionRole::SparseInfill, false, 15,
         inside, true},
        {"no sparse infill", false, ExtrusionRole::SparseInfill, ExtrusionRole::SparseInfill, true,
         0, inside, true},
        {"leaves the internal region", false, ExtrusionRole::SparseInfill,
         ExtrusionRole::SparseInfill, true, 15, leaving, true},
        {"support inside a support island", true, ExtrusionRole::Support, ExtrusionRole::Support,
         false, 15, inside, false},
        {"support transition inside a support island", true, ExtrusionRole::Support,
         ExtrusionRole::SupportTransition, false, 15, inside, false},
        {"support interface is not exempt", true, ExtrusionRole::Support,
         ExtrusionRole::SupportInterface, false, 15, inside, true},
        {"support leaving the island", true, ExtrusionRole::Support, ExtrusionRole::Support, false,
         15, leaving, true},
        {"a support layer has no internal surfaces", true, ExtrusionRole::SparseInfill,
         ExtrusionRole::SparseInfill, true, 15, leaving, true},
    };
    for (const Case& c : cases) {
        composer.current_layer =
            c.support_layer ? static_cast<const Layer*>(support) : object->layers()[1];
        composer.last_extrusion_role = c.last;
        composer.config.reduce_infill_retraction.value = c.reduce;
        composer.config.sparse_infill_density.value = c.density;
        LiftType lift = LiftType::Slope;
        EXPECT_EQ(composer.travel_needs_retraction(c.travel, c.role, lift), c.retracts) << c.name;
    }
}

// The same travel inside a base area appears with support type 1 and 0, so the type alone flips
// the answer. The transition role is treated like the support itself, the interface is not.
TEST_F(TravelRetractionDecision, BaseAreasExemptOnlyOnLayerTreeSupportLayers) {
    // Base areas 20..30 mm beside the support island: they count only for support_type 1.
    support->base_areas = {decision_square(20, 0, 30, 10)};
    composer.current_layer = support;
    composer.last_extrusion_role = ExtrusionRole::Support;
    const Polyline in_base{mm(21, 1), mm(25, 1)};
    // Starts in the base area and ends in the island, but the 10 mm between them belong to
    // neither: having both ends covered is not enough.
    const Polyline base_to_island{mm(21, 1), mm(5, 1)};
    struct Case {
        const char* name;
        int32_t support_type;
        ExtrusionRole role;
        Polyline travel;
        bool retracts;
    };
    const Case cases[] = {
        {"layer tree support, inside a base area", 1, ExtrusionRole::Support, in_base, false},
        {"layer tree support, transition inside a base area", 1, ExtrusionRole::SupportTransition,
         in_base, false},
        {"layer tree support, interface", 1, ExtrusionRole::SupportInterface, in_base, true},
        {"layer tree support, out of the base area", 1, ExtrusionRole::Support, base_to_island,
         true},
        {"other support, base areas do not count", 0, ExtrusionRole::Support, in_base, true},
    };
    for (const Case& c : cases) {
        support->support_type = c.support_type;
        LiftType lift = LiftType::Slope;
        EXPECT_EQ(composer.travel_needs_retraction(c.travel, c.role, lift), c.retracts) << c.name;
    }
}

// Ties each hop option to its lift kind and fixes the numbers of two kinds, so that renumbering
// them fails here.
TEST_F(TravelRetractionDecision, LiftKindsFollowTheirOwnEnumeration) {
    composer.current_layer = object->layers()[1];
    const Polyline travel{mm(1, 1), mm(5, 1)};
    const std::pair<ZHopType, LiftType> kinds[] = {
        {zhtNormal, LiftType::Normal}, {zhtSlope, LiftType::Slope}, {zhtSpiral, LiftType::Spiral}};
    for (const auto& [option, kind] : kinds) {
        composer.config.z_hop_types.values = {option};
        // 7 is none of the kinds compared below, so a match proves that the call wrote the lift.
        LiftType lift = LiftType(7);
        ASSERT_TRUE(composer.travel_needs_retraction(travel, ExtrusionRole::InnerWall, lift));
        EXPECT_EQ(int(lift), int(kind)) << int(option);
    }
    EXPECT_EQ(int(LiftType::Spiral), 1);
    EXPECT_EQ(int(LiftType::Normal), 0);
}

// A spiral is chosen only if the part of the travel on which a slope would still be climbing
// crosses an overhang. With a hop of 0.1 mm that part is about 1.9 mm: from x = 4.5 it ends near
// 6.4 and crosses 5..6, from x = 1 it ends near 2.9 and does not. In the third case it ends on the
// first leg, before the crossing.
TEST_F(TravelRetractionDecision, AutoLiftSpiralsOnlyOverNearbyOverhangs) {
    // The object's instance stands at (20, 20) mm; an overhang at 5..6 mm of the object.
    Layer* lower = object->layers()[0];
    lower->overhang_polygons = {decision_square(5, 0, 6, 10)};
    lower->overhang_bbox = lower->overhang_polygons.front().contour.extents();
    composer.current_layer = object->layers()[1];
    composer.config.z_hop_types.values = {zhtAuto};
    composer.config.z_hop.values = {0.1}; // the slope reaches it after ~1.9 mm
    composer.set_origin(Vec2d(20, 20));
    struct Case {
        const char* name;
        Polyline travel;
        LiftType lift;
    };
    const Case cases[] = {
        {"first stretch over the overhang", Polyline{mm(4.5, 1), mm(8, 1)}, LiftType::Spiral},
        {"the overhang lies beyond the slope's length", Polyline{mm(1, 1), mm(9, 1)},
         LiftType::Slope},
        {"only a later stretch crosses", Polyline{mm(1, 1), mm(1, 5), mm(9, 5)}, LiftType::Slope},
        {"beside the overhang", Polyline{mm(7, 1), mm(9, 1)}, LiftType::Slope},
    };
    for (const Case& c : cases) {
        // Starts as Normal, which no case expects, so a lift left unwritten would show.
        LiftType lift = LiftType::Normal;
        ASSERT_TRUE(composer.travel_needs_retraction(c.travel, ExtrusionRole::InnerWall, lift))
            << c.name;
        EXPECT_EQ(lift, c.lift) << c.name;
    }
    // More than 0.4 mm below the current layer an overhang no longer counts.
    Layer extra(2, object, 0.6, 1.0, 1.0);
    // This layer lies at 1.0 mm, 0.8 mm above the overhang's layer at 0.2 mm; from the layer at
    // 0.4 mm the distance was only 0.2 mm. The travel that gave a spiral in the first case now
    // gives a slope.
    composer.current_layer = &extra;
    LiftType lift = LiftType::Normal;
    ASSERT_TRUE(composer.travel_needs_retraction(cases[0].travel, ExtrusionRole::InnerWall, lift));
    EXPECT_EQ(lift, LiftType::Slope);
}

// Compares the tree's answers with a plain loop over the surfaces for random travels, then checks
// the tree's shape. The fixed seed repeats the same run, so a reported index can be traced.
TEST(InternalRegionIndexTree, AgreesWithABruteForceScan) {
    std::mt19937 rng(58);
    const auto uniform = [&](int32_t lo, int32_t hi) {
        return lo + int32_t(rng() % uint32_t(hi - lo + 1));
    };
    export_test::TestPrint print;
    PrintObject* object = print.add_object("grid", {0.2}, 1);
    PrintRegion region{PrintRegionConfig(), 0};
    Layer* layer = object->layers()[0];
    RegionLayer* region_layer = layer->add_region(&region);
    for (int i = 0; i < 37; ++i) {
        const double x = uniform(0, 90), y = uniform(0, 90);
        // Indices 0, 5, ... 35 give 8 bottom surfaces, which leaves 29 of the 37 internal.
        const SurfaceType type = i % 5 == 0 ? SurfaceType::Bottom : SurfaceType::Internal;
        region_layer->slices.surfaces.emplace_back(
            type, decision_square(x, y, x + uniform(1, 10), y + uniform(1, 10)));
    }
    InternalRegionIndex index;
    for (int i = 0; i < 400; ++i) {
        const Point a(uniform(0, 100000000), uniform(0, 100000000));
        // At most 5 mm along each axis, while the regions measure 1..10 mm, so that a travel can
        // fit into one. The end may fall below 0.
        const Point b = a + Point(uniform(-5000000, 5000000), uniform(-5000000, 5000000));
        const Polyline travel{a, b};
        // A travel counts only if a single internal surface holds all of it; two adjoining ones
        // that cover it together do not.
        bool brute = false;
        for (const Surface& s : region_layer->slices.surfaces)
            brute = brute || (s.surface_type == SurfaceType::Internal &&
                              s.expolygon.contains_polyline(travel));
        EXPECT_EQ(index.contains_travel(*layer, travel), brute) << i;
    }
    // 29 internal regions: 32 leaves, 63 nodes; every region once in a leaf.
    ASSERT_EQ(index.regions().size(), 29u);
    EXPECT_EQ(index.tree().size(), 63u);
    size_t leaves = 0;
    // Only nodes with an index of 0 or more carry a region: of the 63, the 31 inner nodes and 3
    // spare leaves have a negative one.
    for (const InternalRegionIndex::Node& node : index.tree())
        leaves += node.index >= 0;
    EXPECT_EQ(leaves, 29u);

    // A layer without internal surfaces never exempts.
    Layer* bare = print.add_object("bare", {0.2}, 1)->layers()[0];
    bare->add_region(&region)->slices.surfaces.emplace_back(SurfaceType::Top,
                                                            decision_square(0, 0, 50, 50));
    // The same index is given another layer and must drop what it built for the first. The travel
    // lies within the top surface, so only the surface type denies the exemption.
    EXPECT_FALSE(
        index.contains_travel(*bare, Polyline{Point(1000000, 1000000), Point(2000000, 1000000)}));
    EXPECT_TRUE(index.tree().empty());
}

} // namespace
} // namespace Plyvex::extrusion_test
