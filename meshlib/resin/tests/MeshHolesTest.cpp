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
    std::map<std::pair<int, int>, int> uses;
    for (const auto& f : sphere->faces) {
        for (int k = 0; k < 3; ++k) {
            ++uses[std::make_pair(std::min(f[k], f[(k + 1) % 3]), std::max(f[k], f[(k + 1) % 3]))];
        }
    }
    std::map<std::pair<int, int>, int> border;
    for (const auto& [edge, count] : uses) {
        if (count == 1) {
            border[edge] = 0;
        }
    }
    std::vector<std::vector<std::int32_t>> holes;
    facetweave::findHoles(&*sphere, holes);
    ASSERT_FALSE(holes.empty());
    // The hole is three missing triangles meeting at the pole and at one
    // more vertex: its border is traced as simple loops that touch there.
    // Together they walk every border edge once and form one connected hole.
    std::vector<int> group(holes.size());
    for (std::size_t h = 0; h < holes.size(); ++h) {
        group[h] = int(h);
        const std::vector<std::int32_t>& loop = holes[h];
        ASSERT_GE(loop.size(), 3u);
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const int a = loop[i], b = loop[(i + 1) % loop.size()];
            const auto it = border.find(std::make_pair(std::min(a, b), std::max(a, b)));
            ASSERT_NE(it, border.end()) << "loop " << h << " step " << i << " is no border edge";
            ++it->second;
        }
    }
    for (const auto& [edge, walked] : border) {
        EXPECT_EQ(walked, 1) << "border edge " << edge.first << "-" << edge.second;
    }
    for (std::size_t a = 0; a < holes.size(); ++a) {
        for (std::size_t b = 0; b < holes.size(); ++b) {
            for (std::int32_t v : holes[b]) {
                if (std::find(holes[a].begin(), holes[a].end(), v) != holes[a].end()) {
                    const int from = group[b], to = group[a];
                    std::replace(group.begin(), group.end(), from, to);
                }
            }
        }
    }
    EXPECT_EQ(std::count(group.begin(), group.end(), group[0]), std::ptrdiff_t(holes.size()))
        << "one hole";
}
