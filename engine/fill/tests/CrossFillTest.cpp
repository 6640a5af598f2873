// The cross curve and the quarter-cubic line sets.

#include "engine/fill/FillCross.hpp"
#include "engine/fill/FillQuarter.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/utils/Exception.hpp"
#include "interfaces/scrivo/KVLog.h"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <string>

namespace Plyvex {
namespace {

using test::clockwise;
using test::rectangle;
using test::rectangle_at;
using test::square_at;
using testing_support::mm;

// Sets the density alone and leaves the other parameters at their defaults. The quarter-cubic
// tests reach it through quarter_fill as well.
InfillParams cross_params(float density) {
    InfillParams p;
    p.density = density;
    return p;
}

// Spans 20 mm and is centred on the origin, so the 10 mm square filled below lies well inside the
// box that the curve is laid out for.
const BoundingBox cross_object_box(Point(-10 * mm, -10 * mm), Point(10 * mm, 10 * mm));

// The order of calls matters: fill_region before configure throws. After configure, a density that
// cannot be filled leaves the output empty without an exception.
TEST(CrossFill, FillsOnlyOnceConfigured) {
    FillCross fill;
    Polylines out;
    EXPECT_THROW(fill.fill_region(cross_params(0.2f), 1, {0.f, Point()},
                                  square_at(-5 * mm, -5 * mm, 10 * mm), out),
                 RuntimeError);
    fill.configure(cross_object_box, Point(), ipCross, 2250.f, 450.f);
    // NaN compares false with every number, so a test for density <= 0 would not catch it; it
    // needs its own case beside zero and the negative value. Because out is still empty after this
    // loop, the lines checked below can only come from the last call.
    for (float bad : {0.f, -1.f, std::numeric_limits<float>::quiet_NaN()}) {
        fill.fill_region(cross_params(bad), 1, {0.f, Point()}, square_at(-5 * mm, -5 * mm, 10 * mm),
                         out);
        EXPECT_TRUE(out.empty());
    }
    fill.fill_region(cross_params(0.2f), 1, {0.f, Point()}, square_at(-5 * mm, -5 * mm, 10 * mm),
                     out);
    ASSERT_FALSE(out.empty());
    for (const Polyline& line : out)
        for (const Point& p : line.points) {
            // 10 units are 10 nanometres here, slack for rounding when the curve is clipped to the
            // square.
            EXPECT_GE(p.x, -5 * mm - 10);
            EXPECT_LE(p.x, 5 * mm + 10);
        }
}

// The provider works in micrometres, so its box of 10000 each way matches the 20 mm object above.
// The flat pattern has to ignore z entirely, while the sliding one has to change with z and return
// to the same shape after two leg lengths.
TEST(CrossFill, FlatCurveIsTheSameAtEveryHeightAndTheSlidingOneRepeats) {
    const Cross::SierpinskiFillProvider provider(
        BoundingBox(Point(-10000, -10000), Point(10000, 10000)), 2250, 450);
    ASSERT_TRUE(provider.fill);
    ASSERT_FALSE(provider.fill->sequence().empty());
    const Polygon flat = provider.generate(ipCross, 0, 450, 0);
    ASSERT_GT(flat.points.size(), 16u);
    for (int32_t z : {200, 1234, 50000})
        EXPECT_EQ(provider.generate(ipCross, z, 450, 0), flat);

    // The sequence holds pointers to triangles in curve order. The first one serves as the sample
    // for the leg length, which is the distance from its apex to its first corner.
    const Cross::SierpinskiFill::Triangle& t = *provider.fill->sequence().front();
    const auto leg = int32_t(std::lround(
        std::hypot(double(t.apex.x - t.first_corner.x), double(t.apex.y - t.first_corner.y))));
    const Polygon at_z = provider.generate(ipCross3D, 300, 450, 0);
    // Half a leg is a quarter of the full period of two legs, so the curve must have moved by
    // then. Without this check a curve that never slides would pass the repeat test below.
    EXPECT_NE(at_z, provider.generate(ipCross3D, 300 + leg / 2, 450, 0));
    // The leg is rounded here: a few micrometres of slack.
    const Polygon later = provider.generate(ipCross3D, 300 + 2 * leg, 450, 0);
    // Equal sizes are asserted first because the loop indexes both curves with the same k.
    ASSERT_EQ(later.points.size(), at_z.points.size());
    for (size_t k = 0; k < at_z.points.size(); ++k) {
        EXPECT_NEAR(later.points[k].x, at_z.points[k].x, 4) << k;
        EXPECT_NEAR(later.points[k].y, at_z.points[k].y, 4) << k;
    }
}

// A line distance of zero or below and an object too small to subdivide must both be answered with
// a curve that has no length, not with a division by zero or an endless subdivision.
TEST(CrossFill, DegenerateSettingsGiveNoCurve) {
    const BoundingBox box(Point(-10000, -10000), Point(10000, 10000));
    for (int32_t distance : {0, -5})
        EXPECT_TRUE(Cross::SierpinskiFillProvider(box, distance, 450)
                        .generate(ipCross3D, 0, 450, 0)
                        .points.empty());
    // An object within one line distance: depth 0.
    const Cross::SierpinskiFillProvider tiny(BoundingBox(Point(0, 0), Point(100, 100)), 4600, 450);
    // The box is 100 wide against a distance of 4600. The sliding pattern then returns no points,
    // while the flat one may still return a single point, which draws nothing.
    EXPECT_TRUE(tiny.generate(ipCross3D, 100, 450, 0).points.empty());
    EXPECT_LE(tiny.generate(ipCross, 100, 450, 0).points.size(), 1u);
}

// Coordinates are converted to double before subtracting, since the difference of two 32-bit
// values may not fit in 32 bits.
double cross_distance(const Point& a, const Point& b) {
    return std::hypot(double(b.x) - a.x, double(b.y) - a.y);
}

// Distance of p from the line through a and b.
double cross_off_line(const Point& p, const Point& a, const Point& b) {
    // The cross product is twice the area of the triangle a, b, p; divided by the base length it
    // gives the height. For a (0,0), b (10,0) and p (3,4) that is 40 / 10 = 4. a and b must
    // differ, or the division is by zero.
    const double cross =
        (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
    return std::abs(cross) / cross_distance(a, b);
}

const Cross::SierpinskiFillProvider& cross_test_provider() {
    // Built on the first call and shared by the tests that follow, which only read it. It has to
    // stay const so that no test depends on another having run.
    static const Cross::SierpinskiFillProvider provider(
        BoundingBox(Point(-10000, -10000), Point(10000, 10000)), 2250, 450);
    return provider;
}

// Each triangle puts one vertex on one of its edges, and the height slides it along that edge. The
// vertex must stay on the edge and at least 225 from both ends for a width of 450, less the
// rounding slack of 2.
TEST(CrossFill, SlidingVerticesKeepHalfALineWidthFromEdgeEnds) {
    const Cross::SierpinskiFillProvider& provider = cross_test_provider();
    const std::list<Cross::SierpinskiFill::Triangle*>& sequence = provider.fill->sequence();
    ASSERT_GT(sequence.size(), 16u);
    const int32_t width = 450;
    // z = 0 and whole periods put the vertex at an edge end before the clamp.
    for (int32_t z : {0, 1, 113, 2250, 5000, -777, 123456}) {
        SCOPED_TRACE(z);
        const Polygon curve = provider.generate(ipCross3D, z, width, 0);
        // The curve has one point more than there are triangles, so indexing it with k while
        // walking the sequence stays in range.
        ASSERT_EQ(curve.points.size(), sequence.size() + 1);
        size_t k = 0;
        size_t checked = 0;
        for (const Cross::SierpinskiFill::Triangle* t : sequence) {
            const Point& p = curve.points[k++];
            // Selects the edge the vertex slides on: the one between the two corners when the
            // curve passes from hypotenuse to leg, otherwise the leg from apex to first corner.
            const bool across = t->crossing == Cross::SierpinskiFill::Crossing::HypotenuseToLeg;
            const Point& a = across ? t->first_corner : t->apex;
            const Point& b = across ? t->second_corner : t->first_corner;
            const double edge = cross_distance(a, b);
            // An edge no longer than the line width has no room for half a width at both ends, so
            // the rule cannot apply to it.
            if (edge <= width)
                continue;
            ++checked;
            // k was already advanced above, so the number printed on a failure is one higher than
            // the point's index.
            EXPECT_LE(cross_off_line(p, a, b), 2.) << k;
            // Truncation of the slid vector costs at most a unit or two.
            EXPECT_GE(cross_distance(p, a), width / 2 - 2) << k;
            EXPECT_GE(cross_distance(p, b), width / 2 - 2) << k;
        }
        // No edge may have been skipped; otherwise the distance checks could pass without testing
        // anything.
        EXPECT_EQ(checked, sequence.size());
    }
}

// Compares the same curve without and with pockets. A cut may be no longer than 141 or a third of
// either adjacent side, whichever is least: with sides of 300 and 900 the limit is 100, plus 1 for
// rounding.
TEST(CrossFill, PocketChamfersStayWithin141MicrometresAndAThirdOfEachSide) {
    const Cross::SierpinskiFillProvider& provider = cross_test_provider();
    for (int32_t z : {0, 700, 3100}) {
        SCOPED_TRACE(z);
        const Polygon sharp = provider.generate(ipCross3D, z, 450, 0);
        const Polygon pocketed = provider.generate(ipCross3D, z, 450, 200);
        ASSERT_GT(pocketed.points.size(), sharp.points.size());
        const size_t n = sharp.points.size();
        // j walks the pocketed curve while i walks the sharp one. A corner that was kept advances
        // j by one, a chamfered corner by two.
        size_t j = 0;
        size_t chamfers = 0;
        for (size_t i = 0; i < n; ++i) {
            ASSERT_LT(j, pocketed.points.size());
            const Point& p = sharp.points[i];
            if (pocketed.points[j] == p) {
                ++j;
                continue;
            }
            // A corner replaced by one point on each of its two sides.
            ASSERT_LT(j + 1, pocketed.points.size());
            // Neighbours wrap around the closed curve. Adding n before subtracting 1 keeps the
            // unsigned index from going below zero: i = 0 gives n - 1.
            const Point& before = sharp.points[(i + n - 1) % n];
            const Point& after = sharp.points[(i + 1) % n];
            const Point& in = pocketed.points[j];
            const Point& out = pocketed.points[j + 1];
            EXPECT_LE(cross_off_line(in, p, before), 1.5) << i;
            EXPECT_LE(cross_off_line(out, p, after), 1.5) << i;
            // Both cuts are measured against both sides, so a short side limits the cut on its
            // longer neighbour too.
            for (const Point* cut : {&in, &out}) {
                EXPECT_LE(cross_distance(*cut, p), 141. + 1.) << i;
                EXPECT_LE(cross_distance(*cut, p), cross_distance(p, before) / 3. + 1.) << i;
                EXPECT_LE(cross_distance(*cut, p), cross_distance(p, after) / 3. + 1.) << i;
            }
            ++chamfers;
            j += 2;
        }
        // Every pocketed point must have been matched, which rules out extra points at the end;
        // the count below then ensures that chamfers really occurred.
        EXPECT_EQ(j, pocketed.points.size());
        EXPECT_GT(chamfers, n / 4);
    }
}

TEST(CrossFill, RefinementStopsAfter999Passes) {
    // Must exist before the fills are constructed, because the refinement and its log message
    // happen in the constructor.
    scrivo::ScopedCapture log;
    // So dense that the errors pushed between neighbours are far beyond float
    // precision: a rounding remainder above the allowed error is pushed on
    // every pass, and the refinement never settles by itself.
    const Cross::UniformDensityProvider restless(1e5f);
    const Cross::SierpinskiFill fill(restless, BoundingBox(Point(0, 0), Point(8000, 8000)), 4, 450);
    EXPECT_EQ(fill.refinement_passes(), 999);
    // Has to be checked before the second fill is built, as both write to the same capture and the
    // settled one does log this text.
    EXPECT_FALSE(log.contains("Finished after"));

    // A settled refinement says after how many passes it finished.
    const Cross::UniformDensityProvider uniform(0.2f);
    const Cross::SierpinskiFill settled(uniform, BoundingBox(Point(0, 0), Point(8000, 8000)), 6,
                                        450);
    EXPECT_LT(settled.refinement_passes(), 999);
    EXPECT_TRUE(log.contains("Finished after " + std::to_string(settled.refinement_passes()) +
                             " iterations"));
}

// Builds a new filler for each call, so differences between two results come from the arguments
// alone. The distance is in micrometres, whereas the region uses units of a nanometre.
Polylines quarter_fill(InfillPattern pattern, const ExPolygon& region, int32_t z,
                       int32_t distance = 4500, float density = 0.2f) {
    FillQuarter fill;
    fill.configure(pattern, Point(10000, 10000), Point(0, 0), z, distance, 450);
    Polylines out;
    fill.fill_region(cross_params(density), 1, {0.f, Point()}, region, out);
    return out;
}

TEST(QuarterFill, TwoDirectionsMoveWithTheHeight) {
    const ExPolygon square = square_at(-8 * mm, -8 * mm, 16 * mm);
    const Polylines low = quarter_fill(ipQuarterCubic, square, 1000);
    ASSERT_GT(low.size(), 8u);
    EXPECT_NE(quarter_fill(ipQuarterCubic, square, 2000), low);
    // The tetrahedral pattern moves both directions in step, the cubic one
    // half a period apart.
    EXPECT_NE(quarter_fill(ipTetrahedral, square, 1000), low);
    for (const Polyline& line : low) {
        ASSERT_EQ(line.points.size(), 2u);
        // On a diagonal the x and y extents are equal in size; the sign of their product tells 45
        // from 135 degrees. The allowance of 2000 units is 2 micrometres.
        const Point d = line.points.back() - line.points.front();
        // 45 or 135 degrees, whatever the fill angle.
        EXPECT_NEAR(std::abs(double(d.x)), std::abs(double(d.y)), 2000.) << d.x << "," << d.y;
    }
    // A zero or negative distance and a zero or NaN density are rejected separately, each with the
    // other argument valid.
    EXPECT_TRUE(quarter_fill(ipQuarterCubic, square, 1000, 0).empty());
    EXPECT_TRUE(quarter_fill(ipQuarterCubic, square, 1000, -4500).empty());
    EXPECT_TRUE(quarter_fill(ipQuarterCubic, square, 1000, 4500, 0.f).empty());
    EXPECT_TRUE(
        quarter_fill(ipQuarterCubic, square, 1000, 4500, std::numeric_limits<float>::quiet_NaN())
            .empty());
}

TEST(QuarterFill, LinesAvoidHolesAndSlivers) {
    ExPolygon framed = square_at(-8 * mm, -8 * mm, 16 * mm);
    // The hole is turned clockwise, opposite to the outer contour, and leaves a frame 5 mm wide on
    // each side.
    framed.holes.push_back(clockwise(rectangle(-3 * mm, -3 * mm, 3 * mm, 3 * mm)));
    const Polylines lines = quarter_fill(ipQuarterCubic, framed, 1000);
    ASSERT_FALSE(lines.empty());
    for (const Polyline& line : lines)
        for (size_t k = 0; k + 1 < line.points.size(); ++k) {
            // The end points may lie exactly on the hole's border, so the middle of each segment
            // is tested instead; a segment spanning the hole from border to border has its middle
            // inside.
            const Point mid((line.points[k].x + line.points[k + 1].x) / 2,
                            (line.points[k].y + line.points[k + 1].y) / 2);
            EXPECT_FALSE(std::abs(mid.x) < 3 * mm - 10 && std::abs(mid.y) < 3 * mm - 10)
                << mid.x << "," << mid.y;
        }
    // 50 micrometres tall: every crossing pair is closer than a fifth of the width.
    EXPECT_TRUE(
        quarter_fill(ipQuarterCubic, rectangle_at(-8 * mm, 0, 16 * mm, 50000), 1000).empty());
}

} // namespace
} // namespace Plyvex
