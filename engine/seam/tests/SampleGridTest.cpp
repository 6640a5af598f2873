#include "engine/seam/SampleGrid.hpp"

#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/seam/PointKdTree.hpp"
#include "engine/seam/SurfaceSampling.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Plyvex {
namespace {

// Every query gives what a tree walk gives, in its order: points on a box's
// surface, duplicated points and points on one plane, queried on them, at
// random, on the cube edges and far outside.
TEST(SampleGrid, FindsWhatTheTreeFindsInItsOrder) {
    testing_support::SplitMix random(11);
    const std::vector<Vec3f> boxed =
        sample_surface_uniformly(3000, test::box({-10, -5, 0}, {10, 5, 8})).points;
    std::vector<Vec3f> crowded;
    for (int i = 0; i < 300; ++i)
        crowded.emplace_back(float(random.unit() * 4), float(random.unit() * 4), 1.f);
    for (int i = 0; i < 50; ++i)
        crowded.push_back(crowded[size_t(i)]);
    struct Case {
        std::string name;
        const std::vector<Vec3f>& points;
        float radius;
    };
    for (const Case& c : {Case{"box surface", boxed, 0.7f}, Case{"one plane", crowded, 0.3f},
                          Case{"radius wider than the points", crowded, 9.f}}) {
        PointKdTree<PointListPositions> tree(PointListPositions{&c.points});
        tree.build(c.points.size());
        const SampleGrid grid(c.points, c.radius);
        std::vector<Vec3f> queries = c.points;
        for (int q = 0; q < 400; ++q)
            queries.emplace_back(float(random.unit() * 24 - 12), float(random.unit() * 14 - 7),
                                 float(random.unit() * 10 - 1));
        // On the cubes' faces, where rounding decides the cube.
        for (int k = -3; k < 30; ++k)
            queries.emplace_back(-10.f + float(k) * c.radius * 1.01f, 0.f, 1.f);
        queries.emplace_back(1e9f, -1e9f, 0.f);
        std::vector<size_t> found;
        size_t hits = 0;
        for (const Vec3f& q : queries) {
            grid.within_radius(c.points, q, found);
            ASSERT_EQ(found, points_within_radius(tree, q, c.radius))
                << c.name << " at " << q.transpose();
            hits += found.size();
        }
        EXPECT_GT(hits, queries.size()) << c.name;
    }
}

TEST(SampleGrid, EmptyWithoutPointsOrRadius) {
    const std::vector<Vec3f> points{{0, 0, 0}, {1, 0, 0}};
    std::vector<size_t> found{7};
    SampleGrid().within_radius({}, {0, 0, 0}, found);
    EXPECT_TRUE(found.empty());
    found = {7};
    SampleGrid(points, 0.f).within_radius(points, {0, 0, 0}, found);
    EXPECT_TRUE(found.empty());
    SampleGrid(points, 2.f).within_radius(points, {0, 0, 0}, found);
    EXPECT_EQ(found.size(), 2u);
}

} // namespace
} // namespace Plyvex
