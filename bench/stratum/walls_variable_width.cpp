// The variable-width walls of every layer of the refined elephant (x100,
// 0.2 mm layers, three walls) beside the fixed-width walls of the same
// layers and settings, one layer after another, in one run; and the
// variable-width walls on 1 and 8 threads. Ratios are counters.

#include "bench/stratum/made_once.hpp"
#include "engine/walls/tests/ElephantWalls.hpp"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>

namespace Plyvex::walls_test {
namespace {

// Times the walls of a whole layer stack in three ways per iteration: variable width on one
// thread, fixed width on one thread, and variable width on eight. The slices are shared, while
// each timing gets its own freshly filled fixtures, so no run starts from the walls of another.
// The fastest time of each way is kept, and both ratios are worked out from these after the loop.
struct ElephantLayers {
    std::vector<ExPolygons> layers;
    explicit ElephantLayers(const ElephantStack& stack) : layers(stack.slice(stack.heights)) {}
};

const ElephantLayers* elephant_layers(benchmark::State& state) {
    return BenchSupport::made_once<ElephantLayers>(
        state, [] { return elephant_stack(); }, BenchSupport::no_elephant);
}

// The neighbour pointers aim into the stack, so the stack must stay alive and unchanged while the
// fixtures are filled; the bottom and top layers get null on their open side.
std::deque<WallFixture> fixtures_of(const std::vector<ExPolygons>& stack) {
    std::deque<WallFixture> fixtures(stack.size());
    for (size_t i = 0; i < stack.size(); ++i)
        fill_layer(fixtures[i], int32_t(i), stack[i], i > 0 ? &stack[i - 1] : nullptr,
                   i + 1 < stack.size() ? &stack[i + 1] : nullptr, 3);
    return fixtures;
}

// Seconds to wall every layer with the road, on `threads` threads.
double timed_walls(const std::vector<ExPolygons>& stack, bool variable, size_t threads,
                   size_t& walls) {
    // Filled before the clock starts, so the seconds cover only the wall generation.
    std::deque<WallFixture> fixtures = fixtures_of(stack);
    // Ends with this call, so the limit of one timing does not carry over to the next.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    const auto start = std::chrono::steady_clock::now();
    auto run = [variable](WallFixture& f) {
        if (variable)
            f.run_variable_width();
        else
            f.run();
    };
    // One thread uses a plain loop, which leaves the scheduler's cost out of the single-thread
    // times.
    if (threads == 1)
        for (WallFixture& f : fixtures)
            run(f);
    else
        tbb::parallel_for(size_t(0), fixtures.size(), [&](size_t i) { run(fixtures[i]); });
    // Read before the walls are counted, to keep the counting out of the result.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    walls = 0;
    for (const WallFixture& f : fixtures)
        walls += f.walls.entities.size();
    return seconds;
}

void BM_ElephantVariableVsFixedWalls(benchmark::State& state) {
    const ElephantLayers* input = elephant_layers(state);
    if (input == nullptr)
        return;
    double best_variable = std::numeric_limits<double>::max();
    double best_fixed = best_variable, best_parallel = best_variable;
    size_t walls = 0;
    for (auto _ : state) {
        // The three ways run close together in each iteration, so a slow spell of the machine is
        // less likely to hit just one of them.
        best_variable = std::min(best_variable, timed_walls(input->layers, true, 1, walls));
        best_fixed = std::min(best_fixed, timed_walls(input->layers, false, 1, walls));
        best_parallel = std::min(best_parallel, timed_walls(input->layers, true, 8, walls));
    }
    state.counters["layers"] = double(input->layers.size());
    state.counters["variable_ms"] = best_variable * 1e3;
    state.counters["fixed_ms"] = best_fixed * 1e3;
    state.counters["variable_8_threads_ms"] = best_parallel * 1e3;
    state.counters["vs_fixed"] = best_variable / best_fixed;
    // Both times are for variable width, so this shows the gain from threads alone: 800 ms against
    // 160 ms gives 5.
    state.counters["speedup_8_threads"] = best_variable / best_parallel;
}
BENCHMARK(BM_ElephantVariableVsFixedWalls)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace Plyvex::walls_test
