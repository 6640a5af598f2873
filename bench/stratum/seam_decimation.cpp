// Decimating the refined elephant subdivided twice (x100, 1,422,848
// triangles) to the seam visibility's 16,000 triangles, beside building the
// face-neighbour table of the same mesh on the task-scheduler pool (which the
// decimation itself starts with) and on one thread. `vs_face_neighbours` and
// `vs_serial_face_neighbours` are the decimation's time over the fastest
// table builds of this run.

#include "bench/stratum/made_once.hpp"
#include "bench/stratum/subdivided_mesh.hpp"
#include "engine/model/FaceNeighbors.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/seam/ShortEdgeCollapse.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>
#include <optional>

namespace Plyvex {
namespace {

// Holds the mesh both benchmarks work on, with the baseline table timings taken while it is
// constructed. Both times start at the largest double, so the first run replaces them.
struct DecimationInput {
    IndexedMesh mesh;
    double neighbours_seconds = std::numeric_limits<double>::max();
    double serial_neighbours_seconds = std::numeric_limits<double>::max();

    explicit DecimationInput(const IndexedMesh& elephant) : mesh(subdivided(subdivided(elephant))) {
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const std::vector<Vec3i32> table = indexed_mesh_face_neighbors_parallel(mesh);
            benchmark::DoNotOptimize(table.data());
            // The clock is read while the table is still alive, so freeing it is left out of the
            // baseline.
            neighbours_seconds = std::min(
                neighbours_seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            const auto serial_start = std::chrono::steady_clock::now();
            const std::vector<Vec3i32> serial = indexed_mesh_face_neighbors(mesh);
            benchmark::DoNotOptimize(serial.data());
            serial_neighbours_seconds = std::min(
                serial_neighbours_seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - serial_start)
                    .count());
        }
    }
};

// On null the caller must return before its timing loop, because there is no mesh to read.
DecimationInput* decimation_input(benchmark::State& state) {
    return BenchSupport::made_once<DecimationInput>(
        state, [] { return test::refined_elephant_on_bed(); }, BenchSupport::no_elephant);
}

void BM_FaceNeighboursOfTheSubdividedElephant(benchmark::State& state) {
    DecimationInput* input = decimation_input(state);
    if (!input)
        return;
    for (auto _ : state) {
        // The table is built and freed inside the loop, so this benchmark's own time includes the
        // release, which neighbours_seconds leaves out.
        const std::vector<Vec3i32> table = indexed_mesh_face_neighbors_parallel(input->mesh);
        benchmark::DoNotOptimize(table.data());
    }
    state.counters["triangles"] = double(input->mesh.indices.size());
}
// Wall time is reported because the table is built on pool threads, whose work the main thread's
// CPU time would miss. The "min" row needs more than one repetition, and none are requested here.
BENCHMARK(BM_FaceNeighboursOfTheSubdividedElephant)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

void BM_CollapseShortEdgesTo16000(benchmark::State& state) {
    DecimationInput* input = decimation_input(state);
    if (!input)
        return;
    double seconds = 0;
    size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The collapse changes its mesh in place, so an iteration starts from a new copy, made
        // while timing is paused.
        IndexedMesh mesh = input->mesh;
        state.ResumeTiming();
        // This separate clock covers the collapse alone; the benchmark's own time also includes
        // freeing the mesh at the end of the body.
        const auto start = std::chrono::steady_clock::now();
        indexed_mesh_collapse_short_edges(mesh, 16000);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        left = mesh.indices.size();
    }
    state.counters["triangles_left"] = double(left);
    const double mean = seconds / double(state.iterations());
    // A mean is divided by a fastest time: a mean of 0.6 s over a 0.2 s table build gives 3, and a
    // slow iteration raises the ratio.
    state.counters["vs_face_neighbours"] = mean / input->neighbours_seconds;
    state.counters["vs_serial_face_neighbours"] = mean / input->serial_neighbours_seconds;
}
BENCHMARK(BM_CollapseShortEdgesTo16000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
