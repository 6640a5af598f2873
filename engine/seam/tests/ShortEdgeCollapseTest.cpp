#include "engine/seam/ShortEdgeCollapse.hpp"

#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstring>

namespace Plyvex {
namespace {

// FNV-1a over the vertex coordinates' bytes, then the indices.
uint64_t collapse_mesh_hash(const IndexedMesh& mesh) {
    uint64_t h = 14695981039346656037ull;
    const auto add = [&](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            h ^= bytes[i];
            h *= 1099511628211ull;
        }
    };
    for (const Vec3f& v : mesh.vertices)
        add(v.data(), sizeof(float) * 3);
    for (const Vec3i32& f : mesh.indices)
        add(f.data(), sizeof(int32_t) * 3);
    return h;
}

bool collapse_mesh_has_vertex(const IndexedMesh& mesh, const Vec3f& p) {
    return std::find(mesh.vertices.begin(), mesh.vertices.end(), p) != mesh.vertices.end();
}

TEST(ShortEdgeCollapse, AMeshWithinTheTargetIsOnlyRebuilt) {
    IndexedMesh mesh;
    mesh.vertices = {{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // A degenerate triangle, then two good ones; vertex 0 is unused.
    mesh.indices = {{1, 1, 2}, {4, 3, 2}, {1, 2, 3}};
    indexed_mesh_collapse_short_edges(mesh, 10);
    // Renumbered in the order of first use, the triangle order kept.
    EXPECT_EQ(mesh.vertices, std::vector<Vec3f>({{1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(mesh.indices, std::vector<Vec3i32>({{0, 1, 2}, {3, 2, 1}}));
}

TEST(ShortEdgeCollapse, TheVertexOnTheSharperCreaseSurvives) {
    // Two triangles folded along p-q; the wing vertex a lies 0.1 mm from p.
    // The collapsed edge runs a -> p, so on equal flatness a would stay.
    const Vec3f a(0.1f, 0, 0), p(0, 0, 0), q(0, 5, 0), b(0, 2.5f, 4);
    for (const bool flipped : {false, true}) {
        IndexedMesh mesh;
        mesh.vertices = {a, p, q, b};
        mesh.indices = {{0, 1, 2}, {1, 3, 2}};
        if (flipped)
            std::swap(mesh.indices[0], mesh.indices[1]);
        indexed_mesh_collapse_short_edges(mesh, 1);
        ASSERT_EQ(mesh.indices.size(), 1u);
        EXPECT_TRUE(collapse_mesh_has_vertex(mesh, p)) << "no midpoint is made";
        EXPECT_FALSE(collapse_mesh_has_vertex(mesh, a));
    }
}

TEST(ShortEdgeCollapse, AnOpenEdgeCountsTwoTrianglesAndThePassGoesOnLater) {
    // Disjoint triangles: 20 whose shortest edge is 0.35 mm, then 2 with a
    // 0.1 mm edge; so few are walked in their order. The goal of 2 ends the
    // first pass (limit 0.2 mm) after one open-edge collapse; the second pass,
    // at a limit of 0.39 mm, removes the first long triangle. Counted as one,
    // both short triangles would go in the first pass.
    IndexedMesh mesh;
    const auto add_triangle = [&](const Vec3f& at, float edge) {
        const int32_t v = int32_t(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(),
                             {at, at + Vec3f(edge, 0, 0), at + Vec3f(0, 3, 0)});
        mesh.indices.push_back({v, v + 1, v + 2});
    };
    for (int i = 0; i < 22; ++i)
        add_triangle(Vec3f(float(i) * 10, 0, 0), i < 20 ? 0.35f : 0.1f);
    indexed_mesh_collapse_short_edges(mesh, 20);
    ASSERT_EQ(mesh.indices.size(), 20u);
    size_t short_ones = 0;
    for (size_t f = 0; f < mesh.indices.size(); ++f)
        short_ones += (mesh.corner(f, 1) - mesh.corner(f, 0)).norm() < 0.2f;
    EXPECT_EQ(short_ones, 1u);
}

TEST(ShortEdgeCollapse, ClosedMeshesKeepTheirVerticesAndStayWithinTheTarget) {
    const IndexedMesh cube = test::cube(10);
    IndexedMesh mesh = cube;
    indexed_mesh_collapse_short_edges(mesh, 4);
    EXPECT_LE(mesh.indices.size(), 4u);
    for (const Vec3f& v : mesh.vertices)
        EXPECT_TRUE(collapse_mesh_has_vertex(cube, v)) << "vertices only merge";
}

TEST(ShortEdgeCollapse, TheElephantDecimatesToAFixedMesh) {
    std::optional<IndexedMesh> elephant = test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo (the refined elephant) is not installed";
    const IndexedMesh input = *elephant;
    indexed_mesh_collapse_short_edges(*elephant, 16000);
    EXPECT_EQ(elephant->indices.size(), 15980u);
    EXPECT_EQ(elephant->vertices.size(), 7986u);
    // The shuffle is our own, so the result is the same with every standard
    // library; the elephant's eight blocks collapse concurrently and come out
    // the same on any number of threads.
    EXPECT_EQ(collapse_mesh_hash(*elephant), 17479292840103007104u)
        << elephant->indices.size() << " triangles, " << elephant->vertices.size() << " vertices";
    // The neighbour table, the creases and the blocks' collapses run on the
    // pool: one thread and eight give the same mesh.
    for (const size_t threads : {size_t(1), size_t(8)}) {
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        IndexedMesh again = input;
        indexed_mesh_collapse_short_edges(again, 16000);
        EXPECT_EQ(again.vertices, elephant->vertices) << threads << " threads";
        EXPECT_EQ(again.indices, elephant->indices) << threads << " threads";
    }
}

TEST(ShortEdgeCollapse, ANonManifoldElephantComesOutTheSameInEveryArena) {
    std::optional<IndexedMesh> elephant = test::refined_elephant_on_bed();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo (the refined elephant) is not installed";
    // Every fifth face again, turned over, and every seventh again as it is:
    // edges of three and four faces, spread over all the blocks and over the
    // chunks the faces left are gathered in; and a vertex no face uses.
    IndexedMesh input = *elephant;
    const size_t face_count = input.indices.size();
    for (size_t f = 0; f < face_count; f += 5)
        input.indices.push_back({input.indices[f][0], input.indices[f][2], input.indices[f][1]});
    for (size_t f = 3; f < face_count; f += 7)
        input.indices.push_back(input.indices[f]);
    input.vertices.push_back({1, 2, 3});
    std::vector<IndexedMesh> results;
    for (const int threads : {1, 8}) {
        tbb::task_arena arena(threads);
        IndexedMesh mesh = input;
        arena.execute([&] { indexed_mesh_collapse_short_edges(mesh, 16000); });
        results.push_back(std::move(mesh));
    }
    EXPECT_EQ(results[0].vertices, results[1].vertices);
    EXPECT_EQ(results[0].indices, results[1].indices);
    EXPECT_EQ(collapse_mesh_hash(results[1]), 18088752897831597561u)
        << results[1].indices.size() << " triangles, " << results[1].vertices.size() << " vertices";
}

} // namespace
} // namespace Plyvex
