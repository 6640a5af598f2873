#include "engine/seam/RayHitSetTree.hpp"

#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Plyvex {
namespace {

// The triangles `ray_triangle_hit` hits at t > 0, by index, and the
// second-nearest of those hits (infinite when there are fewer than two).
struct BruteForceHits {
    std::vector<uint32_t> all;
    float runner_up = std::numeric_limits<float>::infinity();
    std::vector<float> t;
};

BruteForceHits hit_set_brute_force(const IndexedMesh& mesh, const Vec3f& origin,
                                   const Vec3f& direction) {
    BruteForceHits hits;
    for (size_t f = 0; f < mesh.indices.size(); ++f) {
        const std::optional<RayHit> hit = ray_triangle_hit(
            origin.cast<double>(), direction.cast<double>(), mesh.corner(f, 0).cast<double>(),
            mesh.corner(f, 1).cast<double>(), mesh.corner(f, 2).cast<double>(), 1e-6);
        if (hit && hit->t > 0) {
            hits.all.push_back(uint32_t(f));
            hits.t.push_back(hit->t);
        }
    }
    std::vector<float> sorted = hits.t;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.size() > 1)
        hits.runner_up = sorted[1];
    return hits;
}

// Whether `found` holds only hits, and every hit up to the runner-up.
::testing::AssertionResult holds_hits_up_to_runner_up(std::vector<uint32_t> found,
                                                      const BruteForceHits& expected) {
    std::sort(found.begin(), found.end());
    if (std::adjacent_find(found.begin(), found.end()) != found.end())
        return ::testing::AssertionFailure() << "a triangle listed twice";
    for (size_t i = 0; i < expected.all.size(); ++i) {
        const bool listed = std::binary_search(found.begin(), found.end(), expected.all[i]);
        if (!listed && expected.t[i] <= expected.runner_up)
            return ::testing::AssertionFailure()
                   << "hit " << expected.all[i] << " at t " << expected.t[i] << " missing";
    }
    for (const uint32_t f : found)
        if (!std::binary_search(expected.all.begin(), expected.all.end(), f))
            return ::testing::AssertionFailure() << "triangle " << f << " listed but not hit";
    return ::testing::AssertionSuccess();
}

// Whether a walk from the root meets every node once, each after its parent,
// and every triangle in one leaf.
::testing::AssertionResult reaches_every_node_and_triangle_once(const RayHitSetTree& tree,
                                                                size_t triangle_count) {
    std::vector<int> node_seen(tree.nodes.size()), triangle_seen(triangle_count);
    std::vector<uint32_t> stack = {0};
    node_seen[0] = 1;
    while (!stack.empty()) {
        const uint32_t at = stack.back();
        stack.pop_back();
        const RayHitSetTree::Node& node = tree.nodes[at];
        for (size_t k = 0; k < 4; ++k) {
            if (!(node.bounds[0][0][k] <= node.bounds[1][0][k]))
                continue;
            if (node.count[k] > 0) {
                for (uint32_t i = node.child[k]; i < node.child[k] + node.count[k]; ++i)
                    ++triangle_seen[tree.triangles[i]];
                continue;
            }
            if (node.child[k] <= at || node.child[k] >= tree.nodes.size() ||
                node_seen[node.child[k]]++ > 0)
                return ::testing::AssertionFailure() << "node " << at << " child " << k;
            stack.push_back(node.child[k]);
        }
    }
    if (std::count(node_seen.begin(), node_seen.end(), 1) != std::ptrdiff_t(node_seen.size()))
        return ::testing::AssertionFailure() << "a node out of reach";
    if (std::count(triangle_seen.begin(), triangle_seen.end(), 1) != std::ptrdiff_t(triangle_count))
        return ::testing::AssertionFailure() << "a triangle not in exactly one leaf";
    return ::testing::AssertionSuccess();
}

// The set holds only triangles the ray hits, and misses none up to its
// second-nearest hit, alone or walked beside a second ray: rays in general
// position, along the axes (infinite inverse components), starting on a
// corner's plane, grazing a face, and from the middle of a triangle; over a
// solid of boxes and a pyramid (faces on shared planes), a grid of
// axis-aligned faces at three heights, and meshes of one to five triangles (a
// root that is a leaf).
TEST(RayHitSetTree, HitsAreTheRayHitsUpToTheRunnerUp) {
    IndexedMesh solid = test::box({-10, -4, 0}, {10, 4, 2});
    indexed_mesh_merge(solid, test::box({2, -1, 2}, {5, 3, 6}));
    indexed_mesh_merge(solid, test::pyramid(8, 5));
    // Faces of a grid at three heights; the large one's tree is built in
    // parallel below its top nodes.
    const auto grid_of = [](int cells) {
        IndexedMesh grid;
        const float cell = 6.f / float(cells);
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                const int32_t v = int32_t(grid.vertices.size());
                const Vec3f p(float(i) * cell, float(j) * cell, float((i + j) % 3));
                grid.vertices.insert(
                    grid.vertices.end(),
                    {p, p + Vec3f(cell, 0, 0), p + Vec3f(cell, cell, 0), p + Vec3f(0, cell, 0)});
                grid.indices.push_back({v, v + 1, v + 2});
                grid.indices.push_back({v, v + 2, v + 3});
            }
        return grid;
    };
    const IndexedMesh grid = grid_of(6);
    const IndexedMesh large_grid = grid_of(48);
    testing_support::SplitMix random(17);
    size_t hits = 0, rays = 0, deep = 0, skipped = 0;
    std::vector<uint32_t> found, second_found;
    std::vector<const IndexedMesh*> meshes = {&solid, &grid, &large_grid};
    std::vector<IndexedMesh> small(5, solid);
    for (size_t k = 0; k < small.size(); ++k) {
        small[k].indices.resize(k + 1);
        meshes.push_back(&small[k]);
    }
    for (const IndexedMesh* mesh : meshes) {
        const RayHitSetTree tree = build_ray_hit_set_tree(*mesh);
        ASSERT_TRUE(reaches_every_node_and_triangle_once(tree, mesh->indices.size()));
        for (int i = 0; i < 900; ++i) {
            const size_t f = size_t(i) % mesh->indices.size();
            const Vec3f a = mesh->corner(f, 0), b = mesh->corner(f, 1), c = mesh->corner(f, 2);
            Vec3f origin(float(random.unit() * 50 - 25), float(random.unit() * 50 - 25),
                         float(random.unit() * 50 - 25));
            Vec3f direction(float(random.unit() - 0.5), float(random.unit() - 0.5),
                            float(random.unit() - 0.5));
            switch (i % 6) {
            case 1:
                direction = Vec3f::Zero();
                direction[i % 3] = i % 4 < 2 ? 1.f : -1.f;
                origin[(i + 1) % 3] = a[(i + 1) % 3];
                break;
            case 2:
                origin = (a + b + c) / 3.f;
                break;
            case 3:
                origin = a + Vec3f(0, 0, 1e-3f);
                direction = b - a;
                break;
            case 4:
                direction = (a + b) / 2.f - origin;
                break;
            default:
                break;
            }
            const bool any = ray_hit_triangles(tree, origin, direction, 1e-6, found);
            ASSERT_EQ(any, !found.empty());
            const BruteForceHits expected = hit_set_brute_force(*mesh, origin, direction);
            ASSERT_TRUE(holds_hits_up_to_runner_up(found, expected))
                << mesh->indices.size() << " triangles, ray " << i;
            // Walked beside a second ray from the same origin: one a rounding
            // step away, or another direction altogether.
            Vec3f second(float(random.unit() - 0.5), float(random.unit() - 0.5),
                         float(random.unit() - 0.5));
            if (i % 2 == 0)
                for (int k = 0; k < 3; ++k)
                    second[k] = std::nextafter(direction[k], 2.f * direction[k] + 1.f);
            ray_pair_hit_triangles(tree, origin, direction, second, 1e-6, found, second_found);
            ASSERT_TRUE(holds_hits_up_to_runner_up(found, expected)) << "paired, ray " << i;
            ASSERT_TRUE(holds_hits_up_to_runner_up(second_found,
                                                   hit_set_brute_force(*mesh, origin, second)))
                << "second of a pair, ray " << i;
            hits += !expected.all.empty();
            deep += expected.all.size() > 2;
            skipped += found.size() < expected.all.size();
            ++rays;
        }
    }
    EXPECT_GT(hits, rays / 5);
    // Rays through several faces, some of whose far hits the walk passed by.
    EXPECT_GT(deep, rays / 50);
    EXPECT_GT(skipped, deep / 10) << deep << " rays through several faces";
    found.push_back(7);
    EXPECT_FALSE(ray_hit_triangles(RayHitSetTree(), Vec3f::Zero(), Vec3f::UnitX(), 1e-6, found));
    EXPECT_TRUE(found.empty());
}

} // namespace
} // namespace Plyvex
