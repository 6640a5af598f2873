/*
 * Checks path simplification and the matching of ring points and edges to sixty-degree sectors,
 * both on integer coordinates. The simplify tests pass a copy of each path through a PolygonRef
 * and compare the exact points left. The sector tests build rings from angles, or clip one with
 * Clipper, and hand them to classifyRingSectors, which fills four maps: point to corner, corner to
 * point, edge to side and side to edge. The first and third maps mark an unmatched point or edge
 * with -1, while the two reverse maps leave it out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "facetweave/PolygonRef.h"
#include "facetweave/RingSectors.h"

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

namespace {

// PolygonRef edits the path it refers to in place, so p is taken by value and the const table
// entry stays intact for the comparison.
Path simplified(Path p, std::int64_t minLenSq, std::int64_t maxDevSq) {
    facetweave::PolygonRef(p).simplify(minLenSq, maxDevSq);
    return p;
}

// Rounding moves points slightly off the circle: 60 degrees at radius 1000 gives (500, 866), about
// 999.98 from the origin. Code that compares distances on such rings needs a tolerance.
Path ringAt(double radius, std::initializer_list<double> degrees) {
    Path p;
    for (const double d : degrees) {
        const double a = d * M_PI / 180.0;
        p.emplace_back(std::llround(radius * std::cos(a)), std::llround(radius * std::sin(a)));
    }
    return p;
}

} // namespace

TEST(PathSimplify, TableOfPaths) {
    struct Case {
        const char* name;
        Path in;
        // Both limits are squared lengths: 100 and 25 mean 10 and 5 units.
        std::int64_t minLenSq, maxDevSq;
        Path out;
    };
    const Path square5{{0, 0}, {1000, 0}, {2000, 0}, {2000, 2000}, {0, 2000}};
    // Long and short segments follow different limits. Beside long sides a point 15 units off goes
    // although 15 squared, 225, exceeds maxDevSq, and one 25 units off stays. In the last two
    // cases the segments to (25, 30) have squared length 1525, below 10000, so maxDevSq decides:
    // the deviation squared is 900, which passes 2500 but not 100.
    const std::vector<Case> cases{
        {"empty stays empty", {}, 100, 25, {}},
        {"two points collapse", {{0, 0}, {5000, 0}}, 100, 25, {}},
        {"three points stay, even collinear",
         {{0, 0}, {10, 0}, {20, 0}},
         100,
         25,
         {{0, 0}, {10, 0}, {20, 0}}},
        {"point on a side dropped", square5, 100, 25, {{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}}},
        {"repeated point dropped",
         {{0, 0}, {0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}},
         100,
         25,
         {{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}}},
        {"within 20 units of the line dropped",
         {{0, 0}, {1000, 15}, {2000, 0}, {2000, 2000}, {0, 2000}},
         100,
         25,
         {{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}}},
        {"25 units off a long side kept",
         {{0, 0}, {1000, 25}, {2000, 0}, {2000, 2000}, {0, 2000}},
         100,
         25,
         {{0, 0}, {1000, 25}, {2000, 0}, {2000, 2000}, {0, 2000}}},
        {"short segments within the deviation dropped",
         {{0, 0}, {25, 30}, {50, 0}, {50, 2000}, {0, 2000}},
         10000,
         2500,
         {{0, 0}, {50, 0}, {50, 2000}, {0, 2000}}},
        {"short segments past the deviation kept",
         {{0, 0}, {25, 30}, {50, 0}, {50, 2000}, {0, 2000}},
         10000,
         100,
         {{0, 0}, {25, 30}, {50, 0}, {50, 2000}, {0, 2000}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(simplified(c.in, c.minLenSq, c.maxDevSq), c.out) << c.name;
    }
}

TEST(PathSimplify, LargeCoordinatesDoNotOverflow) {
    // A 400 m square in 0.1 um units: squared doubled areas pass 64 bits.
    const ClipperLib::cInt s = 4'000'000'000LL;
    // Even s * s is 1.6e19, above the signed 64-bit maximum of about 9.2e18. The midpoint (s / 2,
    // 0) must still be recognised as lying on its side and the four corners must stay.
    const Path p{{0, 0}, {s / 2, 0}, {s, 0}, {s, s}, {0, s}};
    EXPECT_EQ(simplified(p, 100, 25), (Path{{0, 0}, {s, 0}, {s, s}, {0, s}}));
}

TEST(RingSectors, HexagonAboutItsCentreGetsSectorsInAngleOrder) {
    const Path hexagon = ringAt(1000, {0, 60, 120, 180, 240, 300});
    const Path reference = ringAt(500, {0, 60, 120, 180, 240, 300});
    // The stale entry 9 to 9 must be gone afterwards; the size check at the end of the test would
    // count it.
    std::vector<std::map<int, int>> maps{{{9, 9}}};
    facetweave::classifyRingSectors({hexagon}, reference, 0.1, 0.0001, maps);
    ASSERT_EQ(maps.size(), 4u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(maps[0].at(k), k);
        EXPECT_EQ(maps[1].at(k), k);
        EXPECT_EQ(maps[2].at(k), k);
        EXPECT_EQ(maps[3].at(k), k);
    }
    EXPECT_EQ(maps[0].size(), 6u);
}

// Sectors are centred on multiples of 60 degrees, whatever the reference's corner count: 29
// degrees falls in sector 0, 31 in sector 1, and 270 in sector 5 although this reference has four
// corners.
TEST(RingSectors, AnglesDistancesInsidePointsAndSecondRings) {
    const Path reference = ringAt(500, {0, 90, 180, 270});
    // 0 deg, 29 deg, 31 deg, 2 units too far, strictly inside the reference.
    Path ring = ringAt(1000, {0, 29, 31});
    ring.emplace_back(0, -1002);
    ring.emplace_back(10, 10);
    const Path second{{-1000, 0}, {0, 1000}, {0, -1000}, {-10, 0}, {0, 0}, {3, 3}, {1000, 0}};
    std::vector<std::map<int, int>> maps;
    facetweave::classifyRingSectors({ring, second}, reference, 0.1, 0.0001, maps);
    // Point indices restart at 0 in each ring and the first entry for a key wins. Point 0 of the
    // second ring lies at 180 degrees, yet key 0 keeps the first ring's sector 0; the second ring
    // adds just keys 5 and 6.
    EXPECT_EQ(maps[0],
              (std::map<int, int>{{0, 0}, {1, 0}, {2, 1}, {3, -1}, {4, -1}, {5, -1}, {6, 0}}));
    EXPECT_EQ(maps[1], (std::map<int, int>{{0, 0}, {1, 2}, {2, 1}, {3, 0}, {5, 2}}));
    // Edges: 0-1 and 1-2 on the circle; 2-3 and 3-4 touch off-circle corners;
    // the second ring's new keys and sectors come in, the others stay.
    EXPECT_EQ(maps[2],
              (std::map<int, int>{{0, 0}, {1, 0}, {2, -1}, {3, -1}, {4, -1}, {5, -1}, {6, 0}}));
    // An edge with both ends on the circle takes the sector of its first end: the second ring's
    // edge 0 runs from 180 to 90 degrees and gives side 3.
    EXPECT_EQ(maps[3], (std::map<int, int>{{0, 0}, {2, 1}, {3, 0}}));
}

TEST(RingSectors, ClippedHexagonKeepsTheCornersAndSidesItStillHas) {
    const Path hexagon = ringAt(1000, {0, 60, 120, 180, 240, 300});
    ClipperLib::Clipper clipper;
    clipper.AddPath(hexagon, ClipperLib::ptSubject, true);
    // The clip removes everything right of x = 200. The corners at 120, 180 and 240 degrees
    // survive, and two new points appear near (200, 866) and (200, -866), about 889 from the
    // centre and so no corners.
    clipper.AddPath(Path{{-2000, -2000}, {200, -2000}, {200, 2000}, {-2000, 2000}},
                    ClipperLib::ptClip, true);
    Paths clipped;
    clipper.Execute(ClipperLib::ctIntersection, clipped);
    ASSERT_EQ(clipped.size(), 1u);
    ASSERT_EQ(clipped[0].size(), 5u);
    std::vector<std::map<int, int>> maps;
    facetweave::classifyRingSectors(clipped, hexagon, 0.1, 0.0001, maps);
    std::set<int> corners;
    for (const auto& [corner, point] : maps[1]) {
        corners.insert(corner);
        EXPECT_EQ(maps[0].at(point), corner);
        // Surviving corners have X of -500 or -1000, while the cut points have X = 200, so a cut
        // point taken for a corner fails here.
        EXPECT_LT(clipped[0][std::size_t(point)].X, 0);
    }
    EXPECT_EQ(corners, (std::set<int>{2, 3, 4}));
    std::set<int> sides;
    for (const auto& [side, edge] : maps[3]) {
        sides.insert(side);
        EXPECT_EQ(maps[2].at(edge), side);
    }
    // Sides 1 and 4 were shortened by the clip and side 5 is the cut line, so just the two sides
    // between surviving corners count.
    EXPECT_EQ(sides, (std::set<int>{2, 3}));
    EXPECT_EQ(maps[0].size(), 5u);
    EXPECT_EQ(maps[2].size(), 5u);
    int cut = 0;
    for (const auto& [point, corner] : maps[0]) {
        cut += corner < 0;
    }
    EXPECT_EQ(cut, 2);
}

TEST(RingSectors, EmptyReferenceGivesFourEmptyMaps) {
    std::vector<std::map<int, int>> maps;
    // Four maps come back even without a reference, so a caller may index them without checking
    // the size.
    facetweave::classifyRingSectors({ringAt(1000, {0, 60, 120})}, {}, 0.1, 0.0001, maps);
    ASSERT_EQ(maps.size(), 4u);
    for (const auto& m : maps) {
        EXPECT_TRUE(m.empty());
    }
}
