#include "facetweave/PolygonInnerFaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmbossTestMeshes.h"

namespace {

using embosstest::vec2;
using embosstest::vec3;

// Ten unit-wide strips of two faces each along x, y in [0, 1]; face 2i and
// 2i + 1 have centroids at x = i + 1/3 and i + 2/3.
trimesh::TriMesh innerFacesStrip() {
    trimesh::TriMesh m;
    for (int i = 0; i <= 10; ++i) {
        m.vertices.push_back(vec3(float(i), 0, 0));
        m.vertices.push_back(vec3(float(i), 1, 0));
    }
    for (int i = 0; i < 10; ++i) {
        m.faces.push_back(trimesh::TriMesh::Face(2 * i, 2 * i + 2, 2 * i + 3));
        m.faces.push_back(trimesh::TriMesh::Face(2 * i, 2 * i + 3, 2 * i + 1));
    }
    return m;
}

std::vector<std::vector<vec2>> innerFacesBox(float x0, float x1) {
    return {{vec2(x0, -1), vec2(x1, -1), vec2(x1, 2), vec2(x0, 2)}};
}

} // namespace

TEST(PolygonInnerFaces, EvenOddAcrossGroupsAndHoles) {
    struct InnerCase {
        std::string name;
        facetweave::OutlineGroups groups;
        std::vector<int> expected;
    };
    auto ring = innerFacesBox(0.1f, 3.9f);
    ring.push_back(innerFacesBox(1.1f, 2.9f)[0]); // hole over faces 2 to 5
    const std::vector<InnerCase> cases = {
        {"outer box", {innerFacesBox(0.1f, 1.9f)}, {0, 1, 2, 3}},
        {"box with a hole", {ring}, {0, 1, 6, 7}},
        // Counts carry from group to group: a face inside the first group is
        // listed again after the second.
        {"two groups",
         {innerFacesBox(0.1f, 0.9f), innerFacesBox(5.1f, 5.9f)},
         {0, 0, 1, 1, 10, 11}},
        {"empty contour ignored", {{{}}, innerFacesBox(0.1f, 0.9f)}, {0, 1}},
        // Horizontal edges never count; the ray at a vertex's y is lowered.
        {"ray through a vertex", {{{vec2(0.1f, 0), vec2(0.9f, 2.0f / 3.0f), vec2(0.1f, 2)}}}, {1}},
    };
    for (const InnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        trimesh::TriMesh mesh = innerFacesStrip();
        facetweave::OutlineGroups groups = c.groups;
        std::vector<int> all;
        for (int i = 0; i < 20; ++i) {
            all.push_back(i);
        }
        std::vector<int> result;
        facetweave::polygonInnerFaces(&mesh, groups, all, result);
        std::sort(result.begin(), result.end());
        EXPECT_EQ(result, c.expected);
    }
}

TEST(PolygonInnerFaces, SelectionThatIsNotTheIdentityNamesTheCallersFaces) {
    trimesh::TriMesh mesh = innerFacesStrip();
    facetweave::OutlineGroups groups{innerFacesBox(6.1f, 7.9f)};
    std::vector<int> list{19, 13, 12, 3, 99, 14};
    std::vector<int> result;
    facetweave::polygonInnerFaces(&mesh, groups, list, result);
    EXPECT_EQ(result, (std::vector<int>{13, 12, 14}));
    facetweave::polygonInnerFaces(nullptr, groups, list, result);
    EXPECT_EQ(result.size(), 3u);
}
