// The tree support's spanning tree over 5,000 node positions, and the slim
// style's contact thinning with the point grid beside the check of every
// earlier contact, on the same 100 layers of 200 contacts.

#include "engine/support/tree/MinimumSpanningTree.hpp"
#include "engine/support/tree/TreeContactGeometry.hpp"
#include "testing/SplitMix.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace Plyvex {
namespace {

// Times the building of a minimum spanning tree and two ways of dropping contacts that lie too
// near a contact of an earlier layer. Both thinning passes read one shared scene, so their removed
// counts can be compared as well as their times. The grid benchmark first runs the all-pairs pass
// itself, taking its time as the base of the speedup and its count as the expected result. This
// helper reduces the repetitions' times to the smallest and needs a non-empty vector.
double tree_bench_fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void BM_MinimumSpanningTree5000(benchmark::State& state) {
    testing_support::SplitMix random(5000);
    Points points;
    for (int i = 0; i < 5000; ++i)
        points.emplace_back(int32_t(random.unit() * 2e8), int32_t(random.unit() * 2e8));
    // std::unique drops only neighbouring equals, so the sort must come first. The tree then gets
    // distinct points, possibly fewer than 5000, which is why the counter reports the size left.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    for (auto _ : state) {
        const MinimumSpanningTree tree(points);
        benchmark::DoNotOptimize(tree.adjacent_points(points.front()).size());
    }
    state.counters["points"] = double(points.size());
}
BENCHMARK(BM_MinimumSpanningTree5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", tree_bench_fastest);

// 100 layers 0.2 mm apart of 200 contacts each over 100 x 100 mm; the reach
// is half the default branch distance of 5 mm.
struct ThinningScene {
    std::vector<std::vector<std::array<float, 3>>> layers;
    // In the contacts' unit of 1e-6 mm, so 2.5e6 is 2.5 mm. Contacts straight above each other are
    // within reach 12 layers apart (2.4 mm) and out of reach at 13 (2.6 mm).
    float reach = 2.5e6f;
    ThinningScene() {
        testing_support::SplitMix random(210);
        for (int l = 0; l < 100; ++l) {
            auto& layer = layers.emplace_back();
            for (int i = 0; i < 200; ++i)
                layer.push_back(
                    {float(random.unit() * 1e8), float(random.unit() * 1e8), float(2e5 * (l + 1))});
        }
    }
};

const ThinningScene& thinning_scene() {
    static const ThinningScene scene;
    return scene;
}

// Layer by layer, as the contact stage does: test a layer's contacts against
// all earlier ones, then add the survivors.
size_t thin_with_grid(const ThinningScene& scene) {
    ContactPointGrid grid(scene.reach);
    size_t removed = 0;
    for (const auto& layer : scene.layers) {
        // Survivors wait here until the whole layer is tested; adding them to the grid at once
        // would let contacts of one layer remove each other.
        std::vector<std::array<float, 3>> kept;
        for (const auto& p : layer) {
            if (grid.has_point_within_reach(p))
                ++removed;
            else
                kept.push_back(p);
        }
        for (const auto& p : kept)
            grid.add(p);
    }
    return removed;
}

size_t thin_all_pairs(const ThinningScene& scene) {
    std::vector<std::array<float, 3>> placed;
    size_t removed = 0;
    for (const auto& layer : scene.layers) {
        std::vector<std::array<float, 3>> kept;
        for (const auto& p : layer) {
            bool near = false;
            for (const auto& q : placed) {
                const float x = p[0] - q[0], y = p[1] - q[1], z = p[2] - q[2];
                // Strictly less, so a contact exactly at the reach is kept.
                if (std::sqrt(x * x + y * y + z * z) < scene.reach) {
                    near = true;
                    break;
                }
            }
            if (near)
                ++removed;
            else
                kept.push_back(p);
        }
        placed.insert(placed.end(), kept.begin(), kept.end());
    }
    return removed;
}

void BM_ContactThinningAllPairs(benchmark::State& state) {
    const ThinningScene& scene = thinning_scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(thin_all_pairs(scene));
}
BENCHMARK(BM_ContactThinningAllPairs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", tree_bench_fastest);

// `speedup`: the fastest all-pairs run of this run over the time per iteration.
void BM_ContactThinningGrid(benchmark::State& state) {
    const ThinningScene& scene = thinning_scene();
    double all_pairs = std::numeric_limits<double>::max();
    size_t expected = 0;
    // The fastest of three runs is the base, so one disturbed run does not inflate the speedup.
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        expected = thin_all_pairs(scene);
        all_pairs = std::min(
            all_pairs,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    double seconds = 0;
    size_t removed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        removed = thin_with_grid(scene);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(removed);
    }
    // Scene and pass are the same in each iteration, so comparing the last count is enough.
    if (removed != expected)
        state.SkipWithError("the grid and the all-pairs check disagree");
    state.counters["removed"] = double(removed);
    // The loop's summed seconds become a mean first: 0.5 s for all pairs against 1 s over 100 grid
    // iterations gives 0.5 / 0.01 = 50.
    state.counters["speedup"] = all_pairs / (seconds / double(state.iterations()));
}
BENCHMARK(BM_ContactThinningGrid)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", tree_bench_fastest);

} // namespace
} // namespace Plyvex
