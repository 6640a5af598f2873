// The grid raster of the layered support on one layer of 449 x 449 pixels:
// rasterising, growing within the cells and the two extractions every
// contact layer makes, beside AGG's bare rasterisation of the same polygons
// into two 8-bit masks.

#include "bench/stratum/clipper_shapes.hpp"
#include "engine/support/layered/SupportRaster.hpp"

#include <agg_pixfmt_gray.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

namespace Plyvex {
namespace {

// 2.9 mm cells of 7 pixels.
SupportRasterParams raster_bench_params() {
    SupportRasterParams p;
    p.style = smsGrid;
    p.grid_resolution = 2.9;
    p.extrusion_width = 0.4;
    p.closing_radius = 2.0;
    // The two expansions are in coordinate units of 1e-6 mm, unlike the millimetre lengths above:
    // 205005 is about 0.205 mm outwards and -3 is 3 nm inwards. The benchmark passes one to each
    // extraction.
    p.slice_expansion = 205005;
    p.propagate_expansion = -3;
    return p;
}

// Stars of 6 to 24 vertices over a 180 mm square: support and object apart.
Polygons raster_bench_stars(uint64_t seed, size_t count, double radius) {
    // A fixed seed repeats the same stars in every run, which keeps times comparable.
    ClipperBench::SplitMix rng(seed);
    Polygons out;
    for (size_t i = 0; i < count; ++i) {
        // Centres start 5 mm in from the origin, but an 8 mm star can still reach below zero.
        // Nothing keeps the stars of one list from overlapping.
        const Point c(int32_t(rng.below(170000000)) + 5000000,
                      int32_t(rng.below(170000000)) + 5000000);
        out.emplace_back(ClipperBench::random_star(rng, c, radius, 6 + int(rng.below(19))));
    }
    return out;
}

// The stars are made by the member initialisers. The grid's size, box and pixel are filled in
// afterwards from a real SupportRaster, so that AGG draws on the same grid.
struct RasterBenchInput {
    Polygons support = raster_bench_stars(7, 40, 8000000);
    Polygons object = raster_bench_stars(11, 40, 6000000);
    int32_t columns = 0;
    int32_t rows = 0;
    BoundingBox box;
    double pixel = 0;
    // Fastest bare AGG rasterisation of both lists, seconds.
    double agg_seconds = 0;
};

// Draws all polygons into one mask of a byte per pixel. The buffer must hold columns * rows bytes
// and be zeroed by the caller, because pixels outside the polygons are not written.
void agg_rasterise(const Polygons& polygons, const BoundingBox& box, double pixel,
                   std::vector<uint8_t>& buffer, int32_t columns, int32_t rows) {
    // The last argument is the stride: rows are packed without padding, and row 0 lies at
    // box.min.y.
    agg::rendering_buffer rbuf(buffer.data(), unsigned(columns), unsigned(rows), columns);
    agg::pixfmt_gray8 pixf(rbuf);
    agg::renderer_base<agg::pixfmt_gray8> base(pixf);
    agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_gray8>> solid(base);
    solid.color(agg::gray8(255));
    agg::rasterizer_scanline_aa<> rasterizer;
    // With non-zero filling, the overlap of two stars that wind the same way stays filled, where
    // even-odd would cut a hole.
    rasterizer.filling_rule(agg::fill_non_zero);
    // Set before any vertex is added, since clip_box resets the rasteriser and would drop outlines
    // already in it.
    rasterizer.clip_box(0, 0, columns, rows);
    for (const Polygon& polygon : polygons) {
        // Moves the point to the box's corner and scales it to pixels: with a pixel of 414,286
        // units, a point 4,142,860 units right of box.min.x lands at x = 10. Reading points[0]
        // needs a polygon that is not empty.
        rasterizer.move_to_d((polygon.points[0].x - box.min.x) / pixel,
                             (polygon.points[0].y - box.min.y) / pixel);
        // The loop begins with points[0] again; that first line has no length and adds no area.
        for (const Point& p : polygon.points)
            rasterizer.line_to_d((p.x - box.min.x) / pixel, (p.y - box.min.y) / pixel);
        rasterizer.close_polygon();
    }
    agg::scanline_p8 scanline;
    // The outlines were only collected until now; this one sweep turns them all into pixel
    // coverage.
    agg::render_scanlines(rasterizer, scanline, solid);
}

// The input is built once, on the first call, and shared read-only. Measuring AGG here gives
// BM_SupportRasterTwoExtracts its anchor even when the AGG benchmark is filtered out.
const RasterBenchInput& raster_bench_input() {
    static const RasterBenchInput input = [] {
        RasterBenchInput in;
        // Built only to read the grid's geometry, outside any clock.
        const SupportRaster raster(in.support, in.object, raster_bench_params());
        in.columns = raster.columns();
        in.rows = raster.rows();
        in.box = raster.raster_box();
        in.pixel = raster.pixel_size();
        in.agg_seconds = std::numeric_limits<double>::max();
        std::vector<uint8_t> a(size_t(in.columns) * size_t(in.rows));
        std::vector<uint8_t> b(a.size());
        for (int run = 0; run < 20; ++run) {
            const auto start = std::chrono::steady_clock::now();
            // Clearing is inside the clock because each pass needs zeroed masks; the allocation
            // above is not.
            std::fill(a.begin(), a.end(), 0);
            std::fill(b.begin(), b.end(), 0);
            agg_rasterise(in.support, in.box, in.pixel, a, in.columns, in.rows);
            agg_rasterise(in.object, in.box, in.pixel, b, in.columns, in.rows);
            benchmark::DoNotOptimize(a.data());
            benchmark::DoNotOptimize(b.data());
            in.agg_seconds = std::min(
                in.agg_seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return in;
    }();
    return input;
}

double raster_bench_fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// Repeats the anchor's work under the benchmark's own timing, with the buffers allocated once
// before the loop.
void BM_AggBareRasterisation(benchmark::State& state) {
    const RasterBenchInput& in = raster_bench_input();
    std::vector<uint8_t> a(size_t(in.columns) * size_t(in.rows));
    std::vector<uint8_t> b(a.size());
    for (auto _ : state) {
        std::fill(a.begin(), a.end(), 0);
        std::fill(b.begin(), b.end(), 0);
        agg_rasterise(in.support, in.box, in.pixel, a, in.columns, in.rows);
        agg_rasterise(in.object, in.box, in.pixel, b, in.columns, in.rows);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["columns"] = double(in.columns);
    state.counters["rows"] = double(in.rows);
}
BENCHMARK(BM_AggBareRasterisation)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", raster_bench_fastest);

// `vs_agg`: time per iteration over the fastest bare rasterisation of this run.
void BM_SupportRasterTwoExtracts(benchmark::State& state) {
    const RasterBenchInput& in = raster_bench_input();
    const SupportRasterParams params = raster_bench_params();
    double seconds = 0;
    size_t polygons = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Construction is timed along with the extractions, and both extractions share the one
        // raster. Freeing the results falls after the inner clock stops, so only the benchmark's
        // own time includes it.
        const SupportRaster raster(in.support, in.object, params);
        const Polygons own = raster.extract(params.slice_expansion, true);
        const Polygons handed_down = raster.extract(params.propagate_expansion, true);
        benchmark::DoNotOptimize(own.data());
        benchmark::DoNotOptimize(handed_down.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        polygons = own.size() + handed_down.size();
    }
    state.counters["columns"] = double(in.columns);
    state.counters["rows"] = double(in.rows);
    state.counters["polygons"] = double(polygons);
    // Mean time over AGG's fastest pass: 3 ms per iteration against 1.5 ms gives 2. The anchor
    // covers only clearing and filling the two masks, with no polygons extracted.
    state.counters["vs_agg"] = seconds / double(state.iterations()) / in.agg_seconds;
}
BENCHMARK(BM_SupportRasterTwoExtracts)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", raster_bench_fastest);

} // namespace
} // namespace Plyvex
