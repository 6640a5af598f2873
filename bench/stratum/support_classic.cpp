// The classic layered support of the refined elephant (x100, 0.2 mm layers,
// on a 3-layer raft) from top contacts to toolpaths, on 1 and 8 threads,
// beside the fixed-width walls (three of them) of the same slice on 8 threads.

#include "bench/stratum/made_once.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/support/layered/PrintObjectSupportMaterial.hpp"
#include "engine/support/layered/tests/ElephantObject.hpp"
#include "engine/walls/tests/ElephantWalls.hpp"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>

namespace Plyvex {
namespace {

double support_bench_fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// Fastest walling of the whole slice on 8 threads, seconds.
struct SupportBenchWalls {
    double seconds = std::numeric_limits<double>::max();
    explicit SupportBenchWalls(const walls_test::ElephantStack& stack) {
        const std::vector<ExPolygons> layers = stack.slice(stack.heights);
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
        for (int run = 0; run < 3; ++run) {
            std::deque<walls_test::WallFixture> fixtures(layers.size());
            for (size_t i = 0; i < layers.size(); ++i)
                walls_test::fill_layer(fixtures[i], int32_t(i), layers[i],
                                       i > 0 ? &layers[i - 1] : nullptr,
                                       i + 1 < layers.size() ? &layers[i + 1] : nullptr, 3);
            const auto start = std::chrono::steady_clock::now();
            tbb::parallel_for(size_t(0), fixtures.size(), [&](size_t i) { fixtures[i].run(); });
            seconds = std::min(
                seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
};

// Support of the elephant; `vs_walls`: time over the 8-thread walls of this run.
void BM_ElephantClassicSupport(benchmark::State& state) {
    const SupportBenchWalls* walls = BenchSupport::made_once<SupportBenchWalls>(
        state, [] { return walls_test::elephant_stack(); }, BenchSupport::no_elephant);
    support_test::ElephantContacts* scene = support_test::elephant_contacts(true);
    if (walls == nullptr || scene == nullptr)
        return;
    PrintObject& object = *scene->object;
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        object.delete_support_layers();
        const auto start = std::chrono::steady_clock::now();
        PrintObjectSupportMaterial(object).build_support_layers();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    size_t paths = 0;
    for (const SupportLayer* layer : object.support_layers())
        paths += layer->support_fills.entities.size();
    state.counters["support_layers"] = double(object.support_layers().size());
    state.counters["paths"] = double(paths);
    state.counters["vs_walls"] = seconds / double(state.iterations()) / walls->seconds;
}
BENCHMARK(BM_ElephantClassicSupport)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", support_bench_fastest);

} // namespace
} // namespace Plyvex
