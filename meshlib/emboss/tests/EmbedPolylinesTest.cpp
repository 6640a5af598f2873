/*
 * Embeds polylines into small triangle meshes and checks that the surface stays whole while its
 * edges come to follow the polylines. The tests pass a mesh, the polylines, the faces to cut and a
 * closed flag to embedPolylines, then measure the faces still live, since replaced faces stay in
 * the array marked as deleted. Kept x-y area shows that nothing is lost or doubled, and the count
 * of border edges shows where the border was split. The flags of placed points are shared state
 * that outlives a call, so they are reset or filled before embedding.
 */
#include "facetweave/EmbedPolylines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EmbossTestMeshes.h"

namespace {

using embosstest::vec2;
using embosstest::vec3;

// Counter-clockwise in x-y with area 8. The three corner heights differ, so a new vertex that
// takes its height from a corner instead of from the plane is noticed.
facetweave::MMeshT embedTriangle() {
    return embosstest::meshOf({vec3(0, 0, 0), vec3(4, 0, 1), vec3(0, 4, 2)}, {{0, 1, 2}});
}

// Square [0,4]^2 of two faces sharing the diagonal 0-2.
facetweave::MMeshT embedSquare() {
    return embosstest::meshOf({vec3(0, 0, 0), vec3(4, 0, 0), vec3(4, 4, 0), vec3(0, 4, 0)},
                              {{0, 1, 2}, {0, 2, 3}});
}

// Vertices of live faces at p (a split face leaves its inner points behind).
int embedVerticesNear(const facetweave::MMeshT& m, vec2 p) {
    // Collects vertex numbers, not positions: a vertex used by several faces counts once, while
    // two separate vertices at the same place count as two. A result of 1 therefore proves that
    // the faces around p share their vertex.
    std::set<int> near;
    for (int f : embosstest::liveFaces(m)) {
        for (int v : m.faces[f].corners) {
            const vec3& q = m.vertices[v].position;
            if (std::hypot(q[0] - p[0], q[1] - p[1]) < 1e-4) {
                near.insert(v);
            }
        }
    }
    return int(near.size());
}

} // namespace

TEST(EmbedPolylines, OneChordSplitsAFaceIntoThreeWoundLikeIt) {
    struct ChordCase {
        std::string name;
        facetweave::Polyline2D line;
        int cutCorner; // the corner alone on one side of the chord
    };
    // Both ends of each line lie outside the triangle, so the crossings are the only new vertices:
    // 3 + 2 = 5. The first line enters at about (2.33, 0) and leaves at (2.75, 1.25), which
    // separates corner 1 at (4, 0); the second runs from (1, 0) to (0, 1).
    const std::vector<ChordCase> cases = {
        {"edge 0 to edge 1 cuts corner 1", {vec2(2, -1), vec2(3, 2)}, 1},
        {"edge 0 to edge 2 cuts corner 0", {vec2(2, -1), vec2(-1, 2)}, 0},
    };
    for (const ChordCase& c : cases) {
        SCOPED_TRACE(c.name);
        embosstest::resetPointFlags();
        facetweave::MMeshT m = embedTriangle();
        std::vector<facetweave::Polyline2D> lines{c.line};
        facetweave::embedPolylines(m, lines, {0}, false);
        const std::vector<int> live = embosstest::liveFaces(m);
        ASSERT_EQ(live.size(), 3u);
        EXPECT_EQ(m.vertices.size(), 5u);
        int cornerFaces = 0;
        for (int f : live) {
            EXPECT_GT(embosstest::signedAreaXY(m, f), 0.0);
            const auto& k = m.faces[f].corners;
            const bool hasCorner =
                k[0] == c.cutCorner || k[1] == c.cutCorner || k[2] == c.cutCorner;
            // The original corners are numbered 0 to 2, so 3 and up are crossings. The chord
            // leaves a triangle and a quadrilateral; only the triangle joins the cut corner to
            // both crossings, and the quadrilateral gives the other two faces.
            const bool bothNew = (k[0] >= 3) + (k[1] >= 3) + (k[2] >= 3) == 2;
            cornerFaces += hasCorner && bothNew ? 1 : 0;
        }
        EXPECT_EQ(cornerFaces, 1) << "the corner triangle";
        EXPECT_NEAR(embosstest::totalAreaXY(m), 8.0, 1e-5);
        // Two of the three border edges are split in two by the chord, giving 3 + 2 = 5.
        EXPECT_EQ(embosstest::expectManifoldEdges(m), 5);
        // New vertices take their z from the face's plane z = x / 4 + y / 2.
        for (std::size_t v = 3; v < m.vertices.size(); ++v) {
            const vec3& p = m.vertices[v].position;
            EXPECT_NEAR(p[2], p[0] / 4 + p[1] / 2, 1e-5);
            // Tag 0 marks a vertex made by a crossing; one made from a polyline point carries a
            // nonzero tag.
            EXPECT_EQ(m.vertices[v].pointTag, 0);
        }
    }
}

TEST(EmbedPolylines, FacesSharingACrossedEdgeShareItsVertex) {
    embosstest::resetPointFlags();
    facetweave::MMeshT m = embedSquare();
    // The line falls by 1/6 per unit of x, so it meets the left edge at y = 2.33, the diagonal at
    // (2, 2) and the right edge at y = 1.67. Each face is cut by one chord into three, giving 6
    // faces, and two of the four border edges are split, giving 6.
    std::vector<facetweave::Polyline2D> lines{{vec2(-1, 2.5f), vec2(5, 1.5f)}};
    facetweave::embedPolylines(m, lines, {0, 1}, false);
    EXPECT_EQ(embosstest::liveFaces(m).size(), 6u);
    EXPECT_EQ(embedVerticesNear(m, vec2(2, 2)), 1);
    EXPECT_EQ(embosstest::expectManifoldEdges(m), 6);
    EXPECT_NEAR(embosstest::totalAreaXY(m), 16.0, 1e-5);
    // Only the part over the square can become edges: 4 across and 4/6 down.
    const double inside = std::hypot(4.0, 4.0 / 6.0);
    EXPECT_NEAR(embosstest::edgeLengthAlong(m, lines[0][0], lines[0][1], 1e-4), inside, 1e-4);
}

TEST(EmbedPolylines, ClosedPolylineInsideOneFaceIsCutAfterASplit) {
    embosstest::resetPointFlags();
    facetweave::MMeshT m =
        embosstest::meshOf({vec3(0, 0, 0), vec3(9, 0, 0), vec3(0, 9, 0)}, {{0, 1, 2}});
    // The loop lies wholly inside the face and crosses none of its edges. Splitting at the
    // centroid (3, 3) provides inner edges for it to cross, such as the one towards (0, 0), while
    // the three border edges stay whole.
    std::vector<facetweave::Polyline2D> lines{
        {vec2(1.2f, 1.7f), vec2(3.1f, 1.4f), vec2(1.6f, 3.3f)}};
    facetweave::embedPolylines(m, lines, {0}, true);
    EXPECT_TRUE(m.faces[0].flags & facetweave::MMeshT::kDeleted) << "split at its centroid";
    EXPECT_GT(embosstest::liveFaces(m).size(), 3u);
    EXPECT_NEAR(embosstest::totalAreaXY(m), 40.5, 1e-4);
    EXPECT_EQ(embosstest::expectManifoldEdges(m), 3);
    for (std::size_t i = 0; i < 3; ++i) {
        const vec2 a = lines[0][i];
        const vec2 b = lines[0][(i + 1) % 3];
        EXPECT_NEAR(embosstest::edgeLengthAlong(m, a, b, 1e-4),
                    std::hypot(a[0] - b[0], a[1] - b[1]), 1e-4)
            << "segment " << i;
    }
}

// A point on a face's edge splits that edge where it lies (it is not moved
// off it), and both faces of the edge take the vertex; a point that starts
// no segment of its own changes nothing.
TEST(EmbedPolylines, PointOnAFaceEdgeSplitsTheEdgeWhereItLies) {
    embosstest::resetPointFlags();
    facetweave::MMeshT m = embedSquare();
    std::vector<facetweave::Polyline2D> lines{{vec2(3, 0.5f), vec2(2, 2), vec2(0.5f, 3)}};
    facetweave::embedPolylines(m, lines, {0, 1}, true);
    EXPECT_EQ(lines[0][1], vec2(2, 2)) << "the point is not moved";
    EXPECT_EQ(embedVerticesNear(m, vec2(2, 2)), 1);
    // Every point is inside the square, and the closing segment crosses the diagonal a second time
    // at (1.75, 1.75). None of this reaches the border, so its four edges remain.
    EXPECT_EQ(embosstest::expectManifoldEdges(m), 4);
    EXPECT_NEAR(embosstest::totalAreaXY(m), 16.0, 1e-5);
    for (std::size_t i = 0; i < 3; ++i) {
        const vec2 a = lines[0][i];
        const vec2 b = lines[0][(i + 1) % 3];
        EXPECT_NEAR(embosstest::edgeLengthAlong(m, a, b, 1e-5),
                    std::hypot(a[0] - b[0], a[1] - b[1]), 1e-5)
            << "segment " << i;
    }
    for (int f : embosstest::liveFaces(m)) {
        EXPECT_GT(embosstest::signedAreaXY(m, f), 0.0);
    }

    embosstest::resetPointFlags();
    facetweave::MMeshT single = embedTriangle();
    // Closed, the two equal points make two segments of zero length. The point lies on edge 0-1,
    // so placing a vertex there would raise the count to 4 and split the face.
    std::vector<facetweave::Polyline2D> repeated{{vec2(1, 0), vec2(1, 0)}};
    facetweave::embedPolylines(single, repeated, {0}, true);
    EXPECT_EQ(embosstest::liveFaces(single).size(), 1u);
    EXPECT_EQ(single.vertices.size(), 3u);
}

TEST(EmbedPolylines, ShortFlagTableGrowsWithZerosAndPlacedPointsStaySkipped) {
    // The table starts with one row of one flag, too small for a polyline of three points and
    // another of one. The flag that is set declares point 0 of the first polyline as placed, so no
    // vertex is made for it although it lies inside the face.
    facetweave::embeddedPointFlags() = {{1}};
    facetweave::MMeshT m = embedTriangle();
    std::vector<facetweave::Polyline2D> lines{{vec2(1, 1), vec2(1.5f, 1), vec2(1, 1.5f)},
                                              {vec2(-1, -1)}};
    facetweave::embedPolylines(m, lines, {0}, false);
    const auto& flags = facetweave::embeddedPointFlags();
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0], (std::vector<std::int32_t>{1, 1, 1}));
    EXPECT_EQ(flags[1], (std::vector<std::int32_t>{0})) << "outside every face";
    ASSERT_EQ(m.vertices.size(), 5u) << "point 0 counted as placed";
    EXPECT_FLOAT_EQ(m.vertices[3].position[0], 1.5f);
    // The tag is the point's index plus one: index 1 gives 2 and index 2 gives 3. That keeps 0
    // free for crossings.
    EXPECT_EQ(m.vertices[3].pointTag, 2);
    EXPECT_FLOAT_EQ(m.vertices[4].position[1], 1.5f);
    EXPECT_EQ(m.vertices[4].pointTag, 3);
    // The table outlives this test, and flags left set would make a later embedding skip its
    // points.
    embosstest::resetPointFlags();
}

// Open polylines ending inside a face (an odd number of crossings, or no
// crossing at all) no longer leave the face uncut: every segment becomes
// edges of the mesh and every point a vertex of its faces.
TEST(EmbedPolylines, OpenPolylinesEndingInsideAFaceBecomeEdges) {
    struct OpenCase {
        std::string name;
        facetweave::Polyline2D line;
        int borderEdges; // the triangle's edges, split where crossed
    };
    // The first line crosses x = 0 once and y = 0 twice, at x = 1 and x = 1.5, then ends inside at
    // (2, 1). Three crossings split the border from 3 edges into 6. The second line never reaches
    // the border, which keeps its 3.
    const std::vector<OpenCase> cases = {
        {"three crossings", {vec2(-1, 1), vec2(1, 1), vec2(1, -1), vec2(2, 1)}, 6},
        {"inside the face", {vec2(1, 1), vec2(2, 1), vec2(1.5f, 1.5f), vec2(0.5f, 2)}, 3},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        embosstest::resetPointFlags();
        facetweave::MMeshT m = embedTriangle();
        std::vector<facetweave::Polyline2D> lines{c.line};
        facetweave::embedPolylines(m, lines, {0}, false);
        EXPECT_NEAR(embosstest::totalAreaXY(m), 8.0, 1e-5);
        EXPECT_EQ(embosstest::expectManifoldEdges(m), c.borderEdges);
        for (int f : embosstest::liveFaces(m)) {
            EXPECT_GT(embosstest::signedAreaXY(m, f), 0.0);
        }
        for (std::size_t i = 0; i + 1 < c.line.size(); ++i) {
            // The part of each segment inside the triangle x, y >= 0, x + y <= 4.
            vec2 a = c.line[i];
            vec2 b = c.line[i + 1];
            // Clips each end to x >= 0 and y >= 0 by moving it along the segment. From (-1, 1) to
            // (1, 1) the factor is 1/2, so the start becomes (0, 1) and the expected length is 1.
            // No point in the table goes past x + y = 4, so that side needs no clipping.
            for (vec2* p : {&a, &b}) {
                const vec2 other = p == &a ? b : a;
                if ((*p)[0] < 0) {
                    *p = *p + ((0 - (*p)[0]) / (other[0] - (*p)[0])) * (other - *p);
                }
                if ((*p)[1] < 0) {
                    *p = *p + ((0 - (*p)[1]) / (other[1] - (*p)[1])) * (other - *p);
                }
            }
            EXPECT_NEAR(embosstest::edgeLengthAlong(m, a, b, 1e-5),
                        std::hypot(a[0] - b[0], a[1] - b[1]), 1e-5)
                << "segment " << i;
        }
    }
}

TEST(EmbedPolylines, OnlyAClosedPolylineCutsItsLastSegment) {
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        embosstest::resetPointFlags();
        // The same seed in both passes gives the same mesh, so the closed flag is the only
        // difference between them.
        testing_support::SplitMix rng(7);
        facetweave::MMeshT m = embosstest::randomSquare(rng, 4, 4.0f);
        std::vector<facetweave::Polyline2D> lines{{vec2(-1, 1.1f), vec2(5, 1.3f), vec2(2.2f, 5)}};
        facetweave::embedPolylines(m, lines, embosstest::allFaces(m), closed);
        EXPECT_NEAR(embosstest::totalAreaXY(m), 16.0, 1e-4);
        embosstest::expectManifoldEdges(m);
        // The closing segment runs from (2.2, 5) to (-1, 1.1). Over a square from 0 to 4 it enters
        // at about (1.38, 4) and leaves at about (0, 2.32), a length near 2.17, which is why 2.0
        // is the bound. Left uncut, it has no edges along it.
        const double last = embosstest::edgeLengthAlong(m, lines[0][2], lines[0][0], 1e-4);
        if (closed) {
            EXPECT_GT(last, 2.0);
        } else {
            EXPECT_LT(last, 1e-6);
        }
        EXPECT_GT(embosstest::edgeLengthAlong(m, lines[0][0], lines[0][1], 1e-4), 3.99);
    }
}

TEST(EmbedPolylines, RandomStarsOnARandomSquareBecomeEdgesOfAClosedSurface) {
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        embosstest::resetPointFlags();
        testing_support::SplitMix rng(seed);
        facetweave::MMeshT m = embosstest::randomSquare(rng, 6, 10.0f);
        // Counted before embedding, because the same number must come back afterwards.
        const int border = embosstest::expectManifoldEdges(m);
        std::vector<facetweave::Polyline2D> lines;
        // The centres are 2.5 from the border and at least 5 from one another, so stars of radius
        // up to 2 touch neither the border nor each other.
        for (const vec2 centre : {vec2(2.5f, 2.5f), vec2(7.5f, 2.5f), vec2(5, 7.5f)}) {
            // Adding 3 keeps at least a triangle when the draw is 0.
            lines.push_back(embosstest::randomStar(rng, centre, 0.3f, 2.0f, 3 + int(rng.below(9))));
        }
        facetweave::embedPolylines(m, lines, embosstest::allFaces(m), true);
        EXPECT_NEAR(embosstest::totalAreaXY(m), 100.0, 1e-3);
        EXPECT_EQ(embosstest::expectManifoldEdges(m), border) << "the border is unchanged";
        for (std::size_t l = 0; l < lines.size(); ++l) {
            for (std::size_t i = 0; i < lines[l].size(); ++i) {
                const vec2 a = lines[l][i];
                const vec2 b = lines[l][(i + 1) % lines[l].size()];
                EXPECT_NEAR(embosstest::edgeLengthAlong(m, a, b, 1e-4),
                            std::hypot(a[0] - b[0], a[1] - b[1]), 1e-3)
                    << "polyline " << l << " segment " << i;
            }
        }
    }
}

namespace {

// admesh's example block (an ASCII STL cube), welded by exact position;
// empty when admesh's examples are not installed.
facetweave::MMeshT embedBlockStl() {
    std::ifstream in("/usr/share/doc/admesh/examples/block.stl");
    std::map<std::array<float, 3>, int> ids;
    std::vector<vec3> points;
    std::vector<std::array<int, 3>> faces;
    std::array<int, 3> face{};
    int corner = 0;
    // Only the words after each vertex keyword matter; normals and loop markers are skipped. Every
    // third corner completes a face. If the file cannot be opened the loop never runs and the mesh
    // is empty, which the test below uses to skip itself.
    for (std::string word; in >> word;) {
        if (word != "VERTEX" && word != "vertex") {
            continue;
        }
        std::array<float, 3> p{};
        in >> p[0] >> p[1] >> p[2];
        // emplace keeps the number already stored for a position, so triangles of the cube meet in
        // shared vertices. Without this each triangle would have corners of its own, no edge would
        // have two faces and the block would not count as closed.
        const auto [it, added] = ids.emplace(p, int(points.size()));
        if (added) {
            points.push_back(vec3(p[0], p[1], p[2]));
        }
        face[corner++] = it->second;
        if (corner == 3) {
            faces.push_back(face);
            corner = 0;
        }
    }
    return embosstest::meshOf(points, faces);
}

} // namespace

TEST(EmbedPolylines, RandomStarsOnTheFlatFacesOfAdmeshBlockKeepItClosed) {
    const facetweave::MMeshT block = embedBlockStl();
    if (block.faces.empty()) {
        GTEST_SKIP() << "admesh is not installed: no block.stl";
    }
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Each seed starts from an uncut block, but both sides of one seed are cut in the same
        // copy, so the bottom is embedded in a mesh whose top is already split.
        facetweave::MMeshT m = block;
        testing_support::SplitMix rng(seed);
        // Top (normal +z, counter-clockwise in x-y) and bottom (clockwise).
        for (float side : {1.0f, -1.0f}) {
            std::vector<int> flat;
            double before = 0.0;
            for (int f : embosstest::liveFaces(m)) {
                const auto& c = m.faces[f].corners;
                const vec3 n =
                    trimesh::cross(m.vertices[c[1]].position - m.vertices[c[0]].position,
                                   m.vertices[c[2]].position - m.vertices[c[0]].position);
                // Exact zeros select faces square to z, and the sign picks top or bottom. Bottom
                // faces wind clockwise seen from above, so their signed area is negative both
                // before and after.
                if (n[2] * side > 0 && std::abs(n[0]) + std::abs(n[1]) == 0) {
                    flat.push_back(f);
                    before += embosstest::signedAreaXY(m, f);
                }
            }
            ASSERT_EQ(flat.size(), 2u);
            // The bottom's polylines use the same indices as the top's; flags left from the top
            // would mark their points as already placed.
            embosstest::resetPointFlags();
            // New faces are appended, so a number from here on means a face made by this
            // embedding. Adding the selected faces that are still live gives exactly the region
            // that must keep its area.
            const std::size_t firstNew = m.faces.size();
            std::vector<facetweave::Polyline2D> lines{
                embosstest::randomStar(rng, vec2(-0.9f, -0.9f), 0.2f, 0.9f, 3 + int(rng.below(8))),
                embosstest::randomStar(rng, vec2(0.9f, 0.9f), 0.2f, 0.9f, 3 + int(rng.below(8)))};
            facetweave::embedPolylines(m, lines, flat, true);
            double after = 0.0;
            for (int f : embosstest::liveFaces(m)) {
                if (std::find(flat.begin(), flat.end(), f) != flat.end() || f >= int(firstNew)) {
                    after += embosstest::signedAreaXY(m, f);
                }
            }
            EXPECT_NEAR(after, before, 1e-4) << "side " << side;
        }
        EXPECT_EQ(embosstest::expectManifoldEdges(m), 0) << "closed";
    }
    embosstest::resetPointFlags();
}

TEST(EmbedPolylines, CornersOnTheDiagonalSplitItAndTheSquareIsCoveredExactly) {
    // The unit square's corners (1, 0) and (0, 1) lie on the diagonal of the
    // two-face sheet: both faces must be cut, the corners stay where they
    // are, and the faces inside the square must cover exactly its area.
    facetweave::MMeshT m = embosstest::meshOf(
        {vec3(-0.2f, 1.2f, 0), vec3(-0.2f, -0.2f, 0), vec3(1.2f, -0.2f, 0), vec3(1.2f, 1.2f, 0)},
        {{0, 1, 2}, {0, 2, 3}});
    std::vector<facetweave::Polyline2D> lines = {{vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 1)}};
    // Replaces the whole table with one row of four zeros, one for each point, so nothing set
    // earlier carries over.
    facetweave::embeddedPointFlags().assign(1, std::vector<std::int32_t>(4, 0));
    facetweave::embedPolylines(m, lines, {0, 1}, true);
    EXPECT_EQ(lines[0][1], vec2(1, 0));
    EXPECT_EQ(lines[0][3], vec2(0, 1));
    EXPECT_NE(m.faces[0].flags & facetweave::MMeshT::kDeleted, 0u);
    EXPECT_NE(m.faces[1].flags & facetweave::MMeshT::kDeleted, 0u);
    std::vector<int> inside;
    // This needs the outline embedded first: a face lying across it would be counted wholly inside
    // or wholly outside. Absolute face areas are summed, so such a face moves the total away from
    // the square's area of 1.
    m.innerFaces({{lines[0]}}, embosstest::allFaces(m), inside);
    double area = 0.0;
    for (int f : inside) {
        area += std::fabs(embosstest::signedAreaXY(m, f));
    }
    double want = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        const vec2& a = lines[0][i];
        const vec2& b = lines[0][(i + 1) % 4];
        want += 0.5 * (double(a[0]) * b[1] - double(b[0]) * a[1]);
    }
    EXPECT_NEAR(area, std::fabs(want), 1e-5);
}

// A NaN or a huge point is refused before anything is cut: the sheet keeps
// every face, where it used to lose the faces the bad segments reached.
TEST(EmbedPolylines, NonFiniteOrHugePointsAreRefused) {
    // 1e30 is finite, so it shows that size is checked as well as finiteness. The other three
    // points are good, so unchanged vertex and face counts show that the refusal comes before any
    // of them is placed.
    for (const float bad : {std::nanf(""), 1e30f, -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        embosstest::resetPointFlags();
        facetweave::MMeshT m = embedSquare();
        const std::size_t vertices = m.vertices.size();
        std::vector<facetweave::Polyline2D> lines{
            {vec2(1, 1), vec2(3, 1), vec2(bad, 3), vec2(1, 3)}};
        EXPECT_FALSE(facetweave::embedPolylines(m, lines, embosstest::allFaces(m), true));
        EXPECT_EQ(m.vertices.size(), vertices);
        EXPECT_EQ(embosstest::liveFaces(m).size(), 2u);
        EXPECT_NEAR(embosstest::totalAreaXY(m), 16.0, 1e-6);
    }
    embosstest::resetPointFlags();
    facetweave::MMeshT m = embedSquare();
    // The same outline with a usable third point is accepted, so the refusals above are due to
    // that one coordinate.
    std::vector<facetweave::Polyline2D> lines{{vec2(1, 1), vec2(3, 1), vec2(3, 3), vec2(1, 3)}};
    EXPECT_TRUE(facetweave::embedPolylines(m, lines, embosstest::allFaces(m), true));
    EXPECT_NEAR(embosstest::totalAreaXY(m), 16.0, 1e-3);
}

namespace {

// A sheet of 1 mm cells, its diagonals alternating, on a slope.
facetweave::MMeshT embedGridSheet(int cells) {
    std::vector<vec3> points;
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            points.push_back(vec3(float(i), float(j), 0.1f * float(i)));
        }
    }
    std::vector<std::array<int, 3>> faces;
    // A line of cells has one more point than cells, so point (i, j) has number j * row + i. With
    // 64 cells a row is 65 points.
    const int row = cells + 1;
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const int a = j * row + i;
            const int b = a + 1;
            const int c = a + row + 1;
            const int d = a + row;
            // Corners a, b, c, d go counter-clockwise from the lower left. Even cells are split
            // along a-c and odd ones along b-d, and both ways keep the faces counter-clockwise.
            if ((i + j) % 2 == 0) {
                faces.push_back({a, b, c});
                faces.push_back({a, c, d});
            } else {
                faces.push_back({a, b, d});
                faces.push_back({b, c, d});
            }
        }
    }
    return embosstest::meshOf(points, faces);
}

// Segments of the polyline not followed by a chain of mesh edges: from the
// vertex at each point, edges lying on the segment (within tol) lead on to
// the vertex at the next point.
int embedSegmentsNotFollowed(const facetweave::MMeshT& m, const facetweave::Polyline2D& line,
                             bool closed, double tol) {
    // Looked up by exact coordinates: a vertex that is off by even one rounding step is not found,
    // and its segments count as missing. Edges are stored in both directions so that a walk can
    // follow them either way.
    std::map<std::pair<float, float>, int> at;
    std::map<int, std::set<int>> next;
    for (int f : embosstest::liveFaces(m)) {
        const auto& c = m.faces[f].corners;
        for (int k = 0; k < 3; ++k) {
            const vec3& p = m.vertices[c[k]].position;
            at.emplace(std::make_pair(p[0], p[1]), c[k]);
            next[c[k]].insert(c[(k + 1) % 3]);
            next[c[(k + 1) % 3]].insert(c[k]);
        }
    }
    int missing = 0;
    const std::size_t n = line.size();
    // An open polyline has one segment fewer than points. Adding 1 on the left, instead of
    // subtracting it from the unsigned n, keeps an empty polyline from wrapping around.
    for (std::size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
        const vec2 a = line[i];
        const vec2 b = line[(i + 1) % n];
        const auto from = at.find({a[0], a[1]});
        const auto to = at.find({b[0], b[1]});
        if (from == at.end() || to == at.end()) {
            ++missing;
            continue;
        }
        // Walk on, always to the neighbour on the segment nearest to its end.
        int v = from->second;
        // Each step must come strictly closer to the end, so the walk cannot circle. It gives up
        // after 64 steps or when no neighbour on the segment is nearer, and the segment then
        // counts as missing.
        for (std::size_t steps = 0; v != to->second && steps < 64; ++steps) {
            int best = -1;
            double bestLeft = std::hypot(double(m.vertices[v].position[0]) - b[0],
                                         double(m.vertices[v].position[1]) - b[1]);
            for (int w : next[v]) {
                const vec3& q = m.vertices[w].position;
                const double left = std::hypot(double(q[0]) - b[0], double(q[1]) - b[1]);
                if (embosstest::distanceToSegment(q, a, b) < tol && left < bestLeft) {
                    best = w;
                    bestLeft = left;
                }
            }
            if (best < 0) {
                break;
            }
            v = best;
        }
        missing += v == to->second ? 0 : 1;
    }
    return missing;
}

} // namespace

// Polylines of 6,000 points 0.01 mm apart (60 mm long) across a 64 mm sheet:
// along its edges through its vertices, along its diagonals, and a closed
// circle whose points fall on edges. The sheet stays manifold with its
// border as it was, its area kept, every vertex used and every segment
// followed by edges.
TEST(EmbedPolylines, DensePolylinesKeepTheSheetManifold) {
    struct DenseCase {
        std::string name;
        facetweave::Polyline2D line;
        bool closed;
    };
    std::vector<DenseCase> cases;
    facetweave::Polyline2D along, diagonal, circle, zigzag;
    for (int k = 0; k <= 6000; ++k) {
        const float x = 2.0f + float(k) / 100.0f;
        along.push_back(vec2(x, 3.0f));
        // Dividing by the square root of 2 keeps the points 0.01 apart along the diagonal. The
        // line passes through cells with i = j, whose sum is even, so it runs along their a-c
        // edges.
        const float t = float(k) / 100.0f / 1.41421356f;
        diagonal.push_back(vec2(1.0f + t, 1.0f + t));
        // The tooth rises from y = 20 to 20.5 over 50 points and falls back over the next 50, so
        // the line returns to a grid vertex at every whole x.
        const int tooth = k % 50;
        zigzag.push_back(vec2(x, 20.0f + float((k / 50) % 2 == 0 ? tooth : 50 - tooth) / 100.0f));
    }
    for (int k = 0; k < 6000; ++k) {
        const double a = 6.283185307179586 * k / 6000;
        // The circumference is 2 * pi * 9.5493, about 60, so 6000 points are again 0.01 apart.
        circle.push_back(vec2(float(30 + 9.5493 * std::cos(a)), float(30 + 9.5493 * std::sin(a))));
    }
    cases.push_back({"along the grid's edges", along, false});
    cases.push_back({"along its diagonals", diagonal, false});
    cases.push_back({"zigzag", zigzag, false});
    cases.push_back({"closed circle", circle, true});
    for (DenseCase& c : cases) {
        SCOPED_TRACE(c.name);
        embosstest::resetPointFlags();
        facetweave::MMeshT m = embedGridSheet(64);
        std::vector<facetweave::Polyline2D> lines{c.line};
        facetweave::embedPolylines(m, lines, embosstest::allFaces(m), c.closed);
        // Four sides of 64 cells give 256 border edges; no polyline comes nearer than 1 to the
        // border, so none is split.
        EXPECT_EQ(embosstest::expectManifoldEdges(m), 256);
        EXPECT_NEAR(embosstest::totalAreaXY(m), 4096.0, 1e-3);
        std::vector<char> used(m.vertices.size(), 0);
        for (int f : embosstest::liveFaces(m)) {
            for (int v : m.faces[f].corners) {
                used[std::size_t(v)] = 1;
            }
        }
        EXPECT_EQ(std::count(used.begin(), used.end(), 0), 0) << "unused vertices";
        // Compares with the original c.line and not with lines, which the call may alter, so a
        // point that was moved is reported.
        EXPECT_EQ(embedSegmentsNotFollowed(m, c.line, c.closed, 1e-5), 0);
    }
}
