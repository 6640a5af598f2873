// Building the tool plan of the refined elephant (x100, 88,928 triangles)
// with its walls on the first filament and its infill on the second, against
// slicing it (apply and every print step) on 8 threads. After each slice the
// whole-print plan of the processed print is built again and timed alone; the
// plan's share of the slice is the counter to watch.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/gcode/EngineStages.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/ToolChangePlan.hpp"

#include "bench/stratum/made_once.hpp"
#include "bench/stratum/quiet_stdout.hpp"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <chrono>

namespace Plyvex {
namespace {

using PlanClock = std::chrono::steady_clock;

struct TwoFilamentElephant {
    Model model;
    DynamicPrintConfig config;

    explicit TwoFilamentElephant(const IndexedMesh& mesh) {
        ModelObject* object = model.add_object();
        object->name = "elephant";
        object->add_volume(TriangleMesh(mesh));
        object->add_instance()->transformation.set_offset({128, 128, 0});
        config.apply_all(PrintConfig(), true);
        config.apply_all(PrintObjectConfig(), true);
        config.apply_all(PrintRegionConfig(), true);
        config.set_from_text("wall_generator", "classic");
        config.set_from_text("filament_diameter", "1.75,1.75");
        config.set_from_text("nozzle_diameter", "0.4,0.4");
        config.set_from_text("filament_colour", "#FF0000;#00FF00");
        config.set_from_text("wall_filament", "1");
        config.set_from_text("solid_infill_filament", "2");
        config.set_from_text("sparse_infill_filament", "2");
    }
};

void BM_ToolPlanShareOfSlice(benchmark::State& state) {
    TwoFilamentElephant* fixture = BenchSupport::made_once<TwoFilamentElephant>(
        state, test::refined_elephant_on_bed, BenchSupport::no_elephant);
    if (!fixture)
        return;
    install_engine_stages();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    // The plan takes a fraction of a millisecond: built this often per slice
    // so that the clock resolves it.
    constexpr int plans_per_slice = 20;
    double slice = 0, plan = 0;
    size_t layers = 0;
    for (auto _ : state) {
        Print print;
        const PlanClock::time_point start = PlanClock::now();
        BenchSupport::quietly([&] {
            print.apply(fixture->model, fixture->config);
            print.process();
        });
        const PlanClock::time_point sliced = PlanClock::now();
        for (int i = 0; i < plans_per_slice; ++i) {
            ToolChangePlan built(print, NO_EXTRUDER, false);
            layers = built.layers.size();
            benchmark::DoNotOptimize(built.layers.data());
        }
        const PlanClock::time_point planned = PlanClock::now();
        slice += std::chrono::duration<double>(sliced - start).count();
        plan += std::chrono::duration<double>(planned - sliced).count() / plans_per_slice;
    }
    state.counters["slice_s"] = slice / double(state.iterations());
    state.counters["plan_ms"] = 1e3 * plan / double(state.iterations());
    state.counters["plan_layers"] = double(layers);
    state.counters["plan_share_pct"] = slice > 0 ? 100. * plan / slice : 0.;
}
BENCHMARK(BM_ToolPlanShareOfSlice)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

} // namespace
} // namespace Plyvex
