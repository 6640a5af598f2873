#include "engine/fill/BoundaryGraph.hpp"
#include "engine/fill/Fill.hpp"
#include "engine/fill/FillLightning.hpp"
#include "engine/fill/tests/FixedLightningTrees.hpp"
#include "engine/fill/tests/StripesFill.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/PrintObject.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

using testing_support::mm;

ExPolygon square10() {
    return ExPolygon(Polygon({{0, 0}, {10 * mm, 0}, {10 * mm, 10 * mm}, {0, 10 * mm}}));
}

InfillParams anchors(double anchor_mm, double anchor_max_mm) {
    InfillParams p;
    p.anchor_length = float(anchor_mm);
    p.anchor_length_max = float(anchor_max_mm);
    return p;
}

double total_length(const Polylines& lines) {
    double l = 0;
    for (const Polyline& p : lines)
        l += p.total_length();
    return l;
}

// Two vertical lines 0.5 mm apart across the square: their ends lie 0.5 mm
// apart along the bottom and along the top edge.
Polylines two_lines() {
    return {Polyline({{2 * mm, 0}, {2 * mm, 10 * mm}}),
            Polyline({{2 * mm + mm / 2, 0}, {2 * mm + mm / 2, 10 * mm}})};
}

TEST(JoinInfillEnds, EndsWithinTheMaximumAreJoinedAlongTheBoundary) {
    Polylines out;
    Fill::join_infill_ends(two_lines(), square10(), out, 0.5, anchors(1, 1));
    ASSERT_EQ(out.size(), 1u);
    const Points& p = out.front().points;
    // The bottom ends are joined (they come first among the equally short
    // candidates); the top ends belong to one line now and are anchored 1 mm
    // outwards instead of being closed into a loop.
    EXPECT_NE(p.front(), p.back());
    EXPECT_NEAR(total_length(out), 20 * mm + mm / 2 + 2 * mm, 2);
    bool bottom_link = false;
    for (size_t i = 1; i < p.size(); ++i)
        bottom_link |= p[i - 1].y == 0 && p[i].y == 0;
    EXPECT_TRUE(bottom_link);
}

TEST(JoinInfillEnds, EndsBeyondTheMaximumGetShortAnchors) {
    Polylines out;
    Fill::join_infill_ends(two_lines(), square10(), out, 0.5, anchors(1, 0.4));
    ASSERT_EQ(out.size(), 2u);
    const Point other_end[2] = {{2 * mm + mm / 2, 0}, {2 * mm, 0}};
    for (size_t i = 0; i < 2; ++i) {
        // Each line gains one anchor at each end, none longer than the anchor
        // length and each stopping half a spacing (0.25 mm) before the other
        // line's end.
        const Polyline& line = out[i];
        EXPECT_GT(line.total_length(), 10 * mm);
        EXPECT_LE(line.total_length(), 12 * mm + 2);
        for (const Point& end : {line.points.front(), line.points.back()}) {
            if (end.y != 0)
                continue;
            EXPECT_GE(std::abs(end.x - other_end[i].x), mm / 4 - 1);
        }
    }
}

TEST(JoinInfillEnds, LinesThatCannotBeJoinedStayAsTheyAre) {
    struct Case {
        const char* name;
        Polylines lines;
    };
    const Case cases[] = {
        // Both ends of one line neighbour each other: joining would close it.
        {"ends of one line",
         {Polyline(
             {{2 * mm, 0}, {2 * mm, 5 * mm}, {2 * mm + mm / 2, 5 * mm}, {2 * mm + mm / 2, 0}})}},
        // More than 100 units off the boundary.
        {"floating line",
         {Polyline({{2 * mm, mm}, {2 * mm, 9 * mm}}), Polyline({{3 * mm, 101}, {3 * mm, 9 * mm}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polylines lines = c.lines;
        Polylines out{Polyline({{1, 1}, {2, 2}})};
        // No anchors: only joins could change the lines.
        Fill::join_infill_ends(std::move(lines), square10(), out, 0.5, anchors(0, 1));
        ASSERT_EQ(out.size(), c.lines.size() + 1);
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(out[i + 1].points, c.lines[i].points);
    }
}

TEST(JoinInfillEnds, EndsMeetingAtTheContoursFirstPoint) {
    // Both lines leave the square's first corner: whichever segment the two
    // ends land on, both are placed and the lines join there.
    Polylines lines{Polyline({{0, 0}, {3 * mm, 3 * mm}}), Polyline({{0, 0}, {3 * mm, mm}}),
                    Polyline({{0, 0}, {mm, 3 * mm}})};
    Polylines out;
    Fill::join_infill_ends(std::move(lines), square10(), out, 0.5, anchors(1, 1));
    EXPECT_LT(out.size(), 3u);
    double length = 0;
    for (const Polyline& p : out)
        length += p.total_length();
    EXPECT_GE(length, 2 * std::hypot(3., 1.) * mm + std::hypot(3., 3.) * mm - 3);
}

TEST(JoinInfillEnds, TheOnlyEndOnAHoleWrapsAlmostAround) {
    ExPolygon ring = square10();
    // A 2 x 2 mm hole, clockwise.
    ring.holes.push_back(
        Polygon({{4 * mm, 4 * mm}, {4 * mm, 6 * mm}, {6 * mm, 6 * mm}, {6 * mm, 4 * mm}}));
    Polylines lines{Polyline({{5 * mm, 0}, {5 * mm, 4 * mm}})};
    Polylines out;
    Fill::join_infill_ends(std::move(lines), ring, out, 0.5, anchors(1000, 1000));
    ASSERT_EQ(out.size(), 1u);
    // The hole end's anchor runs the hole's 8 mm less half a spacing; the
    // bottom end is alone on the contour and wraps 40 mm less 0.25 mm.
    EXPECT_NEAR(out.front().total_length(), 4 * mm + (8 * mm - mm / 4) + (40 * mm - mm / 4), 4);
}

TEST(JoinInfillEnds, BoundaryAlongALineMiddleIsNeverUsed) {
    // The first line runs 0.3 mm above the bottom edge (closer than 0.8
    // spacings): that edge is taken by the line itself. Its left end is
    // nearer to the second line's bottom end along the bottom edge (9.8 mm)
    // than to its top end along the left and top edges (12.2 mm), yet only
    // the long way round is free.
    const ExPolygon strip(Polygon({{0, 0}, {10 * mm, 0}, {10 * mm, 3 * mm}, {0, 3 * mm}}));
    Polylines lines{Polyline({{0, 3 * mm / 10}, {9 * mm, 3 * mm / 10}}),
                    Polyline({{9 * mm + mm / 2, 0}, {9 * mm + mm / 2, 3 * mm}})};
    Polylines out;
    Fill::join_infill_ends(std::move(lines), strip, out, 0.5, anchors(0, 100));
    ASSERT_EQ(out.size(), 1u);
    bool top_link = false;
    for (size_t i = 1; i < out.front().points.size(); ++i) {
        const Point& a = out.front().points[i - 1];
        const Point& b = out.front().points[i];
        EXPECT_FALSE(a.y == 0 && b.y == 0) << a.x << " " << b.x;
        top_link |= a.y == 3 * mm && b.y == 3 * mm;
    }
    EXPECT_TRUE(top_link);
}

TEST(JoinInfillEnds, JoinedLinesStayInsideTheRegion) {
    ExPolygon ring(Polygon({{0, 0}, {20 * mm, 0}, {20 * mm, 15 * mm}, {0, 15 * mm}}));
    ring.holes.push_back(
        Polygon({{5 * mm, 5 * mm}, {8 * mm, 11 * mm}, {13 * mm, 9 * mm}, {12 * mm, 4 * mm}}));
    for (float angle : {0.f, 0.7f}) {
        test::StripesFill stripes;
        stripes.spacing = 0.6;
        Polylines lines;
        stripes.fill_region({}, 1, {angle, Point()}, ring, lines);
        const size_t count = lines.size();
        const double length = total_length(lines);
        Polylines out;
        Fill::join_infill_ends(std::move(lines), ring, out, 0.6, anchors(2, 5));
        EXPECT_LT(out.size(), count);
        EXPECT_GT(total_length(out), length);
        EXPECT_TRUE(clip_diff_polylines(out, offset_to_expolygons(ring, 5.f)).empty()) << angle;
    }
}

TEST(CapsuleHit, PartOfASegmentNearAnotherSegment) {
    struct Case {
        Point p, q, a, b;
        double r;
        bool hit;
        double from, to;
    };
    const Case cases[] = {
        // Parallel at distance 1: inside from 0 to 10 along a 20-long segment.
        {{-5000, 1000}, {15000, 1000}, {0, 0}, {10000, 0}, 2000, true, 3268, 16732},
        {{-5000, 3000}, {15000, 3000}, {0, 0}, {10000, 0}, 2000, false, 0, 0},
        // Crossing the capsule at right angles.
        {{5000, -5000}, {5000, 5000}, {0, 0}, {10000, 0}, 1000, true, 4000, 6000},
        // A tiny boundary piece near a tiny line piece: the midpoints decide.
        {{0, 0}, {50, 0}, {0, 500}, {50, 500}, 600, true, 0, 50},
        {{0, 0}, {50, 0}, {0, 700}, {50, 700}, 600, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto hit = segment_hits_capsule(c.p, c.q, c.a, c.b, c.r);
        ASSERT_EQ(hit.has_value(), c.hit);
        if (hit) {
            EXPECT_NEAR(hit->first, c.from, 1);
            EXPECT_NEAR(hit->second, c.to, 1);
        }
    }
}

// Each layer's lightning trees given.
struct PerLayerTreesGenerator : FillLightning::TreeBuilder {
    std::vector<test::FixedTrees> layers;
    size_t layer_count() const override { return layers.size(); }
    const FillLightning::LayerTrees& trees_for_layer(size_t layer) const override {
        return layers.at(layer);
    }
};

TEST(LightningFiller, LinesOfTheLayersTreesJoinedOrChained) {
    PerLayerTreesGenerator generator;
    generator.layers.resize(2);
    generator.layers[1].lines = two_lines();
    FillLightning::Filler filler;
    filler.spacing = 0.5;
    const ExPolygon region = square10();
    struct Case {
        const char* name;
        const FillLightning::TreeBuilder* generator;
        uint64_t layer;
        double anchor_max;
        size_t expected;
    };
    const Case cases[] = {
        {"joined", &generator, 1, 1, 1},
        {"joins disabled: chained", &generator, 1, 0, 2},
        {"no trees on the layer", &generator, 0, 1, 0},
        {"past the tree layers", &generator, 2, 1, 0},
        {"no generator", nullptr, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filler.generator = c.generator;
        filler.layer_id = c.layer;
        Polylines out;
        filler.fill_region(anchors(1, c.anchor_max), 1, {0.f, Point()}, region, out);
        EXPECT_EQ(out.size(), c.expected);
    }
    // A single line is appended unchanged.
    generator.layers[0].lines = {Polyline({{mm, 0}, {mm, 5 * mm}})};
    filler.generator = &generator;
    filler.layer_id = 0;
    Polylines out;
    filler.fill_region(anchors(1, 1), 1, {0.f, Point()}, region, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.front().points, generator.layers[0].lines.front().points);
}

TEST(LightningFiller, GeneratorComesFromTheInstalledFactory) {
    const PrintObject object(nullptr);
    EXPECT_THROW(build_lightning_generator(object, [] {}), RuntimeError);
    FillLightning::set_generator_factory(
        [](const PrintObject&,
           const std::function<void()>& cancel) -> std::unique_ptr<FillLightning::TreeBuilder> {
            cancel();
            return std::make_unique<PerLayerTreesGenerator>();
        });
    bool asked = false;
    const auto built = build_lightning_generator(object, [&] { asked = true; });
    FillLightning::set_generator_factory(nullptr);
    EXPECT_TRUE(asked);
    EXPECT_NE(built, nullptr);
}

} // namespace
} // namespace Plyvex
