// Loading a split project (eight objects of the refined elephant, each in a
// model file of its own) with the project reader on one and on eight threads:
// the split files are parsed in parallel. `vs_one_thread` is the time of a
// load on this many threads over the fastest load on one thread of this run.

#include "bench/stratum/made_once.hpp"
#include "bench/stratum/subdivided_mesh.hpp"
#include "engine/config/loaders/SubstitutionLog.hpp"
#include "engine/format/ProjectExporter.hpp"
#include "engine/format/ProjectLoadDriver.hpp"
#include "engine/format/ProjectNames.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>

namespace Plyvex {
namespace {

// The project file, written once with the project writer, removed at exit.
struct SplitElephantProject {
    // Writes the package by hand: content types, the relationships that point at the model entry,
    // then the model itself. Success is recorded in path, which is cleared if a step fails.
    explicit SplitElephantProject(const IndexedMesh& elephant) {
        // Each load's backup folder goes with its model.
        install_project_files();
        // The process id in the name keeps benchmark processes running side by side from
        // overwriting each other's project.
        path = (std::filesystem::temp_directory_path() /
                ("plyvex_bench_split_elephant_" + std::to_string(::getpid()) + ".3mf"))
                   .string();
        Model model;
        for (int i = 0; i < 8; ++i) {
            ModelObject* object = model.add_object();
            object->name = "elephant" + std::to_string(i);
            object->add_volume(TriangleMesh(elephant));
            object->add_instance()->transformation.set_offset(Vec3d(30. * i, 0., 0.));
        }
        _ZNS_3MF_Exporter exporter;
        exporter.production_ext = true;
        exporter.m_split_model = true;
        ZipArchive archive;
        // Each step runs only if the ones before it succeeded, so ok is false from the first
        // failure on.
        bool ok = zip_writer_open(&archive, path) &&
                  zip_writer_add_entry(&archive, project_names::content_types_entry,
                                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/"
                                       "2006/content-types\"/>") &&
                  exporter._add_relationships_file_to_archive(
                      archive, project_names::package_relationships_entry,
                      {project_names::model_entry}, {project_names::start_part_type});
        std::map<const ModelObject*, ExportObjectData> objects;
        ok = ok &&
             exporter._add_model_file_to_archive("", archive, model, objects, nullptr, nullptr);
        // The close stands to the left of && so that it runs even when an earlier step has failed.
        // With the operands swapped, a failure would leave the archive open.
        ok = zip_writer_close(&archive) && ok;
        if (!ok)
            path.clear();
        // The mesh arrives already subdivided once, so this is 4 * 88,928 = 355,712 triangles
        // times 8, or 2,845,696.
        triangles = elephant.indices.size() * 8;
    }
    ~SplitElephantProject() {
        // Passing an error_code selects the overload of remove that reports failure through it, so
        // a file that is already gone cannot throw out of the destructor.
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove(path, ignored);
    }
    std::string path;
    size_t triangles = 0;
    // The maximum value means that no one-thread load has been timed yet, and BM_SplitProjectLoad
    // tests for it before dividing.
    double one_thread_seconds = std::numeric_limits<double>::max();
};

SplitElephantProject* split_project(benchmark::State& state) {
    return BenchSupport::made_once<SplitElephantProject>(
        state,
        [] {
            std::optional<IndexedMesh> mesh = test::refined_elephant_on_bed();
            // The explicit optional gives both branches of the conditional a common type with
            // nullopt, so a missing elephant is passed on as an empty result.
            return mesh ? std::optional<IndexedMesh>(subdivided(*mesh)) : std::nullopt;
        },
        BenchSupport::no_elephant);
}

double load_seconds(const SplitElephantProject& project, int threads) {
    // The arena caps how many threads can join the TBB work started inside execute. With 1, the
    // calling thread does all of it.
    tbb::task_arena arena(threads);
    return arena.execute([&] {
        Model model;
        DynamicPrintConfig config;
        SubstitutionLog substitutions;
        ProjectLoadOutput output;
        const auto start = std::chrono::steady_clock::now();
        const bool loaded = load_project_3mf(project.path, &config, &substitutions, &model, output);
        // The clock stops before the locals are destroyed, so freeing the loaded model is not
        // counted.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(loaded);
        // No real duration is negative, so -1 can report a failed load through the same return
        // value.
        return loaded ? seconds : -1.;
    });
}

void BM_SplitProjectLoad(benchmark::State& state) {
    SplitElephantProject* project = split_project(state);
    if (!project)
        return;
    if (project->path.empty()) {
        state.SkipWithError("the project could not be written");
        return;
    }
    const int threads = int(state.range(0));
    double total_seconds = 0.;
    for (auto _ : state) {
        const double seconds = load_seconds(*project, threads);
        if (seconds < 0) {
            state.SkipWithError("the project did not load");
            return;
        }
        // The minimum is kept in the shared project, so it spans the 3 * 3 = 9 one-thread loads
        // and is still there when the eight-thread runs need it.
        if (threads == 1)
            project->one_thread_seconds = std::min(project->one_thread_seconds, seconds);
        // The benchmark uses manual time, so only this value is reported and the setup inside
        // load_seconds is left out.
        state.SetIterationTime(seconds);
        total_seconds += seconds;
    }
    state.counters["triangles"] = double(project->triangles);
    // Left out when no one-thread load has been timed, as when a filter picks only the
    // eight-thread case. A mean of 1.2 s over a fastest one-thread load of 4 s gives 0.3.
    if (threads != 1 && project->one_thread_seconds < std::numeric_limits<double>::max())
        state.counters["vs_one_thread"] =
            total_seconds / double(state.iterations()) / project->one_thread_seconds;
}
// Arg(1) has to stay ahead of Arg(8), because the one-thread case supplies the time that the other
// divides by.
BENCHMARK(BM_SplitProjectLoad)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
