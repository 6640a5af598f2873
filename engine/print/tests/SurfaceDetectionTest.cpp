/*
 * Tests how detect_solid_surfaces sorts the slices of each layer into bottom, bridging bottom, top
 * and internal parts by comparing them with the layers above and below, and how the fill surfaces
 * take over these kinds. A test adds regions to a LayerStack, builds the layers from rectangles in
 * mm, runs the detection and compares the area found for each kind. Settings, and any replaced
 * fill areas, have to be in place before the detection runs; the fill areas can only be replaced
 * after build(), which creates the layers.
 */
#include "engine/print/PrintObject.hpp"

#include "engine/print/tests/LayerStack.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <map>

namespace Plyvex {
namespace {

using test::areas_by_kind;
using test::LayerStack;
using test::rect;

// Order and repeats are kept, so comparing with a list of one kind also checks that there is
// exactly one surface.
std::vector<SurfaceType> kinds_of(const Surfaces& surfaces) {
    std::vector<SurfaceType> out;
    for (const Surface& s : surfaces)
        out.push_back(s.surface_type);
    return out;
}

TEST(SurfaceDetection, OneLayerIsAllBottomAndFillSurfacesFollow) {
    LayerStack o;
    o.add_region();
    o.build({{{rect(0, 0, 10, 10)}}});
    // Smaller than the slice on purpose: the slice covers 100 mm², but the fill surface should
    // cover only 8 x 8 = 64.
    o.region_layer(0).fill_expolygons = {rect(1, 1, 9, 9)};
    o.object->detect_solid_surfaces();
    EXPECT_TRUE(o.object->typed_slices());
    // A lone layer has nothing below and nothing above; bottom takes precedence over top.
    EXPECT_EQ(kinds_of(o.region_layer(0).slices.surfaces), std::vector{SurfaceType::Bottom});
    const auto fill = areas_by_kind(o.region_layer(0).fill_surfaces.surfaces);
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_NEAR(fill.at(SurfaceType::Bottom), 64, 1e-6);
}

// A 10 mm tower of three layers whose middle layer reaches 4 mm further out.
TEST(SurfaceDetection, StackGivesBottomTopInternalAndOverhangs) {
    LayerStack o;
    o.add_region();
    // The lists nest as layers, then regions, then the islands of that region.
    o.build({{{rect(0, 0, 10, 10)}}, {{rect(0, 0, 14, 10)}}, {{rect(0, 0, 10, 10)}}});
    o.object->detect_solid_surfaces();

    EXPECT_EQ(kinds_of(o.region_layer(0).slices.surfaces), std::vector{SurfaceType::Bottom});
    // The 140 mm² split at x = 10: the 4 x 10 strip beyond it has nothing below, the other 100 mm²
    // are covered on both sides.
    const auto middle = areas_by_kind(o.region_layer(1).slices.surfaces);
    // The overhang is both uncovered and unsupported: the bottom wins.
    EXPECT_NEAR(middle.at(SurfaceType::BottomBridge), 40, 0.5);
    EXPECT_NEAR(middle.at(SurfaceType::Internal), 100, 0.5);
    EXPECT_EQ(middle.count(SurfaceType::Top), 0u);
    const Surfaces& middle_slices = o.region_layer(1).slices.surfaces;
    EXPECT_EQ(middle_slices.front().surface_type, SurfaceType::Internal); // Internal first
    EXPECT_EQ(kinds_of(o.region_layer(2).slices.surfaces), std::vector{SurfaceType::Top});
}

TEST(SurfaceDetection, OverhangKindFollowsTheSupportSettings) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*set)(PrintObjectConfig&);
        SurfaceType kind;
    };
    // Starting point for the rows: automatic normal support without a gap, under which an overhang
    // is an ordinary bottom. The rows then change one or two settings and state which kind
    // results.
    auto base = [](PrintObjectConfig& c) {
        c.enable_support.value = true;
        c.support_top_z_distance.value = 0;
        c.support_type.value = stNormalAuto;
        c.bridge_no_support.value = false;
        c.support_interface_top_layers.value = 1;
        c.max_bridge_length.value = 0;
        c.support_critical_regions_only.value = false;
    };
    const Case cases[] = {
        {"no support", [](PrintObjectConfig& c) { c.enable_support.value = false; },
         SurfaceType::BottomBridge},
        {"normal auto, no gap", [](PrintObjectConfig&) {}, SurfaceType::Bottom},
        {"enforced layers only",
         [](PrintObjectConfig& c) {
             // Enforced support layers count as support even while support itself is switched off.
             c.enable_support.value = false;
             c.enforce_support_layers.value = 2;
         },
         SurfaceType::Bottom},
        {"top gap", [](PrintObjectConfig& c) { c.support_top_z_distance.value = 0.1; },
         SurfaceType::BottomBridge},
        {"normal manual", [](PrintObjectConfig& c) { c.support_type.value = stNormal; },
         SurfaceType::BottomBridge},
        {"bridges unsupported", [](PrintObjectConfig& c) { c.bridge_no_support.value = true; },
         SurfaceType::BottomBridge},
        {"tree auto", [](PrintObjectConfig& c) { c.support_type.value = stTreeAuto; },
         SurfaceType::Bottom},
        {"tree auto without interface",
         [](PrintObjectConfig& c) {
             // Automatic tree support gives an ordinary bottom only with interface layers, without
             // a bridge length and without the restriction to critical regions; this row and the
             // next two each break one of these conditions.
             c.support_type.value = stTreeAuto;
             c.support_interface_top_layers.value = 0;
         },
         SurfaceType::BottomBridge},
        {"tree auto with bridge length",
         [](PrintObjectConfig& c) {
             c.support_type.value = stTreeAuto;
             c.max_bridge_length.value = 10;
         },
         SurfaceType::BottomBridge},
        {"tree auto, critical only",
         [](PrintObjectConfig& c) {
             c.support_type.value = stTreeAuto;
             c.support_critical_regions_only.value = true;
         },
         SurfaceType::BottomBridge},
        {"tree manual", [](PrintObjectConfig& c) { c.support_type.value = stTree; },
         SurfaceType::BottomBridge},
    };
    for (const Case& c : cases) {
        LayerStack o;
        o.add_region();
        base(o.object->config());
        c.set(o.object->config());
        // The third layer is as wide as the second, so the overhang is covered from above and only
        // its underside decides the kind.
        o.build({{{rect(0, 0, 10, 10)}}, {{rect(0, 0, 14, 10)}}, {{rect(0, 0, 14, 10)}}});
        o.object->detect_solid_surfaces();
        auto middle = areas_by_kind(o.region_layer(1).slices.surfaces);
        // Checked before the lookup, because operator[] adds a missing kind with area 0. A wrong
        // kind then fails the next line with 0 instead of 40.
        EXPECT_EQ(middle.size(), 2u) << c.name;
        EXPECT_NEAR(middle[c.kind], 40, 0.5) << c.name;
    }
}

TEST(SurfaceDetection, NarrowPartsStayInternal) {
    // A 0.03 mm lip beyond the lower layer is far below twice a tenth of the
    // outer wall width: no bottom there.
    LayerStack o;
    o.add_region();
    // The layer above has the same lip, so the strip cannot become a top either.
    o.build({{{rect(0, 0, 10, 10)}}, {{rect(0, 0, 10.03, 10)}}, {{rect(0, 0, 10.03, 10)}}});
    o.object->detect_solid_surfaces();
    EXPECT_EQ(kinds_of(o.region_layer(1).slices.surfaces), std::vector{SurfaceType::Internal});
}

TEST(SurfaceDetection, SpiralVaseClassifiesOnlyTheBottomShells) {
    struct Case {
        int bottom_layers;
        std::vector<SurfaceType> kinds; // first slice kind per layer
    };
    using K = SurfaceType;
    // All ten layers are equal, so the kinds come from the shell count alone. With three bottom
    // layers, layer 2 closes the solid part and becomes a top although layer 3 covers it. With
    // one, layer 0 is both first and last of that part, and bottom wins. The uncovered layer 9
    // stays internal because it lies above the bottom shells.
    const Case cases[] = {
        {3,
         {K::Bottom, K::Internal, K::Top, K::Internal, K::Internal, K::Internal, K::Internal,
          K::Internal, K::Internal, K::Internal}},
        {1,
         {K::Bottom, K::Internal, K::Internal, K::Internal, K::Internal, K::Internal, K::Internal,
          K::Internal, K::Internal, K::Internal}},
        {0, std::vector<K>(10, K::Internal)},
    };
    for (const Case& c : cases) {
        LayerStack o;
        o.print.config().spiral_mode.value = true;
        o.object->config().interface_shells.value = true; // off under spiral mode
        PrintRegionConfig config = test::stack_region_config();
        config.bottom_shell_layers.value = c.bottom_layers;
        o.add_region(config);
        o.build(std::vector<std::vector<ExPolygons>>(10, {{rect(0, 0, 10, 10)}}));
        o.object->detect_solid_surfaces();
        for (size_t i = 0; i < 10; ++i) {
            const Surfaces& s = o.region_layer(i).slices.surfaces;
            // Stops before s[0] is read from an empty list, and makes sure that a layer is not
            // split into several kinds.
            ASSERT_EQ(s.size(), 1u) << c.bottom_layers << " layer " << i;
            EXPECT_EQ(s[0].surface_type, c.kinds[i]) << c.bottom_layers << " layer " << i;
        }
    }
}

TEST(SurfaceDetection, InterfaceShellsCompareAgainstTheSameRegion) {
    // Region 1 stands on region 0 from layer 1 on: only with interface shells
    // does its contact become a bottom (and region 0's a top).
    for (const bool interface_shells : {false, true}) {
        LayerStack o;
        o.object->config().interface_shells.value = interface_shells;
        o.add_region();
        o.add_region();
        // Region 0 fills layer 0 and region 1 the two layers above, so each layer has an empty
        // list for the other region.
        o.build(
            {{{rect(0, 0, 10, 10)}, {}}, {{}, {rect(0, 0, 10, 10)}}, {{}, {rect(0, 0, 10, 10)}}});
        o.object->detect_solid_surfaces();
        auto upper = areas_by_kind(o.region_layer(1, 1).slices.surfaces);
        auto lower = areas_by_kind(o.region_layer(0, 0).slices.surfaces);
        // With interface shells, region 1 finds nothing of its own below layer 1, which makes that
        // slice a bottom. Without them, region 0 below counts as well and the slice is internal.
        // Layer 2 covers it in both cases.
        if (interface_shells) {
            EXPECT_NEAR(upper[SurfaceType::Bottom], 100, 0.5);
            // count() is asked about the other kind only, since the lookup above adds the kind it
            // asks for.
            EXPECT_EQ(upper.count(SurfaceType::Internal), 0u);
        } else {
            EXPECT_NEAR(upper[SurfaceType::Internal], 100, 0.5);
            EXPECT_EQ(upper.count(SurfaceType::Bottom), 0u);
        }
        // Layer 0 is a bottom either way (the first layer wins over top).
        EXPECT_NEAR(lower[SurfaceType::Bottom], 100, 0.5);
    }
}

// Seven equal layers under a smaller one: the inner layers of the run share
// their surfaces, those at its ends keep their own bottom and top, and a
// layer of the run whose fill area differs clips its fill surfaces by it.
TEST(SurfaceDetection, RunsOfEqualLayersShareOnlyWhatIsEqual) {
    // The result must not depend on how the layers are spread over threads, so the same stack runs
    // with one thread and with up to eight.
    for (const size_t threads : {1u, 8u}) {
        // The limit holds while this object lives, so each round ends its own.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        LayerStack o;
        o.add_region();
        std::vector<std::vector<ExPolygons>> slices(7, {{rect(0, 0, 10, 10)}});
        slices.push_back({{rect(0, 0, 6, 10)}});
        o.build(slices);
        // As in an object of one region, the islands are the slices
        // themselves.
        for (size_t i = 0; i < slices.size(); ++i)
            o.layer(i).sliced_polygons = slices[i][0];
        // Half the area for one layer inside the run. Its slices still equal those of its
        // neighbours, so only its fill surfaces may differ.
        o.region_layer(4).fill_expolygons = {rect(0, 0, 5, 10)};
        o.object->detect_solid_surfaces();
        using K = SurfaceType;
        for (size_t i = 0; i < 8; ++i) {
            const auto slice = areas_by_kind(o.region_layer(i).slices.surfaces);
            const auto fill = areas_by_kind(o.region_layer(i).fill_surfaces.surfaces);
            // Layer 6 is the last of the run: the 6 x 10 layer above covers 60 mm² of it and
            // leaves 40 as top. Layer 0 is a bottom, layer 7 is all top, and the others are
            // internal throughout.
            const std::map<K, double> want =
                i == 0   ? std::map<K, double>{{K::Bottom, 100}}
                : i == 6 ? std::map<K, double>{{K::Internal, 60}, {K::Top, 40}}
                : i == 7 ? std::map<K, double>{{K::Top, 60}}
                         : std::map<K, double>{{K::Internal, 100}};
            // Equal sizes rule out additional kinds; the loop below then checks each expected one.
            ASSERT_EQ(slice.size(), want.size()) << threads << " layer " << i;
            ASSERT_EQ(fill.size(), want.size()) << threads << " layer " << i;
            for (const auto& [kind, area] : want) {
                EXPECT_NEAR(slice.at(kind), area, 0.5) << threads << " layer " << i;
                // Layer 4 has a single kind, so 50 is its whole fill area, while its slices keep
                // the full 100.
                EXPECT_NEAR(fill.at(kind), i == 4 ? 50 : area, 0.5) << threads << " layer " << i;
            }
        }
    }
}

TEST(SurfaceDetection, CanceledPrintThrowsAndLeavesTheFlag) {
    LayerStack o;
    o.add_region();
    o.build({{{rect(0, 0, 10, 10)}}, {{rect(0, 0, 10, 10)}}});
    // Canceled before the detection starts. The call must end with the exception, and
    // typed_slices() must stay false, so that slices whose detection did not finish do not pass as
    // typed.
    o.print.cancel();
    EXPECT_THROW(o.object->detect_solid_surfaces(), CanceledException);
    EXPECT_FALSE(o.object->typed_slices());
}

} // namespace
} // namespace Plyvex
