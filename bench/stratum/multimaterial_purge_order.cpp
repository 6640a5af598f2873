// The least-purge order of twelve extruders on one layer, by the pruned search
// and by the exhaustive one on the same flush matrix. With the previous
// extruder in the list eleven extruders are free (11! orders for the
// exhaustive search); without it all twelve are, which only the pruned search
// is run on.

#include "bench/stratum/made_once.hpp"
#include "engine/multimaterial/MinimumPurgeOrder.hpp"
#include "engine/multimaterial/tests/ExhaustivePurgeOrder.hpp"
#include "testing/SplitMix.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <numeric>
#include <vector>

namespace Plyvex {
namespace {

constexpr unsigned purge_bench_extruders = 12;

// Flush volumes as a slicer's matrix holds them: 0 on the diagonal, 60 to
// 900 mm³ elsewhere.
PurgeVolumeTable random_flush_table(uint64_t seed) {
    ::testing_support::SplitMix random(seed);
    PurgeVolumeTable volumes(purge_bench_extruders, std::vector<float>(purge_bench_extruders));
    for (unsigned row = 0; row < purge_bench_extruders; ++row)
        for (unsigned column = 0; column < purge_bench_extruders; ++column)
            volumes[row][column] = row == column ? 0.f : float(60 + random.below(841));
    return volumes;
}

struct ExhaustiveAnchor {
    PurgeVolumeTable volumes;
    std::vector<unsigned> order;
    double seconds = 0;
};

// The exhaustive search, run once: it takes seconds.
const ExhaustiveAnchor& exhaustive_anchor() {
    static const ExhaustiveAnchor anchor = [] {
        ExhaustiveAnchor a;
        a.volumes = random_flush_table(68);
        std::vector<unsigned> list(purge_bench_extruders);
        std::iota(list.begin(), list.end(), 0u);
        const auto start = std::chrono::steady_clock::now();
        a.order = test::exhaustive_purge_order(a.volumes, list, 5);
        a.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return a;
    }();
    return anchor;
}

// `vs_exhaustive` is the time per order over the exhaustive search's; the
// benchmark fails when the two orders differ.
void BM_MinimumPurgeOrderPreviousInList(benchmark::State& state) {
    const ExhaustiveAnchor& anchor = exhaustive_anchor();
    std::vector<unsigned> list(purge_bench_extruders);
    std::iota(list.begin(), list.end(), 0u);
    std::vector<unsigned> order;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        order = minimum_purge_order(anchor.volumes, list, 5);
        benchmark::DoNotOptimize(order.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (order != anchor.order)
        state.SkipWithError("the pruned order differs from the exhaustive one");
    state.counters["exhaustive_ms"] = anchor.seconds * 1e3;
    state.counters["vs_exhaustive"] = seconds / double(state.iterations()) / anchor.seconds;
}
BENCHMARK(BM_MinimumPurgeOrderPreviousInList)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

// Twelve free extruders, over several matrices.
void BM_MinimumPurgeOrderAllFree(benchmark::State& state) {
    std::vector<PurgeVolumeTable> tables;
    for (uint64_t seed = 1; seed <= 8; ++seed)
        tables.push_back(random_flush_table(seed));
    std::vector<unsigned> list(purge_bench_extruders);
    std::iota(list.begin(), list.end(), 0u);
    size_t next = 0;
    for (auto _ : state) {
        std::vector<unsigned> order =
            minimum_purge_order(tables[next++ % tables.size()], list, NO_EXTRUDER);
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_MinimumPurgeOrderAllFree)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
