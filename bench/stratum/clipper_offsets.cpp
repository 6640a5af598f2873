// Offsets of 50 islands of 500 vertices by +-0.4 mm with miter and round
// joins (miter limit 2, arc tolerance 5 um), and the shrinking of one large
// circle (radius 500 mm, 10^5 and 10^6 vertices) by 0.4 mm with round joins:
// the engine's own offset builder against Clipper 6's on the same input.

#include "bench/stratum/clipper_shapes.hpp"
#include "engine/geometry/clipper/OffsetBuilder.hpp"

#include <benchmark/benchmark.h>

namespace Plyvex::ClipperBench {
namespace {

constexpr double offset_distance = 400000; // 0.4 mm
constexpr double arc_tolerance = 5000;     // 5 um, as slicing uses for round joins

// range(0): 0 miter, 1 round; range(1): sign of the offset.
void BM_OffsetOurs(benchmark::State& state) {
    const Ours input = islands();
    const auto join =
        state.range(0) == 0 ? ClipperLib::JoinType::Miter : ClipperLib::JoinType::Round;
    const double delta = double(state.range(1)) * offset_distance;
    for (auto _ : state) {
        ClipperLib::OffsetBuilder b;
        b.arc_tolerance = arc_tolerance;
        for (const ClipperLib::Path& p : input)
            b.add_path(p, join, ClipperLib::EndType::ClosedPolygon);
        Ours out;
        benchmark::DoNotOptimize(b.run(out, delta));
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_OffsetClipper6(benchmark::State& state) {
    const ::ClipperLib::Paths input = to_reference(islands());
    const auto join = state.range(0) == 0 ? ::ClipperLib::jtMiter : ::ClipperLib::jtRound;
    const double delta = double(state.range(1)) * offset_distance;
    for (auto _ : state) {
        ::ClipperLib::ClipperOffset o(2.0, arc_tolerance);
        o.AddPaths(input, join, ::ClipperLib::etClosedPolygon);
        ::ClipperLib::Paths out;
        o.Execute(out, delta);
        benchmark::DoNotOptimize(out.data());
    }
}

void offset_args(benchmark::internal::Benchmark* b) {
    for (int join : {0, 1})
        for (int sign : {1, -1})
            b->Args({join, sign});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OffsetOurs)->Apply(offset_args);
BENCHMARK(BM_OffsetClipper6)->Apply(offset_args);

// range(0): vertex count of the circle.
void BM_ShrinkLargeRingOurs(benchmark::State& state) {
    const ClipperLib::Path ring = circle(500000000, int(state.range(0)));
    for (auto _ : state) {
        ClipperLib::OffsetBuilder b;
        b.arc_tolerance = arc_tolerance;
        b.add_path(ring, ClipperLib::JoinType::Round, ClipperLib::EndType::ClosedPolygon);
        Ours out;
        benchmark::DoNotOptimize(b.run(out, -offset_distance));
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_ShrinkLargeRingClipper6(benchmark::State& state) {
    const ::ClipperLib::Paths input = to_reference({circle(500000000, int(state.range(0)))});
    for (auto _ : state) {
        ::ClipperLib::ClipperOffset o(2.0, arc_tolerance);
        o.AddPaths(input, ::ClipperLib::jtRound, ::ClipperLib::etClosedPolygon);
        ::ClipperLib::Paths out;
        o.Execute(out, -offset_distance);
        benchmark::DoNotOptimize(out.data());
    }
}

void large_ring_args(benchmark::internal::Benchmark* b) {
    b->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);
}

BENCHMARK(BM_ShrinkLargeRingOurs)->Apply(large_ring_args);
BENCHMARK(BM_ShrinkLargeRingClipper6)->Apply(large_ring_args);

} // namespace
} // namespace Plyvex::ClipperBench
