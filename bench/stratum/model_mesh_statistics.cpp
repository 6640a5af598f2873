// Statistics, face neighbours and convex hull of a 1,422,848-triangle torus, and
// face neighbours of 20,000 tetrahedra on the same four vertices (six edges of
// 40,000 faces each). References in the same run: the neighbour table from a
// plain std::unordered_map edge pairing, and Qhull called directly on the same
// points. The convex hull of CGAL's refined elephant subdivided twice as well
// (711,420 points, as slicecli's elephant_x16): a finely meshed model with
// flat stretches on its hull.

#include "bench/stratum/subdivided_mesh.hpp"
#include "bench/stratum/torus_mesh.hpp"
#include "engine/model/FaceNeighbors.hpp"
#include "engine/model/MeshConvexHull.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <benchmark/benchmark.h>
#include <libqhull_r/qhull_ra.h>

#include <optional>
#include <unordered_map>

namespace Plyvex::ModelBench {
namespace {

const IndexedMesh& torus() {
    static const IndexedMesh mesh = torus_mesh();
    return mesh;
}

const IndexedMesh& stacked_tetrahedra() {
    static const IndexedMesh mesh = [] {
        IndexedMesh m;
        m.vertices = {Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0), Vec3f(0, 0, 1)};
        for (int copy = 0; copy < 20000; ++copy)
            m.indices.insert(m.indices.end(), {Vec3i32(0, 2, 1), Vec3i32(0, 1, 3), Vec3i32(0, 3, 2),
                                               Vec3i32(1, 2, 3)});
        return m;
    }();
    return mesh;
}

// Every directed edge into a hash map, then each edge looks up its reverse.
std::vector<Vec3i32> unordered_map_neighbors(const IndexedMesh& mesh) {
    std::unordered_map<uint64_t, int32_t> edges;
    edges.reserve(mesh.indices.size() * 3);
    const auto key = [](int32_t a, int32_t b) { return uint64_t(uint32_t(a)) << 32 | uint32_t(b); };
    for (size_t f = 0; f < mesh.indices.size(); ++f)
        for (int k = 0; k < 3; ++k)
            edges.emplace(key(mesh.indices[f][k], mesh.indices[f][(k + 1) % 3]), int32_t(f));
    std::vector<Vec3i32> neighbors(mesh.indices.size(), Vec3i32(-1, -1, -1));
    for (size_t f = 0; f < mesh.indices.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const auto it = edges.find(key(mesh.indices[f][(k + 1) % 3], mesh.indices[f][k]));
            if (it != edges.end())
                neighbors[f][k] = it->second;
        }
    return neighbors;
}

void BM_Statistics(benchmark::State& state) {
    TriangleMesh mesh;
    mesh.its = torus();
    for (auto _ : state) {
        mesh.compute_stats();
        benchmark::DoNotOptimize(mesh.stats.number_of_parts);
    }
    state.counters["triangles"] = double(mesh.its.indices.size());
}

void BM_FaceNeighborsSerial(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(indexed_mesh_face_neighbors(torus()).data());
}

void BM_FaceNeighborsParallel(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(indexed_mesh_face_neighbors_parallel(torus()).data());
}

// Reference: the plain hash-map pairing.
void BM_FaceNeighborsUnorderedMap(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(unordered_map_neighbors(torus()).data());
}

// Every edge shared by 40,000 faces, 20,000 each way.
void BM_FaceNeighborsSharedEdgesSerial(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(indexed_mesh_face_neighbors(stacked_tetrahedra()).data());
}

void BM_FaceNeighborsSharedEdgesParallel(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(indexed_mesh_face_neighbors_parallel(stacked_tetrahedra()).data());
}

// Reference: the plain hash-map pairing of the same faces (it keeps one face per
// directed edge, so it is no pairing of them, but it sets the scale).
void BM_FaceNeighborsSharedEdgesUnorderedMap(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(unordered_map_neighbors(stacked_tetrahedra()).data());
}

void BM_ConvexHull(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(its_convex_hull(torus().vertices).indices.data());
}

// Nothing when libcgal-demo is absent.
const std::optional<IndexedMesh>& elephant_x16() {
    static const std::optional<IndexedMesh> mesh = []() -> std::optional<IndexedMesh> {
        std::optional<IndexedMesh> elephant = test::refined_elephant_on_bed();
        if (!elephant)
            return std::nullopt;
        return subdivided(subdivided(*elephant));
    }();
    return mesh;
}

void BM_ConvexHullElephantX16(benchmark::State& state) {
    const std::optional<IndexedMesh>& mesh = elephant_x16();
    if (!mesh) {
        state.SkipWithError("libcgal-demo is not installed: no refined elephant");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(its_convex_hull(mesh->vertices).indices.data());
    state.counters["points"] = double(mesh->vertices.size());
}

// Reference: the same Qhull run on the same points, without reading its output.
void BM_ConvexHullQhullDirect(benchmark::State& state) {
    const std::vector<Vec3f>& points = torus().vertices;
    for (auto _ : state) {
        std::vector<coordT> coordinates;
        coordinates.reserve(points.size() * 3);
        for (const Vec3f& p : points)
            coordinates.insert(coordinates.end(), {p.x(), p.y(), p.z()});
        qhT qh;
        qh_zero(&qh, stderr);
        char options[] = "qhull Qt";
        const int code = qh_new_qhull(&qh, 3, int(points.size()), coordinates.data(), False,
                                      options, nullptr, stderr);
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(qh.num_facets);
        qh_freeqhull(&qh, !qh_ALL);
        int long_count = 0;
        int long_bytes = 0;
        qh_memfreeshort(&qh, &long_count, &long_bytes);
    }
}

BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceNeighborsSerial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceNeighborsParallel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FaceNeighborsUnorderedMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceNeighborsSharedEdgesSerial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceNeighborsSharedEdgesParallel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FaceNeighborsSharedEdgesUnorderedMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvexHull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvexHullElephantX16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvexHullQhullDirect)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex::ModelBench
