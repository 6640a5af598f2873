// Rectilinear infill of every layer of the refined elephant (x100, 0.2 mm
// layers), at 20 % and at 100 %, each side beside one clipper difference per
// island of straight lines at the fill's spacing and angle:
// - the whole fill (BM_RectilinearFill) against the difference of the lines
//   and the island as sliced (BM_ClipperDifferenceOfLayerLines);
// - the fill's work once its region is shrunk, cutting, linking and tracing
//   (BM_RectilinearFillInShrunkRegion), against the difference of the lines
//   and that same shrunk region (BM_ClipperDifferenceOfShrunkRegionLines).
// The fill of a layer is to cost less than the difference.

#include "engine/fill/FillRectilinear.hpp"
#include "engine/fill/ScanLines.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/slicing/MeshSlicer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace Plyvex {
namespace {

constexpr double spacing_mm = 0.45;
constexpr float base_angle = float(std::numbers::pi / 4);

// Null when libcgal-demo is not installed (the benchmark is then skipped).
const std::vector<ExPolygons>* elephant_layers() {
    static const std::optional<std::vector<ExPolygons>> layers =
        []() -> std::optional<std::vector<ExPolygons>> {
        std::optional<IndexedMesh> mesh = test::refined_elephant();
        if (!mesh)
            return std::nullopt;
        float min_z = std::numeric_limits<float>::max();
        float max_z = std::numeric_limits<float>::lowest();
        for (Vec3f& v : mesh->vertices) {
            v *= 100.f;
            min_z = std::min(min_z, v.z());
            max_z = std::max(max_z, v.z());
        }
        std::vector<float> zs;
        for (int i = 0; double(min_z) + 0.2 * (i + 1) <= double(max_z); ++i)
            zs.push_back(float(double(min_z) + 0.2 * i + 0.1));
        return slice_mesh_to_expolygons(*mesh, zs, {}, [] {});
    }();
    return layers ? &*layers : nullptr;
}

// The elephant's layers, or null after marking the benchmark skipped.
const std::vector<ExPolygons>* elephant_layers_or_skip(benchmark::State& state) {
    const std::vector<ExPolygons>* layers = elephant_layers();
    if (!layers)
        state.SkipWithError("libcgal-demo is not installed: no refined elephant");
    return layers;
}

InfillParams params_for(int64_t percent) {
    InfillParams p;
    p.density = float(percent) / 100.f;
    p.anchor_length = percent >= 100 ? 1000.f : 1.f;
    p.anchor_length_max = p.anchor_length;
    p.role = percent >= 100 ? ExtrusionRole::InternalSolidInfill : ExtrusionRole::SparseInfill;
    return p;
}

// The layer's fill angle: the filler turns odd layers by a quarter.
float layer_angle(size_t layer) {
    return base_angle + (layer % 2 == 1 ? float(std::numbers::pi / 2) : 0.f);
}

// Straight lines across the box at the given spacing and angle.
Polylines raw_lines(const BoundingBox& box, double angle, double distance) {
    const double c = std::cos(angle), s = std::sin(angle);
    const Point centre = box.midpoint();
    const double reach = std::hypot(double(box.max.x - box.min.x), double(box.max.y - box.min.y));
    Polylines lines;
    for (double d = -reach / 2; d <= reach / 2; d += distance) {
        const double x0 = centre.x + d * s, y0 = centre.y - d * c;
        lines.push_back(Polyline({{int32_t(x0 - reach / 2 * c), int32_t(y0 - reach / 2 * s)},
                                  {int32_t(x0 + reach / 2 * c), int32_t(y0 + reach / 2 * s)}}));
    }
    return lines;
}

double line_distance(int64_t percent) {
    return spacing_mm / 1e-6 / (double(percent) / 100.);
}

// The filler of layer l, as the fill of a whole layer sets it up.
FillRectilinear layer_filler(size_t l) {
    FillRectilinear fill;
    fill.layer_id = l;
    fill.angle = base_angle;
    fill.spacing = spacing_mm;
    return fill;
}

// Each island's region turned and shrunk as the fill prepares it.
const std::vector<std::vector<OffsetSweepRegion>>&
shrunk_regions(const std::vector<ExPolygons>& layers) {
    static const std::vector<std::vector<OffsetSweepRegion>> regions = [&layers] {
        std::vector<std::vector<OffsetSweepRegion>> out(layers.size());
        for (size_t l = 0; l < layers.size(); ++l)
            for (const ExPolygon& island : layers[l])
                out[l].push_back(
                    *layer_filler(l).scan_line_region(Surface(SurfaceType::Internal, island), 0.f));
        return out;
    }();
    return regions;
}

void set_counters(benchmark::State& state, const std::vector<ExPolygons>& layers, size_t paths) {
    state.counters["layers"] = double(layers.size());
    state.counters["paths"] = double(paths);
    state.counters["per_layer_ms"] = benchmark::Counter(
        double(layers.size()) / 1e3,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One clipper difference per island of its lines and the region region_of(layer, island).
template <class RegionOf>
void time_differences(benchmark::State& state, const std::vector<ExPolygons>& layers,
                      const std::vector<std::vector<Polylines>>& lines, RegionOf region_of) {
    size_t paths = 0;
    for (auto _ : state) {
        paths = 0;
        for (size_t l = 0; l < lines.size(); ++l)
            for (size_t i = 0; i < lines[l].size(); ++i)
                paths += clip_diff_polylines(lines[l][i], region_of(l, i)).size();
        benchmark::DoNotOptimize(paths);
    }
    set_counters(state, layers, paths);
}

void BM_RectilinearFill(benchmark::State& state) {
    const std::vector<ExPolygons>* layers = elephant_layers_or_skip(state);
    if (!layers)
        return;
    const InfillParams params = params_for(state.range(0));
    size_t paths = 0;
    for (auto _ : state) {
        paths = 0;
        for (size_t l = 0; l < layers->size(); ++l) {
            FillRectilinear fill = layer_filler(l);
            for (const ExPolygon& island : (*layers)[l]) {
                fill.spacing = spacing_mm;
                paths += fill.generate_paths(Surface(SurfaceType::Internal, island), params).size();
            }
        }
        benchmark::DoNotOptimize(paths);
    }
    set_counters(state, *layers, paths);
}

void BM_ClipperDifferenceOfLayerLines(benchmark::State& state) {
    const std::vector<ExPolygons>* layers = elephant_layers_or_skip(state);
    if (!layers)
        return;
    std::vector<std::vector<Polylines>> lines(layers->size());
    for (size_t l = 0; l < layers->size(); ++l)
        for (const ExPolygon& island : (*layers)[l])
            lines[l].push_back(raw_lines(island.contour.extents(), double(layer_angle(l)),
                                         line_distance(state.range(0))));
    time_differences(state, *layers, lines,
                     [&](size_t l, size_t i) -> const ExPolygon& { return (*layers)[l][i]; });
}

void BM_RectilinearFillInShrunkRegion(benchmark::State& state) {
    const std::vector<ExPolygons>* layers = elephant_layers_or_skip(state);
    if (!layers)
        return;
    const std::vector<std::vector<OffsetSweepRegion>>& regions = shrunk_regions(*layers);
    const InfillParams params = params_for(state.range(0));
    size_t paths = 0;
    Polylines out;
    for (auto _ : state) {
        paths = 0;
        for (size_t l = 0; l < layers->size(); ++l) {
            FillRectilinear fill = layer_filler(l);
            for (size_t i = 0; i < regions[l].size(); ++i) {
                fill.spacing = spacing_mm;
                out.clear();
                fill.fill_scan_line_region(regions[l][i],
                                           Surface(SurfaceType::Internal, (*layers)[l][i]), params,
                                           0.f, 0.f, out);
                paths += out.size();
            }
        }
        benchmark::DoNotOptimize(paths);
    }
    set_counters(state, *layers, paths);
}

// The regions are turned so that the fill's lines run along y.
void BM_ClipperDifferenceOfShrunkRegionLines(benchmark::State& state) {
    const std::vector<ExPolygons>* layers = elephant_layers_or_skip(state);
    if (!layers)
        return;
    const std::vector<std::vector<OffsetSweepRegion>>& regions = shrunk_regions(*layers);
    std::vector<std::vector<Polylines>> lines(layers->size());
    for (size_t l = 0; l < layers->size(); ++l)
        for (const OffsetSweepRegion& region : regions[l])
            lines[l].push_back(raw_lines(extents_of_polygons(region.inner), std::numbers::pi / 2,
                                         line_distance(state.range(0))));
    time_differences(state, *layers, lines,
                     [&](size_t l, size_t i) -> const Polygons& { return regions[l][i].inner; });
}

BENCHMARK(BM_RectilinearFill)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperDifferenceOfLayerLines)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectilinearFillInShrunkRegion)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperDifferenceOfShrunkRegionLines)
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Plyvex
