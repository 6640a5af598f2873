// The classic layered support of the refined elephant (x100, 0.2 mm layers,
// on a 3-layer raft) from top contacts to toolpaths, on 1 and 8 threads,
// beside the fixed-width walls (three of them) of the same slice on 8 threads;
// and its toolpath stage alone per support layer beside the object's infill
// per object layer, same threads: the sparse pattern's paths alone (cubic,
// 20 %, inside three walls) and the infill step's whole fill pass.

#include "bench/stratum/made_once.hpp"
#include "engine/fill/Fill.hpp"
#include "engine/gcode/EngineStages.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/ObjectLayerPasses.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/support/layered/PrintObjectSupportMaterial.hpp"
#include "engine/support/layered/SupportToolpaths.hpp"
#include "engine/support/layered/tests/ElephantObject.hpp"
#include "engine/walls/tests/ElephantWalls.hpp"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <limits>

namespace Plyvex {
namespace {

double support_bench_fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// Fastest walling of the whole slice on 8 threads, seconds.
struct SupportBenchWalls {
    double seconds = std::numeric_limits<double>::max();
    explicit SupportBenchWalls(const walls_test::ElephantStack& stack) {
        const std::vector<ExPolygons> layers = stack.slice(stack.heights);
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
        for (int run = 0; run < 3; ++run) {
            std::deque<walls_test::WallFixture> fixtures(layers.size());
            for (size_t i = 0; i < layers.size(); ++i)
                walls_test::fill_layer(fixtures[i], int32_t(i), layers[i],
                                       i > 0 ? &layers[i - 1] : nullptr,
                                       i + 1 < layers.size() ? &layers[i + 1] : nullptr, 3);
            const auto start = std::chrono::steady_clock::now();
            tbb::parallel_for(size_t(0), fixtures.size(), [&](size_t i) { fixtures[i].run(); });
            seconds = std::min(
                seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
};

// Support of the elephant; `vs_walls`: time over the 8-thread walls of this run.
void BM_ElephantClassicSupport(benchmark::State& state) {
    const SupportBenchWalls* walls = BenchSupport::made_once<SupportBenchWalls>(
        state, [] { return walls_test::elephant_stack(); }, BenchSupport::no_elephant);
    support_test::ElephantContacts* scene = support_test::elephant_contacts(true);
    if (walls == nullptr || scene == nullptr)
        return;
    PrintObject& object = *scene->object;
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        object.delete_support_layers();
        const auto start = std::chrono::steady_clock::now();
        PrintObjectSupportMaterial(object).build_support_layers();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    size_t paths = 0;
    for (const SupportLayer* layer : object.support_layers())
        paths += layer->support_fills.entities.size();
    state.counters["support_layers"] = double(object.support_layers().size());
    state.counters["paths"] = double(paths);
    state.counters["vs_walls"] = seconds / double(state.iterations()) / walls->seconds;
}
BENCHMARK(BM_ElephantClassicSupport)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", support_bench_fastest);

// Fastest sparse infill of the object's layers on `threads` threads,
// seconds per layer: each island inside three 0.42 mm walls, the engine's
// default pattern and density.
double support_bench_infill_per_layer(const PrintObject& object, size_t threads) {
    std::vector<ExPolygons> regions;
    for (const Layer* layer : object.layers())
        regions.push_back(offset_to_expolygons(layer->sliced_polygons, float(-3 * 0.42 / 1e-6)));
    InfillParams params;
    params.density = 0.2f;
    params.anchor_length = 1.f;
    params.anchor_length_max = 1.f;
    params.role = ExtrusionRole::SparseInfill;
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    double seconds = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        std::atomic<size_t> paths{0};
        const auto start = std::chrono::steady_clock::now();
        tbb::parallel_for(size_t(0), regions.size(), [&](size_t l) {
            std::unique_ptr<Fill> fill = Fill::create_for_pattern(ipCubic);
            fill->layer_id = l;
            fill->z = object.layers()[l]->print_z;
            fill->angle = 0.785398f;
            for (const ExPolygon& island : regions[l]) {
                fill->spacing = 0.45;
                paths +=
                    fill->generate_paths(Surface(SurfaceType::Internal, island), params).size();
            }
        });
        seconds = std::min(
            seconds,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(paths.load());
    }
    return seconds / double(regions.size());
}

// The same elephant on its raft, walled and with its fill surfaces prepared
// as the print's steps leave them for the infill step.
struct SupportBenchFilledElephant {
    support_test::ElephantContacts scene;
    explicit SupportBenchFilledElephant(IndexedMesh mesh) : scene(std::move(mesh), 3) {
        install_engine_stages();
        scene.object->make_perimeters();
        scene.object->prepare_infill();
    }
};

// Fastest fill pass of the object (every region's sparse, solid, top, bottom
// and bridge fills with their gap fill, as the infill step runs it) on
// `threads` threads, seconds per layer.
double support_bench_infill_step_per_layer(SupportBenchFilledElephant& filled, size_t threads) {
    PrintObject& object = *filled.scene.object;
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    double seconds = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        run_layer_pass(object, LayerPass::BuildFills);
        seconds = std::min(
            seconds,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return seconds / double(std::max<size_t>(object.layers().size(), 1));
}

// The toolpath stage of the support; `vs_infill`: its time per support layer
// over the sparse pattern's paths per object layer; `vs_infill_step`: over the
// infill step's fill pass per object layer. All on state.range(0) threads and
// the fastest of three runs, so that load on a shared machine weighs on every
// side alike.
void BM_ElephantSupportToolpaths(benchmark::State& state) {
    support_test::ElephantContacts* scene = support_test::elephant_contacts(true);
    if (scene == nullptr) {
        state.SkipWithError(BenchSupport::no_elephant);
        return;
    }
    SupportBenchFilledElephant* filled = BenchSupport::made_once<SupportBenchFilledElephant>(
        state, test::refined_elephant_on_bed, BenchSupport::no_elephant);
    if (filled == nullptr)
        return;
    PrintObject& object = *scene->object;
    const size_t threads = size_t(state.range(0));
    const double infill = support_bench_infill_per_layer(object, threads);
    const double infill_step = support_bench_infill_step_per_layer(*filled, threads);
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    double seconds = 0;
    for (auto _ : state) {
        double fastest = std::numeric_limits<double>::max();
        for (int run = 0; run < 3; ++run) {
            // The stage consumes the records it is given: each run gets its own.
            object.delete_support_layers();
            PrintObjectSupportMaterial support(object);
            SupportGenLayerStorage storage;
            SupportGenLayerLists lists;
            support.install_support_records(storage, lists);
            const auto start = std::chrono::steady_clock::now();
            build_support_toolpaths(object, support.params(), lists);
            fastest = std::min(
                fastest,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        seconds += fastest;
    }
    const double layers = double(std::max<size_t>(object.support_layers().size(), 1));
    const double per_layer = seconds / double(state.iterations()) / layers;
    state.counters["support_layers"] = layers;
    state.counters["toolpaths_per_layer_ms"] = per_layer * 1e3;
    state.counters["infill_per_layer_ms"] = infill * 1e3;
    state.counters["vs_infill"] = per_layer / infill;
    state.counters["infill_step_per_layer_ms"] = infill_step * 1e3;
    state.counters["vs_infill_step"] = per_layer / infill_step;
}
BENCHMARK(BM_ElephantSupportToolpaths)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", support_bench_fastest);

} // namespace
} // namespace Plyvex
