// Edge numbering of one triangle copied 1,000,000 times (three edges each
// shared by a million faces: the run a hostile or badly repaired project
// gives), beside the numbering of the 1,422,848-triangle torus whose edges
// each join two faces. `vs_torus` is the copies' time over the torus's,
// timed in the same run; the goal is at most 2 s for the copies.

#include "bench/stratum/torus_mesh.hpp"
#include "engine/model/MeshEdgeIds.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

namespace Plyvex::ModelBench {
namespace {

const IndexedMesh& triangle_copies() {
    static const IndexedMesh mesh = [] {
        IndexedMesh m;
        m.vertices = {Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0)};
        m.indices.assign(1000000, Vec3i32(0, 1, 2));
        return m;
    }();
    return mesh;
}

const IndexedMesh& edge_ids_torus() {
    static const IndexedMesh mesh = torus_mesh();
    return mesh;
}

double edge_ids_seconds(const IndexedMesh& mesh) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(indexed_mesh_edge_ids(mesh));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_EdgeIdsOfAMillionCopies(benchmark::State& state) {
    const IndexedMesh& copies = triangle_copies();
    const IndexedMesh& torus = edge_ids_torus();
    double copies_seconds = 0;
    double torus_seconds = 0;
    for (auto _ : state) {
        copies_seconds += edge_ids_seconds(copies);
        state.PauseTiming();
        torus_seconds += edge_ids_seconds(torus);
        state.ResumeTiming();
    }
    state.counters["vs_torus"] = copies_seconds / torus_seconds;
    state.counters["copies_s"] = copies_seconds / double(state.iterations());
}

BENCHMARK(BM_EdgeIdsOfAMillionCopies)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace Plyvex::ModelBench
