#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/print/BridgeOverInfill.hpp"
#include "engine/print/PrintObject.hpp"

#include "engine/print/tests/LayerStack.hpp"

#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

using test::areas_by_kind;
using test::LayerStack;
using test::rect;

// The layers whose fill surfaces hold InternalSolid.
std::vector<size_t> solid_layers(LayerStack& o) {
    std::vector<size_t> out;
    for (size_t i = 0; i < o.object->layers().size(); ++i)
        if (areas_by_kind(o.region_layer(i).fill_surfaces.surfaces)
                .count(SurfaceType::InternalSolid))
            out.push_back(i);
    return out;
}

// Twelve equal 10 mm squares with two top shell layers and no bottom ones
// (vertical shells ensured everywhere), solid surfaces detected.
void twelve_squares_under_two_top_shells(LayerStack& o) {
    PrintRegionConfig config = test::stack_region_config();
    config.ensure_vertical_shell_thickness.value = evstAll;
    config.top_shell_layers.value = 2;
    config.bottom_shell_layers.value = 0;
    o.add_region(config);
    o.build(std::vector<std::vector<ExPolygons>>(12, {{rect(0, 0, 10, 10)}}));
    o.object->detect_solid_surfaces();
}

TEST(VerticalShells, ProjectTopAndBottomShellsOnlyForEnsureAll) {
    for (const auto ensure : {evstNone, evstModerate, evstAll}) {
        LayerStack o;
        PrintRegionConfig config = test::stack_region_config();
        config.ensure_vertical_shell_thickness.value = ensure;
        o.add_region(config);
        o.build(std::vector<std::vector<ExPolygons>>(10, {{rect(0, 0, 10, 10)}}));
        o.object->detect_solid_surfaces();
        o.object->discover_vertical_shells();
        if (ensure == evstAll) {
            EXPECT_EQ(solid_layers(o), (std::vector<size_t>{1, 2, 7, 8}));
            const auto seven = areas_by_kind(o.region_layer(7).fill_surfaces.surfaces);
            EXPECT_NEAR(seven.at(SurfaceType::InternalSolid), 100, 0.5);
            EXPECT_EQ(seven.count(SurfaceType::Internal), 0u);
        } else {
            EXPECT_TRUE(solid_layers(o).empty()) << ensure;
        }
    }
}

TEST(VerticalShells, ThicknessAndAnchorRules) {
    struct Case {
        const char* name;
        int top_layers;
        double top_thickness;
        std::vector<size_t> solid;
    };
    const Case cases[] = {
        {"three layers", 3, 0, {7, 8}},
        {"thickness 1 mm adds layers", 3, 1.0, {5, 6, 7, 8}},
        // Nothing above is within the limits: only the layer's own top,
        // grown and clipped by the layer above, can become shell (none here).
        {"one layer, no thickness", 1, 0, {}},
    };
    for (const Case& c : cases) {
        LayerStack o;
        PrintRegionConfig config = test::stack_region_config();
        config.ensure_vertical_shell_thickness.value = evstAll;
        config.bottom_shell_layers.value = 0;
        config.top_shell_layers.value = c.top_layers;
        config.top_shell_thickness.value = c.top_thickness;
        o.add_region(config);
        o.build(std::vector<std::vector<ExPolygons>>(10, {{rect(0, 0, 10, 10)}}));
        o.object->detect_solid_surfaces();
        o.object->discover_vertical_shells();
        EXPECT_EQ(solid_layers(o), c.solid) << c.name;
    }
}

// Equal layers but for those without infill (all walls): a layer whose
// shells reach one of them turns solid, while the equal layers that reach
// none stay sparse, wherever the bare layer sits in the run.
TEST(VerticalShells, ALayerWithoutInfillNearbyMakesTheWholeLayerSolid) {
    struct Case {
        int top_layers, bottom_layers;
        std::vector<size_t> bare, solid;
    };
    const Case cases[] = {
        {2, 0, {4}, {3, 10}},       {0, 2, {4}, {1, 5}},
        {2, 2, {4}, {1, 3, 5, 10}}, {3, 0, {3, 8}, {1, 2, 6, 7, 9, 10}},
        {2, 0, {3, 4}, {2, 10}},
    };
    for (const Case& c : cases) {
        LayerStack o;
        PrintRegionConfig config = test::stack_region_config();
        config.ensure_vertical_shell_thickness.value = evstAll;
        config.top_shell_layers.value = c.top_layers;
        config.bottom_shell_layers.value = c.bottom_layers;
        o.add_region(config);
        o.build(std::vector<std::vector<ExPolygons>>(12, {{rect(0, 0, 10, 10)}}));
        for (const size_t bare : c.bare)
            o.region_layer(bare).fill_expolygons.clear();
        o.object->detect_solid_surfaces();
        o.object->discover_vertical_shells();
        EXPECT_EQ(solid_layers(o), c.solid)
            << c.top_layers << " top, " << c.bottom_layers << " bottom, bare " << c.bare.front();
    }
}

// Layers over equal infill areas but with other internal surfaces: a piece
// of internal surface that no infill area covers turns solid on its own layer
// only, not on the equal layers around it.
TEST(VerticalShells, AnUncoveredInternalPieceTurnsSolidOnItsLayerOnly) {
    LayerStack o;
    twelve_squares_under_two_top_shells(o);
    o.region_layer(5).fill_surfaces.surfaces.emplace_back(SurfaceType::Internal,
                                                          rect(20, 0, 25, 10));
    o.object->discover_vertical_shells();
    EXPECT_EQ(solid_layers(o), (std::vector<size_t>{5, 10}));
    EXPECT_NEAR(
        areas_by_kind(o.region_layer(5).fill_surfaces.surfaces).at(SurfaceType::InternalSolid), 50,
        0.5);
}

// A small window of a layer's internal surface that no infill area covers
// becomes a shell piece. Inside the object's outlines on both neighbours it
// splits no internal outline and is dropped; at the outline, the grown piece
// leaves the object's volume and stays solid.
TEST(VerticalShells, ASmallBarePieceStaysSolidOnlyWhereItLeavesTheVolume) {
    struct Case {
        const char* name;
        ExPolygon window;
        std::vector<size_t> solid;
    };
    const Case cases[] = {
        {"inside", rect(4.5, 4.4, 5.5, 5.6), {10}},
        {"at the outline", rect(0, 4.4, 1, 5.6), {4, 5, 10}},
    };
    for (const Case& c : cases) {
        LayerStack o;
        twelve_squares_under_two_top_shells(o);
        RegionLayer& five = o.region_layer(5);
        five.fill_expolygons = clip_diff_expolygons(five.fill_expolygons, ExPolygons{c.window});
        o.object->discover_vertical_shells();
        EXPECT_EQ(solid_layers(o), c.solid) << c.name;
    }
}

// A column of ten layers under a top at layer 9, bottom shells off.
struct HorizontalCase {
    LayerStack o;
    explicit HorizontalCase(const PrintRegionConfig& config, size_t layers = 10) {
        o.add_region(config);
        o.build(std::vector<std::vector<ExPolygons>>(layers, {{rect(0, 0, 10, 10)}}));
        o.object->detect_solid_surfaces();
    }
};

TEST(HorizontalShells, ShellCountAndThickness) {
    struct Case {
        const char* name;
        int top_layers;
        double top_thickness;
        EnsureVerticalShellThickness ensure;
        std::vector<size_t> solid;
    };
    const Case cases[] = {
        {"three layers", 3, 0, evstNone, {7, 8}},
        {"thickness 5h", 3, 1.0, evstNone, {5, 6, 7, 8}},
        {"no top layers whatever the thickness", 0, 1.0, evstNone, {}},
        {"ensure_all is left to the vertical shells", 3, 0, evstAll, {}},
    };
    for (const Case& c : cases) {
        PrintRegionConfig config = test::stack_region_config();
        config.top_shell_layers.value = c.top_layers;
        config.top_shell_thickness.value = c.top_thickness;
        config.bottom_shell_layers.value = 0;
        config.ensure_vertical_shell_thickness.value = c.ensure;
        HorizontalCase h(config);
        h.o.object->discover_horizontal_shells();
        EXPECT_EQ(solid_layers(h.o), c.solid) << c.name;
    }
}

TEST(HorizontalShells, BottomsPropagateUpwards) {
    PrintRegionConfig config = test::stack_region_config();
    config.top_shell_layers.value = 0;
    config.bottom_shell_layers.value = 3;
    HorizontalCase h(config);
    h.o.object->discover_horizontal_shells();
    EXPECT_EQ(solid_layers(h.o), (std::vector<size_t>{1, 2}));
    // Layer 1 is solid through and through; its own bottom kind is gone.
    const auto one = areas_by_kind(h.o.region_layer(1).fill_surfaces.surfaces);
    EXPECT_NEAR(one.at(SurfaceType::InternalSolid), 100, 0.5);
    EXPECT_EQ(one.size(), 1u);
}

TEST(HorizontalShells, StopRuleAtANeighbourWithoutMatchingInfill) {
    // Top at layer 5; layer 4's infill lies elsewhere, layer 3's right under it.
    struct Case {
        const char* name;
        double density;
        EnsureVerticalShellThickness ensure;
        bool layer3_solid;
    };
    const Case cases[] = {
        {"hollow stops", 0, evstModerate, false},
        {"none stops", 15, evstNone, false},
        {"critical only stops", 15, evstCriticalOnly, false},
        {"moderate searches on", 15, evstModerate, true},
    };
    for (const Case& c : cases) {
        LayerStack o;
        PrintRegionConfig config = test::stack_region_config();
        config.top_shell_layers.value = 4;
        config.bottom_shell_layers.value = 0;
        config.sparse_infill_density.value = c.density;
        config.ensure_vertical_shell_thickness.value = c.ensure;
        o.add_region(config);
        o.build(std::vector<std::vector<ExPolygons>>(6, {{rect(0, 0, 10, 10)}}));
        for (size_t i = 0; i < 6; ++i) {
            SurfaceSet& fill = o.region_layer(i).fill_surfaces;
            fill.surfaces.clear();
            const ExPolygon area = i == 4 ? rect(20, 0, 30, 10) : rect(0, 0, 10, 10);
            fill.surfaces.emplace_back(i == 5 ? SurfaceType::Top : SurfaceType::Internal, area);
        }
        o.region_layer(5).slices.surfaces = o.region_layer(5).fill_surfaces.surfaces;
        o.object->discover_horizontal_shells();
        EXPECT_EQ(areas_by_kind(o.region_layer(3).fill_surfaces.surfaces)
                      .count(SurfaceType::InternalSolid),
                  c.layer3_solid ? 1u : 0u)
            << c.name;
    }
}

TEST(HorizontalShells, HollowRegionsDropNarrowProjections) {
    // The top is a 10 mm square with a 0.6 mm tongue: on a hollow region the
    // tongue (narrower than twice the outer wall width) gets no shell.
    LayerStack o;
    PrintRegionConfig config = test::stack_region_config();
    config.sparse_infill_density.value = 0;
    config.top_shell_layers.value = 2;
    config.bottom_shell_layers.value = 0;
    o.add_region(config);
    o.build(std::vector<std::vector<ExPolygons>>(3, {{rect(0, 0, 20, 10)}}));
    const ExPolygon top(Polygon({{0, 0},
                                 {10 * test::mm, 0},
                                 {10 * test::mm, 4 * test::mm},
                                 {15 * test::mm, 4 * test::mm},
                                 {15 * test::mm, 4600000},
                                 {10 * test::mm, 4600000},
                                 {10 * test::mm, 10 * test::mm},
                                 {0, 10 * test::mm}}));
    o.region_layer(2).slices.surfaces = {Surface(SurfaceType::Top, top)};
    for (size_t i = 0; i < 2; ++i)
        o.region_layer(i).fill_surfaces.surfaces = {
            Surface(SurfaceType::Internal, rect(0, 0, 20, 10))};
    o.object->discover_horizontal_shells();
    const auto below = areas_by_kind(o.region_layer(1).fill_surfaces.surfaces);
    EXPECT_NEAR(below.at(SurfaceType::InternalSolid), 100, 0.5);
    EXPECT_NEAR(below.at(SurfaceType::Internal), 100, 0.5);
}

// Thirty layers of a drifting, shrinking and growing ring: every pass gives
// the same surfaces on one worker as on eight, through the whole chain.
TEST(InfillPreparationPasses, SameSurfacesOnOneAndEightThreads) {
    auto run = [](size_t threads) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        LayerStack o;
        PrintRegionConfig config = test::stack_region_config();
        config.ensure_vertical_shell_thickness.value = evstAll;
        o.add_region(config);
        config.ensure_vertical_shell_thickness.value = evstModerate;
        config.infill_combination.value = true;
        o.add_region(config);
        std::vector<std::vector<ExPolygons>> slices;
        for (int i = 0; i < 30; ++i) {
            const double r = 8 + 4 * std::sin(i * 0.3);
            Polygon ring;
            for (int k = 0; k < 64; ++k) {
                const double a = k * 2 * std::numbers::pi / 64;
                ring.points.emplace_back(int32_t((20 + i * 0.1 + r * std::cos(a)) * test::mm),
                                         int32_t((20 + r * std::sin(a)) * test::mm));
            }
            slices.push_back({{ExPolygon(ring)}, {rect(40 - i * 0.3, 0, 50, 10 + (i % 7))}});
        }
        o.build(slices);
        o.object->detect_solid_surfaces();
        o.object->discover_vertical_shells();
        o.object->discover_horizontal_shells();
        // Sparse lines along y every 1.5 mm through each layer's islands.
        auto lines = [](const Layer& layer) {
            Polylines out;
            const BoundingBox b = extents_of_expolygons(layer.sliced_polygons);
            for (int32_t x = b.min.x; x < b.max.x; x += 1500000)
                out.push_back(Polyline({{x, b.min.y}, {x, b.max.y}}));
            return clip_intersect_polylines(out, layer.sliced_polygons);
        };
        o.object->bridge_over_infill({lines, {}, {}});
        o.object->apply_infill_combination();
        std::vector<Surfaces> out;
        for (size_t i = 0; i < 30; ++i)
            for (size_t r = 0; r < 2; ++r) {
                out.push_back(o.region_layer(i, r).slices.surfaces);
                out.push_back(o.region_layer(i, r).fill_surfaces.surfaces);
            }
        return out;
    };
    const auto one = run(1);
    const auto eight = run(8);
    ASSERT_EQ(one.size(), eight.size());
    for (size_t i = 0; i < one.size(); ++i) {
        ASSERT_EQ(one[i].size(), eight[i].size()) << i;
        for (size_t k = 0; k < one[i].size(); ++k) {
            EXPECT_EQ(one[i][k].surface_type, eight[i][k].surface_type);
            EXPECT_EQ(one[i][k].expolygon, eight[i][k].expolygon);
            EXPECT_EQ(one[i][k].bridge_angle, eight[i][k].bridge_angle);
            EXPECT_EQ(one[i][k].thickness_layers, eight[i][k].thickness_layers);
        }
    }
}

} // namespace
} // namespace Plyvex
