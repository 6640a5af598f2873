#include "engine/geometry/VoronoiDiagram.hpp"

#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace Plyvex {
namespace {

using BoostExactInt = boost::polygon::detail::extended_int<64>;

// Boost's integer rebuilt in ours from its 32-bit chunks, top first.
VoronoiExactInt from_boost(const BoostExactInt& value) {
    VoronoiExactInt result;
    for (size_t i = value.size(); i-- > 0;)
        result = result * (int64_t(1) << 32) + VoronoiExactInt(int64_t(value.chunks()[i]));
    return value.is_neg() ? -result : result;
}

// The same integer in both types, and where Boost's type holds it without a
// leading zero chunk, the same conversions to floating point.
void expect_same_value(const BoostExactInt& expected, const VoronoiExactInt& value,
                       const std::string& what) {
    EXPECT_TRUE((value - from_boost(expected)).is_zero()) << what;
    EXPECT_EQ(value.is_neg(), expected.is_neg()) << what;
    if (expected.size() > 0 && expected.chunks()[expected.size() - 1] == 0)
        return;
    EXPECT_EQ(value.p(), expected.p()) << what;
    EXPECT_EQ(value.d(), expected.d()) << what;
}

// Sums, differences and products as the exact predicates form them (up to
// hundreds of bits, signs mixed, results cancelling to zero), from edge values
// and random ones of every width up to 34 bits.
TEST(VoronoiExactInt, ArithmeticGivesBoostsIntegers) {
    // Coordinates and the widest differences and sums of two of them.
    const std::vector<int64_t> edges = {0,
                                        1,
                                        -1,
                                        std::numeric_limits<int32_t>::max(),
                                        std::numeric_limits<int32_t>::min(),
                                        (int64_t(1) << 32) - 1,
                                        -(int64_t(1) << 32) + 1,
                                        -(int64_t(1) << 32)};
    testing_support::SplitMix random(5);
    const auto draw = [&](size_t i) {
        if (i < edges.size() * edges.size())
            return edges[i % edges.size()];
        return int64_t(random.next()) >> (30 + random.next() % 34);
    };
    for (size_t i = 0; i < 20000; ++i) {
        const int64_t a = draw(i), b = draw(i / edges.size()), c = draw(i + 3), d = draw(i + 7);
        const BoostExactInt ba(a), bb(b), bc(c), bd(d);
        const VoronoiExactInt va(a), vb(b), vc(c), vd(d);
        const BoostExactInt b1 = ba * bb - bc * bd;
        const VoronoiExactInt v1 = va * vb - vc * vd;
        const BoostExactInt b2 = (b1 * b1 + ba) * (bc - bb * bd) - b1 * 2;
        const VoronoiExactInt v2 = (v1 * v1 + va) * (vc - vb * vd) - v1 * 2;
        const BoostExactInt b3 = b2 * b2 * b1 - (b2 * b2 * b1 + bd);
        const VoronoiExactInt v3 = v2 * v2 * v1 - (v2 * v2 * v1 + vd);
        const std::string at = " at " + std::to_string(i);
        expect_same_value(b1, v1, "ab - cd" + at);
        expect_same_value(b2, v2, "(s^2 + a)(c - bd) - 2s" + at);
        expect_same_value(b3, v3, "t^2 s - (t^2 s + d)" + at);
        expect_same_value(-b2 + ba - ba, -v2 + va - va, "-t + a - a" + at);
        expect_same_value(ba - ba, va - va, "a - a" + at);
        if (HasFailure())
            return;
    }
    // Sums of two-limb values that carry into a third limb, and differences
    // of such values, of both signs.
    const int64_t big = std::numeric_limits<int64_t>::max();
    for (const int64_t k : {1, 2, 3, 4, -4, -3})
        for (const int64_t j : {4, 3, -4, 1}) {
            const BoostExactInt bx = BoostExactInt(big) * BoostExactInt(big) * BoostExactInt(k);
            const BoostExactInt by = BoostExactInt(big) * BoostExactInt(big) * BoostExactInt(j);
            const VoronoiExactInt vx = VoronoiExactInt(big) * VoronoiExactInt(big) * k;
            const VoronoiExactInt vy = VoronoiExactInt(big) * VoronoiExactInt(big) * j;
            const std::string at = " at " + std::to_string(k) + ", " + std::to_string(j);
            expect_same_value(bx + by, vx + vy, "x + y" + at);
            expect_same_value(bx - by, vx - vy, "x - y" + at);
            expect_same_value(by - bx + BoostExactInt(k), vy - vx + VoronoiExactInt(k),
                              "y - x" + at);
        }
}

// Sums of integers times square roots, two to four terms, against Boost's
// generic evaluator over its own types: the same value to the last bit.
// Terms are drawn to cancel nearly or exactly as often as not (square roots
// of squares with matched factors), so every branch of each sum is taken.
TEST(VoronoiExactInt, SquareRootSumsAreBoosts) {
    using BoostFpt = boost::polygon::detail::extended_exponent_fpt<double>;
    boost::polygon::detail::robust_sqrt_expr<BoostExactInt, BoostFpt,
                                             boost::polygon::detail::type_converter_efpt>
        boosts;
    boost::polygon::detail::robust_sqrt_expr<VoronoiExactInt, VoronoiExtendedDouble,
                                             VoronoiToExtendedDouble>
        ours;
    testing_support::SplitMix random(41);
    const auto wide = [&](int bits) { return int64_t(random.next() >> (64 - bits)); };
    size_t cancelling = 0;
    for (int i = 0; i < 20000; ++i) {
        int64_t a[4], b[4];
        for (int k = 0; k < 4; ++k) {
            a[k] = wide(2 + int(random.below(40)));
            b[k] = 1 + wide(2 + int(random.below(40)));
            if (random.below(2) == 0)
                a[k] = -a[k];
        }
        // a0 sqrt(s^2) + a1 sqrt(t^2) with a0 s = -a1 t, give or take a unit.
        for (int k = 0; k + 1 < 4 && i % 3 != 0; k += 2) {
            const int64_t s = 1 + wide(20), t = 1 + wide(20), f = 1 + wide(18);
            b[k] = s * s;
            b[k + 1] = t * t;
            a[k] = t * f;
            a[k + 1] = -s * f + (i % 5 == 0 ? 0 : int64_t(random.below(3)) - 1);
            cancelling += i % 5 == 0;
        }
        BoostExactInt ba[4], bb[4];
        VoronoiExactInt va[4], vb[4];
        for (int k = 0; k < 4; ++k) {
            ba[k] = BoostExactInt(a[k]);
            bb[k] = BoostExactInt(b[k]);
            va[k] = VoronoiExactInt(a[k]);
            vb[k] = VoronoiExactInt(b[k]);
        }
        const std::string at = " at " + std::to_string(i);
        EXPECT_EQ(ours.eval1(va, vb).d(), boosts.eval1(ba, bb).d()) << "one term" << at;
        EXPECT_EQ(ours.eval2(va, vb).d(), boosts.eval2(ba, bb).d()) << "two terms" << at;
        EXPECT_EQ(ours.eval3(va, vb).d(), boosts.eval3(ba, bb).d()) << "three terms" << at;
        EXPECT_EQ(ours.eval4(va, vb).d(), boosts.eval4(ba, bb).d()) << "four terms" << at;
        if (HasFailure())
            return;
    }
    EXPECT_GT(cancelling, 1000u);
}

// Finely divided outlines make the builder fall back to exact arithmetic:
// the diagram is the one Boost's own type gives, vertex for vertex.
TEST(VoronoiExactInt, DiagramsAreBoostsOwn) {
    Lines lines;
    const auto ring = [&](double radius, int count, double wobble) {
        Points points;
        for (int i = 0; i < count; ++i) {
            const double a = 2 * std::numbers::pi * i / count;
            const double r = radius + wobble * ((i * 7919) % 13);
            points.emplace_back(int32_t(std::lround(r * std::cos(a))),
                                int32_t(std::lround(r * std::sin(a))));
        }
        for (size_t i = 0; i < points.size(); ++i)
            lines.emplace_back(points[i], points[(i + 1) % points.size()]);
    };
    ring(20e6, 3000, 0);
    ring(12e6, 1500, 3);
    // Nearly collinear pieces of a straight edge, 1 nm off the line.
    for (int i = 0; i < 200; ++i)
        lines.emplace_back(Point(-5'000'000 + i * 50'000, 1'000 * (i % 2)),
                           Point(-5'000'000 + (i + 1) * 50'000, 1'000 * ((i + 1) % 2)));
    VoronoiDiagram expected, diagram;
    boost::polygon::construct_voronoi(lines.begin(), lines.end(), &expected);
    // Boost's predicates throughout, on our integers.
    boost::polygon::voronoi_builder<int32_t, VoronoiExactTraits> builder;
    boost::polygon::insert(lines.begin(), lines.end(), &builder);
    builder.construct(&diagram);
    ASSERT_EQ(diagram.vertices().size(), expected.vertices().size());
    ASSERT_EQ(diagram.edges().size(), expected.edges().size());
    ASSERT_EQ(diagram.cells().size(), expected.cells().size());
    for (size_t i = 0; i < expected.vertices().size(); ++i) {
        ASSERT_EQ(diagram.vertices()[i].x(), expected.vertices()[i].x()) << "vertex " << i;
        ASSERT_EQ(diagram.vertices()[i].y(), expected.vertices()[i].y()) << "vertex " << i;
    }
    for (size_t i = 0; i < expected.edges().size(); ++i) {
        const auto& e = expected.edges()[i];
        const auto& d = diagram.edges()[i];
        ASSERT_EQ(d.cell()->source_index(), e.cell()->source_index()) << "edge " << i;
        ASSERT_EQ(d.vertex0() == nullptr, e.vertex0() == nullptr) << "edge " << i;
    }
}

} // namespace
} // namespace Plyvex
