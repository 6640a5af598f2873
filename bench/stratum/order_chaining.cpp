// Travel ordering of infill-like polylines and of scattered points.

#include "engine/geometry/order/FlipAwareChaining.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"
#include "testing/SplitMix.hpp"

#include <benchmark/benchmark.h>

namespace Plyvex {

using testing_support::SplitMix;
namespace {

// Short random segments inside a 100 mm square, as sparse infill leaves them.
Polylines random_polylines(size_t n) {
    // The generator is seeded with n, so the same count gives the same polylines in every
    // benchmark here and in every run, and timings compare on equal input.
    SplitMix rng(n);
    Polylines out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const auto x = int32_t(rng.below(100000000));
        const auto y = int32_t(rng.below(100000000));
        // The draw covers 0 to 9999999, so each offset lies between -5000000 and 4999999, about 5
        // mm either way. Only the start is held to the square: x = 0 with dx = -5000000 ends at
        // -5000000.
        const auto dx = int32_t(rng.below(10000000)) - 5000000;
        const auto dy = int32_t(rng.below(10000000)) - 5000000;
        out.push_back(Polyline{{x, y}, {x + dx / 2, y + dy / 2}, {x + dx, y + dy}});
    }
    return out;
}

Points random_points(size_t n) {
    SplitMix rng(n);
    Points out;
    out.reserve(n);
    // A braced list is evaluated left to right, so x is drawn before y and the points do not
    // depend on the compiler.
    for (size_t i = 0; i < n; ++i)
        out.push_back({int32_t(rng.below(100000000)), int32_t(rng.below(100000000))});
    return out;
}

void BM_FlipAwareChain(benchmark::State& state) {
    const Polylines polylines = random_polylines(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(flip_aware_chain(polylines, std::nullopt));
}
BENCHMARK(BM_FlipAwareChain)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The input equals that of BM_FlipAwareChain for the same count, so the gap between the two
// timings comes from the fixed start point.
void BM_FlipAwareChainFromStart(benchmark::State& state) {
    const Polylines polylines = random_polylines(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(flip_aware_chain(polylines, Point{0, 0}));
}
BENCHMARK(BM_FlipAwareChainFromStart)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Chaining followed by the order improvement (no start point).
void BM_OrderPolylinesByChaining(benchmark::State& state) {
    const Polylines polylines = random_polylines(size_t(state.range(0)));
    for (auto _ : state) {
        // The ordering consumes its argument, so each iteration needs a fresh copy. The copying is
        // part of the measured time.
        Polylines copy = polylines;
        benchmark::DoNotOptimize(order_polylines_by_chaining(std::move(copy)));
    }
}
BENCHMARK(BM_OrderPolylinesByChaining)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_OrderPointsByChaining(benchmark::State& state) {
    const Points points = random_points(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(order_points_by_chaining(points));
}
BENCHMARK(BM_OrderPointsByChaining)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex
