// The monotone sweep triangulates exactly what lies left of its rings, on
// shapes that defeat ear clipping (combs, spirals, many holes, long straight
// runs), and refuses rings it cannot cut instead of returning bad triangles.
#include "facetweave/SweepTriangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "facetweave/EarClipping.h"
#include "facetweave/ExactOrient.h"

namespace {

using trimesh::dvec2;

struct SweepShape {
    std::string name;
    std::vector<dvec2> points;
    std::vector<std::vector<int>> rings;
};

std::vector<int> sweepAppendRing(SweepShape& s, const std::vector<dvec2>& corners) {
    std::vector<int> ring;
    for (const dvec2& p : corners) {
        ring.push_back(static_cast<int>(s.points.size()));
        s.points.push_back(p);
    }
    s.rings.push_back(ring);
    return ring;
}

// A straight back and teeth of height 9 over a base 1 high: every other
// corner reflex, the back's two corners fanned out to every tooth.
SweepShape sweepComb(int teeth) {
    SweepShape s{"comb of " + std::to_string(teeth), {}, {}};
    std::vector<dvec2> c{dvec2(0, 0), dvec2(teeth - 1, 0)};
    for (int x = teeth - 1; x >= 0; --x) {
        c.emplace_back(x, x % 2 == 0 ? 10.0 : 1.0);
    }
    sweepAppendRing(s, c);
    return s;
}

// A band winding outwards three times, counter-clockwise.
SweepShape sweepSpiral(int perArm) {
    SweepShape s{"spiral", {}, {}};
    std::vector<dvec2> c;
    for (int i = 0; i < perArm; ++i) {
        const double t = 6 * 3.141592653589793 * i / (perArm - 1);
        const double r = 1.4 + t / 6.283185307179586;
        c.emplace_back(r * std::cos(t), r * std::sin(t));
    }
    for (int i = perArm - 1; i >= 0; --i) {
        const double t = 6 * 3.141592653589793 * i / (perArm - 1);
        const double r = 1.0 + t / 6.283185307179586;
        c.emplace_back(r * std::cos(t), r * std::sin(t));
    }
    sweepAppendRing(s, c);
    return s;
}

// A square plate with a grid of diamond holes (clockwise), corners on the
// same rows and columns as each other and as the plate's points.
SweepShape sweepPlate(int holesPerSide) {
    SweepShape s{"plate with holes", {}, {}};
    const double side = 4.0 * holesPerSide;
    std::vector<dvec2> outer;
    for (int i = 0; i < holesPerSide * 4; ++i) {
        outer.emplace_back(i, 0); // collinear points along every side
    }
    for (int i = 0; i < holesPerSide * 4; ++i) {
        outer.emplace_back(side, i);
    }
    for (int i = holesPerSide * 4; i > 0; --i) {
        outer.emplace_back(i, side);
    }
    for (int i = holesPerSide * 4; i > 0; --i) {
        outer.emplace_back(0, i);
    }
    sweepAppendRing(s, outer);
    for (int i = 0; i < holesPerSide; ++i) {
        for (int j = 0; j < holesPerSide; ++j) {
            const double cx = 4.0 * i + 2.0;
            const double cy = 4.0 * j + 2.0;
            sweepAppendRing(
                s, {dvec2(cx, cy + 1), dvec2(cx + 1, cy), dvec2(cx, cy - 1), dvec2(cx - 1, cy)});
        }
    }
    return s;
}

// Two squares side by side, each with a square hole, given as one ring set:
// two outer rings at once.
SweepShape sweepTwoFrames() {
    SweepShape s{"two framed squares", {}, {}};
    for (double x0 : {0.0, 10.0}) {
        sweepAppendRing(s, {dvec2(x0, 0), dvec2(x0 + 6, 0), dvec2(x0 + 6, 6), dvec2(x0, 6)});
        sweepAppendRing(s,
                        {dvec2(x0 + 2, 2), dvec2(x0 + 2, 4), dvec2(x0 + 4, 4), dvec2(x0 + 4, 2)});
    }
    return s;
}

double sweepSignedArea(const std::vector<dvec2>& pts, const std::vector<int>& ring) {
    double a = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const dvec2& p = pts[ring[i]];
        const dvec2& q = pts[ring[(i + 1) % ring.size()]];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return 0.5 * a;
}

// Triangles that tile the region: all strictly counter-clockwise, n + 2h - 2c
// of them, the region's area, every ring edge used once in its direction and
// every other edge once each way.
void expectTiling(const SweepShape& s, const std::vector<facetweave::RingTriangle>& t,
                  int outerRings) {
    std::size_t corners = 0;
    double area = 0.0;
    std::map<std::pair<int, int>, int> uses;
    for (const auto& ring : s.rings) {
        corners += ring.size();
        area += sweepSignedArea(s.points, ring);
        for (std::size_t i = 0; i < ring.size(); ++i) {
            uses[{ring[i], ring[(i + 1) % ring.size()]}] += 0; // a ring edge
        }
    }
    const std::size_t holes = s.rings.size() - std::size_t(outerRings);
    EXPECT_EQ(t.size(), corners + 2 * holes - 2 * std::size_t(outerRings));
    double sum = 0.0;
    int inverted = 0;
    for (const auto& tri : t) {
        const dvec2& a = s.points[tri[0]];
        const dvec2& b = s.points[tri[1]];
        const dvec2& c = s.points[tri[2]];
        inverted += facetweave::orientSign(a, b, c) > 0 ? 0 : 1;
        sum += 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
        for (int k = 0; k < 3; ++k) {
            ++uses[{tri[k], tri[(k + 1) % 3]}];
        }
    }
    EXPECT_EQ(inverted, 0);
    EXPECT_NEAR(sum, area, 1e-9 * std::abs(area));
    int bad = 0;
    for (const auto& [edge, count] : uses) {
        const auto back = uses.find({edge.second, edge.first});
        const bool ringEdge = back == uses.end() || back->second == 0;
        bad += (ringEdge ? count != 1 : count != 1 || back->second != 1) ? 1 : 0;
    }
    EXPECT_EQ(bad, 0) << "edges not used once per side";
}

} // namespace

TEST(SweepTriangulation, TilesCombsSpiralsPlatesAndSeveralOuterRings) {
    const std::vector<std::pair<SweepShape, int>> cases{
        {sweepComb(401), 1}, {sweepSpiral(300), 1}, {sweepPlate(6), 1}, {sweepTwoFrames(), 2}};
    for (const auto& [shape, outer] : cases) {
        SCOPED_TRACE(shape.name);
        std::vector<facetweave::RingTriangle> t;
        ASSERT_TRUE(facetweave::sweepTriangulate(shape.points, shape.rings, t));
        expectTiling(shape, t, outer);
    }
}

// The ring entries through the public road: a large clockwise comb keeps its
// winding, and the plate's holes go through earClipWithHoles.
TEST(SweepTriangulation, LargeRingsThroughTheEarClippingEntries) {
    SweepShape comb = sweepComb(2001);
    std::vector<int> clockwise(comb.rings[0].rbegin(), comb.rings[0].rend());
    const auto t = facetweave::earClipRing(comb.points, clockwise, true);
    ASSERT_EQ(t.size(), clockwise.size() - 2);
    for (const auto& tri : t) {
        EXPECT_LT(
            facetweave::orientSign(comb.points[tri[0]], comb.points[tri[1]], comb.points[tri[2]]),
            0);
    }
    const SweepShape plate = sweepPlate(5);
    std::vector<facetweave::RingTriangle> out;
    ASSERT_TRUE(facetweave::earClipWithHoles(plate.points, plate.rings[0],
                                             {plate.rings.begin() + 1, plate.rings.end()}, out));
    expectTiling(plate, out, 1);
}

TEST(SweepTriangulation, RefusesCrossingTouchingAndFlatRings) {
    struct Refused {
        std::string name;
        SweepShape shape;
    };
    std::vector<Refused> cases;
    SweepShape bow{"", {}, {}};
    sweepAppendRing(bow, {dvec2(0, 0), dvec2(2, 2), dvec2(2, 0), dvec2(0, 2)});
    cases.push_back({"bow tie", bow});
    SweepShape crossing{"", {}, {}};
    sweepAppendRing(crossing, {dvec2(0, 0), dvec2(4, 0), dvec2(4, 4), dvec2(0, 4)});
    sweepAppendRing(crossing, {dvec2(3, 1), dvec2(3, 3), dvec2(5, 3), dvec2(5, 1)});
    cases.push_back({"hole across the border", crossing});
    SweepShape flat{"", {}, {}};
    sweepAppendRing(flat, {dvec2(0, 0), dvec2(1, 0), dvec2(2, 0)});
    cases.push_back({"three points on a line", flat});
    SweepShape twin{"", {}, {}};
    sweepAppendRing(twin, {dvec2(0, 0), dvec2(2, 0), dvec2(2, 0), dvec2(1, 1)});
    cases.push_back({"two numbers at one corner", twin});
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<facetweave::RingTriangle> t{{1, 2, 3}};
        EXPECT_FALSE(facetweave::sweepTriangulate(c.shape.points, c.shape.rings, t));
        EXPECT_TRUE(t.empty());
    }
}
