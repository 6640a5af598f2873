/*
 * Feeds boxes and broken meshes to meshConcave, which turns a mesh with a rotation and a scale
 * into a flat outline, and tests the path helpers densifyPath and simplifyPath on their own.
 * Outlines are judged by point count and signed area, whose sign tells a single footprint,
 * counter-clockwise, from a hull around several, clockwise. The outline argument is overwritten,
 * also when there is no result.
 */
#include "facetweave/MeshConcave.h"

#include <gtest/gtest.h>

#include <stdexcept>

using trimesh::quaternion;
using trimesh::TriMesh;
using trimesh::vec3;

namespace {

// Bits 0, 1 and 2 of i choose the x, y and z side, so corner 3 is the far x, far y corner at z =
// 0. Indices are shifted by the vertices already present, which lets one mesh hold several boxes.
void addBox(TriMesh& m, float x0, float y0, float size) {
    const int b = static_cast<int>(m.vertices.size());
    for (int i = 0; i < 8; ++i) {
        m.vertices.emplace_back(x0 + size * float(i & 1), y0 + size * float((i >> 1) & 1),
                                size * float((i >> 2) & 1));
    }
    const std::vector<TriMesh::Face> faces{{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                           {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                           {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (const auto& f : faces) {
        m.faces.emplace_back(b + f[0], b + f[1], b + f[2]);
    }
}

// Shoelace sum over x and y; z is ignored. Positive means counter-clockwise.
double signedArea(const std::vector<vec3>& p) {
    double s = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const vec3& a = p[i];
        const vec3& b = p[(i + 1) % p.size()];
        s += double(a[0]) * b[1] - double(b[0]) * a[1];
    }
    return s / 2;
}

} // namespace

TEST(MeshConcave, CubeGivesItsBottomSquare) {
    TriMesh cube;
    addBox(cube, 0, 0, 2);
    // Starts with a stray point, which must be gone afterwards.
    std::vector<vec3> outline{{9, 9, 9}};
    facetweave::meshConcave(&cube, outline, quaternion(), vec3(2, 1, 7));
    ASSERT_EQ(outline.size(), 4u);
    // The bottom is 2 by 2, and the scale makes it 4 by 2.
    EXPECT_DOUBLE_EQ(signedArea(outline), 8.0); // counter-clockwise, x doubled
    for (const vec3& p : outline) {
        EXPECT_TRUE(p[0] == 0 || p[0] == 4);
        EXPECT_TRUE(p[1] == 0 || p[1] == 2);
        EXPECT_EQ(p[2], 0);
    }
    facetweave::meshConcave(nullptr, outline, quaternion(), vec3(1, 1, 1));
    EXPECT_TRUE(outline.empty());
}

TEST(MeshConcave, SeparateIslandsAreWrappedIntoOneHull) {
    TriMesh two;
    addBox(two, 0, 0, 2);
    addBox(two, 5, 0, 2);
    std::vector<vec3> outline;
    facetweave::meshConcave(&two, outline, quaternion(), vec3(1, 1, 1));
    ASSERT_GE(outline.size(), 8u);
    // The footprints are 4 each; the hull also spans the space between them, so its size exceeds
    // 8, negative for clockwise.
    EXPECT_LT(signedArea(outline), -8.0); // hull: clockwise, covers both footprints
    float maxX = 0;
    for (const vec3& p : outline) {
        maxX = std::max(maxX, p[0]);
    }
    EXPECT_FLOAT_EQ(maxX, 7.0f);

    // An island below 5 % of the main footprint is left out.
    TriMesh small;
    addBox(small, 0, 0, 2);
    addBox(small, 5, 0, 0.3f);
    facetweave::meshConcave(&small, outline, quaternion(), vec3(1, 1, 1));
    // The small box covers 0.09 against 4, about 2 %, so the four corners of the large one remain.
    EXPECT_EQ(outline.size(), 4u);
}

TEST(MeshConcave, IsolatedDownwardTriangleGivesNothing) {
    TriMesh lone;
    lone.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    lone.faces = {{0, 1, 2}};
    std::vector<vec3> outline;
    facetweave::meshConcave(&lone, outline, quaternion(), vec3(1, 1, 1));
    EXPECT_TRUE(outline.empty());

    TriMesh broken;
    broken.vertices = {{0, 0, 0}};
    // Names vertices 1 and 2 where just vertex 0 exists.
    broken.faces = {{0, 1, 2}};
    outline = {vec3(1, 2, 3)};
    EXPECT_NO_THROW(facetweave::meshConcave(&broken, outline, quaternion(), vec3(1, 1, 1)));
    EXPECT_TRUE(outline.empty());
}

TEST(MeshConcave, DensifyAndSimplifyPaths) {
    ClipperLib::Path open{{0, 0}, {3500, 0}};
    facetweave::densifyPath(open, 1000, true);
    // The last piece takes up the remainder: 3500 is cut into 1000, 1000 and 1500, with no point
    // at 3000.
    EXPECT_EQ(open, (ClipperLib::Path{{0, 0}, {1000, 0}, {2000, 0}, {3500, 0}}));
    ClipperLib::Path closed{{0, 0}, {1500, 0}, {0, 1500}};
    facetweave::densifyPath(closed, 1000, false);
    // With false the path counts as closed, and its first point is repeated at the end.
    EXPECT_EQ(closed.front(), closed.back());
    ClipperLib::Path empty;
    facetweave::densifyPath(empty, 1000, false);
    EXPECT_TRUE(empty.empty());
    // An edge longer than the integer range is still cut, within the range.
    const ClipperLib::cInt far = ClipperLib::hiRange;
    ClipperLib::Path wide{{-far, 0}, {far, 0}};
    facetweave::densifyPath(wide, far / 2, true);
    ASSERT_GT(wide.size(), 2u);
    for (std::size_t i = 1; i < wide.size(); ++i) {
        // Strictly rising x up to the end shows that no inserted point wrapped around or overshot.
        EXPECT_LT(wide[i - 1].X, wide[i].X);
        EXPECT_LE(wide[i].X, far);
    }

    EXPECT_TRUE(facetweave::simplifyPath({{1, 1}}, 10).empty());
    // The middle point is 50 off the straight line, within the tolerance of 100, and goes; at 150
    // in the next check it stays.
    EXPECT_EQ(facetweave::simplifyPath({{0, 0}, {500, 50}, {1000, 0}}, 100),
              (ClipperLib::Path{{0, 0}, {1000, 0}}));
    EXPECT_EQ(facetweave::simplifyPath({{0, 0}, {500, 150}, {1000, 0}}, 100),
              (ClipperLib::Path{{0, 0}, {500, 150}, {1000, 0}}));
}
