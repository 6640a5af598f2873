/*
 * Runs earClipLoop on flat loops and checks the triangles it appends to the mesh. Points become
 * vertices numbered in loop order, the call takes a list of those numbers plus a clockwise flag,
 * and the faces are read back as corner numbers. Signed areas tie both sides together: the
 * triangles must add up to the area of the loop and carry its sign. The call empties the list it
 * is given, so a list has to be filled again before its next use.
 */
#include "facetweave/MMeshT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The flag is handed to earClipLoop as it stands and need not match the points: the last case in
// the table lists a clockwise square with false.
struct EarClipCase {
    std::string name;
    std::vector<std::pair<float, float>> points; // loop order
    bool clockwise;
    int expectedFaces; // -1: any
};

// Point i becomes vertex i at z = 0, so a loop around the whole outline is simply 0, 1, 2 and so
// on.
facetweave::MMeshT earClipMesh(const std::vector<std::pair<float, float>>& pts) {
    facetweave::MMeshT m;
    for (const auto& p : pts) {
        m.appendVertex(trimesh::vec3(p.first, p.second, 0.0f));
    }
    return m;
}

// Half the cross product of two edges, positive for a counter-clockwise triangle: (0,0), (1,0),
// (0,1) gives 0.5. Coordinates are widened to double before the subtraction, which keeps float
// rounding out of the sums.
double earClipSignedArea(const facetweave::MMeshT& m, const facetweave::MMeshFace& f) {
    const trimesh::vec3& a = m.vertices[f.corners[0]].position;
    const trimesh::vec3& b = m.vertices[f.corners[1]].position;
    const trimesh::vec3& c = m.vertices[f.corners[2]].position;
    return 0.5 * ((double(b[0]) - a[0]) * (double(c[1]) - a[1]) -
                  (double(b[1]) - a[1]) * (double(c[0]) - a[0]));
}

// Shoelace sum; the modulus joins the last point back to the first. The clockwise triangle (0,0),
// (0,1), (1,0) gives -0.5, and an empty list gives 0.
double earClipLoopArea(const std::vector<std::pair<float, float>>& pts) {
    double s = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto& a = pts[i];
        const auto& b = pts[(i + 1) % pts.size()];
        s += double(a.first) * b.second - double(b.first) * a.second;
    }
    return 0.5 * s;
}

} // namespace

TEST(EarClipLoop, FillsLoopsWithTrianglesWoundLikeTheLoop) {
    const std::vector<EarClipCase> cases = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, false, 1},
        {"clockwise triangle", {{0, 0}, {0, 1}, {1, 0}}, true, 1},
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false, 2},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true, 2},
        {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, false, 4},
        {"straight run", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, false, 3},
        {"comb",
         {{0, 0},
          {5, 0},
          {5, 3},
          {4, 3},
          {4, 1},
          {3, 1},
          {3, 3},
          {2, 3},
          {2, 1},
          {1, 1},
          {1, 3},
          {0, 3}},
         false,
         10},
        // Passed without its flag a clockwise loop has no convex corner: the
        // fan closes it, still wound like the loop.
        {"clockwise loop without flag", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, false, 2},
    };
    for (const EarClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        facetweave::MMeshT m = earClipMesh(c.points);
        std::vector<int> loop;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            loop.push_back(int(i));
        }
        m.earClipLoop(loop, c.clockwise);
        EXPECT_TRUE(loop.empty());
        // A loop of n points takes n - 2 triangles: 12 points of the comb give 10, 6 points of the
        // L shape give 4.
        EXPECT_EQ(int(m.faces.size()), c.expectedFaces);
        const double loopArea = earClipLoopArea(c.points);
        double sum = 0.0;
        for (const facetweave::MMeshFace& f : m.faces) {
            const double a = earClipSignedArea(m, f);
            // The product is negative just when face and loop turn opposite ways. Zero is let
            // through, so a flat triangle does not fail here.
            EXPECT_GE(a * loopArea, 0.0) << "face wound against the loop";
            sum += a;
        }
        EXPECT_NEAR(sum, loopArea, 1e-6);
        EXPECT_EQ(m.vertices.size(), c.points.size()) << "no vertex is created";
    }
}

TEST(EarClipLoop, ExactWindingOfFirstAndLastTriangles) {
    facetweave::MMeshT tri = earClipMesh({{0, 0}, {1, 0}, {0, 1}});
    std::vector<int> loop{0, 1, 2};
    tri.earClipLoop(loop, false);
    ASSERT_EQ(tri.faces.size(), 1u);
    // Whole arrays are compared, so the starting corner counts as well: 1, 2, 0 is the same
    // triangle but would fail.
    EXPECT_EQ(tri.faces[0].corners, (std::array<int, 3>{0, 1, 2}));

    facetweave::MMeshT cw = earClipMesh({{0, 0}, {0, 1}, {1, 0}});
    loop = {0, 1, 2};
    cw.earClipLoop(loop, true); // reversed to 2 1 0, last triangle (l0, l2, l1)
    ASSERT_EQ(cw.faces.size(), 1u);
    // With l0 = 2, l1 = 1 and l2 = 0 the corners are 2, 0, 1, which is still clockwise like the
    // points passed in.
    EXPECT_EQ(cw.faces[0].corners, (std::array<int, 3>{2, 0, 1}));

    // Square: the first ear is vertex 0, appended as (c, n, p).
    facetweave::MMeshT sq = earClipMesh({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    loop = {0, 1, 2, 3};
    sq.earClipLoop(loop, false);
    ASSERT_EQ(sq.faces.size(), 2u);
    // Ear 0 has vertex 1 after it and vertex 3 before it, hence 0, 1, 3.
    EXPECT_EQ(sq.faces[0].corners, (std::array<int, 3>{0, 1, 3}));
}

TEST(EarClipLoop, StraightAndBoundaryVerticesAreNeverEars) {
    // Vertex 1 lies on the straight run 0-2: never an ear, so no triangle has
    // it as a sliver corner of zero area.
    facetweave::MMeshT m = earClipMesh({{0, 0}, {1, 0}, {2, 0}, {1, 1}});
    std::vector<int> loop{0, 1, 2, 3};
    m.earClipLoop(loop, false);
    for (const facetweave::MMeshFace& f : m.faces) {
        // Cutting the ear at 3 first would leave 0, 1, 2, which has no area; a bound above zero
        // catches that.
        EXPECT_GT(earClipSignedArea(m, f), 1e-9);
    }
    // Vertex 4 lies on the edge 0-2 of the ear at 1: that ear is refused.
    facetweave::MMeshT b = earClipMesh({{0, 0}, {1, -1}, {2, 0}, {2, 2}, {1, 0}, {0, 2}});
    loop = {0, 1, 2, 3, 4, 5};
    b.earClipLoop(loop, false);
    ASSERT_FALSE(b.faces.empty());
    // The ear's own vertex is stored as first corner, so this tells which vertex was cut first.
    // Vertex 1 is convex, but cutting it would run the new edge 0-2 through vertex 4 at (1,0).
    EXPECT_NE(b.faces[0].corners[0], 1);
    EXPECT_TRUE(loop.empty());
}

TEST(EarClipLoop, EmptyLoopAppendsNothing) {
    facetweave::MMeshT m;
    std::vector<int> loop;
    m.earClipLoop(loop, true);
    EXPECT_TRUE(m.faces.empty());
}

namespace {

// A band winding outwards three times: an outer arm out, an inner arm back.
// Valid and simple, with long runs of reflex corners on the inner arm.
std::vector<std::pair<float, float>> earClipSpiral(int perArm) {
    std::vector<std::pair<float, float>> pts;
    const auto at = [](double t, double r) {
        return std::pair<float, float>(float(r * std::cos(t)), float(r * std::sin(t)));
    };
    for (int i = 0; i < perArm; ++i) {
        // Dividing by perArm - 1 puts the last sample on three full turns, so perArm must be at
        // least 2. The radius grows by 1 per turn and the band is 0.4 wide, which leaves 0.6
        // between turns.
        const double t = 6 * 3.141592653589793 * i / (perArm - 1);
        pts.push_back(at(t, 1.0 + t / 6.283185307179586 + 0.4));
    }
    // The inner arm is walked from its far end back to the start; in the other direction the two
    // joining edges would cut across the band.
    for (int i = perArm - 1; i >= 0; --i) {
        const double t = 6 * 3.141592653589793 * i / (perArm - 1);
        pts.push_back(at(t, 1.0 + t / 6.283185307179586));
    }
    return pts;
}

} // namespace

// Every simple loop is triangulated exactly: n - 2 triangles wound like the
// loop, covering its area once, every loop edge used by one triangle.
TEST(EarClipLoop, SpiralIsTriangulatedExactly) {
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
        std::vector<std::pair<float, float>> pts = earClipSpiral(200);
        if (clockwise) {
            // Reversing keeps the shape and flips the sign of its area, so the same checks serve
            // both directions.
            std::reverse(pts.begin(), pts.end());
        }
        facetweave::MMeshT m = earClipMesh(pts);
        std::vector<int> loop(pts.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            loop[i] = int(i);
        }
        m.earClipLoop(loop, clockwise);
        ASSERT_EQ(m.faces.size(), pts.size() - 2);
        const double loopArea = earClipLoopArea(pts);
        double sum = 0.0;
        double absolute = 0.0;
        std::map<std::pair<int, int>, int> edges;
        for (const facetweave::MMeshFace& f : m.faces) {
            const double a = earClipSignedArea(m, f);
            EXPECT_GT(a * loopArea, 0.0) << "face wound against the loop";
            sum += a;
            absolute += std::abs(a);
            for (int k = 0; k < 3; ++k) {
                // Edges are counted by direction: a diagonal between two triangles of like winding
                // appears once each way, under two separate keys.
                ++edges[{f.corners[k], f.corners[(k + 1) % 3]}];
            }
        }
        EXPECT_NEAR(sum, loopArea, 1e-6 * std::abs(loopArea));
        EXPECT_NEAR(absolute, std::abs(loopArea), 1e-6 * std::abs(loopArea));
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const int a = int(i);
            const int b = int((i + 1) % pts.size());
            // Looking up an edge that no triangle has inserts 0, so a gap shows up as a failed
            // comparison.
            EXPECT_EQ(edges[std::make_pair(a, b)], 1)
                << "loop edge " << a << " not used once in its direction";
        }
    }
}
