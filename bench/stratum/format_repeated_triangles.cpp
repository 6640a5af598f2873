// Loading a project whose one object is a single triangle copied 1,000,000
// times (three vertices, a million triangle elements: what a small hostile
// archive expands to) with the project reader, and what it costs in memory.
// `bytes_per_element` is the growth of the process's peak resident size over
// the load, per vertex and triangle element of the model file: the figure the
// reader's element cap is set against. `vs_distinct` compares the load with
// one of as many distinct triangles (a flat grid), timed in the same run.

#include "engine/config/loaders/SubstitutionLog.hpp"
#include "engine/format/ProjectExporter.hpp"
#include "engine/format/ProjectLoadDriver.hpp"
#include "engine/format/ProjectNames.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/TriangleMesh.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace Plyvex {
namespace {

constexpr int repeated_copies = 1000000;

// A project of one object with the mesh `make` gives, written once by a child
// process (so that writing it leaves no mark on this process's peak resident
// size), removed at exit.
struct RepeatedProject {
    RepeatedProject(IndexedMesh (*make)(), const char* name, size_t element_count)
        : elements(element_count) {
        install_project_files();
        path = (std::filesystem::temp_directory_path() /
                ("plyvex_bench_" + std::string(name) + "_" + std::to_string(::getpid()) + ".3mf"))
                   .string();
        const pid_t child = ::fork();
        if (child == 0) {
            const IndexedMesh mesh = make();
            Model model;
            ModelObject* object = model.add_object();
            object->name = "copies";
            object->add_volume(TriangleMesh(mesh));
            object->add_instance();
            _ZNS_3MF_Exporter exporter;
            ZipArchive archive;
            bool ok = zip_writer_open(&archive, path) &&
                      exporter._add_relationships_file_to_archive(
                          archive, project_names::package_relationships_entry,
                          {project_names::model_entry}, {project_names::start_part_type});
            std::map<const ModelObject*, ExportObjectData> objects;
            ok = ok &&
                 exporter._add_model_file_to_archive("", archive, model, objects, nullptr, nullptr);
            ok = zip_writer_close(&archive) && ok;
            std::_Exit(ok ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            path.clear();
    }
    ~RepeatedProject() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove(path, ignored);
    }
    size_t elements;
    std::string path;
};

IndexedMesh repeated_triangle() {
    IndexedMesh mesh;
    mesh.vertices = {Vec3f(0, 0, 0), Vec3f(10, 0, 0), Vec3f(0, 10, 0)};
    mesh.indices.assign(repeated_copies, Vec3i32(0, 1, 2));
    return mesh;
}

// A flat grid of as many triangles, each edge shared by two of them.
IndexedMesh distinct_triangles() {
    IndexedMesh mesh;
    const int side = 708; // 707 x 707 quads, 999,698 triangles
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            mesh.vertices.emplace_back(float(x), float(y), 0.f);
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const int a = y * side + x;
            mesh.indices.emplace_back(a, a + 1, a + side + 1);
            mesh.indices.emplace_back(a, a + side + 1, a + side);
        }
    return mesh;
}

long peak_resident_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double repeated_load_seconds(const RepeatedProject& project) {
    Model model;
    DynamicPrintConfig config;
    SubstitutionLog substitutions;
    ProjectLoadOutput output;
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = load_project_3mf(project.path, &config, &substitutions, &model, output);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return loaded ? seconds : -1.;
}

void BM_ProjectOfAMillionCopiesOfOneTriangle(benchmark::State& state) {
    static const RepeatedProject copies(repeated_triangle, "repeated_triangle",
                                        3 + size_t(repeated_copies));
    static const RepeatedProject grid(distinct_triangles, "distinct_triangles", 0);
    if (copies.path.empty() || grid.path.empty()) {
        state.SkipWithError("the project could not be written");
        return;
    }
    // The peak over the first load, before anything else of this run grows it.
    const long before = peak_resident_kib();
    if (repeated_load_seconds(copies) < 0) {
        state.SkipWithError("the project did not load");
        return;
    }
    state.counters["bytes_per_element"] =
        double(peak_resident_kib() - before) * 1024. / double(copies.elements);
    double copies_seconds = 0, grid_seconds = 0;
    for (auto _ : state) {
        const double seconds = repeated_load_seconds(copies);
        if (seconds < 0) {
            state.SkipWithError("the project did not load");
            return;
        }
        state.SetIterationTime(seconds);
        copies_seconds += seconds;
        grid_seconds += repeated_load_seconds(grid);
    }
    state.counters["vs_distinct"] = copies_seconds / grid_seconds;
}
BENCHMARK(BM_ProjectOfAMillionCopiesOfOneTriangle)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

} // namespace
} // namespace Plyvex
