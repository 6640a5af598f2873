// Joining infill line ends along the boundary, per layer, beside clipping the
// same lines to the layer's islands: the 400 wavy islands of the benchmark
// layer crossed by lines 0.45 mm apart at 30 degrees. The join is to stay
// within twice the clipping time.

#include "bench/stratum/layer_islands.hpp"
#include "engine/fill/Fill.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace Plyvex::LayerBench {
namespace {

constexpr double spacing_mm = 0.45;

// Lines across the island's box, 0.45 mm apart, at 30 degrees.
Polylines raw_lines(const ExPolygon& island) {
    const double a = std::numbers::pi / 6;
    const double c = std::cos(a), s = std::sin(a);
    BoundingBox box = island.contour.extents();
    const Point centre = box.midpoint();
    const double reach = std::hypot(double(box.max.x - box.min.x), double(box.max.y - box.min.y));
    const auto step = int32_t(spacing_mm * 1e6);
    Polylines lines;
    for (double d = -reach / 2; d <= reach / 2; d += step) {
        const double x0 = centre.x + d * c, y0 = centre.y + d * s;
        lines.push_back(Polyline({{int32_t(x0 - reach / 2 * s), int32_t(y0 + reach / 2 * c)},
                                  {int32_t(x0 + reach / 2 * s), int32_t(y0 - reach / 2 * c)}}));
    }
    return lines;
}

struct Layer {
    ExPolygons islands = layer_islands();
    std::vector<Polylines> raw;
    std::vector<Polylines> clipped;
    Layer() {
        for (const ExPolygon& island : islands) {
            raw.push_back(raw_lines(island));
            clipped.push_back(clip_intersect_polylines(raw.back(), island));
        }
    }
};

const Layer& layer() {
    static const Layer l;
    return l;
}

void BM_ClipLinesToIslands(benchmark::State& state) {
    const Layer& l = layer();
    for (auto _ : state) {
        size_t n = 0;
        for (size_t i = 0; i < l.islands.size(); ++i)
            n += clip_intersect_polylines(l.raw[i], l.islands[i]).size();
        benchmark::DoNotOptimize(n);
    }
}

void BM_JoinLineEnds(benchmark::State& state) {
    const Layer& l = layer();
    InfillParams params;
    params.anchor_length = float(state.range(0)) * 0.1f;
    params.anchor_length_max = float(state.range(0)) * 0.1f;
    for (auto _ : state) {
        size_t n = 0;
        for (size_t i = 0; i < l.islands.size(); ++i) {
            Polylines lines = l.clipped[i];
            Polylines out;
            Fill::join_infill_ends(std::move(lines), l.islands[i], out, spacing_mm, params);
            n += out.size();
        }
        benchmark::DoNotOptimize(n);
    }
}

BENCHMARK(BM_ClipLinesToIslands)->Unit(benchmark::kMillisecond);
// Anchors of 1 mm (sparse infill) and 100 mm (solid infill) in tenths of mm.
BENCHMARK(BM_JoinLineEnds)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex::LayerBench
