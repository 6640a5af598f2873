// The fixed-width walls of every layer of the refined elephant (x100,
// 0.2 mm layers) with three walls, one layer after another and in parallel.

#include "engine/walls/tests/ElephantWalls.hpp"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <deque>

namespace Plyvex::walls_test {
namespace {

// Slices the model once, then walls the whole stack in each iteration, with one fixture per layer.
// The fixtures are made and filled inside the timed loop, so the reported time includes that work
// beside the walls themselves. This function hands out the shared slices, or marks the benchmark
// as skipped and returns null, on which the caller must leave.
const std::vector<ExPolygons>* layers(benchmark::State& state) {
    // Filled on the first call and kept for later ones; a missing model is remembered as well, so
    // it is not looked for again.
    static const std::optional<std::vector<ExPolygons>> sliced =
        []() -> std::optional<std::vector<ExPolygons>> {
        const std::optional<ElephantStack> stack = elephant_stack();
        if (!stack)
            return std::nullopt;
        return stack->slice(stack->heights);
    }();
    if (!sliced)
        state.SkipWithError("libcgal-demo is not installed: no refined elephant");
    return sliced ? &*sliced : nullptr;
}

// Argument: threads (1 runs the layers in a plain loop).
void BM_ElephantWalls(benchmark::State& state) {
    const std::vector<ExPolygons>* stack = layers(state);
    if (!stack)
        return;
    const auto threads = size_t(state.range(0));
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    size_t loops = 0;
    for (auto _ : state) {
        std::deque<WallFixture> fixtures(stack->size());
        // Each layer also gets its neighbours below and above; the bottom layer has null below and
        // the top one null above.
        for (size_t i = 0; i < stack->size(); ++i)
            fill_layer(fixtures[i], int32_t(i), (*stack)[i], i > 0 ? &(*stack)[i - 1] : nullptr,
                       i + 1 < stack->size() ? &(*stack)[i + 1] : nullptr, 3);
        if (threads == 1)
            for (WallFixture& f : fixtures)
                f.run();
        else
            tbb::parallel_for(size_t(0), fixtures.size(), [&](size_t i) { fixtures[i].run(); });
        // Reset in each iteration, so the counter holds the walls of one pass and not a running
        // sum.
        loops = 0;
        for (const WallFixture& f : fixtures)
            loops += f.walls.entities.size();
        benchmark::DoNotOptimize(loops);
    }
    state.counters["layers"] = double(stack->size());
    state.counters["island_walls"] = double(loops);
}
BENCHMARK(BM_ElephantWalls)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace Plyvex::walls_test
