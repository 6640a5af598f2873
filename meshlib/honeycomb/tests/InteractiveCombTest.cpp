/*
 * Checks InteractiveComb as a handle on a mesh that the host owns and may edit. The tests cover
 * finding the largest flat region, sharing of one state between copies, and generation that leaves
 * the host's mesh unchanged. Shells are compared with the input by box, winding and volume.
 */
#include "facetweave/InteractiveComb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "meshlib/honeycomb/tests/CombFixtures.h"
#include "meshlib/honeycomb/tests/MeshEdgeCheck.h"

using facetweave::CombParam;
using facetweave::InteractiveComb;
using facetweave::honeycomb_test::box;

namespace {

// All six sides are equally large, so the tie must go to the first, faces 0 and 1.
TEST(InteractiveComb, LargestPlanarRegionOfCubeIsFirstSide) {
    InteractiveComb comb(std::make_shared<trimesh::TriMesh>(box(40.0f, 40.0f, 40.0f)));
    EXPECT_EQ(comb.checkLagestPlaner(), (std::vector<int>{0, 1}));
}

TEST(InteractiveComb, RegionFollowsHostEditsOfTheMesh) {
    auto host = std::make_shared<trimesh::TriMesh>(box(40.0f, 40.0f, 40.0f));
    InteractiveComb comb(host);
    // The host turns its mesh into a tall post listed from its top: a side
    // (faces 2 and 3 now) is the largest flat region.
    *host = box(10.0f, 10.0f, 40.0f);
    // Moves the top's faces to positions 0 and 1 and a side's to 2 and 3. The side has 10 * 40 =
    // 400 square millimetres against the top's 100.
    std::rotate(host->faces.begin(), host->faces.begin() + 2, host->faces.end());
    EXPECT_EQ(comb.checkLagestPlaner(), (std::vector<int>{2, 3}));
}

TEST(InteractiveComb, CopiesShareOneStateAndReleaseItOnce) {
    auto cube = std::make_shared<trimesh::TriMesh>(box(40.0f, 40.0f, 40.0f));
    auto slab = std::make_shared<trimesh::TriMesh>(box(60.0f, 20.0f, 5.0f));
    {
        InteractiveComb a(cube);
        InteractiveComb b(slab);
        // Assignment must drop b's hold on the slab, which is why its count returns to 1 below.
        b = a;
        InteractiveComb c(b);
        c.setDebugger(nullptr);
        EXPECT_EQ(b.checkLagestPlaner(), a.checkLagestPlaner());
        EXPECT_EQ(slab.use_count(), 1);
        // One count is the local pointer, the other the single state shared by a, b and c.
        EXPECT_EQ(cube.use_count(), 2);
    }
    EXPECT_EQ(cube.use_count(), 1);
}

TEST(InteractiveComb, GenerateFlattensRegionAndLeavesHostMeshAlone) {
    const trimesh::TriMesh original = box(40.0f, 30.0f, 20.0f);
    auto host = std::make_shared<trimesh::TriMesh>(original);
    InteractiveComb comb(host);

    CombParam groups;
    groups.selectionMode = 1;
    // Mode 1 without face groups is refused.
    EXPECT_FALSE(comb.generate(groups, nullptr));

    const auto shell = comb.generate(CombParam{}, nullptr);
    ASSERT_TRUE(shell);
    EXPECT_EQ(host->vertices, original.vertices);
    EXPECT_EQ(host->faces, original.faces);

    // Back in the input's position, closed, no openings: the bottom side
    // (the largest flat region) faces -z.
    shell->computeBoundingBox();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(shell->bbox.min[k], original.bbox.min[k], 1e-3) << k;
        EXPECT_NEAR(shell->bbox.max[k], original.bbox.max[k], 1e-3) << k;
    }
    EXPECT_TRUE(facetweave::honeycomb_test::closedAndConsistent(*shell));
    // Volume means something only for a closed mesh. A positive 24000 shows outward winding and no
    // material removed.
    EXPECT_NEAR(facetweave::honeycomb_test::signedVolume(*shell), 40.0 * 30.0 * 20.0, 1.0);
    int bottomFaces = 0;
    for (const auto& f : shell->faces) {
        const trimesh::vec3& a = shell->vertices[f[0]];
        const trimesh::vec3& b = shell->vertices[f[1]];
        const trimesh::vec3& c = shell->vertices[f[2]];
        if (std::abs(a[2]) < 1e-3f && std::abs(b[2]) < 1e-3f && std::abs(c[2]) < 1e-3f) {
            ++bottomFaces;
            // A negative z means the triangle faces down, out of the body.
            EXPECT_LT(trimesh::cross(b - a, c - a)[2], 0.0f);
        }
    }
    // Also keeps the loop from passing with no bottom face found.
    EXPECT_GE(bottomFaces, 2);

    // A second call sees the same mesh and gives the same result.
    const auto again = comb.generate(CombParam{}, nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->vertices, shell->vertices);
    EXPECT_EQ(again->faces, shell->faces);
}

} // namespace
