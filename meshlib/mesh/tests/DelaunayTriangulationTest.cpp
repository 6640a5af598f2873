/*
 * Tests a Delaunay triangulation and the chi-shape outline on flat coordinate lists x0, y0, x1, y1
 * and so on, where point k is the pair at 2k and 2k + 1. Triangles are runs of three in corners,
 * and twins links half-edges by the same positions. Results are held against properties worked out
 * here: orientation from cross, the empty circle from a circumcentre, the hull from a scan over
 * point pairs. Triangles and outlines are expected clockwise with y up, so their signed areas are
 * negative, and an outline repeats its first point at the end.
 */
#include "facetweave/DelaunayTriangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/SplitMix.hpp"

using facetweave::chiShape;
using facetweave::DelaunayTriangulation;

namespace {

using Coords = std::vector<double>;

// Twice the signed area of a, b, c: positive when c lies left of the line from a to b. For (0,0),
// (4,0), (1,2) it is 4 * 2 - 0 * 1 = 8.
double cross(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool segmentsCross(const Coords& r, std::size_t i, std::size_t j) {
    const double ax = r[2 * i], ay = r[2 * i + 1], bx = r[2 * i + 2], by = r[2 * i + 3];
    const double cx = r[2 * j], cy = r[2 * j + 1], dx = r[2 * j + 2], dy = r[2 * j + 3];
    const double d1 = cross(ax, ay, bx, by, cx, cy);
    const double d2 = cross(ax, ay, bx, by, dx, dy);
    const double d3 = cross(cx, cy, dx, dy, ax, ay);
    const double d4 = cross(cx, cy, dx, dy, bx, by);
    // The ends of each segment must lie on different sides of the other's line. A zero means an
    // end on that line and counts as meeting, so an outline that merely touches itself is not
    // simple.
    return ((d1 > 0) != (d2 > 0) || d1 == 0 || d2 == 0) &&
           ((d3 > 0) != (d4 > 0) || d3 == 0 || d4 == 0);
}

// A closed ring (first point repeated) is simple when no two non-adjacent
// edges meet and no point repeats.
bool isSimpleRing(const Coords& ring) {
    const std::size_t m = ring.size() / 2 - 1; // edges
    std::set<std::pair<double, double>> seen;
    for (std::size_t i = 0; i < m; ++i) {
        if (!seen.insert({ring[2 * i], ring[2 * i + 1]}).second) {
            return false;
        }
    }
    for (std::size_t i = 0; i < m; ++i) {
        // Edge i + 1 shares a point with edge i, so the pairs start at i + 2; the first and last
        // edges share the closing point and are passed over too.
        for (std::size_t j = i + 2; j < m; ++j) {
            if (i == 0 && j == m - 1) {
                continue;
            }
            if (segmentsCross(ring, i, j)) {
                return false;
            }
        }
    }
    return true;
}

double signedArea(const Coords& ring) {
    double s = 0;
    // The ring repeats its first point, so the closing edge is in the sum without wrapping round.
    // Writing the bound as i + 3 keeps an empty ring from underflowing.
    for (std::size_t i = 0; i + 3 < ring.size(); i += 2) {
        s += ring[i] * ring[i + 3] - ring[i + 2] * ring[i + 1];
    }
    return s / 2;
}

Coords randomPoints(std::uint64_t seed, std::size_t n) {
    testing_support::SplitMix rng(seed);
    Coords c;
    for (std::size_t i = 0; i < 2 * n; ++i) {
        // Rounding down to tenths makes equal points possible, so the tests that need a point
        // count collect the distinct pairs instead of relying on n.
        c.push_back(std::floor(rng.unit() * 1000.0) / 10.0);
    }
    return c;
}

} // namespace

TEST(DelaunayTriangulation, ThreePointsGiveOneClockwiseTriangleFromTheCentralSeed) {
    // Bounding-box centre (2, 1.5): point 2 is nearest, point 0 nearest to it.
    const Coords pts{0, 0, 4, 0, 1, 2};
    DelaunayTriangulation dt(pts);
    ASSERT_EQ(dt.corners.size(), 3u);
    EXPECT_EQ(dt.corners[0], 2u);
    const auto o = [&](std::size_t k) { return dt.corners[k]; };
    // Clockwise with y up: negative signed area.
    EXPECT_LT(cross(pts[2 * o(0)], pts[2 * o(0) + 1], pts[2 * o(1)], pts[2 * o(1) + 1],
                    pts[2 * o(2)], pts[2 * o(2) + 1]),
              0.0);
    EXPECT_EQ(dt.boundaryPoints().size(), 4u);
    EXPECT_EQ(dt.boundaryPoints().front(), dt.boundaryPoints().back());
}

TEST(DelaunayTriangulation, DegenerateOrNonFiniteInputIsRejected) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Coords> cases{{},
                                    {0, 0, 1, 1},
                                    {0, 0, 1, 1, 2, 2},
                                    {3, 3, 3, 3, 3, 3},
                                    {0, 0, 1, 0, nan, 1},
                                    {0, 0, 1, 0, 0, inf}};
    for (const Coords& c : cases) {
        try {
            DelaunayTriangulation dt(c);
            ADD_FAILURE() << "accepted " << c.size() / 2 << " points";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "not triangulation");
        }
    }
}

TEST(DelaunayTriangulation, DuplicatesAddNoTriangles) {
    // Four corners and one inner point give 2 * 5 - 4 - 2 = 4 triangles. The second copy has new
    // indices at the same places and must not change that.
    const Coords square{0, 0, 2, 0, 2, 2, 0, 2, 1, 0.5};
    Coords doubled = square;
    doubled.insert(doubled.end(), square.begin(), square.end());
    EXPECT_EQ(DelaunayTriangulation(square).corners.size(),
              DelaunayTriangulation(doubled).corners.size());
}

TEST(DelaunayTriangulation, RandomPointsSatisfyTheEmptyCircleRule) {
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        const Coords pts = randomPoints(seed, 300);
        DelaunayTriangulation dt(pts);
        const std::size_t hull = dt.boundaryPoints().size() - 1;
        std::set<std::pair<double, double>> distinct;
        for (std::size_t i = 0; i < pts.size(); i += 2) {
            distinct.insert({pts[i], pts[i + 1]});
        }
        // Euler: 2n - h - 2 triangles (no collinear hull points in general).
        EXPECT_LE(dt.corners.size() / 3, 2 * distinct.size() - hull - 2);
        for (std::size_t t = 0; t < dt.corners.size(); t += 3) {
            const double ax = pts[2 * dt.corners[t]], ay = pts[2 * dt.corners[t] + 1];
            const double bx = pts[2 * dt.corners[t + 1]], by = pts[2 * dt.corners[t + 1] + 1];
            const double cx = pts[2 * dt.corners[t + 2]], cy = pts[2 * dt.corners[t + 2] + 1];
            ASSERT_LE(cross(ax, ay, bx, by, cx, cy), 0.0) << "triangle " << t / 3;
            // d is twice cross(a, b, c), and the next lines are the usual circumcentre formula.
            // The sign of d cancels, so clockwise triangles need no special care.
            const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
            const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) +
                               (cx * cx + cy * cy) * (ay - by)) /
                              d;
            const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) +
                               (cx * cx + cy * cy) * (bx - ax)) /
                              d;
            const double r = std::hypot(ax - ux, ay - uy);
            // The triangle's own corners are in this loop at distance r, so rounding needs slack.
            // It grows with the radius because thin triangles have huge circles: r = 50 allows
            // about 5.1e-5.
            for (std::size_t p = 0; p < pts.size(); p += 2) {
                ASSERT_GE(std::hypot(pts[p] - ux, pts[p + 1] - uy), r - 1e-6 * (1 + r))
                    << "seed " << seed << " triangle " << t / 3;
            }
        }
        // Twins are mutual and run the other way.
        for (std::size_t e = 0; e < dt.twins.size(); ++e) {
            const std::size_t t = dt.twins[e];
            if (t == DelaunayTriangulation::kNone) {
                continue;
            }
            ASSERT_EQ(dt.twins[t], e);
            // The twin starts where e ends; as the loop visits both halves, the other end is
            // checked too.
            EXPECT_EQ(dt.corners[t], dt.corners[DelaunayTriangulation::nextEdge(e)]);
        }
    }
}

TEST(ChiShape, RatioOutsideTheUnitRangeIsRejectedFirst) {
    // NaN fails every ordered comparison, so a range check written as chi < 0 || chi > 1 would let
    // it through. The exception type tells the checks apart: rejected points raise runtime_error,
    // which is not an invalid_argument.
    for (double chi : {-0.1, 1.1, std::numeric_limits<double>::quiet_NaN()}) {
        // The points would fail too: the ratio is checked before them.
        EXPECT_THROW(chiShape({}, chi), std::invalid_argument) << chi;
    }
    EXPECT_NO_THROW(chiShape({0, 0, 1, 0, 0, 1}, 0.0));
    EXPECT_NO_THROW(chiShape({0, 0, 1, 0, 0, 1}, 1.0));
}

TEST(ChiShape, RatioOneGivesTheConvexHullClockwise) {
    const Coords pts = randomPoints(42, 200);
    const Coords ring = chiShape(pts, 1.0);
    // Reference hull by gift wrapping over the distinct points.
    std::set<std::pair<double, double>> distinct;
    for (std::size_t i = 0; i < pts.size(); i += 2) {
        distinct.insert({pts[i], pts[i + 1]});
    }
    std::vector<std::pair<double, double>> p(distinct.begin(), distinct.end());
    std::set<std::pair<double, double>> hull;
    for (const auto& a : p) {
        for (const auto& b : p) {
            if (a == b) {
                continue;
            }
            // An ordered pair with no point strictly to its left is a clockwise hull edge. Points
            // on the edge's own line give 0 and do not disqualify it, so collinear boundary points
            // land in the reference too.
            bool allRight = true;
            for (const auto& c : p) {
                if (cross(a.first, a.second, b.first, b.second, c.first, c.second) > 0) {
                    allRight = false;
                    break;
                }
            }
            if (allRight) {
                hull.insert(a);
                hull.insert(b);
            }
        }
    }
    std::set<std::pair<double, double>> got;
    for (std::size_t i = 0; i + 2 < ring.size(); i += 2) {
        got.insert({ring[i], ring[i + 1]});
        // Every hull corner of the result lies on the reference hull.
        EXPECT_TRUE(hull.count({ring[i], ring[i + 1]}) == 1);
    }
    EXPECT_LT(signedArea(ring), 0.0);
    EXPECT_EQ(ring[0], ring[ring.size() - 2]);
    EXPECT_EQ(ring[1], ring.back());
    EXPECT_TRUE(isSimpleRing(ring));
}

TEST(ChiShape, OutlineIsSimpleForEveryRatio) {
    for (std::uint64_t seed = 7; seed < 17; ++seed) {
        const Coords pts = randomPoints(seed, 150);
        double previousArea = std::numeric_limits<double>::infinity();
        for (int k = 0; k <= 10; ++k) {
            const Coords ring = chiShape(pts, k / 10.0);
            ASSERT_TRUE(isSimpleRing(ring)) << "seed " << seed << " chi " << k / 10.0;
            // A larger ratio peels less, so the (negative) area never shrinks in size.
            EXPECT_LE(signedArea(ring), previousArea + 1e-9);
            previousArea = signedArea(ring);
        }
    }
}

TEST(ChiShape, EqualHullEdgesPeelNothing) {
    // The hull edges are all 2 long. Peeling one would bring the centre into the outline and give
    // 12 numbers instead of 10.
    const Coords pts{0, 0, 2, 0, 2, 2, 0, 2, 1, 1};
    for (double chi : {0.0, 0.5, 1.0}) {
        EXPECT_EQ(chiShape(pts, chi).size(), 10u) << chi; // 4 corners + closing point
    }
}
