// Hilbert, line and quarter-cubic infill of every tenth layer of the refined
// elephant (x100, 0.2 mm layers) at 15 %, each beside the rectilinear fill
// of the same islands at the same density, timed in the same run
// (`vs_rectilinear`: at most 3). BM_CrossConfigure builds the cross curve
// for a 200 mm object; `vs_rectilinear_layer` is its cost over one
// rectilinear layer (at most 10).

#include "bench/stratum/made_once.hpp"
#include "engine/fill/FillCross.hpp"
#include "engine/fill/FillLine.hpp"
#include "engine/fill/FillPlanePath.hpp"
#include "engine/fill/FillQuarter.hpp"
#include "engine/fill/FillRectilinear.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/slicing/MeshSlicer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace Plyvex {
namespace {

constexpr float curves_bench_density = 0.15f;
constexpr size_t curves_bench_layer_step = 10;

std::optional<std::vector<ExPolygons>> curves_bench_layers() {
    std::optional<IndexedMesh> mesh = test::refined_elephant();
    if (!mesh)
        return std::nullopt;
    float min_z = std::numeric_limits<float>::max();
    float max_z = std::numeric_limits<float>::lowest();
    // Vertices are scaled in place before they enter the range, so min_z and max_z are already in
    // millimetres.
    for (Vec3f& v : mesh->vertices) {
        v *= 100.f;
        min_z = std::min(min_z, v.z());
        max_z = std::max(max_z, v.z());
    }
    std::vector<float> zs;
    // A layer counts only if its top fits under max_z, and it is cut at mid-height: i = 0 cuts at
    // min_z + 0.1, i = 10 at min_z + 2.1. Computing each height from i in double keeps rounding
    // from adding up.
    for (int i = 0; double(min_z) + 0.2 * (i + 1) <= double(max_z);
         i += int(curves_bench_layer_step))
        zs.push_back(float(double(min_z) + 0.2 * i + 0.1));
    return slice_mesh_to_expolygons(*mesh, zs, {}, [] {});
}

// Every filler timed by curves_bench_time, the rectilinear baseline included, gets these same
// parameters, so the ratios compare the patterns alone.
InfillParams curves_bench_params() {
    InfillParams p;
    p.density = curves_bench_density;
    p.anchor_length = 1.f;
    p.anchor_length_max = 1.f;
    p.role = ExtrusionRole::SparseInfill;
    return p;
}

// Fills every island of every layer with a fresh filler from make(layer);
// the fastest of a few runs, in seconds, and the number of paths.
template <class Make>
double curves_bench_time(const std::vector<ExPolygons>& layers, Make make, size_t& paths) {
    const InfillParams params = curves_bench_params();
    double seconds = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // Restarted in each run, so the caller gets the paths of one run, not the sum of three.
        paths = 0;
        for (size_t l = 0; l < layers.size(); ++l) {
            // The filler is built within the timed span, so whatever make does for a layer, such
            // as configuring, is part of the measured cost. The fields below are set before
            // generate_paths is called.
            std::unique_ptr<Fill> fill = make(l);
            fill->spacing = 0.45;
            fill->angle = float(std::numbers::pi / 4);
            fill->layer_id = l;
            for (const ExPolygon& island : layers[l])
                paths +=
                    fill->generate_paths(Surface(SurfaceType::Internal, island), params).size();
        }
        seconds = std::min(
            seconds,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return seconds;
}

struct CurvesBenchInput {
    std::vector<ExPolygons> layers;
    BoundingBox box;
    double rectilinear_seconds = 0;

    explicit CurvesBenchInput(std::vector<ExPolygons> sliced) : layers(std::move(sliced)) {
        // Contours suffice for the box because holes lie inside them.
        for (const ExPolygons& layer : layers)
            for (const ExPolygon& island : layer)
                for (const Point& p : island.contour.points)
                    box.include(p);
        size_t paths = 0;
        // The baseline is timed once, when the input is made, and then serves every ratio below.
        // Its path count is not kept.
        rectilinear_seconds = curves_bench_time(
            layers, [](size_t) { return std::make_unique<FillRectilinear>(); }, paths);
    }
};

// The result may be null, in which case callers return without running their loop.
const CurvesBenchInput* curves_bench_input(benchmark::State& state) {
    return BenchSupport::made_once<CurvesBenchInput>(state, curves_bench_layers,
                                                     BenchSupport::no_elephant);
}

template <class Make>
void curves_bench_run(benchmark::State& state, Make make) {
    const CurvesBenchInput* in = curves_bench_input(state);
    if (!in)
        return;
    size_t paths = 0;
    double seconds = std::numeric_limits<double>::max();
    // Keeps the fastest pass, as the baseline is also the fastest of its runs. With a baseline of
    // 0.2 s, a fill of 0.5 s reports 2.5.
    for (auto _ : state)
        seconds = std::min(seconds, curves_bench_time(in->layers, make, paths));
    state.counters["paths"] = double(paths);
    state.counters["layers"] = double(in->layers.size());
    state.counters["vs_rectilinear"] = seconds / in->rectilinear_seconds;
}

void BM_HilbertCurveFill(benchmark::State& state) {
    curves_bench_run(state, [](size_t) { return std::make_unique<FillHilbertCurve>(); });
}
// One iteration suffices because curves_bench_time already repeats the fill three times and keeps
// the fastest.
BENCHMARK(BM_HilbertCurveFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_LineFill(benchmark::State& state) {
    curves_bench_run(state, [](size_t) { return std::make_unique<FillLine>(); });
}
BENCHMARK(BM_LineFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_QuarterCubicFill(benchmark::State& state) {
    const CurvesBenchInput* in = curves_bench_input(state);
    if (!in)
        return;
    // Coordinates are in nanometres, so dividing by 2000 gives half the extent in micrometres: 60
    // mm, or 60,000,000, becomes 30,000.
    const Point half(in->box.extent().x / 2000, in->box.extent().y / 2000);
    curves_bench_run(state, [half](size_t l) {
        auto fill = std::make_unique<FillQuarter>();
        // The fourth argument grows with the position in the layer list: 200 for l = 0, 1000 for l
        // = 4. The last one, 450, is the 0.45 mm spacing in micrometres.
        fill->configure(ipQuarterCubic, half, Point(), int32_t(200 * (l + 1)), 6000, 450);
        return fill;
    });
}
BENCHMARK(BM_QuarterCubicFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_CrossConfigure(benchmark::State& state) {
    const CurvesBenchInput* in = curves_bench_input(state);
    if (!in)
        return;
    const BoundingBox object(Point(-100'000'000, -100'000'000), Point(100'000'000, 100'000'000));
    double seconds = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A new filler in each iteration makes configure start from an unconfigured state. It is
        // destroyed after the clock is read, so seconds leaves its release out.
        FillCross fill;
        fill.configure(object, Point(), ipCross, 3000.f, 450.f);
        benchmark::DoNotOptimize(fill.provider);
        seconds = std::min(
            seconds,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Average cost of one layer: 2 s for 100 layers gives 0.02 s, so a configure of 0.1 s reports
    // 5.
    const double per_layer = in->rectilinear_seconds / double(in->layers.size());
    state.counters["vs_rectilinear_layer"] = seconds / per_layer;
}
// Each iteration configures only once and the loop itself keeps the minimum, so three iterations
// take the place of the three runs in curves_bench_time.
BENCHMARK(BM_CrossConfigure)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace Plyvex
