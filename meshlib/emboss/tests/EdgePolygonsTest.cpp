// Polygon union into simple polygons, and the border left by faces taken out.
#include "facetweave/EdgePolygons.h"

#include <gtest/gtest.h>

#include <cmath>

#include "meshlib/emboss/tests/LetterFixtures.h"

namespace {

using trimesh::vec3;
using EdgePolygonList = std::vector<std::vector<vec3>>;

// Shoelace sum over x and y, ignoring z. Counter-clockwise polygons add and clockwise ones
// subtract, so a hole wound against its outline reduces the total. An empty list gives 0.
double edgePolygonsArea(const EdgePolygonList& polygons) {
    double s = 0.0;
    for (const auto& p : polygons) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            const vec3& a = p[i];
            const vec3& b = p[(i + 1) % p.size()];
            s += 0.5 * (double(a[0]) * b[1] - double(b[0]) * a[1]);
        }
    }
    return s;
}

} // namespace

TEST(SimplifyPolygons, TableOfOverlapsAndSelfCrossings) {
    struct Case {
        const char* name;
        EdgePolygonList input;
        std::size_t count;
        double area;
    };
    // The squares overlap in a unit square: 4 + 4 - 1 = 7. The figure eight crosses itself at (1,
    // 1), leaving two triangles of area 1. Its lobes wind opposite ways in the input and would
    // cancel to 0, so a sum of 2 also requires both results to wind alike.
    const Case cases[] = {
        {"two overlapping squares",
         {{vec3(0, 0, 5), vec3(2, 0, 5), vec3(2, 2, 5), vec3(0, 2, 5)},
          {vec3(1, 1, -3), vec3(3, 1, -3), vec3(3, 3, -3), vec3(1, 3, -3)}},
         1,
         7.0},
        {"figure eight", {{vec3(0, 0, 1), vec3(2, 2, 1), vec3(2, 0, 1), vec3(0, 2, 1)}}, 2, 2.0},
        {"points within a thousandth",
         {{vec3(0, 0, 0), vec3(0.0004f, 0, 0), vec3(0, 0.0009f, 0)}},
         0,
         0.0},
        {"empty", {}, 0, 0.0},
    };
    for (const Case& c : cases) {
        EdgePolygonList polygons = c.input;
        facetweave::simplifyPolygons(polygons);
        EXPECT_EQ(polygons.size(), c.count) << c.name;
        EXPECT_NEAR(std::fabs(edgePolygonsArea(polygons)), c.area, 1e-5) << c.name;
        for (const auto& p : polygons) {
            for (const vec3& v : p) {
                // The inputs lie at heights such as 5 and -3, yet the results are all flattened to
                // z = 0.
                EXPECT_EQ(v[2], 0.0f) << c.name;
            }
        }
    }
}

TEST(GenerateEdgePolygons, CubeWithoutItsTopLeavesTheTopSquare) {
    trimesh::TriMesh cube = lettertest::cube20();
    // The list starts with a stray polygon, so a size of 1 after the call shows that old contents
    // are replaced, not appended to.
    EdgePolygonList out = {{vec3(1, 1, 1)}};
    facetweave::generateEdgePolygons(&cube, {2, 3}, out);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), 4u);
    for (const vec3& v : out[0]) {
        EXPECT_EQ(v[2], 20.0f);
    }
    // The border of the two omitted faces is a 20 by 20 square; its winding is left open by taking
    // the absolute value.
    EXPECT_NEAR(std::fabs(edgePolygonsArea(out)), 400.0, 1e-3);
    EXPECT_EQ(cube.faces.size(), 12u) << "the caller's mesh is not changed";

    facetweave::generateEdgePolygons(&cube, {}, out);
    EXPECT_TRUE(out.empty()) << "a closed mesh has no border";
    facetweave::generateEdgePolygons(nullptr, {2}, out);
    EXPECT_TRUE(out.empty());
}
