// The monotonic and rectilinear solid fills of one top layer of a grille with
// 25 to 400 slots, the lines across the slots (0), at 45 degrees (1) and along
// them (2): the time per slot is to grow no faster than log n.

#include "engine/fill/FillRectilinear.hpp"
#include "engine/fill/tests/GrilleRegion.hpp"

#include <benchmark/benchmark.h>

#include <numbers>

namespace Plyvex {
namespace {

template <class Filler>
void time_grille_fill(benchmark::State& state) {
    const auto slots = int(state.range(0));
    const Surface top(SurfaceType::Top, test::grille_region(slots));
    InfillParams params;
    params.density = 1.f;
    params.anchor_length = 1000.f;
    params.anchor_length_max = 1000.f;
    params.role = ExtrusionRole::TopSurface;
    size_t points = 0;
    for (auto _ : state) {
        Filler fill;
        fill.angle = float(std::numbers::pi / 4 * double(state.range(1)));
        fill.spacing = 0.42;
        points = 0;
        for (const Polyline& p : fill.generate_paths(top, params))
            points += p.points.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = double(points);
    state.counters["per_slot_us"] =
        benchmark::Counter(double(slots) / 1e6, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

void BM_GrilleMonotonicFill(benchmark::State& state) {
    time_grille_fill<FillMonotonic>(state);
}
void BM_GrilleRectilinearFill(benchmark::State& state) {
    time_grille_fill<FillRectilinear>(state);
}

BENCHMARK(BM_GrilleMonotonicFill)
    ->ArgsProduct({{25, 50, 100, 200, 400}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrilleRectilinearFill)
    ->ArgsProduct({{25, 50, 100, 200, 400}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex
