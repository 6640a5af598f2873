// The flips turn a triangulation into one whose free edges all pass the
// empty-circle test, keep the fixed edges, cover the same area with the same
// points, and end on cocircular points.
#include "facetweave/DelaunayFlips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using trimesh::dvec2;

struct FlipCase {
    std::string name;
    std::vector<dvec2> points;
    std::vector<facetweave::RingTriangle> triangles;
    std::vector<std::uint64_t> fixedEdges;
};

double flipsTwiceArea(const std::vector<dvec2>& p, const facetweave::RingTriangle& t) {
    return (p[t[1]][0] - p[t[0]][0]) * (p[t[2]][1] - p[t[0]][1]) -
           (p[t[1]][1] - p[t[0]][1]) * (p[t[2]][0] - p[t[0]][0]);
}

// In long double, with a margin: only a vertex clearly inside counts.
bool flipsClearlyInCircle(const dvec2& a, const dvec2& b, const dvec2& c, const dvec2& d) {
    const long double adx = a[0] - d[0], ady = a[1] - d[1];
    const long double bdx = b[0] - d[0], bdy = b[1] - d[1];
    const long double cdx = c[0] - d[0], cdy = c[1] - d[1];
    const long double al = adx * adx + ady * ady;
    const long double bl = bdx * bdx + bdy * bdy;
    const long double cl = cdx * cdx + cdy * cdy;
    const long double det =
        al * (bdx * cdy - cdx * bdy) + bl * (cdx * ady - adx * cdy) + cl * (adx * bdy - bdx * ady);
    const long double scale = (al + bl + cl) * (al + bl + cl);
    return det > 1e-12L * scale;
}

// A fan from the first point over the others, which lie on a convex arc:
// every triangle but the end ones is a sliver.
FlipCase flipsFanOverArc(int n) {
    FlipCase c{"fan over an arc", {dvec2(0.0, -1.0)}, {}, {}};
    for (int i = 0; i < n; ++i) {
        const double x = -1.0 + 2.0 * i / (n - 1);
        c.points.emplace_back(x, 0.05 * (1.0 - x * x));
    }
    for (int i = 1; i < n; ++i) {
        c.triangles.push_back({0, i + 1, i});
    }
    return c;
}

// A grid of unit squares, each split along the same diagonal: four points on
// every circle, so no flip improves anything.
FlipCase flipsCocircularGrid(int n) {
    FlipCase c{"cocircular grid", {}, {}, {}};
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) {
            c.points.emplace_back(x, y);
        }
    }
    const auto id = [n](int x, int y) { return y * (n + 1) + x; };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            c.triangles.push_back({id(x, y), id(x + 1, y), id(x + 1, y + 1)});
            c.triangles.push_back({id(x, y), id(x + 1, y + 1), id(x, y + 1)});
        }
    }
    return c;
}

TEST(DelaunayFlips, FreeEdgesPassTheCircleTestAndFixedOnesStay) {
    const std::vector<dvec2> rhombus{dvec2(0, 0), dvec2(5, -1), dvec2(10, 0), dvec2(5, 1)};
    const std::vector<facetweave::RingTriangle> longDiagonal{{0, 1, 2}, {0, 2, 3}};
    std::vector<FlipCase> cases{
        {"rhombus", rhombus, longDiagonal, {}},
        {"rhombus with its long diagonal fixed",
         rhombus,
         longDiagonal,
         {facetweave::undirectedEdgeKey(0, 2)}},
        flipsFanOverArc(40),
        flipsCocircularGrid(12),
    };
    for (FlipCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::sort(c.fixedEdges.begin(), c.fixedEdges.end());
        double area = 0.0;
        for (const auto& t : c.triangles) {
            ASSERT_GT(flipsTwiceArea(c.points, t), 0.0) << "fixture not counter-clockwise";
            area += flipsTwiceArea(c.points, t);
        }
        std::vector<facetweave::RingTriangle> flipped = c.triangles;
        facetweave::delaunayFlips(c.points, flipped, c.fixedEdges);
        ASSERT_EQ(flipped.size(), c.triangles.size());
        double after = 0.0;
        // Directed sides: each at most once, and an inner one with its twin.
        std::map<std::pair<int, int>, int> sideOf;
        for (std::size_t t = 0; t < flipped.size(); ++t) {
            EXPECT_GT(flipsTwiceArea(c.points, flipped[t]), 0.0) << "triangle " << t;
            after += flipsTwiceArea(c.points, flipped[t]);
            for (int k = 0; k < 3; ++k) {
                const auto side = std::make_pair(flipped[t][k], flipped[t][(k + 1) % 3]);
                EXPECT_TRUE(sideOf.emplace(side, int(t)).second)
                    << "side " << side.first << "-" << side.second << " twice";
            }
        }
        EXPECT_NEAR(after, area, 1e-9 * area);
        for (const auto& [side, t] : sideOf) {
            const auto twin = sideOf.find({side.second, side.first});
            if (twin == sideOf.end() ||
                std::binary_search(c.fixedEdges.begin(), c.fixedEdges.end(),
                                   facetweave::undirectedEdgeKey(side.first, side.second))) {
                continue;
            }
            const facetweave::RingTriangle& a = flipped[std::size_t(t)];
            const facetweave::RingTriangle& b = flipped[std::size_t(twin->second)];
            int across = -1;
            for (int v : b) {
                if (v != side.first && v != side.second) {
                    across = v;
                }
            }
            EXPECT_FALSE(flipsClearlyInCircle(c.points[a[0]], c.points[a[1]], c.points[a[2]],
                                              c.points[across]))
                << "edge " << side.first << "-" << side.second;
        }
        for (std::uint64_t key : c.fixedEdges) {
            const int lo = int(key >> 32);
            const int hi = int(key & 0xffffffffu);
            EXPECT_TRUE(sideOf.count({lo, hi}) + sideOf.count({hi, lo}) > 0)
                << "fixed edge " << lo << "-" << hi << " lost";
        }
    }
}

} // namespace
