// Closing (grow, then shrink) and opening (shrink, then grow) of a layer of
// 400 islands, by the distance in um given as the argument.

#include "bench/stratum/layer_islands.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"

#include <benchmark/benchmark.h>

namespace Plyvex::LayerBench {
namespace {

float distance_of(const benchmark::State& state) {
    return float(state.range(0)) * 1000.f;
}

void BM_ClosingLayerPolygons(benchmark::State& state) {
    const Polygons layer = layer_polygons(layer_islands());
    const float d = distance_of(state);
    for (auto _ : state) {
        Polygons closed = grow_then_shrink(layer, d, d);
        benchmark::DoNotOptimize(closed.data());
    }
}

void BM_ClosingLayerToRegions(benchmark::State& state) {
    const Polygons layer = layer_polygons(layer_islands());
    const float d = distance_of(state);
    for (auto _ : state) {
        ExPolygons closed = grow_then_shrink_expolygons(layer, d, d);
        benchmark::DoNotOptimize(closed.data());
    }
}

void BM_OpeningLayerRegions(benchmark::State& state) {
    const ExPolygons layer = layer_islands();
    const float d = distance_of(state);
    for (auto _ : state) {
        Polygons opened = shrink_then_grow(layer, d, d);
        benchmark::DoNotOptimize(opened.data());
    }
}

void distances(benchmark::internal::Benchmark* b) {
    // A hair, a line width and a wall's worth.
    b->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ClosingLayerPolygons)->Apply(distances);
BENCHMARK(BM_ClosingLayerToRegions)->Apply(distances);
BENCHMARK(BM_OpeningLayerRegions)->Apply(distances);

} // namespace
} // namespace Plyvex::LayerBench
