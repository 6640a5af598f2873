// A whole slice of the refined elephant (x100, 88,928 triangles) with default
// settings on the fixed-width wall road: apply, every print step, and the
// G-code export to a scratch file, on 1 and on 8 threads. The time of each
// stage comes from the print's own progress reports: the time between one
// report and the next is charged to the stage the first one announced.
//
// Beside it, the seam placer's preparation (stock "aligned" seams) as a share
// of the whole slice on 8 threads: after the slice (whose export prepares the
// placer once itself) one more preparation of the same processed print, timed
// alone.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/gcode/EngineStages.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"
#include "engine/seam/SeamPlacer.hpp"

#include "bench/stratum/made_once.hpp"
#include "bench/stratum/quiet_stdout.hpp"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

namespace Plyvex {
namespace {

using Clock = std::chrono::steady_clock;

struct FullSliceElephant {
    Model model;
    DynamicPrintConfig config;

    explicit FullSliceElephant(const IndexedMesh& mesh) {
        ModelObject* object = model.add_object();
        object->name = "elephant";
        object->add_volume(TriangleMesh(mesh));
        object->add_instance()->transformation.set_offset({128, 128, 0});
        config.apply_all(PrintConfig(), true);
        config.apply_all(PrintObjectConfig(), true);
        config.apply_all(PrintRegionConfig(), true);
        // The variable-width wall road is not built yet.
        config.set_from_text("wall_generator", "classic");
        config.set_from_text("detect_narrow_internal_solid_infill", "0");
    }
};

// Slicing reports 5, walls 15, infill preparation 25, infill 35, support 50,
// the print-wide steps 70 and up, the export 80.
const char* stage_of(int percent) {
    if (percent < 15)
        return "slicing";
    if (percent < 25)
        return "walls";
    if (percent < 50)
        return "infill";
    if (percent < 80)
        return "support_skirt";
    return "export";
}

void BM_FullSliceElephant(benchmark::State& state) {
    FullSliceElephant* fixture = BenchSupport::made_once<FullSliceElephant>(
        state, test::refined_elephant_on_bed, BenchSupport::no_elephant);
    if (!fixture)
        return;
    install_engine_stages();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                size_t(state.range(0)));
    const std::string path =
        (std::filesystem::temp_directory_path() / "bench_full_slice.gcode").string();
    std::map<std::string, double> seconds;
    double total = 0;
    for (auto _ : state) {
        Print print;
        Clock::time_point mark = Clock::now();
        const char* stage = "slicing";
        print.set_status_callback([&](const PrintBase::SlicingStatus& status) {
            if (status.percent < 0)
                return;
            const Clock::time_point now = Clock::now();
            seconds[stage] += std::chrono::duration<double>(now - mark).count();
            mark = now;
            stage = stage_of(status.percent);
        });
        const Clock::time_point start = Clock::now();
        BenchSupport::quietly([&] {
            print.apply(fixture->model, fixture->config);
            print.process();
            print.generate_gcode_file(path, nullptr, nullptr, {});
        });
        const Clock::time_point end = Clock::now();
        seconds[stage] += std::chrono::duration<double>(end - mark).count();
        total += std::chrono::duration<double>(end - start).count();
    }
    std::filesystem::remove(path);
    for (const auto& [name, s] : seconds)
        state.counters[name + "_share_pct"] = total > 0 ? 100. * s / total : 0.;
}
BENCHMARK(BM_FullSliceElephant)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

void BM_SeamPrepareShareOfSlice(benchmark::State& state) {
    FullSliceElephant* fixture = BenchSupport::made_once<FullSliceElephant>(
        state, test::refined_elephant_on_bed, BenchSupport::no_elephant);
    if (!fixture)
        return;
    install_engine_stages();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    const std::string path =
        (std::filesystem::temp_directory_path() / "bench_seam_prepare.gcode").string();
    double slice = 0, prepare = 0;
    for (auto _ : state) {
        Print print;
        const Clock::time_point start = Clock::now();
        BenchSupport::quietly([&] {
            print.apply(fixture->model, fixture->config);
            print.process();
            print.generate_gcode_file(path, nullptr, nullptr, {});
        });
        const Clock::time_point sliced = Clock::now();
        SeamPlacer placer;
        placer.prepare(
            print, [] {}, false);
        const Clock::time_point prepared = Clock::now();
        slice += std::chrono::duration<double>(sliced - start).count();
        prepare += std::chrono::duration<double>(prepared - sliced).count();
    }
    std::filesystem::remove(path);
    state.counters["slice_s"] = slice / double(state.iterations());
    state.counters["prepare_s"] = prepare / double(state.iterations());
    state.counters["prepare_share_pct"] = slice > 0 ? 100. * prepare / slice : 0.;
}
BENCHMARK(BM_SeamPrepareShareOfSlice)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

} // namespace
} // namespace Plyvex
