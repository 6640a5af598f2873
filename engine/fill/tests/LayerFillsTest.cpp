/*
 * Tests the path from a layer's fill surfaces to its printed fills: surfaces are collected into
 * groups of equal parameters, groups are kept in plans, narrow solid bands are split off, and each
 * group gets a filler or, for ironing, a span. The fixture builds one object with linked layers; a
 * test adds regions with a varied copy of the base settings, puts surfaces on them and calls the
 * functions under test on the layer. Lengths are integers scaled by mm, so expected areas carry a
 * factor of mm * mm and are mostly compared with a tolerance. Groups are collected over the
 * regions of a layer, so tests that run several cases on one layer must empty its region list
 * between them.
 */
#include "engine/fill/FillCross.hpp"
#include "engine/fill/FillGroups.hpp"
#include "engine/fill/FillLightning.hpp"
#include "engine/fill/FillQuarter.hpp"
#include "engine/fill/Ironing.hpp"
#include "engine/fill/LayerFillPlan.hpp"
#include "engine/fill/NarrowSolidFill.hpp"
#include "engine/fill/tests/FixedLightningTrees.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace Plyvex {
namespace {

using testing_support::mm;

using test::rectangle_at;

// A wide 20 x 20 mm square with a 4 mm wide, 30 mm long band off its side.
ExPolygon square_with_band() {
    // The contour runs counter-clockwise. Its area is 400 mm² for the square plus 30 x 4 = 120 mm²
    // for the band, 520 mm² together, and the tests below count on these three numbers. The band
    // lies along x, so lines at angle 0 run along it and lines turned by 90 degrees run across it.
    return ExPolygon(Polygon({{0, 0},
                              {20 * mm, 0},
                              {20 * mm, 20 * mm},
                              {0, 20 * mm},
                              {0, 12 * mm},
                              {-30 * mm, 12 * mm},
                              {-30 * mm, 8 * mm},
                              {0, 8 * mm}}));
}

// The areas are simply added, so regions that overlap count twice where they do. The result is in
// squared scaled units.
double area_of(const ExPolygons& regions) {
    double a = 0;
    for (const ExPolygon& r : regions)
        a += r.net_area();
    return a;
}

// Lightning trees: the given lines on every layer.
struct SameTreesGenerator : FillLightning::TreeBuilder {
    // Handed out by reference for whichever layer is asked for, so a test can fill in the lines
    // after creating the generator, as long as it does so before the fills are built.
    test::FixedTrees trees;
    // Matches the three layers of the fixture's object.
    size_t layer_count() const override { return 3; }
    const FillLightning::LayerTrees& trees_for_layer(size_t) const override { return trees; }
};

// One 40 x 40 mm object with three layers of 0.2 mm and regions to vary.
struct LayerFillFixture : ::testing::Test {
    // Must stay declared before the object: members are initialised in order of declaration, and
    // the object's initialiser takes the address of the print.
    Print print;
    PrintObject* object = new PrintObject(&print);
    // Keeps the regions alive for the whole test, because the layers get plain pointers to them.
    // Holding them through unique_ptr keeps those addresses valid when the vector grows.
    std::vector<std::unique_ptr<PrintRegion>> regions;

    LayerFillFixture() {
        print.objects().push_back(object);
        // The ironing test builds on this value: half of 0.4 mm is the 0.2 mm inset in its
        // expected areas.
        print.config().nozzle_diameter.values = {0.4};
        print.config().resolution.value = 0.01;
        print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(0, false);
        // The cross and quarter test takes its line width and density from this print-wide
        // default, not from a region of the layer.
        print.default_region_config() = base_config();
        // Differs from the 0.45 mm that the region settings use, so a width taken from the object
        // instead of the region would show up in the results.
        object->config().line_width = ConfigOptionFloatOrPercent(0.42, false);
        object->config().layer_height.value = 0.2;
        object->config().thick_bridges.value = false;
        object->config().thick_internal_bridges.value = false;
        // Off by default, so that a solid surface yields a single group. Tests of the narrow split
        // turn it on themselves.
        object->config().detect_narrow_internal_solid_infill.value = false;
        object->config().gap_fill_target.value = gftNowhere;
        // The filler test expects a bounding box of half this size to either side of the origin,
        // 20 mm each way.
        object->set_size({40 * mm, 40 * mm});
        for (size_t i = 0; i < 3; ++i) {
            // Layer i prints at 0.2 * (i + 1) and is sliced in the middle of its height, so layer
            // 2 has its top at 0.6 mm and its slice at 0.5 mm.
            auto* layer = new Layer(i, object, 0.2, 0.2 * double(i + 1), 0.2 * double(i) + 0.1);
            // The links are set before the new layer is appended, while back() is still the layer
            // below. The first layer has no lower neighbour and the last keeps no upper one.
            if (i > 0) {
                layer->lower_layer = object->layers().back();
                object->layers().back()->upper_layer = layer;
            }
            object->layers().push_back(layer);
        }
    }

    // Tests copy this and change just the settings they are about. Two unchanged copies compare as
    // equal, which is what lets separate regions share a group or a plan.
    static PrintRegionConfig base_config() {
        PrintRegionConfig c;
        c.wall_filament.value = 1;
        c.sparse_infill_filament.value = 1;
        c.solid_infill_filament.value = 1;
        c.top_shell_layers.value = 3;
        c.bottom_shell_layers.value = 3;
        c.sparse_infill_density.value = 15;
        c.sparse_infill_pattern.value = ipLightning;
        c.top_surface_pattern.value = ipMonotonicLine;
        c.bottom_surface_pattern.value = ipZigZag;
        c.internal_solid_infill_pattern.value = ipZigZag;
        // In degrees; the groups and ironing spans hold the angle in radians, so the tests expect
        // 45 * pi / 180.
        c.infill_direction.value = 45;
        c.bridge_flow.value = 1;
        c.bridge_density.value = 100;
        // The flag marks a percentage: 400 % of the line spacing here, while the maximum on the
        // next line is an absolute 20 mm.
        c.infill_anchor = ConfigOptionFloatOrPercent(400, true);
        c.infill_anchor_max = ConfigOptionFloatOrPercent(20, false);
        c.seam_gap = ConfigOptionFloatOrPercent(0, false);
        c.filter_out_gap_fill.value = 0;
        c.ironing_type.value = itNoIroning;
        c.ironing_pattern.value = ipZigZag;
        c.ironing_spacing.value = 0.1;
        c.ironing_flow.value = 10;
        c.ironing_speed.value = 20;
        // No ironing angle of its own: with this value the ironing test expects the 45 degrees of
        // the infill direction.
        c.ironing_angle.value = -1;
        for (ConfigOptionFloatOrPercent* w :
             {&c.outer_wall_line_width, &c.inner_wall_line_width, &c.sparse_infill_line_width,
              &c.internal_solid_infill_line_width, &c.top_surface_line_width})
            *w = ConfigOptionFloatOrPercent(0.45, false);
        return c;
    }
    // Makes a new PrintRegion on each call, even for equal settings, so regions with the same
    // configuration still have different addresses. The index a region gets in its layer follows
    // the order of the calls.
    RegionLayer* add_region(size_t layer_index, const PrintRegionConfig& config) {
        regions.push_back(std::make_unique<PrintRegion>(config, 0));
        return layer(layer_index).add_region(regions.back().get());
    }
    // Records the area twice, as a surface to fill and as the part free of overlap. Both are
    // identical here, so a group's no-overlap area should match its filled area. Surfaces appended
    // directly to the list have no such counterpart.
    static void add_fill(RegionLayer* r, const ExPolygon& area, SurfaceType type) {
        surfaces_append(r->fill_surfaces.surfaces, {area}, type);
        r->fill_no_overlap_expolygons.push_back(area);
    }
    Layer& layer(size_t i) { return *object->layers()[i]; }
};

TEST_F(LayerFillFixture, EqualRegionsShareOneGroupOthersDoNot) {
    // Regions 0, 1 and 2 in this order; the expected region ids further down depend on it.
    RegionLayer* a = add_region(1, base_config());
    RegionLayer* b = add_region(1, base_config());
    PrintRegionConfig denser = base_config();
    denser.sparse_infill_density.value = 30;
    RegionLayer* c = add_region(1, denser);
    add_fill(a, rectangle_at(0, 0, 10 * mm, 10 * mm), SurfaceType::Internal);
    // Shares the edge at x = 10 mm with the first square, so the two can merge once they are in
    // the same group.
    add_fill(b, rectangle_at(10 * mm, 0, 10 * mm, 10 * mm), SurfaceType::Internal);
    add_fill(c, rectangle_at(20 * mm, 0, 10 * mm, 10 * mm), SurfaceType::Internal);
    // Filled by nobody.
    surfaces_append(a->fill_surfaces.surfaces, {rectangle_at(0, 20 * mm, 5 * mm, 5 * mm)},
                    SurfaceType::InternalVoid);

    // Three sparse squares and one void surface give two groups: one for the equal regions, one
    // for the denser region, none for the void.
    const std::vector<FillGroup> groups = collect_fill_groups(layer(1));
    ASSERT_EQ(groups.size(), 2u);
    // Finds the merged group by its two regions, so the test doesn't depend on the order of the
    // groups.
    const FillGroup& shared = groups[0].region_ids.size() == 2 ? groups[0] : groups[1];
    // The first of the sharing regions stands for the group and later receives its paths.
    EXPECT_EQ(shared.region_id, 0u);
    EXPECT_EQ(shared.region_ids, (std::vector<size_t>{0, 1}));
    // The two touching squares merged into one area (grown by the safety offset).
    ASSERT_EQ(shared.areas.size(), 1u);
    // Two squares of 100 mm² each; the tolerance covers the growth by the safety offset.
    EXPECT_NEAR(area_of(shared.areas), 200. * mm * mm, 0.01 * mm * mm);
    EXPECT_NEAR(area_of(shared.no_overlap_areas), 200. * mm * mm, 0.01 * mm * mm);
    EXPECT_EQ(shared.params.pattern, ipLightning);
    EXPECT_EQ(shared.params.role, ExtrusionRole::SparseInfill);
    // Anchors: 400 % of the sparse spacing, capped by the 20 mm maximum... and
    // then the shorter of the two.
    EXPECT_FLOAT_EQ(shared.params.anchor_length_max, 20.f);
    // Four spacings stay below the 20 mm cap, so the percentage decides the length and the cap has
    // no effect.
    EXPECT_NEAR(shared.params.anchor_length, 4 * shared.params.spacing, 1e-5);

    // Filled: both squares' lines go to the first region, the other group's to the third.
    SameTreesGenerator generator;
    // Vertical lines at x = 1, 3, 5 mm and so on up to 29, each from y = 2 to 8 mm. Every one of
    // the three squares gets five lines that lie inside it.
    for (int32_t x = mm; x < 30 * mm; x += 2 * mm)
        generator.trees.lines.push_back(Polyline({{x, 2 * mm}, {x, 8 * mm}}));
    // Gives the second region something of its own to print, since its sparse lines end up in the
    // first region.
    b->thin_fills.entities.push_back(new ExtrusionPath(ExtrusionRole::GapInfill));
    layer(1).build_fills(nullptr, nullptr, Point(), &generator);
    EXPECT_EQ(a->fills.entities.size(), 1u);
    // Its own (none) and the thin fill, one collection each.
    ASSERT_EQ(b->fills.entities.size(), 1u);
    EXPECT_EQ(b->fills.entities[0]->role(), ExtrusionRole::GapInfill);
    EXPECT_EQ(c->fills.entities.size(), 1u);
    // A second run replaces the first.
    layer(1).build_fills(nullptr, nullptr, Point(), &generator);
    EXPECT_EQ(a->fills.entities.size(), 1u);
    // The bare lines of the same sparse infill.
    EXPECT_FALSE(layer(1).sparse_fill_polylines(nullptr, nullptr, &generator, Point()).empty());
}

TEST_F(LayerFillFixture, NarrowInternalSolidGetsAConcentricGroup) {
    object->config().detect_narrow_internal_solid_infill.value = true;
    PrintRegionConfig config = base_config();
    // Puts the lines along the axes, so that they run either exactly along the band or exactly
    // across it.
    config.infill_direction.value = 0;
    RegionLayer* r = add_region(1, config);
    add_fill(r, square_with_band(), SurfaceType::InternalSolid);
    // One of two successive layers runs its lines across the band.
    size_t split = 0;
    for (size_t l : {1u, 2u}) {
        // Layer 2 gets its region only on the second pass, with a copy of the surface of layer 1.
        // The geometry is the same on both, which leaves the layer's index as the reason for
        // different groups.
        if (l == 2)
            add_fill(add_region(2, config), r->fill_surfaces.surfaces[0].expolygon,
                     SurfaceType::InternalSolid);
        const std::vector<FillGroup> groups = collect_fill_groups(layer(l));
        // Lines run along the band here, so nothing is split and the solid fill stays in one
        // group.
        if (groups.size() == 1)
            continue;
        ++split;
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0].params.pattern, ipZigZag);
        EXPECT_EQ(groups[1].params.pattern, ipConcentricInternal);
        EXPECT_EQ(groups[1].region_id, groups[0].region_id);
        // The band has 120 mm². Up to 20 x 0.45 = 9 mm² of the square's edge may join it, which
        // makes 129 and explains the upper limit of 130.
        EXPECT_GT(area_of(groups[1].areas), 120. * mm * mm);
        EXPECT_LT(area_of(groups[1].areas), 130. * mm * mm);
    }
    EXPECT_EQ(split, 1u);
}

// Checks field by field that two lists hold the same groups in the same order. The size check
// returns from this helper on a mismatch, so the loop can't index past the end of the shorter
// list.
void expect_same_groups(const std::vector<FillGroup>& a, const std::vector<FillGroup>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t g = 0; g < a.size(); ++g) {
        // The parameters are compared through their ordering: neither being less than the other
        // counts as equal.
        EXPECT_FALSE(a[g].params < b[g].params || b[g].params < a[g].params);
        EXPECT_EQ(a[g].region_id, b[g].region_id);
        EXPECT_EQ(a[g].region_ids, b[g].region_ids);
        EXPECT_EQ(a[g].surface.surface_type, b[g].surface.surface_type);
        EXPECT_EQ(a[g].surface.thickness_layers, b[g].surface.thickness_layers);
        // Compared exactly, without a tolerance: a plan must hold the same coordinates as a direct
        // collection.
        EXPECT_EQ(a[g].areas, b[g].areas);
        EXPECT_EQ(a[g].no_overlap_areas, b[g].no_overlap_areas);
    }
}

// A plan is shared only by layers whose whole input is identical, whatever
// their regions' addresses; the parity of the layer step counts where the
// narrow split reads it. Every plan holds the groups made directly.
TEST_F(LayerFillFixture, LayerPlansAreSharedOnlyForIdenticalInputs) {
    object->config().detect_narrow_internal_solid_infill.value = true;
    PrintRegionConfig config = base_config();
    config.infill_direction.value = 0;
    // Equal settings in two separate PrintRegion objects, so sharing can succeed only if the memo
    // compares contents and not addresses.
    RegionLayer* lower = add_region(1, config);
    RegionLayer* upper = add_region(2, config);
    add_fill(lower, square_with_band(), SurfaceType::InternalSolid);
    add_fill(upper, square_with_band(), SurfaceType::InternalSolid);
    // One memo serves the whole test, so each lookup competes with the plans made before it.
    LayerFillPlanMemo memo;
    // Looks up a plan and also compares it with freshly collected groups. A plan shared between
    // layers that need different groups is therefore caught here, even where the caller only
    // compares pointers.
    const auto planned = [&memo, this](size_t l) {
        const std::shared_ptr<const LayerFillPlan> plan = memo.find_or_make(layer(l));
        expect_same_groups(plan->groups, collect_fill_groups(layer(l)));
        EXPECT_EQ(plan->no_overlap_areas.size(), plan->groups.size());
        return plan;
    };

    // One layer step apart: one of the two splits the band off.
    const auto first = planned(1);
    EXPECT_NE(planned(2)->groups.size(), first->groups.size());
    // Pointer equality: the lookup returns the very plan made earlier, although another layer was
    // planned in between. Holding the plan in a shared pointer keeps its address from being reused
    // by a new one.
    EXPECT_EQ(planned(1), first);

    // Skins of three layers: both layers are in the same step.
    for (RegionLayer* r : {lower, upper})
        r->fill_surfaces.surfaces[0].thickness_layers = 3;
    const auto shared = planned(1);
    // The thickness in layers belongs to the input, so the plan made before the change no longer
    // fits.
    EXPECT_NE(shared, first);
    EXPECT_EQ(planned(2), shared);

    // A reference into the vector, which stays valid because no surface is appended from here on.
    Surface& surface = upper->fill_surfaces.surfaces[0];
    const Surface kept = surface;
    // Each entry alters one input of the upper layer, the coordinates by a single scaled unit, to
    // show that this alone is enough to end the sharing.
    const std::function<void()> changes[] = {
        [&] { surface.expolygon.contour.points[1].x += 1; },
        [&] { surface.surface_type = SurfaceType::Internal; },
        [&] { surface.bridge_angle = 0.5; },
        [&] { surface.thickness = 0.4; },
        [&] { surface.extra_perimeters = 1; },
        [&] { upper->fill_no_overlap_expolygons[0].contour.points[1].x -= 1; },
    };
    for (const std::function<void()>& change : changes) {
        const ExPolygons no_overlap = upper->fill_no_overlap_expolygons;
        change();
        EXPECT_NE(planned(2), shared);
        // Undoes the change before the next one. Otherwise the differences would pile up, and a
        // field the memo ignored would go unnoticed behind an earlier change.
        surface = kept;
        upper->fill_no_overlap_expolygons = no_overlap;
    }
}

// The no-overlap parts go only where a fill reads them: solid and narrow
// concentric areas and full-density sparse ones (the gap fill runs on those),
// not the areas of sparse infill below full density.
TEST_F(LayerFillFixture, PlansHoldNoOverlapPartsOnlyWhereFillsReadThem) {
    object->config().detect_narrow_internal_solid_infill.value = true;
    // At 15 % the sparse areas should hold no overlap-free parts, at 100 % they should. The solid
    // areas must have them in both runs.
    for (const double density : {15., 100.}) {
        SCOPED_TRACE(density);
        PrintRegionConfig config = base_config();
        config.infill_direction.value = 0;
        config.sparse_infill_density.value = density;
        // One of the two layers splits the band off into a concentric group.
        bool concentric = false;
        for (size_t l : {1u, 2u}) {
            RegionLayer* r = add_region(l, config);
            // Starts at x = 30 mm, 10 mm away from the square, so the sparse and solid areas don't
            // influence each other.
            add_fill(r, rectangle_at(30 * mm, 0, 10 * mm, 10 * mm), SurfaceType::Internal);
            add_fill(r, square_with_band(), SurfaceType::InternalSolid);
            const LayerFillPlan plan =
                make_layer_fill_plan(layer(l), keyed_fill_surfaces(layer(l)));
            // Both lists are indexed by group below, so their lengths have to agree first. The
            // same holds one level down for the areas of a group.
            ASSERT_EQ(plan.no_overlap_areas.size(), plan.groups.size());
            for (size_t g = 0; g < plan.groups.size(); ++g) {
                const FillGroup& group = plan.groups[g];
                concentric = concentric || group.params.pattern == ipConcentricInternal;
                ASSERT_EQ(plan.no_overlap_areas[g].size(), group.areas.size());
                // Depends on the surface type as well as the density: an internal solid area is
                // read even when the sparse density is 15 %.
                const bool unread =
                    group.surface.surface_type == SurfaceType::Internal && density < 100;
                for (size_t a = 0; a < group.areas.size(); ++a) {
                    const ExPolygons& part = plan.no_overlap_areas[g][a];
                    EXPECT_EQ(part.empty(), unread);
                    // The expected part is recomputed from the group: its no-overlap area cut down
                    // to this one area, with the safety offset applied to avoid slivers along
                    // shared edges.
                    EXPECT_NEAR(area_of(part),
                                unread ? 0.
                                       : area_of(clip_intersect_expolygons(group.no_overlap_areas,
                                                                           group.areas[a],
                                                                           SafetyOffset::Yes)),
                                0.01 * mm * mm);
                }
            }
            // The second density needs empty layers. The list is cleared right after the deletion
            // so that it holds no dangling pointers; the PrintRegion objects stay alive in the
            // fixture.
            for (RegionLayer* region : layer(l).layer_regions)
                delete region;
            layer(l).layer_regions.clear();
        }
        // Makes sure the narrow split took place, as otherwise the concentric case would have gone
        // unchecked.
        EXPECT_TRUE(concentric);
    }
}

TEST_F(LayerFillFixture, SurfaceTypesChoosePatternRoleAndFlow) {
    struct Case {
        const char* name;
        size_t layer;
        SurfaceType type;
        InfillPattern pattern;
        ExtrusionRole role;
        bool bridge;
    };
    // The two bottom bridge rows differ only in the layer. On layer 0 the surface is treated like
    // an ordinary bottom, with its pattern and role and without bridge flow.
    const Case cases[] = {
        {"top", 1, SurfaceType::Top, ipMonotonicLine, ExtrusionRole::TopSurface, false},
        {"bottom", 1, SurfaceType::Bottom, ipZigZag, ExtrusionRole::BottomSurface, false},
        {"bottom bridge above the first layer", 1, SurfaceType::BottomBridge, ipMonotonic,
         ExtrusionRole::Bridge, true},
        {"bottom bridge on the first layer is a bottom", 0, SurfaceType::BottomBridge, ipZigZag,
         ExtrusionRole::BottomSurface, false},
        {"internal bridge", 1, SurfaceType::InternalBridge, ipMonotonic,
         ExtrusionRole::InternalBridge, true},
        {"internal solid", 1, SurfaceType::InternalSolid, ipZigZag,
         ExtrusionRole::InternalSolidInfill, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegionLayer* r = add_region(c.layer, base_config());
        add_fill(r, rectangle_at(0, 0, 10 * mm, 10 * mm), c.type);
        const std::vector<FillGroup> groups = collect_fill_groups(layer(c.layer));
        ASSERT_EQ(groups.size(), 1u);
        const FillGroupParams& key = groups[0].params;
        EXPECT_EQ(key.pattern, c.pattern);
        EXPECT_EQ(key.role, c.role);
        EXPECT_EQ(key.bridge, c.bridge);
        // Full density for each of these types, although the region's sparse density is 15 %.
        EXPECT_EQ(key.density, 100.f);
        EXPECT_FLOAT_EQ(key.angle, float(45 * std::numbers::pi / 180));
        EXPECT_DOUBLE_EQ(key.spacing, double(key.flow.spacing()));
        // Most cases reuse layer 1. A region left over from the previous case would add its own
        // group and break the check for exactly one.
        for (RegionLayer* l : layer(c.layer).layer_regions)
            delete l;
        layer(c.layer).layer_regions.clear();
    }
}

TEST_F(LayerFillFixture, BridgesClaimTheirAreaFirst) {
    RegionLayer* r = add_region(1, base_config());
    // Covers 200 mm², including the strip from x = 5 to 10 mm that the bridge below claims as
    // well.
    add_fill(r, rectangle_at(0, 0, 20 * mm, 10 * mm), SurfaceType::Internal);
    // Built by hand because the bridge angle has to be set before the surface is stored.
    Surface bridge(SurfaceType::BottomBridge, rectangle_at(5 * mm, 0, 5 * mm, 10 * mm));
    bridge.bridge_angle = 0.5;
    r->fill_surfaces.surfaces.push_back(bridge);
    add_fill(r, rectangle_at(30 * mm, 0, 5 * mm, 5 * mm), SurfaceType::Top);
    const std::vector<FillGroup> groups = collect_fill_groups(layer(1));
    ASSERT_EQ(groups.size(), 3u);
    // The bridge comes first although its surface was added after the sparse one.
    EXPECT_EQ(groups[0].params.role, ExtrusionRole::Bridge);
    EXPECT_NEAR(area_of(groups[0].areas), 50. * mm * mm, 0.01 * mm * mm);
    // The sparse group loses what the bridge claimed (less the safety offset).
    const FillGroup& sparse =
        groups[1].params.role == ExtrusionRole::SparseInfill ? groups[1] : groups[2];
    // 200 mm² less the 50 mm² of the bridge. The tolerance is wider than elsewhere because the
    // safety offset shifts the edges of the cut.
    EXPECT_NEAR(area_of(sparse.areas), 150. * mm * mm, 0.5 * mm * mm);
}

TEST_F(LayerFillFixture, CrossAndQuarterTakeThePrintsDefaultSparseSettings) {
    struct Case {
        InfillPattern pattern;
        double default_density;
        int32_t distance;
    };
    // Distances in thousandths of a millimetre for a 0.45 mm line. At 15 % the cross pattern gets
    // 450 / 0.15 = 3000; at 20 % the tetrahedral one gets twice 450 / 0.20, that is 4500. With
    // zero density there is nothing to divide by, and 4600 is expected.
    const Case cases[] = {
        {ipCross, 0, 4600},
        {ipCross3D, 15, 3000},
        {ipQuarterCubic, 0, 4600},
        {ipTetrahedral, 20, 4500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pattern));
        print.default_region_config().sparse_infill_density.value = c.default_density;
        // Only pattern and angle are set; the density in the group is left alone because the
        // expected distances follow from the print's default settings.
        FillGroup group;
        group.params.pattern = c.pattern;
        group.params.angle = 0.3f;
        const std::unique_ptr<Fill> filler =
            make_group_filler(layer(2), group, 2, nullptr, nullptr, Point(7, 9), nullptr);
        EXPECT_EQ(filler->layer_id, 2u);
        EXPECT_FLOAT_EQ(filler->angle, 0.3f);
        // Centred on the origin and sized after the whole object, not after the areas of the
        // group.
        EXPECT_EQ(filler->bounding_box,
                  BoundingBox(Point(-20 * mm, -20 * mm), Point(20 * mm, 20 * mm)));
        EXPECT_EQ(filler->max_link_length, 0);
        // The first two patterns yield a FillCross, the others a FillQuarter. The cast to a
        // reference in the other branch throws if the filler is neither, which fails the test.
        if (auto* cross = dynamic_cast<FillCross*>(filler.get())) {
            ASSERT_TRUE(cross->provider);
            // The density the curve is refined for: width over distance.
            const auto& density = dynamic_cast<const Cross::UniformDensityProvider&>(
                *cross->provider->density_provider);
            // For 15 % this is 450 / 3000 = 0.15, the configured density again; for the zero case
            // 450 / 4600 gives about 0.098.
            EXPECT_FLOAT_EQ(density.density({}), 450.f / float(c.distance));
            EXPECT_EQ(cross->offset, Point(7, 9));
            EXPECT_EQ(cross->pattern, int32_t(c.pattern));
        } else {
            auto& quarter = dynamic_cast<FillQuarter&>(*filler);
            EXPECT_EQ(quarter.line_distance, c.distance);
            EXPECT_EQ(quarter.line_width, 450);
            // Half the object's size plus the offset passed in. The offset has different x and y
            // values so that swapped axes would be noticed.
            EXPECT_EQ(quarter.origin, Point(20 * mm + 7, 20 * mm + 9));
            EXPECT_EQ(quarter.z_um, 500); // slice_z 0.5 mm
        }
    }
}

// A zigzag internal solid group at 0.45 mm spacing and angle 0, its areas
// left to the test.
FillGroup zigzag_solid_group() {
    FillGroup group;
    group.params.pattern = ipZigZag;
    group.params.spacing = 0.45;
    group.params.angle = 0;
    group.surface = Surface(SurfaceType::InternalSolid, ExPolygon());
    return group;
}

TEST(NarrowSolidFill, BandsNarrowerThanFourMillimetresAreSplitOff) {
    FillGroup group = zigzag_solid_group();
    // A wide 20 x 20 mm square alone, then with a 4 mm wide band hanging off
    // its side.
    group.areas = {rectangle_at(0, 0, 20 * mm, 20 * mm)};
    ExPolygons normal, narrow;
    split_narrow_solid_fill(0, group, normal, narrow);
    // Both outputs empty means that there is nothing to split; the wide square is not copied to
    // the normal part.
    EXPECT_TRUE(normal.empty());
    EXPECT_TRUE(narrow.empty());

    group.areas = {square_with_band()};
    const ExPolygons band{rectangle_at(-30 * mm, 8 * mm, 30 * mm, 4 * mm)};
    // Lines run across the band on one of two successive layers and along it
    // on the other.
    size_t narrow_layers = 0;
    for (uint64_t layer_id : {0u, 1u}) {
        SCOPED_TRACE(layer_id);
        normal.clear();
        narrow.clear();
        split_narrow_solid_fill(layer_id, group, normal, narrow);
        // The split is all or nothing: without a narrow part the normal part has to be empty too.
        if (narrow.empty()) {
            EXPECT_TRUE(normal.empty());
            continue;
        }
        ++narrow_layers;
        // The band, and the square's edge short of its first full line
        // (under one spacing wide), which touches the band.
        const double edge = 20. * 0.45 * mm * mm;
        // Nearly the whole band must be in the narrow part; less than 0.1 mm² of it may be
        // missing.
        EXPECT_TRUE(clip_diff_expolygons(band, narrow).empty() ||
                    area_of(clip_diff_expolygons(band, narrow)) < 0.1 * mm * mm);
        EXPECT_LE(area_of(narrow), 120. * mm * mm + edge);
        // At least 391 of the square's 400 mm² remain normal. The sum checked next may differ from
        // 520 by 1 mm², since an overlap of 0.045 mm along a 20 mm edge adds up to 0.9 mm².
        EXPECT_GE(area_of(normal), 400. * mm * mm - edge);
        // The normal part reaches a tenth of a spacing into the narrow one.
        EXPECT_NEAR(area_of(normal) + area_of(narrow), 520. * mm * mm, 1. * mm * mm);
    }
    EXPECT_EQ(narrow_layers, 1u);

    group.params.pattern = ipConcentric;
    normal.clear();
    narrow.clear();
    split_narrow_solid_fill(0, group, normal, narrow);
    EXPECT_TRUE(narrow.empty());
}

// A band narrower than four spacings has no wide part whatever the line
// direction: it goes whole to the narrow part, the wide square beside it
// stays normal.
TEST(NarrowSolidFill, AreasWithoutAWidePartGoWholeToTheNarrowPart) {
    FillGroup group = zigzag_solid_group();
    // The second area is 30 mm long and 1.2 mm wide, below four spacings of 0.45 mm, which are 1.8
    // mm. Its 36 mm² must turn up in the narrow part on both layers.
    group.areas = {rectangle_at(0, 0, 20 * mm, 20 * mm),
                   rectangle_at(-30 * mm, 30 * mm, 30 * mm, 6 * mm / 5)};
    for (uint64_t layer_id : {0u, 1u}) {
        SCOPED_TRACE(layer_id);
        ExPolygons normal, narrow;
        split_narrow_solid_fill(layer_id, group, normal, narrow);
        EXPECT_NEAR(area_of(narrow), 36. * mm * mm, 0.01 * mm * mm);
        // As soon as one area is narrow, the wide square is listed in the normal part, unlike in a
        // group with nothing to split.
        EXPECT_GE(area_of(normal), 400. * mm * mm - 20. * 0.45 * mm * mm);
        EXPECT_LE(area_of(normal), 400. * mm * mm + 0.01 * mm * mm);
    }
}

TEST_F(LayerFillFixture, IroningTypesChooseLayersAndAreas) {
    struct Case {
        const char* name;
        IroningType type;
        double sparse_density;
        size_t layer;
        double area; // mm², after the nozzle/2 inset of the 20 x 20 island
    };
    // The island: a top strip 0-5 mm, a bottom strip 15-20 mm, the rest
    // internal solid (fill) and, in the sparse cases, an internal area.
    const double inset_top = 19.6 * 4.8;
    // The inset takes 0.2 mm off each outer side of the island: 20 mm become 19.6 and a 5 mm strip
    // becomes 4.8, as its inner edge is not an edge of the island. At 95 % the 2 mm sparse stripe
    // is left out, so 19.6 * 19.6 - 19.6 * 2 = 344.96 mm²; at 100 % it is ironed too.
    const Case cases[] = {
        {"top on a middle layer", itTopSurfaces, 15, 1, inset_top},
        {"topmost on a middle layer", itTopmostOnly, 15, 1, 0},
        {"topmost on the last layer", itTopmostOnly, 15, 2, inset_top},
        {"solid with sparse at 95 %: top, bottom and internal solid", itAllSolid, 95, 1,
         19.6 * 19.6 - 19.6 * 2},
        {"solid with sparse at 100 %: the whole island", itAllSolid, 100, 1, 19.6 * 19.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer& l = layer(c.layer);
        // Cleans up at the start of a case, because the cases without ironing leave the loop body
        // early and would skip a cleanup at its end.
        for (RegionLayer* r : l.layer_regions)
            delete r;
        l.layer_regions.clear();
        PrintRegionConfig config = base_config();
        config.ironing_type.value = c.type;
        config.sparse_infill_density.value = c.sparse_density;
        RegionLayer* r = add_region(c.layer, config);
        // The slices carry the top and bottom strips, while the fill surfaces added below tell the
        // solid middle from the sparse stripe. Ironing all solid surfaces needs both lists.
        surfaces_append(r->slices.surfaces, {rectangle_at(0, 0, 20 * mm, 5 * mm)},
                        SurfaceType::Top);
        surfaces_append(r->slices.surfaces, {rectangle_at(0, 5 * mm, 20 * mm, 10 * mm)},
                        SurfaceType::Internal);
        surfaces_append(r->slices.surfaces, {rectangle_at(0, 15 * mm, 20 * mm, 5 * mm)},
                        SurfaceType::Bottom);
        // Fill surfaces of the middle: solid, with a 2 mm sparse stripe.
        add_fill(r, rectangle_at(0, 5 * mm, 20 * mm, 8 * mm), SurfaceType::InternalSolid);
        add_fill(r, rectangle_at(0, 13 * mm, 20 * mm, 2 * mm), SurfaceType::Internal);
        // The outline of the whole island, against which the inset is measured.
        l.sliced_polygons = {rectangle_at(0, 0, 20 * mm, 20 * mm)};

        const std::vector<IroningSpan> spans = collect_ironing_spans(l);
        if (c.area == 0) {
            EXPECT_TRUE(spans.empty());
            continue;
        }
        // Top, bottom and solid parts of one region end up in a single span.
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0].first_region, r);
        EXPECT_DOUBLE_EQ(spans[0].nozzle_diameter, 0.4);
        EXPECT_DOUBLE_EQ(spans[0].angle, 45 * std::numbers::pi / 180);
        EXPECT_NEAR(area_of(spans[0].areas), c.area * mm * mm, 0.05 * mm * mm);
    }
}

TEST_F(LayerFillFixture, IroningWithoutNozzleIsSkipped) {
    // Everything else asks for ironing: the type is set and there is a top surface. The zero
    // diameter alone is the reason for an empty result.
    print.config().nozzle_diameter.values = {0.};
    PrintRegionConfig config = base_config();
    config.ironing_type.value = itTopSurfaces;
    RegionLayer* r = add_region(1, config);
    surfaces_append(r->slices.surfaces, {rectangle_at(0, 0, 20 * mm, 5 * mm)}, SurfaceType::Top);
    layer(1).sliced_polygons = {rectangle_at(0, 0, 20 * mm, 20 * mm)};
    EXPECT_TRUE(collect_ironing_spans(layer(1)).empty());
    // The full step must cope with having no spans and add no paths to the region.
    layer(1).generate_ironing();
    EXPECT_TRUE(r->fills.entities.empty());
}

} // namespace
} // namespace Plyvex
