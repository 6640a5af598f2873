#include <gtest/gtest.h>

#include "facetweave/HoneyComb.h"
#include "meshlib/honeycomb/tests/CombFixtures.h"

using facetweave::honeycomb_test::box;

namespace {

// A 10 mm cube (faces 0-11), a 20 mm tall box beside it (12-23) and a lone
// flat triangle (24).
trimesh::TriMesh threePieces() {
    trimesh::TriMesh m = box(10.0f, 10.0f, 10.0f);
    trimesh::TriMesh tall = box(5.0f, 5.0f, 20.0f);
    const int offset = static_cast<int>(m.vertices.size());
    for (auto p : tall.vertices) {
        m.vertices.push_back(p + trimesh::vec3(30.0f, 0.0f, 0.0f));
    }
    for (auto f : tall.faces) {
        m.faces.emplace_back(f[0] + offset, f[1] + offset, f[2] + offset);
    }
    const int t = static_cast<int>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {{60, 0, 0}, {61, 0, 0}, {60, 1, 0}});
    m.faces.emplace_back(t, t + 1, t + 2);
    return m;
}

TEST(HoneyCombInterfaceFaces, PiecesSplitByVolumeTallestFirst) {
    trimesh::TriMesh m = threePieces();
    std::vector<std::vector<int>> groups;
    std::vector<int> small{30, 2};
    // The mesh has no across-edge table of its own.
    facetweave::LastFacesOfInterface(&m, {}, groups, 0, small);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 12u);
    EXPECT_EQ(groups[0].front(), 12); // the tall box
    EXPECT_EQ(groups[1].front(), 0);
    EXPECT_EQ(small, (std::vector<int>{2, 24, 30}));

    // With the whole mesh as interface nothing changes.
    std::vector<int> all(m.faces.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<int>(i);
    }
    std::vector<std::vector<int>> untouched{{7}};
    std::vector<int> none{5};
    facetweave::LastFacesOfInterface(&m, all, untouched, 0, none);
    EXPECT_EQ(untouched, (std::vector<std::vector<int>>{{7}}));
    EXPECT_EQ(none, (std::vector<int>{5}));

    // Above 600 mm^3 the tall box (500) joins the small faces.
    std::vector<std::vector<int>> big;
    std::vector<int> rest;
    facetweave::LastFacesOfInterface(&m, {12, 13}, big, 600, rest);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].front(), 0);
    EXPECT_EQ(rest.size(), 11u);
    EXPECT_EQ(rest.front(), 14);
}

TEST(HoneyCombInterfaceFaces, SameFacingFacesAroundSeed) {
    trimesh::TriMesh cube = box(10.0f, 10.0f, 10.0f);
    cube.buildAcrossEdgeMap();
    std::vector<int> out;
    facetweave::SelectBorderFacesOfInterface(&cube, 2, out);
    EXPECT_EQ(out, (std::vector<int>{2, 3}));
}

} // namespace
