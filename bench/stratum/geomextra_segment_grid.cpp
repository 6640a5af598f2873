// Segment grid over a layer of a few hundred round islands: build, distance
// field, and signed-distance look-ups.
#include "engine/geometry/SegmentGrid.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>

using namespace Plyvex;

namespace {

// 20 x 20 islands, each a 128-gon of radius 3 mm on a 10 mm pitch.
std::vector<Points> islands() {
    std::vector<Points> out;
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 20; ++j) {
            Points ring;
            // k stops at 127, so the first point is not repeated at the end of the ring.
            for (int k = 0; k < 128; ++k) {
                const double a = 2 * std::numbers::pi * k / 128;
                ring.emplace_back(int32_t(i * 10'000'000 + 3'000'000 * std::cos(a)),
                                  int32_t(j * 10'000'000 + 3'000'000 * std::sin(a)));
            }
            out.push_back(std::move(ring));
        }
    }
    return out;
}

// Query points spread over the layer by a fixed linear congruential sequence.
Points query_points(size_t n) {
    Points out;
    uint64_t state = 12345;
    const auto next = [&state]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the upper 31 bits, as the low bits of such a sequence repeat after short
        // periods. The remainder, 0 to 199,999,999, fits an int32_t and moves to -5 mm up to just
        // under 195 mm, a margin of 2 mm around the outlines, which span -3 to 193 mm.
        return int32_t((state >> 33) % 200'000'000) - 5'000'000;
    };
    for (size_t i = 0; i < n; ++i) {
        // x is drawn in its own statement because the order in which two next() calls in one
        // argument list run is not fixed, and x and y could swap between compilers.
        const int32_t x = next();
        out.emplace_back(x, next());
    }
    return out;
}

void BM_SegmentGridBuild(benchmark::State& state) {
    const std::vector<Points> layer = islands();
    const int32_t resolution = int32_t(state.range(0));
    for (auto _ : state) {
        // The grid is created and destroyed inside the loop, so its allocations count towards the
        // build time.
        SegmentGrid grid;
        grid.build_from_point_lists(layer, resolution, false);
        benchmark::DoNotOptimize(grid.cell_entries(0, 0).size());
    }
    // 400 islands of 128 points each: 51,200 items per build.
    state.SetItemsProcessed(state.iterations() * 400 * 128);
}
// Cell sizes of 1 mm and 0.25 mm; the finer one needs about 16 times as many cells for the same
// layer.
BENCHMARK(BM_SegmentGridBuild)->Arg(1'000'000)->Arg(250'000)->Unit(benchmark::kMillisecond);

void BM_SegmentGridDistanceField(benchmark::State& state) {
    const std::vector<Points> layer = islands();
    SegmentGrid grid;
    grid.build_from_point_lists(layer, int32_t(state.range(0)), false);
    for (auto _ : state) {
        grid.compute_signed_distance_field();
        benchmark::DoNotOptimize(grid.distance_field().data());
    }
    // The size is read after the loop, once the field has been computed.
    state.SetItemsProcessed(state.iterations() * int64_t(grid.distance_field().size()));
}
BENCHMARK(BM_SegmentGridDistanceField)->Arg(1'000'000)->Arg(250'000)->Unit(benchmark::kMillisecond);

void BM_SegmentGridBilinearLookup(benchmark::State& state) {
    const std::vector<Points> layer = islands();
    SegmentGrid grid;
    grid.build_from_point_lists(layer, 1'000'000, false);
    // The bilinear look-up reads the distance field, so the field is computed first, outside the
    // timed loop.
    grid.compute_signed_distance_field();
    const Points queries = query_points(4096);
    for (auto _ : state) {
        float sum = 0;
        for (const Point& p : queries)
            sum += grid.signed_distance_bilinear(p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(queries.size()));
}
BENCHMARK(BM_SegmentGridBilinearLookup);

void BM_SegmentGridNearestSignedDistance(benchmark::State& state) {
    const std::vector<Points> layer = islands();
    SegmentGrid grid;
    grid.build_from_point_lists(layer, 1'000'000, false);
    // No distance field is computed here, unlike in the bilinear benchmark.
    const Points queries = query_points(4096);
    for (auto _ : state) {
        double sum = 0;
        for (const Point& p : queries) {
            double d = 0;
            // A query that returns false adds nothing to the sum but still counts as a processed
            // item.
            if (grid.nearest_signed_distance(p, 2'000'000, d))
                sum += d;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(queries.size()));
}
BENCHMARK(BM_SegmentGridNearestSignedDistance);

} // namespace
