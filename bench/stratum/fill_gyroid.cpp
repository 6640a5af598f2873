// Gyroid infill of a realistic layer (20 x 20 wavy islands, half with a hole)
// at 20 %, over 40 layer heights: the whole fill of every island with its
// waves, clipping, short-piece filter and chaining (BM_GyroidFill), beside
// the clipper alone on the same waves, made beforehand (BM_ClipperAloneOnGyroidWaves).
// The fill is to cost at most twice the clipping; `vs_clipper` is that ratio.

#include "bench/stratum/layer_islands.hpp"
#include "bench/stratum/made_once.hpp"
#include "engine/fill/FillGyroid.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <numbers>
#include <vector>

namespace Plyvex {
namespace {

// Builds the islands and their waves once, on first use, and times the clipper on them while doing
// so, so the ratio needs no second benchmark to have run. Both benchmarks fetch that shared input
// ahead of their timed loop, which keeps its making out of their times. The fill makes its own
// waves again from the same heights, density and spacing, so these constants must feed both sides
// alike or the ratio compares different work.
constexpr double gyroid_bench_spacing = 0.45;
constexpr float gyroid_bench_density = 0.2f;
constexpr size_t gyroid_bench_layers = 40;

// Layer 0 lies at 0.2 and layer 39 at 8.0; the waves made beforehand and the filler both take
// their height from here.
double gyroid_bench_z(size_t layer) {
    return 0.2 * double(layer + 1);
}

InfillParams gyroid_bench_params() {
    InfillParams p;
    p.density = gyroid_bench_density;
    return p;
}

FillGyroid gyroid_bench_filler(size_t layer) {
    FillGyroid fill;
    fill.spacing = gyroid_bench_spacing;
    fill.angle = float(std::numbers::pi / 4.);
    fill.z = gyroid_bench_z(layer);
    return fill;
}

// The constructor fills `waves` before it calls clip_all(), which reads them; `waves[l][i]`
// belongs to `islands[i]`, so the islands must keep their order.
struct GyroidBenchInput {
    ExPolygons islands = LayerBench::layer_islands();
    // Per layer, per island.
    std::vector<std::vector<Polylines>> waves;
    double clip_seconds = std::numeric_limits<double>::max();

    GyroidBenchInput() {
        for (size_t l = 0; l < gyroid_bench_layers; ++l) {
            std::vector<Polylines>& layer = waves.emplace_back();
            for (const ExPolygon& island : islands)
                layer.push_back(gyroid_region_waves(island, gyroid_bench_z(l), gyroid_bench_density,
                                                    gyroid_bench_spacing));
        }
        // The fastest of five runs is kept, as a run slowed by other load would make the fill look
        // cheaper than it is.
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(clip_all());
            clip_seconds = std::min(
                clip_seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    size_t clip_all() const {
        size_t pieces = 0;
        for (const std::vector<Polylines>& layer : waves)
            for (size_t i = 0; i < islands.size(); ++i)
                pieces += clip_intersect_polylines(layer[i], islands[i]).size();
        return pieces;
    }
};

const GyroidBenchInput& gyroid_bench_input() {
    static const GyroidBenchInput input;
    return input;
}

void gyroid_bench_counters(benchmark::State& state, size_t lines) {
    state.counters["lines"] = double(lines);
    // The rate is inverted into time / (iterations * 0.04): a pass of 0.08 s over the 40 layers
    // gives 0.08 / 0.04 = 2 ms per layer.
    state.counters["per_layer_ms"] = benchmark::Counter(
        double(gyroid_bench_layers) / 1e3,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GyroidFill(benchmark::State& state) {
    const GyroidBenchInput& in = gyroid_bench_input();
    const InfillParams params = gyroid_bench_params();
    size_t lines = 0;
    double seconds = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        lines = 0;
        for (size_t l = 0; l < gyroid_bench_layers; ++l) {
            FillGyroid fill = gyroid_bench_filler(l);
            for (const ExPolygon& island : in.islands) {
                // A new list for each island, so that its size adds this island's lines alone.
                Polylines out;
                fill.fill_region(params, 1, {0.f, Point()}, island, out);
                lines += out.size();
            }
        }
        benchmark::DoNotOptimize(lines);
        seconds = std::min(
            seconds,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    gyroid_bench_counters(state, lines);
    // Fastest iteration over fastest clipping run: 0.06 s against 0.04 s gives 1.5.
    state.counters["vs_clipper"] = seconds / in.clip_seconds;
}
BENCHMARK(BM_GyroidFill)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

void BM_ClipperAloneOnGyroidWaves(benchmark::State& state) {
    const GyroidBenchInput& in = gyroid_bench_input();
    size_t pieces = 0;
    for (auto _ : state) {
        pieces = in.clip_all();
        benchmark::DoNotOptimize(pieces);
    }
    gyroid_bench_counters(state, pieces);
}
BENCHMARK(BM_ClipperAloneOnGyroidWaves)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
