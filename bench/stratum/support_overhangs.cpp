// Overhang detection of the layered support on a layer of 20 round islands
// of 250 points, each 1 mm wider than its island on the layer below, beside
// Clipper 6 growing the lower islands and taking them from the upper ones.

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/print/tests/LayerStack.hpp"
#include "engine/support/layered/OverhangDetection.hpp"

#include <polyclipping/clipper.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

namespace Plyvex {
namespace {

// Measures the layered support's overhang detection on a two-layer scene against a Clipper 6
// offset and difference of the same outlines. One static scene serves both benchmarks: its
// constructor builds the layers, fills the fields set by hand and keeps the fastest of 20 Clipper
// runs. The detection benchmark divides its own mean time by that figure, so it needs no result
// from the other benchmark. Coordinates are integers of 1e-6 mm, and the islands stand on a 5 by 4
// grid 15 mm apart, so even at 5 mm radius neighbours keep a 5 mm gap.
ExPolygons overhang_bench_islands(double radius_mm) {
    ExPolygons out;
    for (int i = 0; i < 20; ++i) {
        const double cx = 15. * double(i % 5);
        const double cy = 15. * double(i / 5);
        Polygon circle;
        for (int k = 0; k < 250; ++k) {
            const double a = 2 * std::numbers::pi * k / 250;
            circle.points.emplace_back(int32_t((cx + radius_mm * std::cos(a)) * 1e6),
                                       int32_t((cy + radius_mm * std::sin(a)) * 1e6));
        }
        out.emplace_back(std::move(circle));
    }
    return out;
}

::ClipperLib::Paths overhang_bench_paths(const ExPolygons& islands) {
    ::ClipperLib::Paths out;
    // Only contours are copied. Holes would be lost, which costs nothing here because the islands
    // are plain circles.
    for (const ExPolygon& island : islands) {
        ::ClipperLib::Path& path = out.emplace_back();
        for (const Point& p : island.contour.points)
            path.emplace_back(p.x, p.y);
    }
    return out;
}

struct OverhangBenchScene {
    test::LayerStack stack;
    Polygons lower_polygons;
    // Starts at the largest double so that the first timed run replaces it in the std::min below.
    double clipper_seconds = std::numeric_limits<double>::max();
    double lower_offset = 0;

    OverhangBenchScene() {
        stack.add_region();
        stack.object->config().enable_support.value = true;
        stack.object->config().support_type.value = stNormalAuto;
        stack.object->config().support_threshold_angle.value = 30;
        // Layer 0 gets the 4 mm islands and layer 1 the 5 mm ones on the same centres, so each
        // upper island overhangs by a ring 1 mm wide.
        stack.build({{overhang_bench_islands(4.)}, {overhang_bench_islands(5.)}});
        for (Layer* layer : stack.object->layers()) {
            layer->layer_regions[0]->raw_slices = layer->layer_regions[0]->slices.to_expolygons();
            // One box per island, pushed in the order of sliced_polygons, so that the same index
            // fits both lists.
            for (const ExPolygon& island : layer->sliced_polygons)
                layer->sliced_bboxes.push_back(BoundingBox(island.contour.points));
        }
        lower_polygons = expolygons_to_polygons(stack.layer(0).sliced_polygons);
        // The lower layer grown by the 31 degree offset of a 0.2 mm layer.
        lower_offset = 0.2 / std::tan(31. * std::numbers::pi / 180.) / 1e-6;
        const ::ClipperLib::Paths upper = overhang_bench_paths(stack.layer(1).sliced_polygons);
        const ::ClipperLib::Paths lower = overhang_bench_paths(stack.layer(0).sliced_polygons);
        // clipper_overhangs reads lower_offset, so this loop has to come after it is set. The path
        // conversions stay outside the clock.
        for (int run = 0; run < 20; ++run) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(clipper_overhangs(upper, lower).size());
            clipper_seconds = std::min(
                clipper_seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    ::ClipperLib::Paths clipper_overhangs(const ::ClipperLib::Paths& upper,
                                          const ::ClipperLib::Paths& lower) const {
        ::ClipperLib::ClipperOffset grow;
        grow.AddPaths(lower, ::ClipperLib::jtSquare, ::ClipperLib::etClosedPolygon);
        ::ClipperLib::Paths grown;
        // The offset is in coordinate units: 0.2 / tan(31°) is about 0.333 mm, or 332,900 units. A
        // 4 mm island grows to about 4.33 mm, and the difference with the 5 mm one leaves a ring
        // about 0.67 mm wide.
        grow.Execute(grown, lower_offset);
        ::ClipperLib::Clipper clipper;
        clipper.AddPaths(upper, ::ClipperLib::ptSubject, true);
        clipper.AddPaths(grown, ::ClipperLib::ptClip, true);
        ::ClipperLib::Paths out;
        clipper.Execute(::ClipperLib::ctDifference, out, ::ClipperLib::pftNonZero,
                        ::ClipperLib::pftNonZero);
        return out;
    }
};

// Built on the first call, by whichever benchmark runs first. Both call it ahead of their loops,
// so the construction is not in their times.
OverhangBenchScene& overhang_bench_scene() {
    static OverhangBenchScene scene;
    return scene;
}

// The list must not be empty, since the result of min_element is dereferenced.
double overhang_bench_fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void BM_ClipperOffsetAndDifference(benchmark::State& state) {
    OverhangBenchScene& scene = overhang_bench_scene();
    const ::ClipperLib::Paths upper = overhang_bench_paths(scene.stack.layer(1).sliced_polygons);
    const ::ClipperLib::Paths lower = overhang_bench_paths(scene.stack.layer(0).sliced_polygons);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.clipper_overhangs(upper, lower).size());
}
BENCHMARK(BM_ClipperOffsetAndDifference)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", overhang_bench_fastest);

// `vs_clipper6`: time per iteration over the fastest Clipper 6 run of this run.
void BM_DetectLayerOverhangs(benchmark::State& state) {
    OverhangBenchScene& scene = overhang_bench_scene();
    Layer& upper = scene.stack.layer(1);
    const SupportMasks masks;
    double seconds = 0;
    size_t found = 0;
    for (auto _ : state) {
        // The layer outlives the iteration, so its lists are emptied to give each pass the same
        // start. This happens before the inner clock starts: the counter leaves it out, while the
        // benchmark's own time includes it.
        upper.sharp_tails.clear();
        upper.sharp_tail_heights.clear();
        upper.cantilevers.clear();
        const auto start = std::chrono::steady_clock::now();
        const ExPolygons overhangs =
            detect_layer_overhangs(upper, 1, scene.lower_polygons, scene.stack.print.config(),
                                   scene.stack.object->config(), masks);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        found = overhangs.size();
    }
    state.counters["overhangs"] = double(found);
    // A mean over a minimum: 300 µs per iteration against a fastest Clipper run of 600 µs gives
    // 0.5, and below 1 the detection is the faster.
    state.counters["vs_clipper6"] = seconds / double(state.iterations()) / scene.clipper_seconds;
}
BENCHMARK(BM_DetectLayerOverhangs)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", overhang_bench_fastest);

} // namespace
} // namespace Plyvex
