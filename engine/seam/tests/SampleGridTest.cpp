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

// The samples on `points`, each triangle the point's index and each normal
// its point too, so that after the grid's reordering both tell where a point
// came from.
SurfaceSampleSet numbered_samples(const std::vector<Vec3f>& points) {
    SurfaceSampleSet samples;
    samples.points = samples.normals = points;
    for (size_t i = 0; i < points.size(); ++i)
        samples.source_triangles.push_back(i);
    return samples;
}

// Every query gives what a tree walk over the points as they came gives, in
// its order: points on a box's surface, duplicated points and points on one
// plane, queried on them, at random, on the cube edges and far outside. The
// normals and triangles move with their points.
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
        SurfaceSampleSet samples = numbered_samples(c.points);
        const SampleGrid grid(samples, c.radius);
        ASSERT_EQ(samples.points.size(), c.points.size()) << c.name;
        std::vector<bool> taken(c.points.size());
        for (size_t i = 0; i < samples.points.size(); ++i) {
            const size_t from = size_t(samples.source_triangles[i]);
            ASSERT_LT(from, c.points.size()) << c.name;
            EXPECT_FALSE(taken[from]) << c.name << ": point " << from << " twice";
            taken[from] = true;
            EXPECT_EQ(samples.points[i], c.points[from]) << c.name;
            EXPECT_EQ(samples.normals[i], c.points[from]) << c.name;
        }
        std::vector<Vec3f> queries = c.points;
        for (int q = 0; q < 400; ++q)
            queries.emplace_back(float(random.unit() * 24 - 12), float(random.unit() * 14 - 7),
                                 float(random.unit() * 10 - 1));
        // On the cubes' faces, where rounding decides the cube.
        for (int k = -3; k < 30; ++k)
            queries.emplace_back(-10.f + float(k) * c.radius * 1.01f, 0.f, 1.f);
        queries.emplace_back(1e9f, -1e9f, 0.f);
        SampleHits found;
        size_t hits = 0;
        for (const Vec3f& q : queries) {
            grid.within_radius(samples.points, q, found);
            for (size_t& hit : found)
                hit = size_t(samples.source_triangles[hit]);
            ASSERT_EQ(std::vector<size_t>(found.begin(), found.end()),
                      points_within_radius(tree, q, c.radius))
                << c.name << " at " << q.transpose();
            hits += found.size();
        }
        EXPECT_GT(hits, queries.size()) << c.name;
    }
}

TEST(SampleGrid, EmptyWithoutPointsOrRadius) {
    const std::vector<Vec3f> points{{1, 0, 0}, {0, 0, 0}};
    SampleHits found{7};
    SurfaceSampleSet none;
    SampleGrid(none, 1.f).within_radius({}, {0, 0, 0}, found);
    EXPECT_TRUE(found.empty());
    found = {7};
    SurfaceSampleSet samples = numbered_samples(points);
    SampleGrid(samples, 0.f).within_radius(samples.points, {0, 0, 0}, found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(samples.points, points) << "left as they came";
    SampleGrid(samples, 2.f).within_radius(samples.points, {0, 0, 0}, found);
    EXPECT_EQ(found.size(), 2u);
}

} // namespace
} // namespace Plyvex
