#include "engine/print/BridgeOverInfill.hpp"

#include "engine/print/tests/LayerStack.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <map>
#include <numbers>

namespace Plyvex {
namespace {

using test::areas_by_kind;
using test::LayerStack;
using test::mm;
using test::rect;

// Sparse lines along x every 2 mm over the layer's fill area.
Polylines horizontal_lines(const Layer& layer) {
    Polylines out;
    for (const RegionLayer* r : layer.layer_regions)
        for (const ExPolygon& e : r->fill_expolygons) {
            const BoundingBox b = extents_of_expolygon(e);
            for (int32_t y = b.min.y + mm; y < b.max.y; y += 2 * mm)
                out.push_back(Polyline({{b.min.x, y}, {b.max.x, y}}));
        }
    return out;
}

// Layers 0-2 sparse over 20 x 20 mm, layer 3 solid over all of it.
struct SolidOverSparse : LayerStack {
    explicit SolidOverSparse(const PrintRegionConfig& config = test::stack_region_config()) {
        add_region(config);
        build(std::vector<std::vector<ExPolygons>>(5, {{rect(0, 0, 20, 20)}}));
        for (size_t i = 0; i < 5; ++i)
            region_layer(i).fill_surfaces.surfaces = {Surface(
                i == 3 ? SurfaceType::InternalSolid : SurfaceType::Internal, rect(0, 0, 20, 20))};
        region_layer(3).fill_surfaces.surfaces.front().thickness_layers = 1;
    }
};

TEST(BridgeOverInfill, SolidOverSparseBecomesAnAnchoredBridge) {
    SolidOverSparse o;
    o.object->bridge_over_infill({horizontal_lines, {}, {}});
    const Surfaces& s = o.region_layer(3).fill_surfaces.surfaces;
    const auto areas = areas_by_kind(s);
    ASSERT_TRUE(areas.count(SurfaceType::InternalBridge));
    // Inside the fill area, bridging across the horizontal lines below.
    EXPECT_GT(areas.at(SurfaceType::InternalBridge), 300);
    for (const Surface& b : s) {
        if (b.surface_type == SurfaceType::InternalBridge) {
            // Lines along y, whichever way round the anchors ran.
            EXPECT_NEAR(std::fmod(b.bridge_angle, std::numbers::pi), std::numbers::pi / 2, 0.01);
        }
    }
    double total = 0;
    for (const auto& [kind, a] : areas)
        total += a;
    EXPECT_NEAR(total, 400, 2);
    // Layers without solid over sparse keep their surfaces.
    EXPECT_EQ(
        areas_by_kind(o.region_layer(1).fill_surfaces.surfaces).count(SurfaceType::InternalBridge),
        0u);
}

// Two islands 20 mm apart, solid on layer 3 over both: the one over sparse
// infill bridges, the one over solid infill stays solid, whatever the filter.
TEST(BridgeOverInfill, OnlyTheIslandOverSparseInfillBridges) {
    for (const InternalBridgeFilter filter : {ibfDisabled, ibfLimited, ibfNoFilter}) {
        SCOPED_TRACE(int(filter));
        LayerStack o;
        o.add_region();
        o.object->config().dont_filter_internal_bridges.value = filter;
        const ExPolygons islands = {rect(0, 0, 20, 20), rect(40, 0, 60, 20)};
        o.build(std::vector<std::vector<ExPolygons>>(5, {islands}));
        for (size_t i = 0; i < 5; ++i)
            o.region_layer(i).fill_surfaces.surfaces = {
                Surface(i == 3 ? SurfaceType::InternalSolid : SurfaceType::Internal, islands[0]),
                Surface(i == 3 || i == 2 ? SurfaceType::InternalSolid : SurfaceType::Internal,
                        islands[1])};
        o.object->bridge_over_infill({horizontal_lines, {}, {}});
        double bridged_left = 0, bridged_right = 0, solid_right = 0;
        for (const Surface& s : o.region_layer(3).fill_surfaces.surfaces) {
            const bool left = s.expolygon.contour.points.front().x < 30 * mm;
            const double area = s.expolygon.net_area() / (double(mm) * mm);
            if (s.surface_type == SurfaceType::InternalBridge)
                (left ? bridged_left : bridged_right) += area;
            else if (s.surface_type == SurfaceType::InternalSolid && !left)
                solid_right += area;
        }
        EXPECT_GT(bridged_left, 300);
        EXPECT_EQ(bridged_right, 0);
        EXPECT_NEAR(solid_right, 400, 2);
    }
}

TEST(BridgeOverInfill, FirstLayerNeverBridgesAndLightningNeedsItsGenerator) {
    LayerStack o;
    PrintRegionConfig config = test::stack_region_config();
    o.add_region(config);
    o.build({{{rect(0, 0, 10, 10)}}, {{rect(0, 0, 10, 10)}}});
    o.region_layer(0).fill_surfaces.surfaces = {
        Surface(SurfaceType::InternalSolid, rect(0, 0, 10, 10))};
    o.region_layer(1).fill_surfaces.surfaces = {Surface(SurfaceType::Internal, rect(0, 0, 10, 10))};
    o.object->bridge_over_infill({horizontal_lines, {}, {}});
    EXPECT_EQ(o.region_layer(0).fill_surfaces.surfaces.size(), 1u);
    EXPECT_EQ(o.region_layer(0).fill_surfaces.surfaces[0].surface_type, SurfaceType::InternalSolid);

    // Lightning infill below: the generator is rebuilt while the candidates
    // count as solid, and the surfaces are back in place afterwards.
    PrintRegionConfig config_l = test::stack_region_config();
    config_l.sparse_infill_pattern.value = ipLightning;
    SolidOverSparse lightning(config_l);
    EXPECT_THROW(lightning.object->bridge_over_infill({horizontal_lines, {}, {}}), RuntimeError);
    EXPECT_EQ(lightning.region_layer(3).fill_surfaces.surfaces.size(), 1u);
    int rebuilds = 0;
    lightning.object->bridge_over_infill({horizontal_lines,
                                          [&](PrintObject& object) {
                                              ++rebuilds;
                                              EXPECT_EQ(&object, lightning.object);
                                          },
                                          {}});
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(areas_by_kind(lightning.region_layer(3).fill_surfaces.surfaces)
                    .count(SurfaceType::InternalBridge));
}

// Layer 1's sparse strip lies within reach of its own candidate, so the
// lightning generator sees layer 1 all solid; layer 2, a candidate over that
// strip, then has no lightning infill below and keeps its surfaces. Layer 2
// reads layer 1 as it stands for the generator, on any number of threads.
TEST(BridgeOverInfill, LightningViewsAreDecidedBottomUp) {
    PrintRegionConfig config = test::stack_region_config();
    config.sparse_infill_pattern.value = ipLightning;
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        LayerStack o;
        o.add_region(config);
        o.build(std::vector<std::vector<ExPolygons>>(5, {{rect(0, 0, 20, 20)}}));
        const auto set = [&](size_t l, Surfaces surfaces) {
            for (Surface& s : surfaces)
                s.thickness_layers = 1;
            o.region_layer(l).fill_surfaces.surfaces = std::move(surfaces);
        };
        set(0, {Surface(SurfaceType::Internal, rect(0, 0, 20, 20))});
        set(1, {Surface(SurfaceType::InternalSolid, rect(0, 0, 20, 17)),
                Surface(SurfaceType::Internal, rect(0, 17, 20, 20))});
        set(2, {Surface(SurfaceType::InternalSolid, rect(0, 17, 20, 20)),
                Surface(SurfaceType::Internal, rect(0, 0, 20, 17))});
        set(3, {Surface(SurfaceType::Internal, rect(0, 0, 20, 20))});
        set(4, {Surface(SurfaceType::Internal, rect(0, 0, 20, 20))});
        std::map<SurfaceType, double> seen_1, seen_2;
        std::vector<double> bottoms;
        tbb::task_arena arena(threads);
        arena.execute([&] {
            o.object->bridge_over_infill(
                {horizontal_lines,
                 [&](PrintObject&) {
                     seen_1 = areas_by_kind(o.region_layer(1).fill_surfaces.surfaces);
                     seen_2 = areas_by_kind(o.region_layer(2).fill_surfaces.surfaces);
                 },
                 [&](const PrintObject&, const BridgeBottoms& found) {
                     for (const auto& [surface, z] : found)
                         bottoms.push_back(z);
                     return FillOctrees{};
                 }});
        });
        // Both layers are candidates.
        ASSERT_EQ(bottoms.size(), 2u);
        EXPECT_LT(bottoms[0], bottoms[1]);
        EXPECT_EQ(seen_1.count(SurfaceType::Internal), 0u);
        ASSERT_TRUE(seen_2.count(SurfaceType::Internal));
        EXPECT_NEAR(seen_2.at(SurfaceType::Internal), 340, 1);
        EXPECT_NEAR(seen_2.at(SurfaceType::InternalSolid), 60, 1);
    }
}

TEST(BridgeOverInfill, ClustersSplitByHeightAndByDistance) {
    LayerStack o;
    o.add_region();
    o.build(std::vector<std::vector<ExPolygons>>(8, {{rect(0, 0, 60, 20)}}));
    auto candidate = [&](size_t layer, double x) {
        BridgeCandidates list;
        list.emplace_back(nullptr, int32_t(layer), Polygons{rect(x, 0, x + 5, 5).contour},
                          &o.region_layer(layer), 0.0);
        return list;
    };
    CandidatesByLayer c;
    c.emplace(2, candidate(2, 0));
    c.emplace(3, candidate(3, 10)); // boxes grown by 7 mm meet
    c.emplace(4, candidate(4, 40)); // too far in plan
    c.emplace(7, candidate(7, 40)); // too far above
    const auto clusters = cluster_bridge_layers(o.object->layers(), c);
    EXPECT_EQ(clusters, (std::vector<std::vector<uint64_t>>{{2, 3}, {4}, {7}}));
}

} // namespace
} // namespace Plyvex
