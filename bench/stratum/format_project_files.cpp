// Project files on big meshes, each beside an anchor in the same run:
// - object-mode save of the refined elephant subdivided twice (x16 of the refined elephant,
//   1,422,848 triangles), beside minizip's deflate at level 6 of the same model XML bytes;
// - loading that project into model volumes, beside lib3mf's strict load of the same mesh
//   (lib3mf's strict mode refuses the project's own metadata keys, so it reads the
//   per-object file with the paint attributes stripped) and its lenient load of the very
//   project file;
// - a project of 8 refined elephants saved with one split file per object, beside the same
//   project saved as one model file.
// Each side's fastest iteration gives the ratio counters: the machine is shared, and the
// fastest run is the one least disturbed. Peak resident memory is reported as well.

#include "bench/stratum/subdivided_mesh.hpp"
#include "engine/format/tests/ProjectPackage.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "testing/Lib3mfCheck.hpp"
#include "testing/ScratchDir.hpp"

#include <benchmark/benchmark.h>
#include <scrivo/KVLog.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace Plyvex {
namespace {

using Clock = std::chrono::steady_clock;

// Takes the start as an argument so that one iteration can time several operations in turn,
// resetting start before each.
double project_seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Linux gives ru_maxrss in KiB, so 2,097,152 becomes 2048. The value is the high-water mark of the
// whole process and never falls: it includes building the fixtures and any benchmark that ran
// earlier, not just the one reporting it.
double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// One object, one volume, placed on the bed; every tenth facet painted as a project would be.
ModelObject* add_elephant(Model& model, IndexedMesh mesh, const std::string& name, double x) {
    ModelObject* object = model.add_object();
    object->name = name;
    ModelVolume* volume = object->add_volume(TriangleMesh(std::move(mesh)));
    volume->name = name;
    // The bound comes from the volume's own mesh because the mesh parameter has been moved from by
    // now. Painting follows any subdivision, so the x16 elephant gets a painted facet for every
    // ten of its final 1,422,848, which is 142,285.
    for (int t = 0; t < int(volume->mesh().its.indices.size()); t += 10)
        volume->mmu_segmentation_facets.triangle_from_hex(t, "8");
    object->add_instance()->transformation.set_offset(Vec3d(x, 110., 0.));
    return object;
}

// The per-object file of the model's first object, framed as a package.
bool write_object_file(const std::string& path, Model& model) {
    // The model must hold at least one object, since front() on an empty vector is undefined.
    ModelObject* object = model.objects.front();
    const int32_t backup_id = model.backup_id_of_object(*object);
    ExportObjectData data{object, backup_id, 0, "", false, {}};
    // A volume id packs the one-based volume index into the upper 16 bits and the object's backup
    // id into the lower ones. With backup id 1 the first volume gets 0x00010001 = 65537 and the
    // second 0x00020001 = 131073. The ids stay distinct as long as the backup id fits in 16 bits.
    for (size_t v = 0; v < object->volumes.size(); ++v)
        data.volume_ids[object->volumes[v]] =
            int32_t((uint32_t(v + 1) << 16) | uint32_t(backup_id));
    const std::string entry = project_object_entry_name(object->name, backup_id);
    _ZNS_3MF_Exporter exporter;
    exporter.production_ext = true;
    exporter.use_backup_ids = true;
    std::map<const ModelObject*, ExportObjectData> objects{{object, data}};
    return project_test::write_package(path, exporter, [&](ZipArchive& archive) {
        return exporter._add_model_file_to_archive(entry, archive, model, objects, nullptr,
                                                   nullptr);
    });
}

// Holds the x16 model and the three packages made from it, all prepared outside the timed loops.
// The model stays alive because the save benchmark writes it again in each iteration.
struct ElephantX16Project {
    testing_support::ScratchDir dir{"bench_project"};
    Model model;
    std::string object_file = dir.path("object.3mf");
    std::string project_file = dir.path("project.3mf");
    std::string stripped_object_file = dir.path("object_stripped.3mf");
    // The object file's model entry: name and bytes.
    std::string entry_name;
    std::string entry_xml;

    explicit ElephantX16Project(IndexedMesh elephant) {
        // Each subdivision turns a triangle into four: 88,928 becomes 355,712 and then 1,422,848.
        add_elephant(model, subdivided(subdivided(elephant)), "elephant", 120.);
        write_object_file(object_file, model);
        project_test::write_project_package(project_file, model, false);
        // The stripped copy is made from the object file, so it has to follow write_object_file.
        project_test::copy_stripped(object_file, stripped_object_file);
        ZipArchive archive;
        // On this early return entry_xml stays empty, and the save benchmark takes an empty text
        // as the sign that the object file was not written.
        if (!zip_reader_open(&archive, object_file))
            return;
        ZipEntryInfo info;
        for (uint32_t i = 0; i < zip_entry_count(&archive); ++i)
            if (zip_entry_info(&archive, i, &info) && info.name.ends_with(".model")) {
                // Name and bytes are kept together so that the deflate anchor compresses the same
                // entry under the same name.
                entry_name = info.name;
                entry_xml = zip_extract_to_memory(&archive, i);
            }
        zip_reader_close(&archive);
    }
};

ElephantX16Project* x16_project(benchmark::State& state) {
    // Built on the first call and shared by the benchmarks that use it. A missing elephant is
    // remembered as null, so each later caller is skipped as well without trying again.
    static const std::unique_ptr<ElephantX16Project> made = [] {
        // The log level is raised before the fixture is built, so messages below warn stay out of
        // the benchmark output and out of the timed saves.
        scrivo::KVLog::Instance().set_min_level(scrivo::Level::warn);
        std::optional<IndexedMesh> elephant = test::refined_elephant_on_bed();
        return elephant ? std::make_unique<ElephantX16Project>(std::move(*elephant)) : nullptr;
    }();
    if (!made)
        state.SkipWithError("libcgal-demo is not installed: no refined elephant");
    return made.get();
}

// Alternates the two sides within each iteration, so both meet similar load on the machine. Our
// side turns the model into XML and packs it, while the anchor only compresses XML that is already
// in memory. The ratio thus shows what generating the text adds: 3 s against 2 s gives 1.5.
void BM_ObjectSaveAgainstDeflate(benchmark::State& state) {
    ElephantX16Project* project = x16_project(state);
    if (!project)
        return;
    if (project->entry_xml.empty()) {
        state.SkipWithError("the object file was not written");
        return;
    }
    const std::string ours_path = project->dir.path("object_again.3mf");
    const std::string anchor_path = project->dir.path("deflate6.zip");
    double fastest_ours = std::numeric_limits<double>::max();
    double fastest_deflate = std::numeric_limits<double>::max();
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (!write_object_file(ours_path, project->model))
            state.SkipWithError("the object file was not written");
        fastest_ours = std::min(fastest_ours, project_seconds_since(start));
        start = Clock::now();
        ZipArchive archive;
        // Closing belongs to the timed chain because the archive is complete only after it. The &&
        // skips the remaining steps once one fails, and the error is raised after the clock has
        // been read.
        const bool deflated =
            zip_writer_open(&archive, anchor_path) &&
            zip_writer_add_entry(&archive, project->entry_name, project->entry_xml, 6) &&
            zip_writer_close(&archive);
        fastest_deflate = std::min(fastest_deflate, project_seconds_since(start));
        if (!deflated)
            state.SkipWithError("minizip did not write the archive");
    }
    state.counters["save_ms"] = fastest_ours * 1e3;
    state.counters["deflate6_ms"] = fastest_deflate * 1e3;
    state.counters["save_over_deflate6"] = fastest_ours / fastest_deflate;
    // Counted in units of 1,000,000 bytes, unlike peak_rss_mb, which divides by 1024 twice over
    // from bytes.
    state.counters["xml_mb"] = double(project->entry_xml.size()) / 1e6;
    state.counters["peak_rss_mb"] = peak_rss_mb();
}
// The fixed count of three keeps the library from calling the function repeatedly to find an
// iteration count, and each fastest time is the best of those three.
BENCHMARK(BM_ObjectSaveAgainstDeflate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LoadAgainstLib3mf(benchmark::State& state) {
    ElephantX16Project* project = x16_project(state);
    if (!project)
        return;
    // This untimed read only finds out whether lib3mf can be used at all, before any iteration is
    // measured.
    if (!testing_support::lib3mf_read(project->stripped_object_file, false).available) {
        state.SkipWithError("lib3mf-dev is not installed");
        return;
    }
    // Whether lib3mf's strict mode reads the per-object file at all; its time counts only then.
    bool strict_read = true;
    std::string strict_error;
    double fastest_ours = std::numeric_limits<double>::max();
    double fastest_strict = std::numeric_limits<double>::max();
    double fastest_lenient = std::numeric_limits<double>::max();
    size_t triangles = 0;
    for (auto _ : state) {
        // Our load has to come first in the iteration, because the triangle count it yields is
        // what both lib3mf results are checked against.
        Clock::time_point start = Clock::now();
        {
            // The enclosing braces destroy the model and importer before the clock is read, so our
            // time includes freeing them.
            Model loaded;
            _ZNS_3MF_Importer importer;
            if (!project_test::read_project_package(project->project_file, loaded, importer))
                state.SkipWithError("our reader refused the project");
            else
                triangles = loaded.objects.front()->volumes.front()->mesh().facets_count();
        }
        fastest_ours = std::min(fastest_ours, project_seconds_since(start));
        start = Clock::now();
        const testing_support::Lib3mfReport strict =
            testing_support::lib3mf_read(project->stripped_object_file, true);
        fastest_strict = std::min(fastest_strict, project_seconds_since(start));
        // A strict read that fails or finds another triangle count is not an error of the
        // benchmark. It only clears strict_read, and one such iteration is enough to replace the
        // load_over_strict ratio with a label giving the last error.
        if (!strict.read || strict.meshes.empty() ||
            strict.meshes[0].triangles.size() != triangles) {
            strict_read = false;
            strict_error = strict.error;
        }
        start = Clock::now();
        const testing_support::Lib3mfReport lenient =
            testing_support::lib3mf_read(project->project_file, false);
        fastest_lenient = std::min(fastest_lenient, project_seconds_since(start));
        // The lenient load is the comparison that must hold, so a failed read, no mesh or a
        // different triangle count marks the benchmark as failed.
        if (!lenient.read || lenient.meshes.empty() ||
            lenient.meshes[0].triangles.size() != triangles)
            state.SkipWithError(("lib3mf's lenient load differs: " + lenient.error).c_str());
    }
    state.counters["load_ms"] = fastest_ours * 1e3;
    state.counters["lib3mf_strict_ms"] = fastest_strict * 1e3;
    state.counters["lib3mf_lenient_ms"] = fastest_lenient * 1e3;
    state.counters["strict_read"] = strict_read ? 1. : 0.;
    if (strict_read)
        state.counters["load_over_strict"] = fastest_ours / fastest_strict;
    else
        state.SetLabel("lib3mf's strict mode refused the object file: " + strict_error);
    state.counters["load_over_lenient"] = fastest_ours / fastest_lenient;
    state.counters["triangles"] = double(triangles);
    state.counters["peak_rss_mb"] = peak_rss_mb();
}
BENCHMARK(BM_LoadAgainstLib3mf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SplitSaveOfEightObjects(benchmark::State& state) {
    static const std::unique_ptr<Model> eight = [] {
        std::optional<IndexedMesh> elephant = test::refined_elephant_on_bed();
        // The empty pointer is spelled with its type because both returns of the lambda must
        // deduce the same one.
        if (!elephant)
            return std::unique_ptr<Model>();
        auto model = std::make_unique<Model>();
        // Each call receives its own copy of the mesh, since add_elephant takes it by value and
        // moves from it. The x offsets run from 30 to 30 + 25 * 7 = 205, and the eight objects
        // hold 8 * 88,928 = 711,424 triangles.
        for (int i = 0; i < 8; ++i)
            add_elephant(*model, *elephant, "elephant_" + std::to_string(i), 30. + 25. * i);
        return model;
    }();
    if (!eight) {
        state.SkipWithError("libcgal-demo is not installed: no refined elephant");
        return;
    }
    testing_support::ScratchDir dir{"bench_split"};
    const std::string split_path = dir.path("split.3mf");
    const std::string single_path = dir.path("single.3mf");
    double fastest_split = std::numeric_limits<double>::max();
    double fastest_single = std::numeric_limits<double>::max();
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        // Both saves use the same model and differ only in the path and in the last argument, true
        // for split files and false for a single one.
        const bool split = project_test::write_project_package(split_path, *eight, true);
        fastest_split = std::min(fastest_split, project_seconds_since(start));
        start = Clock::now();
        const bool single = project_test::write_project_package(single_path, *eight, false);
        fastest_single = std::min(fastest_single, project_seconds_since(start));
        // Checked after both clocks have been read, so the test itself is in neither time.
        if (!split || !single)
            state.SkipWithError("a project was not written");
    }
    state.counters["split_ms"] = fastest_split * 1e3;
    state.counters["single_ms"] = fastest_single * 1e3;
    state.counters["split_over_single"] = fastest_split / fastest_single;
}
BENCHMARK(BM_SplitSaveOfEightObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace Plyvex
