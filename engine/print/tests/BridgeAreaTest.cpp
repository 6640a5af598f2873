#include "engine/print/AnchoredBridgeArea.hpp"
#include "engine/print/BridgeAnchorDirection.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace Plyvex {
namespace {

using testing_support::mm;
constexpr double pi = std::numbers::pi;

Polygon box(double x0, double y0, double x1, double y1) {
    const auto s = [](double v) { return int32_t(v * mm); };
    return Polygon({{s(x0), s(y0)}, {s(x1), s(y0)}, {s(x1), s(y1)}, {s(x0), s(y1)}});
}

Line line(double x0, double y0, double x1, double y1) {
    return Line({int32_t(x0 * mm), int32_t(y0 * mm)}, {int32_t(x1 * mm), int32_t(y1 * mm)});
}

// 0.5 mm wide lines 0.45 mm apart.
const Flow bridge_flow(0.5f, 0.5f, 0.45f, 0.4f, true);
constexpr double sw = 0.5;

double area_mm2(const Polygons& p) {
    return polygons_signed_area(p) / (double(mm) * mm);
}

TEST(AnchoredBridgeArea, ReachesOneLineWidthPastTheNearestAnchors) {
    struct Case {
        const char* name;
        Lines anchors;
        double y0, y1; // expected reach along the bridge
    };
    const Case cases[] = {
        {"anchors on both sides",
         {line(-5, -2, 15, -2), line(-5, 6, 15, 6), line(-5, 9, 15, 9)},
         -2 - sw,
         6 + sw},
        // The scan lines span the anchors' box: a far vertical anchor
        // reaches below the area without crossing any scan line.
        {"anchor above only", {line(-5, 6, 15, 6), line(-5, -5, -5, 6)}, 0, 6 + sw},
    };
    for (const Case& c : cases) {
        const Polygons out =
            build_anchored_bridge_area({box(0, 0, 10, 4)}, c.anchors, bridge_flow, pi / 2);
        ASSERT_EQ(out.size(), 1u) << c.name;
        const BoundingBox b = extents_of_polygons(out);
        EXPECT_NEAR(b.min.y / double(mm), c.y0, 0.001) << c.name;
        EXPECT_NEAR(b.max.y / double(mm), c.y1, 0.001) << c.name;
        EXPECT_NEAR(b.min.x / double(mm), 0, 0.25) << c.name;
        EXPECT_NEAR(b.max.x / double(mm), 10, 0.25) << c.name;
        EXPECT_NEAR(area_mm2(out), 10 * (c.y1 - c.y0), 1.0) << c.name;
    }
}

TEST(AnchoredBridgeArea, BridgesAlongTheGivenDirection) {
    // The same bridge turned by a quarter: lines along x, anchors vertical.
    const Polygons out = build_anchored_bridge_area(
        {box(0, 0, 4, 10)}, {line(-2, -5, -2, 15), line(6, -5, 6, 15)}, bridge_flow, 0);
    const BoundingBox b = extents_of_polygons(out);
    EXPECT_NEAR(b.min.x / double(mm), -2 - sw, 0.001);
    EXPECT_NEAR(b.max.x / double(mm), 6 + sw, 0.001);
    EXPECT_NEAR(b.min.y / double(mm), 0, 0.25);
    EXPECT_NEAR(b.max.y / double(mm), 10, 0.25);
}

TEST(AnchoredBridgeArea, SectionsMeetingAtAnAnchorMergeAndGapsOpenCorners) {
    // Two pieces one above the other with an anchor between them: anchored,
    // their sections overlap and are traced as one strip.
    const Polygons merged = build_anchored_bridge_area(
        {box(0, 0, 5, 2), box(0, 3, 5, 5)},
        {line(-5, -1, 15, -1), line(-5, 2.5, 15, 2.5), line(-5, 7, 15, 7)}, bridge_flow, pi / 2);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_NEAR(area_mm2(merged), 5 * (8 + 2 * sw), 0.8);

    // A step of more than six spacings between neighbouring lines gets the
    // two corner points; the outline then has right angles only.
    // (The far vertical anchor only stretches the scan lines upwards.)
    const Polygons step = build_anchored_bridge_area({box(0, 0, 5, 2), box(5, 0, 10, 8)},
                                                     {line(-5, -1, 15, -1), line(-5, -1, -5, 12)},
                                                     bridge_flow, pi / 2);
    ASSERT_EQ(step.size(), 1u);
    EXPECT_NEAR(area_mm2(step), 5 * (3 + sw) + 5 * (9 + sw), 1.5);
}

TEST(AnchoredBridgeArea, DegenerateInputs) {
    EXPECT_TRUE(build_anchored_bridge_area({}, {line(0, 0, 1, 0)}, bridge_flow, 0).empty());
    // A flow without spacing lays no lines instead of dividing by zero.
    const Flow no_spacing(0.5f, 0.5f, 0.f, 0.4f, true);
    EXPECT_TRUE(build_anchored_bridge_area({box(0, 0, 1, 1)}, {line(-1, -1, 2, -1)}, no_spacing, 0)
                    .empty());
    // Narrower than one spacing: still one line, half a spacing in.
    const Polygons thin = build_anchored_bridge_area(
        {box(0, 0, 0.3, 4)}, {line(-5, -2, 15, -2), line(-5, 6, 15, 6)}, bridge_flow, pi / 2);
    ASSERT_EQ(thin.size(), 1u);
    EXPECT_NEAR(extents_of_polygons(thin).max.y / double(mm), 6 + sw, 0.001);
}

TEST(BridgeAnchorDirection, SquareToTheNearestAnchors) {
    const Polygons area{box(0, 0, 10, 4)};
    const Lines horizontal{line(-5, -1, 15, -1), line(-5, 5, 15, 5)};
    EXPECT_NEAR(dominant_anchor_direction(area, horizontal, ipLine), pi / 2, 1e-9);
    const Lines vertical{line(-1, -5, -1, 15), line(11, -5, 11, 15)};
    // Votes at pi and at 0 + pi... every direction lies in [pi/2, 3pi/2].
    EXPECT_NEAR(dominant_anchor_direction(area, vertical, ipLine), pi, 1e-9);
    EXPECT_NEAR(dominant_anchor_direction(area, horizontal, ipHilbertCurve), pi / 2 + pi / 4, 1e-9);
    EXPECT_NEAR(dominant_anchor_direction(area, horizontal, ipOctagramSpiral), pi / 2 + pi / 16,
                1e-9);
    // An outline shorter than 2 mm gives no sample.
    EXPECT_EQ(dominant_anchor_direction({box(0, 0, 0.4, 0.4)}, horizontal, ipLine), 0.001);
    EXPECT_EQ(dominant_anchor_direction(area, {}, ipLine), 0.001);
}

} // namespace
} // namespace Plyvex
