#include "engine/print/BridgeOverInfill.hpp"

#include "engine/print/tests/LayerStack.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <cmath>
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
