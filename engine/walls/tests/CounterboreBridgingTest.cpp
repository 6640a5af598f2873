#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/walls/BridgeDirectionFinder.hpp"
#include "engine/walls/tests/WallFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex::walls_test {
namespace {

ExPolygon with_hole(const Polygon& outer, Polygon hole) {
    std::reverse(hole.points.begin(), hole.points.end());
    return ExPolygon(outer, {hole});
}

double net_area(const Surfaces& surfaces) {
    double a = 0;
    for (const Surface& s : surfaces)
        a += s.expolygon.net_area();
    return a;
}

bool covers(const Surfaces& surfaces, Point p) {
    return std::any_of(surfaces.begin(), surfaces.end(),
                       [&p](const Surface& s) { return s.expolygon.contains_point(p, false); });
}

// The layer where a 4 mm hole starts over a 12 mm counterbore.
struct Counterbore : WallFixture {
    Surfaces surfaces{
        Surface(SurfaceType::Internal, with_hole(rectangle(0, 0, 30 * mm, 30 * mm),
                                                 rectangle(13 * mm, 13 * mm, 17 * mm, 17 * mm)))};
    Counterbore() {
        has_lower = true;
        lower = {with_hole(rectangle(0, 0, 30 * mm, 30 * mm),
                           rectangle(9 * mm, 9 * mm, 21 * mm, 21 * mm))};
    }
    void run(CounterboreHoleBridgingOption mode, int32_t spacing = 407080, int32_t width = 450000) {
        region.counterbore_hole_bridging.value = mode;
        PerimeterGenerator(input()).bridge_counterbore_holes(surfaces, spacing, width);
    }
};

// Partial bridging hands the fill two bridges beside the hole, anchored on
// the part, and leaves a slot as wide as the hole for the next layer; a
// sacrificial layer covers the counterbore hole and all. Either way the walls
// keep only the supported frame.
TEST(CounterboreBridging, ModesMoveTheBridgedRingToTheFill) {
    const Point hole_centre(15 * mm, 15 * mm), ring_corner(10 * mm, 10 * mm), frame(3 * mm, 3 * mm),
        anchor(8500000, 15 * mm);
    for (const auto mode : {chbPartiallyBridge, chbSacrificialLayer}) {
        Counterbore c;
        const double before = net_area(c.surfaces);
        c.run(mode);
        const Surfaces& fill = c.fill_surfaces.surfaces;
        for (const Surface& s : fill)
            EXPECT_EQ(s.surface_type, SurfaceType::Internal);
        EXPECT_TRUE(covers(fill, ring_corner)) << mode;
        EXPECT_FALSE(covers(c.surfaces, ring_corner)) << mode;
        EXPECT_TRUE(covers(c.surfaces, frame)) << mode;
        EXPECT_TRUE(covers(fill, anchor)) << mode << ": the bridge rests on the part";
        EXPECT_FALSE(covers(c.surfaces, anchor)) << mode;
        if (mode == chbSacrificialLayer) {
            ASSERT_EQ(fill.size(), 1u);
            EXPECT_TRUE(covers(fill, hole_centre));
            EXPECT_NEAR(net_area(fill), 196e12, 1e12) << "the counterbore and a 1 mm rim";
            EXPECT_NEAR(net_area(c.surfaces) + net_area(fill), 900e12, 1e12);
        } else {
            EXPECT_EQ(fill.size(), 2u);
            EXPECT_FALSE(covers(fill, hole_centre));
            // The slot: about the hole's width across the counterbore, less the hole.
            const double slot = before - net_area(c.surfaces) - net_area(fill);
            EXPECT_GT(slot, 15e12);
            EXPECT_LT(slot, 40e12);
        }
    }
}

TEST(CounterboreBridging, NothingChangesWithoutABridgeableOverhang) {
    const auto unchanged = [](const Counterbore& c, const char* what) {
        EXPECT_TRUE(c.fill_surfaces.surfaces.empty()) << what;
        ASSERT_EQ(c.surfaces.size(), 1u) << what;
        EXPECT_EQ(c.surfaces[0].expolygon.contour.points,
                  Counterbore().surfaces[0].expolygon.contour.points)
            << what;
        EXPECT_EQ(c.surfaces[0].expolygon.holes.size(), 1u) << what;
    };
    Counterbore none;
    none.run(chbNone);
    unchanged(none, "none");

    Counterbore first_layer;
    first_layer.has_lower = false;
    first_layer.run(chbSacrificialLayer);
    unchanged(first_layer, "first layer");

    for (const auto& [spacing, width] : {std::pair{0, 450000}, {-407080, 450000}, {407080, 0}}) {
        Counterbore unsized;
        unsized.run(chbPartiallyBridge, spacing, width);
        unchanged(unsized, "no spacing or width");
    }

    // Nothing below at all: no support, no anchors, no angle.
    Counterbore floating;
    floating.lower = {ExPolygon(rectangle(100 * mm, 100 * mm, 101 * mm, 101 * mm))};
    floating.run(chbPartiallyBridge);
    unchanged(floating, "floating");

    // A ledge narrower than twice the spacing vanishes in the opening.
    Counterbore ledge;
    ledge.lower = {with_hole(rectangle(0, 0, 30 * mm, 30 * mm),
                             rectangle(12700000, 12700000, 17300000, 17300000))};
    ledge.run(chbPartiallyBridge);
    unchanged(ledge, "ledge");
}

// A pin standing in a wide hole over a counterbore: the sacrificial layer
// pulls back 1 mm from it. Pulled back, the dumbbell-shaped pin falls into
// its two ends, each kept once with the pin's attributes and cut out of the
// layer.
TEST(CounterboreBridging, SacrificialLayerMakesRoomForWhatStandsInTheHole) {
    Counterbore c;
    c.surfaces = {
        Surface(SurfaceType::Internal, with_hole(rectangle(0, 0, 30 * mm, 30 * mm),
                                                 rectangle(10 * mm, 10 * mm, 20 * mm, 20 * mm)))};
    c.lower = {
        with_hole(rectangle(0, 0, 30 * mm, 30 * mm), rectangle(6 * mm, 6 * mm, 24 * mm, 24 * mm))};
    // Two 3.5 mm ends joined by a thin neck.
    const ExPolygon pin(Polygon({{11 * mm, 11 * mm},
                                 {14500000, 11 * mm},
                                 {14500000, 12500000},
                                 {15500000, 12500000},
                                 {15500000, 11 * mm},
                                 {19 * mm, 11 * mm},
                                 {19 * mm, 14500000},
                                 {15500000, 14500000},
                                 {15500000, 13 * mm},
                                 {14500000, 13 * mm},
                                 {14500000, 14500000},
                                 {11 * mm, 14500000}}));
    Surface pin_surface(SurfaceType::Internal, pin);
    pin_surface.extra_perimeters = 2;
    c.surfaces.push_back(pin_surface);
    c.run(chbSacrificialLayer);

    Surfaces pieces;
    for (const Surface& s : c.surfaces)
        if (s.extra_perimeters == 2)
            pieces.push_back(s);
    ASSERT_EQ(pieces.size(), 2u);
    for (const Surface& p : pieces) {
        // Each end 3.5 x 3.5 mm pulled back by 1 mm all round.
        EXPECT_NEAR(p.expolygon.net_area(), 1.5e12 * 1.5, 0.1e12);
    }
    ASSERT_EQ(c.fill_surfaces.surfaces.size(), 1u);
    const ExPolygon& layer = c.fill_surfaces.surfaces[0].expolygon;
    EXPECT_EQ(layer.holes.size(), 2u);
    EXPECT_TRUE(layer.contains_point({15 * mm, 17 * mm}, false)) << "covers the hole";
}

TEST(CounterboreBridging, FinderBridgesTheShortSpanOrOnlyThePreferredAngle) {
    // A 4 x 20 mm gap between two supports: bridged across its width.
    const ExPolygon gap(rectangle(10 * mm, 0, 14 * mm, 20 * mm));
    const ExPolygons sides{ExPolygon(rectangle(0, 0, 10 * mm, 20 * mm)),
                           ExPolygon(rectangle(14 * mm, 0, 24 * mm, 20 * mm))};
    BridgeDirectionFinder finder(gap, sides, 400000);
    EXPECT_TRUE(finder.covered_area(-1).empty()) << "no angle yet";
    ASSERT_TRUE(finder.find_angle(0));
    EXPECT_NEAR(finder.angle, 0, 0.02);
    const ExPolygons covered =
        clip_union_expolygons(finder.covered_area(-1), ops::FillRule::NonZero);
    ASSERT_EQ(covered.size(), 1u);
    for (const Point p :
         {Point(12 * mm, 10 * mm), Point(10100000, 500000), Point(13900000, 19500000)})
        EXPECT_TRUE(covered[0].contains_point(p, true)) << p.x << "," << p.y;

    BridgeDirectionFinder along(gap, sides, 400000);
    ASSERT_TRUE(along.find_angle(std::numbers::pi / 2))
        << "lines along the supports' edges rest on them";
    EXPECT_DOUBLE_EQ(along.angle, std::numbers::pi / 2) << "no other angle is tried";

    // Supports at opposite corners: nothing crosses horizontally from one to
    // the other, though a slanted bridge does.
    const ExPolygons corners{ExPolygon(rectangle(6 * mm, 16 * mm, 10 * mm, 20 * mm)),
                             ExPolygon(rectangle(14 * mm, 0, 18 * mm, 4 * mm))};
    BridgeDirectionFinder level(gap, corners, 400000);
    EXPECT_FALSE(level.find_angle(std::numbers::pi));
    EXPECT_TRUE(level.covered_area(-1).empty());
    BridgeDirectionFinder slanted(gap, corners, 400000);
    ASSERT_TRUE(slanted.find_angle(0));
    // Falling from the upper left to the lower right.
    EXPECT_GT(slanted.angle, std::numbers::pi / 2 + 0.05);
    EXPECT_LT(slanted.angle, std::numbers::pi - 0.05);
}

TEST(CounterboreBridging, CandidateAnglesHoldTheRasterAndTheOutlineDirections) {
    const ExPolygon slanted(Polygon({{0, 0}, {10 * mm, 3 * mm}, {10 * mm, 8 * mm}, {0, 5 * mm}}));
    BridgeDirectionFinder finder(slanted, {ExPolygon(rectangle(-5 * mm, -5 * mm, 0, 10 * mm))},
                                 400000);
    const std::vector<double> angles = finder.candidate_angles();
    EXPECT_TRUE(std::is_sorted(angles.begin(), angles.end()));
    EXPECT_EQ(angles.front(), 0);
    EXPECT_LT(angles.back(), std::numbers::pi - 0.0175) << "180 degrees is 0 again";
    const double edge = std::atan2(3.0, 10.0);
    EXPECT_TRUE(std::any_of(angles.begin(), angles.end(),
                            [edge](double a) { return std::abs(a - edge) < 1e-9; }));
    for (size_t i = 1; i < angles.size(); ++i)
        EXPECT_GE(angles[i] - angles[i - 1], 0.0175) << i;
}

TEST(CounterboreBridging, VerticalStripsTileTheRegion) {
    const Polygons strips = vertical_strips(ExPolygon(rectangle(0, 0, 4000, 1000)), 1000);
    ASSERT_EQ(strips.size(), 4u);
    for (const Polygon& s : strips) {
        const BoundingBox b = s.extents();
        EXPECT_EQ(b.max.x - b.min.x, 500);
        EXPECT_EQ(b.max.y - b.min.y, 1000);
    }
}

} // namespace
} // namespace Plyvex::walls_test
