// The slice-input baseline of the refined elephant (x100, 88,928 triangles)
// with the full print configuration: generating the file beside the JSON
// library's own dump(4) of the same document, and a compare that finds no
// difference beside parsing the same file.

#include "bench/stratum/made_once.hpp"

#include "baseline/BaselineRegistry.hpp"
#include "baseline/BaselineTarnInput.hpp"

#include "engine_api/SceneModel.hpp"

#include "engine/model/Model.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Times generating and comparing a slice-input baseline for one large model. The shared fixture
// owns the model, the configuration and a temporary folder, and its constructor measures the two
// anchors, a JSON dump and a JSON parse, that the benchmarks divide by. It also writes a first
// baseline file, so the comparison has something to read even when the generating benchmark is
// filtered out. Folder and mode are set on a process-wide registry, so they hold for whatever uses
// it later.
double baseline_seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The baseline is given the addresses of the members beside it and uses them in later calls, so
// this object must stay where it was built; a copy would still refer to the first one's inputs.
struct BaselineElephant {
    Plyvex::Model model;
    Plyvex::DynamicPrintConfig config;
    stratum::TempParams temp;
    Plyvex::Calib_Params calib;
    std::vector<Plyvex::ThumbnailData> thumbnails;
    kvbaseline::BaselineTarnInput baseline{"elephant"};
    fs::path folder;
    std::string file;
    // Fastest of several runs of the anchors, in seconds.
    double dump_seconds = std::numeric_limits<double>::max();
    double parse_seconds = std::numeric_limits<double>::max();

    explicit BaselineElephant(const Plyvex::IndexedMesh& mesh) {
        Plyvex::ModelObject& object = *model.add_object();
        object.name = "elephant";
        object.add_instance();
        object.add_volume(Plyvex::TriangleMesh(mesh));
        // The configuration starts out default-constructed; this call is what gives the document a
        // full set of print options.
        stratum::add_missing_print_options(config);
        baseline.set_input_model(&model);
        baseline.set_input_config(&config);
        baseline.set_input_temp_param(&temp);
        baseline.set_input_calib_param(&calib);
        baseline.set_input_thumbnails(&thumbnails);

        folder =
            fs::temp_directory_path() / ("plyvex_bench_baseline_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        auto& registry = kvbaseline::BaselineRegistry::instance();
        registry.set_directory(folder.string());
        registry.set_compare_error_directory((folder / "errors").string());
        // The name and number under which the first version is expected. BM_BaselineGenerate
        // deletes this path and reads its size, so it must match what generate() writes.
        file = (folder / "elephant.001.kvbl").string();

        kvbaseline::Json document;
        // Built once, outside the timing: the dump anchor covers only turning a finished document
        // into text, while generate() also has to build it.
        baseline.build_document(document);
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            std::string text = document.dump(4);
            benchmark::DoNotOptimize(text.data());
            dump_seconds = std::min(dump_seconds, baseline_seconds_since(start));
        }
        // Must come before the parse runs below, which read this file back.
        kvbaseline::write_baseline_file(file, document);
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            // Opening and reading the file are inside the timing, since a comparison has to do the
            // same.
            std::ifstream stream(file, std::ios::binary);
            kvbaseline::Json parsed = kvbaseline::Json::parse(stream);
            benchmark::DoNotOptimize(parsed);
            parse_seconds = std::min(parse_seconds, baseline_seconds_since(start));
        }
    }
    ~BaselineElephant() {
        // Removes the baseline and any error output below the folder, ignoring failures so that
        // the destructor does not throw.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// Returns an optional, so a missing mesh reaches made_once as an empty value; the benchmarks then
// return early on a null fixture.
std::optional<Plyvex::IndexedMesh> baseline_elephant_mesh() {
    return Plyvex::test::refined_elephant_on_bed();
}

// Building the document and writing it as version 1; `vs_dump` is the time
// over the fastest dump(4) of the same document.
void BM_BaselineGenerate(benchmark::State& state) {
    auto* e = Plyvex::BenchSupport::made_once<BaselineElephant>(state, baseline_elephant_mesh,
                                                                Plyvex::BenchSupport::no_elephant);
    if (e == nullptr)
        return;
    // The mode lives in the shared registry, so it is set here and not in the fixture.
    kvbaseline::BaselineRegistry::instance().set_mode(kvbaseline::BaselineRegistry::Generate);
    double seconds = 0;
    for (auto _ : state) {
        // With the previous file gone, each iteration writes version 1 again instead of finding an
        // existing baseline. The removal comes before the start time, so it is not in vs_dump.
        fs::remove(e->file);
        const auto start = std::chrono::steady_clock::now();
        if (!e->baseline.generate())
            state.SkipWithError("generate failed");
        seconds += baseline_seconds_since(start);
    }
    state.counters["bytes"] = double(fs::file_size(e->file));
    // A mean over a minimum: 300 ms per generation against a fastest dump of 200 ms gives 1.5.
    state.counters["vs_dump"] = seconds / double(state.iterations()) / e->dump_seconds;
}
BENCHMARK(BM_BaselineGenerate)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", Plyvex::BenchSupport::fastest_repetition);

// Reading the newest version and comparing it with the same input; `vs_parse`
// is the time over the fastest parse of the file.
void BM_BaselineCompare(benchmark::State& state) {
    auto* e = Plyvex::BenchSupport::made_once<BaselineElephant>(state, baseline_elephant_mesh,
                                                                Plyvex::BenchSupport::no_elephant);
    if (e == nullptr)
        return;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // True means that no difference was found, the only outcome in which this time covers a
        // complete match.
        if (!e->baseline.compare())
            state.SkipWithError("the elephant differs from its own baseline");
        seconds += baseline_seconds_since(start);
    }
    // Divides by the fixture's fastest parse, so 1 would mean that building and comparing cost
    // nothing beyond reading the file.
    state.counters["vs_parse"] = seconds / double(state.iterations()) / e->parse_seconds;
}
BENCHMARK(BM_BaselineCompare)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", Plyvex::BenchSupport::fastest_repetition);

} // namespace
