/*
 * Exercises the interactive slicer, which reduces each mesh to a set of outlines, cuts those sets
 * along drawn lines and reports them as contours. Coordinates here are integers at 1000 per model
 * unit. A reset starts from new meshes, while contourSplit changes the sets already held, so a
 * split depends on the reset before it. Small boxes and tori make the expected areas and island
 * counts easy to work out by hand.
 */
#include "facetweave/InteractiveSlice.h"
#include "meshlib/resin/tests/ResinTestMeshes.h"

#include <gtest/gtest.h>
#include <omp.h>

using facetweave::InteractiveSlice;
using trimesh::TriMesh;

namespace {

// Holes carry negative area, so the sum is net. A 10 x 10 square is 10000 by 10000 = 1e8, which
// gives 100.
double interactiveSetArea(const ClipperLib::Paths& set) {
    double a = 0;
    for (const auto& p : set) {
        a += ClipperLib::Area(p);
    }
    return a / 1e6; // square model units
}

// Appends b's vertices and shifts its face indices by a's vertex count, which must be read before
// the insertion. No vertices are welded, so the parts remain separate islands of one mesh.
TriMesh interactiveJoined(const TriMesh& a, const TriMesh& b) {
    TriMesh m = a;
    const int base = int(m.vertices.size());
    m.vertices.insert(m.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (auto f : b.faces) {
        m.faces.emplace_back(f[0] + base, f[1] + base, f[2] + base);
    }
    return m;
}

} // namespace

TEST(InteractiveSlice, SamplingHeights) {
    std::vector<std::int64_t> expected;
    for (int i = 1; i <= 10; ++i) {
        expected.push_back(2500 * i);
    }
    // Ten cuts 2.5 apart end at 25.0, inside the range. A range shorter than one unit yields none.
    // From 3.0 to 4.5 the answer is 1000, which is below 3.0 as an absolute height, so heights
    // count from the low end.
    EXPECT_EQ(facetweave::interactiveSliceHeights(0.0f, 25.7f), expected);
    EXPECT_TRUE(facetweave::interactiveSliceHeights(0.0f, 0.9f).empty());
    EXPECT_EQ(facetweave::interactiveSliceHeights(3.0f, 4.5f), (std::vector<std::int64_t>{1000}));

    TriMesh thin = resintest::box({0, 0, 0}, {10, 10, 0.9f});
    InteractiveSlice slice;
    // With no sampling height the box yields no set at all, and a null mesh in the list is
    // accepted.
    slice.reset({&thin, nullptr});
    EXPECT_TRUE(slice.outlineSets().empty());
}

TEST(InteractiveSlice, SetsPerMeshSplitByLinesAndCopiedDeeply) {
    TriMesh cube = resintest::box({0, 0, 0}, {10, 10, 10});
    TriMesh pair = interactiveJoined(resintest::box({20, 0, 0}, {22, 2, 10}),
                                     resintest::box({30, 0, 0}, {32, 2, 10}));
    InteractiveSlice slice;
    slice.reset({&cube, &pair});
    // One set per mesh: the pair's two islands share a set until a split separates them.
    ASSERT_EQ(slice.outlineSets().size(), 2u);
    EXPECT_DOUBLE_EQ(interactiveSetArea(slice.outlineSets()[0]), 100.0);
    EXPECT_EQ(slice.outlineSets()[1].size(), 2u);

    InteractiveSlice copy = slice;
    // A 0.2-wide cut across the cube from side to side; it misses the pair,
    // whose set still falls apart into its two islands.
    slice.contourSplit({{{5, -1}, {5, 11}}, {}}, 0.1f);
    ASSERT_EQ(slice.outlineSets().size(), 4u);
    EXPECT_DOUBLE_EQ(interactiveSetArea(slice.outlineSets()[0]) +
                         interactiveSetArea(slice.outlineSets()[1]),
                     100.0 - 10 * 0.2);
    EXPECT_DOUBLE_EQ(interactiveSetArea(slice.outlineSets()[2]), 4.0);
    EXPECT_DOUBLE_EQ(interactiveSetArea(slice.outlineSets()[3]), 4.0);
    // The copy was made before the split and must keep its two sets.
    EXPECT_EQ(copy.outlineSets().size(), 2u);

    // Starts with a leftover entry to show that the call replaces the contents instead of
    // appending.
    std::vector<std::vector<facetweave::Path>> contours{{{}}};
    slice.getCurrentContours(contours);
    ASSERT_EQ(contours.size(), 4u);
    ASSERT_EQ(contours[0].size(), 1u);
    EXPECT_TRUE(contours[0][0].outer);
    for (const trimesh::vec2& p : contours[0][0].points) {
        // No outline point may lie inside the removed band from 4.9 to 5.1; the margin allows for
        // float rounding.
        EXPECT_TRUE(p[0] <= 4.9f + 1e-4f || p[0] >= 5.1f - 1e-4f) << p[0];
    }

    // A hole reports as not outer.
    TriMesh ring = resintest::torus(5, 2, 0, 0, 3, 64, 16);
    slice.reset({&ring});
    slice.getCurrentContours(contours);
    ASSERT_EQ(contours.size(), 1u);
    ASSERT_EQ(contours[0].size(), 2u);
    EXPECT_NE(contours[0][0].outer, contours[0][1].outer);
}

TEST(InteractiveSlice, HeightsWithOpenPiecesAreLeftOutOnlyWhenSomeHeightIsComplete) {
    // A box with a loose vertical fin beside it: every height has the box's
    // outline and the fin's open piece, so no height of it is complete.
    TriMesh fin;
    fin.vertices = {{20, 0, 0}, {25, 0, 0}, {25, 0, 10}, {20, 0, 10}};
    fin.faces = {{0, 1, 2}, {0, 2, 3}};
    TriMesh finned = interactiveJoined(resintest::box({0, 0, 0}, {10, 10, 10}), fin);
    TriMesh cube = resintest::box({40, 0, 0}, {42, 2, 10});

    InteractiveSlice slice;
    // No height is complete, so the incomplete ones are used and the fin's open piece adds no
    // area.
    slice.reset({&finned});
    ASSERT_EQ(slice.outlineSets().size(), 1u);
    EXPECT_DOUBLE_EQ(interactiveSetArea(slice.outlineSets()[0]), 100.0);

    // The cube has complete heights, so those of the finned mesh are dropped and it gets no set.
    // Set indices therefore need not match mesh indices; the area of 4 identifies the cube.
    slice.reset({&finned, &cube});
    ASSERT_EQ(slice.outlineSets().size(), 1u);
    EXPECT_DOUBLE_EQ(interactiveSetArea(slice.outlineSets()[0]), 4.0);
}

TEST(InteractiveSlice, CoordinatesPastTheClipperRangeAreRefusedWithoutThrowing) {
    TriMesh far = resintest::box({0, 0, 0}, {10, 10, 10});
    far.vertices[1][0] = 1e30f;
    InteractiveSlice slice;
    EXPECT_NO_THROW(slice.reset({&far}));

    TriMesh cube = resintest::box({0, 0, 0}, {10, 10, 10});
    slice.reset({&cube});
    ASSERT_EQ(slice.outlineSets().size(), 1u);
    // A line that cannot be scaled is ignored and the existing set survives.
    EXPECT_NO_THROW(slice.contourSplit({{{1e30f, -1}, {-1e30f, 11}}}, 0.1f));
    EXPECT_EQ(slice.outlineSets().size(), 1u);
    // A width past 32 bits is taken at its limit, a band over 2 km wide.
    EXPECT_NO_THROW(slice.contourSplit({{{5, -1}, {5, 11}}}, 3e15f));
    // The band covers the whole cube, and a set with nothing left is removed.
    EXPECT_TRUE(slice.outlineSets().empty());
}

TEST(InteractiveSlice, SameSetsOnOneAndEightThreads) {
    TriMesh ring = resintest::torus(5, 2, 0, 0, 3, 120, 40);
    TriMesh cube = resintest::box({8, 8, 0}, {12, 12, 25.5f});
    const int previous = omp_get_max_threads();
    std::vector<ClipperLib::Paths> sets[2];
    // The slicer takes no thread argument here, so the global OpenMP setting is changed and put
    // back after the loop.
    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        InteractiveSlice slice;
        slice.reset({&ring, &cube});
        slice.contourSplit({{{-10, 0.5f}, {20, 0.5f}}}, 0.2f);
        sets[threads == 8] = slice.outlineSets();
    }
    omp_set_num_threads(previous);
    EXPECT_EQ(sets[0].size(), 3u); // the ring cut in two halves, the bar missed
    // Exact equality also requires the same order of sets, paths and points.
    EXPECT_EQ(sets[0], sets[1]);
}
