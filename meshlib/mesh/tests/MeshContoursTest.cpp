/*
 * Checks contour scaling, ear-clipping triangulation, contour orientation, offsetting and
 * simplification, hole detection and filling, region growing by normal and SVG output, each
 * against small shapes whose answers can be worked out by hand. The helpers supply those shapes: a
 * square contour, a closed cube with a fixed face order, and numbered points for the triangulator.
 * Many outputs start with a marker value, so a test can tell whether a function replaces, appends
 * to or leaves alone what it was given. Each test builds its own data and depends on no other.
 */
#include "facetweave/MeshContours.h"
#include "facetweave/ContourSvg.h"
#include "facetweave/PolygonTriangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

#include "TempPath.h"

using facetweave::Contour;
using facetweave::IndexedPoint;
using trimesh::TriMesh;

namespace {

// The corners run counter-clockwise for a positive size; the orientation and offset tests rely on
// that.
Contour square(double x0, double y0, double size) {
    return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

// Closed unit cube, faces wound outward (two triangles per side).
TriMesh cube() {
    TriMesh m;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i become x, y and z, so vertex 5 (binary 101) is (1, 0, 1). The face
        // table below is written for this numbering.
        m.vertices.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    }
    // Each side takes two consecutive faces: 0 and 1 are the bottom (z = 0), 2 and 3 the top (z =
    // 1). Later tests erase and count faces by these positions, so reordering the table breaks
    // them.
    m.faces = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
               {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    return m;
}

std::vector<IndexedPoint> points(const std::vector<std::array<float, 2>>& xy) {
    std::vector<IndexedPoint> p;
    for (std::size_t i = 0; i < xy.size(); ++i) {
        // The id is the point's position in the input, so the triangles that come back index the
        // same list.
        p.push_back({xy[i][0], xy[i][1], 0.0f, int(i)});
    }
    return p;
}

} // namespace

TEST(ContourPath, ScalingClampsToTheClipperRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ClipperLib::cInt far = ClipperLib::hiRange;
    // Coordinates are multiplied by 1e6: 1.5 becomes 1500000, and 4e12 becomes 4e18, which still
    // fits below hiRange. Larger magnitudes stop at plus or minus hiRange and NaN becomes 0, since
    // converting such doubles straight to an integer is undefined in C++.
    EXPECT_EQ(facetweave::contour_to_path({{1.5, -2.25}, {nan, 1e300}, {-1e300, 4e12}}),
              (ClipperLib::Path{{1500000, -2250000}, {0, far}, {-far, 4000000000000000000}}));
}

TEST(PolygonTriangulate, EarClipping) {
    std::vector<IndexedPoint> ccw = points({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // The first triangle cuts off corner 0 along the diagonal 1-3 and leaves 1, 2, 3. The
    // comparison fixes the order of the triangles as well as their corners.
    EXPECT_EQ(facetweave::polygon_triangulate(ccw),
              (std::vector<trimesh::ivec3>{{0, 1, 3}, {1, 2, 3}}));
    // The list is used up by a successful run, so a caller that still needs the points must keep a
    // copy.
    EXPECT_TRUE(ccw.empty());

    std::vector<IndexedPoint> cw = points({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    // Clockwise input gives no triangles and keeps its four points, so what remains in the list
    // tells the two outcomes apart.
    EXPECT_TRUE(facetweave::polygon_triangulate(cw).empty());
    EXPECT_EQ(cw.size(), 4u);

    // Corner 1 sits in the middle of a straight edge and is never an ear itself.
    std::vector<IndexedPoint> run = points({{0, 0}, {1, 0}, {2, 0}, {1, 1}});
    EXPECT_EQ(facetweave::polygon_triangulate(run),
              (std::vector<trimesh::ivec3>{{0, 1, 3}, {1, 2, 3}}));

    // An L shape: the reflex corner 4 blocks ears whose triangle would contain it.
    std::vector<IndexedPoint> ell = points({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    const auto l = facetweave::polygon_triangulate(ell);
    // A simple polygon of n corners splits into n - 2 triangles, here 6 - 2 = 4.
    EXPECT_EQ(l.size(), 4u);
    double area = 0;
    for (const auto& t : l) {
        // The points are built again because the triangulator consumes the list it is given.
        const auto& a = points({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
        // Half the cross product is a signed area, so a clockwise triangle would subtract. The L
        // measures 2 x 1 plus 1 x 1, which is 3.
        area += 0.5 * ((a[t[1]].x - a[t[0]].x) * (a[t[2]].y - a[t[0]].y) -
                       (a[t[2]].x - a[t[0]].x) * (a[t[1]].y - a[t[0]].y));
    }
    EXPECT_DOUBLE_EQ(area, 3.0); // covers the L exactly, all counter-clockwise
}

TEST(MeshContours, OrientationAndOverlapOfContours) {
    Contour sq = square(0, 0, 1);
    EXPECT_FALSE(facetweave::contour_is_cw(sq));
    std::reverse(sq.begin(), sq.end());
    EXPECT_TRUE(facetweave::contour_is_cw(sq));
    // Contours without area, such as the empty one and the three collinear points, count as
    // clockwise, so a true result doesn't prove a real outline.
    EXPECT_TRUE(facetweave::contour_is_cw({}));
    EXPECT_TRUE(facetweave::contour_is_cw({{0, 0}, {1, 1}, {2, 2}}));

    EXPECT_TRUE(facetweave::contour_is_intersect(square(0, 0, 2), square(1, 1, 2)));
    // These squares share only the edge x = 1; touching is not overlapping. The pair before it
    // shares a 1 x 1 area, and the two-point contour after it has no area to share.
    EXPECT_FALSE(facetweave::contour_is_intersect(square(0, 0, 1), square(1, 0, 1)));
    EXPECT_FALSE(facetweave::contour_is_intersect(square(0, 0, 1), {{0, 0}, {1, 1}}));
}

TEST(MeshContours, OffsetContour) {
    Contour out{{7, 7}};
    // A zero offset succeeds without writing to the output, so the caller doesn't get a copy of
    // the input and must use the original.
    EXPECT_TRUE(facetweave::offset_contour(0.0, square(0, 0, 10), out));
    EXPECT_EQ(out, (Contour{{7, 7}}));

    ASSERT_TRUE(facetweave::offset_contour(1.0, square(0, 0, 10), out));
    ASSERT_GE(out.size(), 4u);
    double minX = 1e9, maxX = -1e9;
    for (const auto& p : out) {
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
    }
    // The simplification tolerance (0.4) bounds how far the outline may cut in.
    EXPECT_NEAR(minX, -1.0, 0.4);
    EXPECT_NEAR(maxX, 11.0, 0.4);
    EXPECT_FALSE(facetweave::contour_is_cw(out));
    EXPECT_LE(out.size(), 16u); // straight sides keep only their ends

    // Shrinking a square to nothing is reported and leaves the output alone.
    Contour kept{{1, 2}};
    // Moving each side in by 6 exceeds half the width, 5, so nothing is left of the square.
    EXPECT_FALSE(facetweave::offset_contour(-6.0, square(0, 0, 10), kept));
    EXPECT_EQ(kept, (Contour{{1, 2}}));
}

TEST(MeshContours, SimplifyKeepsEndsAndFarPoints) {
    ClipperLib::Path out{{9, 9}};
    // A single point is too short to simplify: the output isn't even cleared. From two points on,
    // the old content is replaced.
    facetweave::simplify_contour({{0, 0}}, 1.0, out);
    EXPECT_EQ(out, (ClipperLib::Path{{9, 9}}));
    facetweave::simplify_contour({{0, 0}, {5, 5}}, 1.0, out);
    EXPECT_EQ(out, (ClipperLib::Path{{0, 0}, {5, 5}}));
    facetweave::simplify_contour({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0.5, out);
    EXPECT_EQ(out, (ClipperLib::Path{{0, 0}, {3, 0}}));
    // The peak (2, 5) stays. Point (1, 0) lies about 0.93 from the line (0, 0)-(2, 5), within the
    // tolerance of 1, and is dropped although it is a real corner; (3, 0) goes by symmetry.
    facetweave::simplify_contour({{0, 0}, {1, 0}, {2, 5}, {3, 0}, {4, 0}}, 1.0, out);
    EXPECT_EQ(out, (ClipperLib::Path{{0, 0}, {2, 5}, {4, 0}}));
    // With tolerance 0.5 nothing goes: (1, 0) is about 0.95 from the line (0, 0)-(1, 3), and (3,
    // 0) about 0.71 from the line (1, 3)-(4, 0).
    facetweave::simplify_contour({{0, 0}, {1, 0}, {1, 3}, {3, 0}, {4, 0}}, 0.5, out);
    EXPECT_EQ(out, (ClipperLib::Path{{0, 0}, {1, 0}, {1, 3}, {3, 0}, {4, 0}}));
}

TEST(MeshContours, OpenBoundariesAndHoleFilling) {
    TriMesh closed = cube();
    EXPECT_TRUE(facetweave::GetOpenMeshBoundarys(&closed).empty());
    EXPECT_TRUE(facetweave::GetOpenMeshBoundarys(nullptr).empty());

    TriMesh open = cube();
    open.faces.erase(open.faces.begin(), open.faces.begin() + 4); // bottom and top
    const auto loops = facetweave::GetOpenMeshBoundarys(&open);
    ASSERT_EQ(loops.size(), 2u);
    for (const auto& loop : loops) {
        ASSERT_EQ(loop.size(), 4u);
        // A constant z within each loop shows that the two holes are traced separately.
        EXPECT_TRUE(std::all_of(loop.begin(), loop.end(),
                                [&](const trimesh::vec3& p) { return p[2] == loop[0][2]; }));
    }

    // Fill the bottom hole from its (counter-clockwise from +z) vertex loop.
    TriMesh holed = cube();
    holed.faces.erase(holed.faces.begin(), holed.faces.begin() + 2);
    facetweave::triangulate(&holed, {0, 1, 3, 2});
    // Two faces were removed and a loop of four vertices gives two triangles, so the count is back
    // to 12.
    ASSERT_EQ(holed.faces.size(), 12u);
    EXPECT_TRUE(facetweave::GetOpenMeshBoundarys(&holed).empty());
    facetweave::triangulate(nullptr, {0, 1, 2});
    facetweave::triangulate(&holed, {});
    // Vertex 99 doesn't exist in a cube of 8 vertices; like the null mesh and the empty loop, this
    // call must add no face.
    facetweave::triangulate(&holed, {0, 1, 99});
    EXPECT_EQ(holed.faces.size(), 12u);
}

TEST(MeshContours, SameNormalRegionIsMeasuredAgainstTheSeed) {
    TriMesh m = cube();
    std::vector<int> out{42};
    facetweave::findNeignborFacesOfSameAsNormal(&m, 0, 10.0f, out);
    // The result is appended, so 42 survives. Only the seed's own side joins, as the neighbouring
    // sides are 90 degrees away.
    EXPECT_EQ(out, (std::vector<int>{42, 0, 1}));

    out.clear();
    // At 91 degrees the four upright sides join the bottom: 2 + 4 x 2 = 10 faces. The top is 90
    // degrees from those sides but 180 from the seed, so comparing neighbour with neighbour would
    // have let it in.
    facetweave::findNeignborFacesOfSameAsNormal(&m, 0, 91.0f, out);
    const std::set<int> got(out.begin(), out.end());
    EXPECT_EQ(got.size(), 10u);
    EXPECT_EQ(got.count(2) + got.count(3), 0u); // the opposite side never joins

    out.clear();
    facetweave::findNeignborFacesOfSameAsNormal(nullptr, 0, 10.0f, out);
    // Valid faces are 0 to 11, so 12 is one past the end and must add nothing, as with the null
    // mesh.
    facetweave::findNeignborFacesOfSameAsNormal(&m, 12, 10.0f, out);
    EXPECT_TRUE(out.empty());
}

TEST(ContourSvg, UnitSquareDrawing) {
    const std::string path = facetweave::honeycomb_test::tempPath("contour_square.svg");
    ASSERT_TRUE(facetweave::contour_to_svg({{square(0, 0, 1)}}, path));
    std::ifstream in(path);
    const std::string s{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(s.find("height=\"10.000000\""), std::string::npos);
    EXPECT_NE(s.find("width=\"10.000000\""), std::string::npos);
    std::size_t lines = 0;
    for (std::size_t at = s.find("stroke:red"); at != std::string::npos;
         at = s.find("stroke:red", at + 1)) {
        ++lines;
    }
    // Each side is drawn as its own red stroke, including the closing one from the last corner
    // back to the first.
    EXPECT_EQ(lines, 4u);
    EXPECT_TRUE(facetweave::contour_to_svg({}, path));
    EXPECT_FALSE(facetweave::contour_to_svg({{square(0, 0, 1)}}, "/nonexistent-dir/a.svg"));
    std::filesystem::remove(path);
}
