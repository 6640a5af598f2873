// Overhang detection of the classic support: the threshold angle, sharp
// tails, cantilevers and the bridges that need no support.

#include "engine/support/layered/OverhangDetection.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/SurfaceType.hpp"
#include "engine/support/layered/BridgeSubtraction.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace Plyvex::support_test {
namespace {

struct OverhangScene {
    SupportStack stack;
    SupportMasks masks;

    // A 10 mm square under `upper`.
    explicit OverhangScene(const ExPolygons& upper) {
        stack.build_layers({{rect(0, 0, 10, 10)}, upper});
        for (Layer* layer : stack.object->layers())
            layer->layer_regions[0]->raw_slices = layer->layer_regions[0]->slices.to_expolygons();
    }
    ExPolygons detect() {
        Layer& upper = stack.layer(1);
        return detect_layer_overhangs(upper, 1,
                                      expolygons_to_polygons(stack.layer(0).sliced_polygons),
                                      stack.print.config(), stack.object->config(), masks);
    }
};

TEST(LayerOverhangs, ThresholdAngleSetsTheLedgeThatNeedsSupport) {
    struct Case {
        int threshold;
        double ledge_mm;
        bool overhang;
    };
    // Angle 0: half the 0.45 mm wall (0.225 mm); 30: 31 degrees (0.333 mm);
    // 88 and above: 89 degrees (0.0035 mm), a ledge that survives 0.045 mm shrinks.
    const Case cases[] = {{0, 0.2, false}, {0, 0.3, true},  {30, 0.3, false}, {30, 0.4, true},
                          {88, 0.1, true}, {89, 0.1, true}, {30, 0.1, false}, {88, 0.05, false}};
    for (const Case& c : cases) {
        OverhangScene scene({rect(0, 0, 10 + c.ledge_mm, 10)});
        scene.stack.object->config().support_threshold_angle.value = c.threshold;
        const ExPolygons found = scene.detect();
        EXPECT_EQ(!found.empty(), c.overhang) << c.threshold << " deg, " << c.ledge_mm << " mm";
        if (c.overhang) {
            EXPECT_NEAR(area_mm2(found), 10 * c.ledge_mm, 0.02);
        }
    }
}

TEST(LayerOverhangs, EnforcedLayersAndManualTypes) {
    // Below enforce_support_layers every ledge counts, whatever the type.
    OverhangScene scene({rect(0, 0, 10.1, 10)});
    scene.stack.object->config().support_type.value = stNormal;
    EXPECT_TRUE(scene.detect().empty());
    scene.stack.object->config().enforce_support_layers.value = 2;
    EXPECT_NEAR(area_mm2(scene.detect()), 1.0, 0.01);
}

TEST(LayerOverhangs, FloatingIslandsBecomeSharpTailsWhenSmall) {
    struct Case {
        double side_y;
        bool sharp_tail;
    };
    // 5 x 6 = 30 mm² and 5 x 8 = 40 mm², 10 mm away from the lower island,
    // beside an island resting on it or alone on the layer.
    for (const Case c : {Case{6, true}, Case{8, false}})
        for (const bool beside_rest : {true, false}) {
            ExPolygons islands;
            if (beside_rest)
                islands.push_back(rect(0, 0, 10, 10));
            islands.push_back(rect(20, 0, 25, c.side_y));
            OverhangScene scene(islands);
            const ExPolygons found = scene.detect();
            // A sharp tail joins grown by 0.0225 mm (0.05 of the wall) on every side.
            const double grown = c.sharp_tail ? 0.045 : 0.;
            EXPECT_NEAR(area_mm2(found), (5 + grown) * (c.side_y + grown), 0.01)
                << c.side_y << (beside_rest ? " beside a resting island" : " alone");
            const Layer& upper = scene.stack.layer(1);
            EXPECT_EQ(upper.sharp_tails.size(), c.sharp_tail ? 1u : 0u) << c.side_y;
            EXPECT_EQ(upper.sharp_tail_heights.size(), upper.sharp_tails.size());
            if (c.sharp_tail) {
                EXPECT_DOUBLE_EQ(upper.sharp_tail_heights[0], 0.2);
            }
        }
}

TEST(LayerOverhangs, CantileversReachBeyondThreeMillimetres) {
    struct Case {
        double bar_mm;
        bool cantilever;
    };
    for (const Case c : {Case{5, true}, Case{3, false}}) {
        // A 2 mm wide bar out of the square's side.
        OverhangScene scene({rect(0, 0, 10, 10), rect(10, 4, 10 + c.bar_mm, 6)});
        scene.stack.object->config().support_threshold_angle.value = 0;
        scene.stack.layer(1).sliced_polygons =
            clip_union_expolygons(ExPolygons{rect(0, 0, 10, 10), rect(9, 4, 10 + c.bar_mm, 6)});
        const ExPolygons found = scene.detect();
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(scene.stack.layer(1).cantilevers.size(), c.cantilever ? 1u : 0u) << c.bar_mm;
    }
}

ExPolygon l_shape_mm(std::initializer_list<std::pair<double, double>> corners) {
    ExPolygon out;
    for (const auto& [x, y] : corners)
        out.contour.points.emplace_back(int32_t(x * mm), int32_t(y * mm));
    return out;
}

// Several overhangs on one layer: each is judged on what rests under it,
// whether its box stands apart or meets another overhang's box.
TEST(LayerOverhangs, EachOverhangJudgedOnItsOwnRest) {
    struct Case {
        const char* layout;
        ExPolygons arms;
        // The cantilever's box reaches past this x and y (mm).
        double beyond_x, beyond_y;
    };
    const Case cases[] = {
        // A 5 mm bar on the right, a 3 mm one on the left: boxes apart.
        {"apart", {rect(9, 1, 15, 3), rect(-3, 6, 1, 8)}, 14, 2},
        // An L reaching 9 mm up around a 2 mm bar inside its box.
        {"nested",
         {l_shape_mm({{9, 0}, {15, 0}, {15, 9}, {13, 9}, {13, 2}, {9, 2}}), rect(9, 4, 12, 6)},
         14,
         8},
    };
    for (const Case& c : cases) {
        ExPolygons upper{rect(0, 0, 10, 10)};
        upper.insert(upper.end(), c.arms.begin(), c.arms.end());
        OverhangScene scene({upper});
        scene.stack.object->config().support_threshold_angle.value = 0;
        scene.stack.layer(1).sliced_polygons = clip_union_expolygons(upper);
        const ExPolygons found = scene.detect();
        EXPECT_EQ(found.size(), 2u) << c.layout;
        const ExPolygons& cantilevers = scene.stack.layer(1).cantilevers;
        ASSERT_EQ(cantilevers.size(), 1u) << c.layout;
        const BoundingBox box(cantilevers[0].contour.points);
        EXPECT_GT(box.max.x, c.beyond_x * mm) << c.layout;
        EXPECT_GT(box.max.y, c.beyond_y * mm) << c.layout;
    }
}

ExPolygon disc_mm(double cx, double cy, double radius, int points = 200) {
    ExPolygon out;
    for (int k = 0; k < points; ++k) {
        const double a = 2 * std::numbers::pi * k / points;
        out.contour.points.emplace_back(int32_t((cx + radius * std::cos(a)) * mm),
                                        int32_t((cy + radius * std::sin(a)) * mm));
    }
    return out;
}

// A 12 mm disc with a 9 mm hole.
ExPolygon ring_mm(double cx, double cy) {
    ExPolygon out = disc_mm(cx, cy, 12);
    out.holes.push_back(disc_mm(cx, cy, 9).contour);
    out.holes.back().orient_clockwise();
    return out;
}

// Round islands over smaller ones (most settled without clipping the rest),
// a bar reaching out of one and another reaching into the hole of a ring:
// the cantilevers are exactly the overhangs reaching past 3 mm from the
// nearest vertex of their part on the lower layer grown by 0.5 mm.
TEST(LayerOverhangs, CantileversMatchTheReachOfTheRestingPart) {
    const ExPolygons lower{disc_mm(0, 0, 4), disc_mm(20, 0, 4), disc_mm(40, 0, 4),
                           rect(55, -5, 65, 5), ring_mm(100, 0)};
    const ExPolygons upper = clip_union_expolygons(ExPolygons{
        disc_mm(0, 0, 5), disc_mm(20, 0, 8), disc_mm(40, 0, 6.5, 40), rect(55, -5, 65, 5),
        rect(64, -1, 72, 1), ring_mm(100, 0), rect(90.5, -1, 96, 1)});
    SupportStack stack;
    stack.build_layers({lower, upper});
    Layer& layer = stack.layer(1);
    layer.layer_regions[0]->raw_slices = layer.layer_regions[0]->slices.to_expolygons();
    stack.object->config().support_threshold_angle.value = 0;
    const ExPolygons found =
        detect_layer_overhangs(layer, 1, expolygons_to_polygons(stack.layer(0).sliced_polygons),
                               stack.print.config(), stack.object->config(), SupportMasks{});
    ASSERT_EQ(found.size(), 5u);
    const Polygons grown_lower = offset_polygons(stack.layer(0).sliced_polygons, 500000.f);
    ExPolygons expected;
    for (const ExPolygon& q : found)
        if (overhang_reach(q, clip_intersect(expolygon_to_polygons(q), grown_lower)) > 3 * mm)
            expected.push_back(q);
    // The 8 mm disc and both bars reach out, the 5 and 6.5 mm discs do not.
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(layer.cantilevers, expected);
}

// Two 10 mm islands 10 mm apart under a wall spanning them at y = 5 mm.
struct BridgeScene {
    SupportStack stack;
    Polygons overhangs;

    BridgeScene() {
        stack.build_layers({{rect(0, 0, 10, 10), rect(20, 0, 30, 10)}, {rect(0, 0, 30, 10)}});
        set_wall({{5 * mm, 5 * mm}, {25 * mm, 5 * mm}});
        overhangs = rect_polygons(11, 4.9, 19, 5.1);
    }
    RegionLayer& region() { return stack.region_layer(1); }
    void set_wall(Points points) {
        region().perimeters.clear();
        auto* wall = new ExtrusionPath(ExtrusionRole::InnerWall);
        wall->polyline.points = std::move(points);
        region().perimeters.entities.push_back(wall);
    }
    // The overhang area left by the classic (or the shared) form, mm².
    double left(bool shared = false) {
        Polygons remaining = overhangs;
        const float w = 450000.f;
        if (shared)
            subtract_bridges_from_overhangs(stack.print.config(), stack.layer(0), region(), w,
                                            remaining);
        else
            subtract_bridges_from_overhangs(stack.print.config(), stack.layer(0),
                                            expolygons_to_polygons(stack.layer(0).sliced_polygons),
                                            region(), w, remaining);
        return area_mm2(remaining);
    }
};

TEST(BridgeSubtraction, WhatEachFormLeavesSupported) {
    const double whole = area_mm2(BridgeScene().overhangs);
    struct Case {
        const char* name;
        std::function<void(BridgeScene&)> set;
        double classic;
        double shared;
    };
    const auto no_walls = [](BridgeScene& s) { s.region().perimeters.clear(); };
    const auto bridge_surface = [no_walls](double angle) {
        return [no_walls, angle](BridgeScene& s) {
            no_walls(s);
            Surface bridge(SurfaceType::BottomBridge, rect(10, 0, 20, 10));
            bridge.bridge_angle = angle;
            s.region().fill_surfaces.surfaces.push_back(bridge);
        };
    };
    const Case cases[] = {
        {"straight wall on both islands", [](BridgeScene&) {}, 0., 0.},
        {"curved wall",
         [](BridgeScene& s) {
             s.set_wall({{5 * mm, 5 * mm}, {15 * mm, 5 * mm + 300000}, {25 * mm, 5 * mm}});
         },
         whole, whole},
        {"one end in mid-air",
         [](BridgeScene& s) {
             s.set_wall({{5 * mm, 5 * mm}, {15 * mm, 5 * mm}});
         },
         whole, whole},
        {"bottom bridge", bridge_surface(0.), 0., 0.},
        {"bottom bridge without an angle", bridge_surface(-1.), whole, whole},
        // An unsupported edge 1.3 mm from the overhang: only the shared form's 1.5 mm reaches it.
        {"unsupported edge 1.3 mm away",
         [](BridgeScene& s) {
             s.region().unsupported_bridge_edges = {
                 Polyline(Points{{11 * mm, 6400000}, {19 * mm, 6400000}})};
         },
         0., whole},
        {"nothing to bridge", no_walls, whole, whole},
    };
    for (const Case& c : cases) {
        BridgeScene scene;
        c.set(scene);
        EXPECT_NEAR(scene.left(false), c.classic, 1e-3) << c.name << " (classic)";
        EXPECT_NEAR(scene.left(true), c.shared, 1e-3) << c.name << " (shared)";
    }
}

} // namespace
} // namespace Plyvex::support_test
