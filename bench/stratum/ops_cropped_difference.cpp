// Difference of a square window minus a layer of 400 islands, with and
// without first cropping the islands to the window's box. The argument is
// the window's side in mm; at 170 mm it covers the whole layer.

#include "bench/stratum/layer_islands.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"

#include <benchmark/benchmark.h>

namespace Plyvex::LayerBench {
namespace {

Polygons window(const benchmark::State& state) {
    const int32_t centre = pitch * (islands_per_side - 1) / 2;
    const int32_t half = int32_t(state.range(0)) * 500'000;
    return {Polygon{{centre - half, centre - half},
                    {centre + half, centre - half},
                    {centre + half, centre + half},
                    {centre - half, centre + half}}};
}

void BM_DifferencePlain(benchmark::State& state) {
    const Polygons layer = layer_polygons(layer_islands());
    const Polygons subject = window(state);
    for (auto _ : state) {
        Polygons out = clip_diff(subject, layer);
        benchmark::DoNotOptimize(out.data());
    }
}

double area(const Polygons& polygons) {
    double sum = 0;
    for (const Polygon& p : polygons)
        sum += p.signed_area();
    return sum;
}

void BM_DifferenceCropped(benchmark::State& state) {
    const Polygons layer = layer_polygons(layer_islands());
    const Polygons subject = window(state);
    if (area(clip_diff_cropped(subject, layer)) != area(clip_diff(subject, layer))) {
        state.SkipWithError("cropping changed the result");
        return;
    }
    for (auto _ : state) {
        Polygons out = clip_diff_cropped(subject, layer);
        benchmark::DoNotOptimize(out.data());
    }
}

void sides(benchmark::internal::Benchmark* b) {
    b->Arg(5)->Arg(20)->Arg(60)->Arg(170)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_DifferencePlain)->Apply(sides);
BENCHMARK(BM_DifferenceCropped)->Apply(sides);

} // namespace
} // namespace Plyvex::LayerBench
