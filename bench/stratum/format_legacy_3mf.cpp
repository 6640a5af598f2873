// Saving and loading the refined elephant (x100, 88,928 triangles, every tenth
// facet painted) in the legacy 3MF layout, beside the project layout's writer
// and reader on the same object in the same run. `vs_project` is the time per
// iteration over the fastest project-layout iteration of this run.

#include "bench/stratum/made_once.hpp"
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/loaders/SubstitutionLog.hpp"
#include "engine/format/Legacy3mf.hpp"
#include "engine/format/tests/ProjectPackage.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/ScratchDir.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>
#include <stdexcept>

namespace Plyvex {
namespace {

// Builds one painted elephant model, saves it in both layouts while constructing, and times a
// store and a load of each. The benchmarks share this fixture and go through two helpers: the
// anchor helper lowers a fastest time kept in the fixture, and the other helper divides its own
// mean time by that value. An anchor therefore has to run before the legacy benchmark that reads
// its field. The loads read files the constructor has already written, so they do not depend on
// the store benchmarks having run.
struct LegacyBenchElephant {
    Model model;
    testing_support::ScratchDir scratch{"bench_legacy_3mf"};
    // Both paths are built from scratch, which must stay declared above them because members are
    // initialised in declaration order.
    std::string project_path = scratch.path("project.3mf");
    std::string legacy_path = scratch.path("legacy.3mf");
    // Infinity stands for an anchor that has not been timed yet, and the first std::min replaces
    // it. If a legacy benchmark runs without its anchor, for example under a filter, the division
    // by infinity gives a vs_project of 0.
    double project_store_seconds = std::numeric_limits<double>::infinity();
    double project_load_seconds = std::numeric_limits<double>::infinity();

    explicit LegacyBenchElephant(const IndexedMesh& mesh) {
        ModelObject* object = model.add_object();
        object->name = "elephant";
        // The inner IndexedMesh copy leaves the caller's const mesh intact, and the painting loop
        // below still takes its facet count from it.
        ModelVolume* volume = object->add_volume(TriangleMesh(IndexedMesh(mesh)));
        for (int t = 0; t < int(mesh.indices.size()); t += 10)
            volume->mmu_segmentation_facets.triangle_from_hex(t, "8");
        object->add_instance();
        // The || stops at the first save that fails, and the throw keeps a fixture without both
        // files from coming into being.
        if (!project_test::write_project_package(project_path, model, false) ||
            !store_legacy_3mf(legacy_path, &model, nullptr, true, nullptr, true))
            throw std::runtime_error("the elephant could not be saved");
    }
};

LegacyBenchElephant* legacy_bench_elephant(benchmark::State& state) {
    return BenchSupport::made_once<LegacyBenchElephant>(state, test::refined_elephant_on_bed,
                                                        BenchSupport::no_elephant);
}

template <class Work>
double legacy_bench_seconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The anchor keeps its fastest iteration; the legacy side is reported over it.
template <class Work>
void legacy_bench_anchor(benchmark::State& state, double LegacyBenchElephant::*fastest,
                         Work&& work) {
    LegacyBenchElephant* e = legacy_bench_elephant(state);
    if (!e)
        return;
    // The minimum lives in the fixture, so it carries over all iterations and repetitions of the
    // anchor.
    for (auto _ : state)
        e->*fastest = std::min(e->*fastest, legacy_bench_seconds([&] {
                                   if (!work(*e))
                                       state.SkipWithError("the project layout failed");
                               }));
}

template <class Work>
void legacy_bench_against(benchmark::State& state, double LegacyBenchElephant::*anchor,
                          Work&& work) {
    LegacyBenchElephant* e = legacy_bench_elephant(state);
    if (!e)
        return;
    // This sum starts at zero on each call, so the counter sets a mean against a minimum: 10
    // iterations taking 5 s in all, over an anchor of 0.25 s, give 5 / 10 / 0.25 = 2.
    double seconds = 0;
    for (auto _ : state)
        seconds += legacy_bench_seconds([&] {
            if (!work(*e))
                state.SkipWithError("the legacy layout failed");
        });
    state.counters["vs_project"] = seconds / double(state.iterations()) / (e->*anchor);
}

void BM_ProjectStore(benchmark::State& state) {
    legacy_bench_anchor(
        state, &LegacyBenchElephant::project_store_seconds, [](LegacyBenchElephant& e) {
            return project_test::write_project_package(e.project_path, e.model, false);
        });
}

void BM_LegacyStore(benchmark::State& state) {
    legacy_bench_against(
        state, &LegacyBenchElephant::project_store_seconds, [](LegacyBenchElephant& e) {
            return store_legacy_3mf(e.legacy_path, &e.model, nullptr, true, nullptr, true);
        });
}

void BM_ProjectLoad(benchmark::State& state) {
    legacy_bench_anchor(
        state, &LegacyBenchElephant::project_load_seconds, [](LegacyBenchElephant& e) {
            // The model and importer are local to the timed callable, so building and destroying
            // them counts as load time, as it does for the locals of the legacy load.
            Model model;
            _ZNS_3MF_Importer importer;
            return project_test::read_project_package(e.project_path, model, importer);
        });
}

void BM_LegacyLoad(benchmark::State& state) {
    legacy_bench_against(
        state, &LegacyBenchElephant::project_load_seconds, [](LegacyBenchElephant& e) {
            Model model;
            DynamicPrintConfig config;
            SubstitutionLog substitutions;
            return load_legacy_3mf(e.legacy_path, config, substitutions, &model, false);
        });
}

// Each anchor runs before the legacy side it measures.
BENCHMARK(BM_ProjectStore)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);
BENCHMARK(BM_LegacyStore)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);
BENCHMARK(BM_ProjectLoad)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);
BENCHMARK(BM_LegacyLoad)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
