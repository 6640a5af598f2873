// Holes and quick volume of meshes: a cube with a face taken out and
// assimp-testmodels' sphere with a hole.
#include "facetweave/MeshHoles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "meshlib/mesh/tests/TestMeshes.h"
#include <utility>

namespace {

// An ASCII STL with its vertices joined where their texts read equal.
std::optional<trimesh::TriMesh> holesAsciiStl(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    in.imbue(std::locale::classic());
    trimesh::TriMesh m;
    std::map<std::array<float, 3>, int> index;
    std::string word;
    std::vector<int> corners;
    while (in >> word) {
        if (word != "vertex") {
            continue;
        }
        std::array<float, 3> p{};
        in >> p[0] >> p[1] >> p[2];
        const auto [it, added] = index.emplace(p, int(m.vertices.size()));
        if (added) {
            m.vertices.emplace_back(p[0], p[1], p[2]);
        }
        corners.push_back(it->second);
        if (corners.size() == 3) {
            m.faces.emplace_back(corners[0], corners[1], corners[2]);
            corners.clear();
        }
    }
    return m;
}

// The border edges of m (used by exactly one face), unordered.
std::map<std::pair<int, int>, int> holesBorderEdges(const trimesh::TriMesh& m) {
    std::map<std::pair<int, int>, int> uses;
    for (const auto& f : m.faces) {
        for (int k = 0; k < 3; ++k) {
            ++uses[std::minmax(f[k], f[(k + 1) % 3])];
        }
    }
    std::map<std::pair<int, int>, int> border;
    for (const auto& [edge, count] : uses) {
        if (count == 1) {
            border[edge] = 0;
        }
    }
    return border;
}

// Each hole is a closed walk over border edges that starts at its lowest
// vertex, and all holes together walk every border edge exactly once.
void expectHolesWalkBorderOnce(const trimesh::TriMesh& m,
                               const std::vector<std::vector<std::int32_t>>& holes) {
    std::map<std::pair<int, int>, int> border = holesBorderEdges(m);
    for (std::size_t h = 0; h < holes.size(); ++h) {
        const std::vector<std::int32_t>& walk = holes[h];
        ASSERT_GE(walk.size(), 3u) << "hole " << h;
        EXPECT_EQ(walk.front(), *std::min_element(walk.begin(), walk.end())) << "hole " << h;
        for (std::size_t i = 0; i < walk.size(); ++i) {
            const auto it = border.find(std::minmax(walk[i], walk[(i + 1) % walk.size()]));
            ASSERT_NE(it, border.end()) << "hole " << h << " step " << i << " is no border edge";
            ++it->second;
        }
    }
    for (const auto& [edge, walked] : border) {
        EXPECT_EQ(walked, 1) << "border edge " << edge.first << "-" << edge.second;
    }
}

} // namespace

TEST(MeshHoles, CubeWithoutOneTriangleHasItsThreeCorners) {
    trimesh::TriMesh cube = meshtest::unitCube();
    EXPECT_NEAR(facetweave::quickCalculateVolume(&cube), 1.0f, 1e-6f);
    std::vector<std::vector<std::int32_t>> holes;
    facetweave::findHoles(&cube, holes);
    EXPECT_TRUE(holes.empty()) << "a closed cube has no hole";

    const trimesh::TriMesh::Face gone = cube.faces[5];
    cube.faces.erase(cube.faces.begin() + 5);
    holes = {{42}};
    facetweave::findHoles(&cube, holes);
    ASSERT_EQ(holes.size(), 1u);
    std::vector<std::int32_t> loop = holes[0];
    std::vector<std::int32_t> want = {gone[0], gone[1], gone[2]};
    std::sort(loop.begin(), loop.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(loop, want);
}

TEST(MeshHoles, NullMeshKeepsTheCallersListAndHasNoVolume) {
    std::vector<std::vector<std::int32_t>> holes = {{1, 2, 3}};
    facetweave::findHoles(nullptr, holes);
    EXPECT_EQ(holes, (std::vector<std::vector<std::int32_t>>{{1, 2, 3}}));
    EXPECT_EQ(facetweave::quickCalculateVolume(nullptr), 0.0f);
}

TEST(MeshHoles, AssimpSphereWithHoleHasOneHole) {
    std::optional<trimesh::TriMesh> sphere =
        holesAsciiStl("/usr/share/assimp/models/STL/sphereWithHole.stl");
    if (!sphere) {
        GTEST_SKIP() << "assimp-testmodels is not installed";
    }
    ASSERT_EQ(sphere->faces.size(), 285u);
    ASSERT_EQ(holesBorderEdges(*sphere).size(), 9u);
    // Three missing triangles meet at the pole and at one more vertex: the
    // border touches itself there, yet it is one hole walked in one go.
    std::vector<std::vector<std::int32_t>> holes;
    facetweave::findHoles(&*sphere, holes);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0].size(), 9u);
    expectHolesWalkBorderOnce(*sphere, holes);
}

TEST(MeshHoles, BorderSetsThatTouchAreOneHoleSeparateOnesStayApart) {
    struct Case {
        const char* name;
        std::vector<int> removed; // faces of the unit cube, descending
        std::size_t holes;
        std::size_t walked;
    };
    const Case cases[] = {
        {"opposite sides", {2, 0}, 2, 3},    // (4,5,7) and (0,2,3): no vertex shared
        {"pinched at 0", {5, 0}, 1, 6},      // (0,5,4) and (0,2,3): vertex 0 only
        {"pinched twice", {11, 5, 0}, 1, 9}, // (1,7,5)-(0,5,4) at 5, (0,5,4)-(0,2,3) at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trimesh::TriMesh cube = meshtest::unitCube();
        for (int f : c.removed) {
            cube.faces.erase(cube.faces.begin() + f);
        }
        std::vector<std::vector<std::int32_t>> holes;
        facetweave::findHoles(&cube, holes);
        ASSERT_EQ(holes.size(), c.holes);
        for (const auto& walk : holes) {
            EXPECT_EQ(walk.size(), c.walked);
        }
        expectHolesWalkBorderOnce(cube, holes);

        // The walk does not depend on the order of the faces.
        std::reverse(cube.faces.begin(), cube.faces.end());
        std::vector<std::vector<std::int32_t>> again;
        facetweave::findHoles(&cube, again);
        EXPECT_EQ(again, holes);
    }
}
