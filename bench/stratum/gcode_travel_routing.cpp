// The refined elephant's G-code export (x100, 88,928 triangles, processed once) with
// "reduce_crossing_wall" on against the same export with it off, timed in the same run:
// the anchor is the export without routing, the ratio the cost of routing the travels.
// Beside it, the retractions written with "reduce_infill_retraction" on and off.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/gcode/EngineStages.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"

#include "bench/stratum/made_once.hpp"
#include "bench/stratum/quiet_stdout.hpp"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace Plyvex {
namespace {

using RoutingClock = std::chrono::steady_clock;

// The elephant sliced once; each export only re-applies G-code options.
struct RoutingElephant {
    // Kept for as long as the fixture, because routing_export applies it to the print again before
    // each export.
    Model model;
    DynamicPrintConfig config;
    Print print;

    explicit RoutingElephant(const IndexedMesh& mesh) {
        ModelObject* object = model.add_object();
        object->name = "elephant";
        object->add_volume(TriangleMesh(mesh));
        object->add_instance()->transformation.set_offset({128, 128, 0});
        // The whole option groups go in first and the named settings after them; in the reverse
        // order the defaults could overwrite "classic" and "0".
        config.apply_all(PrintConfig(), true);
        config.apply_all(PrintObjectConfig(), true);
        config.apply_all(PrintRegionConfig(), true);
        config.set_from_text("wall_generator", "classic");
        config.set_from_text("detect_narrow_internal_solid_infill", "0");
    }
};

// Exports with the two settings; returns the seconds the export took.
double routing_export(RoutingElephant& fixture, const std::string& path, bool route,
                      bool reduce_retraction) {
    // Both settings are written on every call, since the config is shared and would otherwise keep
    // the values of the previous export.
    fixture.config.set_from_text("reduce_crossing_wall", route ? "1" : "0");
    fixture.config.set_from_text("reduce_infill_retraction", reduce_retraction ? "1" : "0");
    double seconds = 0;
    BenchSupport::quietly([&] {
        // Slicing falls in process(), before the clock starts, so even the first export, which
        // finds the print unsliced, is timed for its G-code alone.
        fixture.print.apply(fixture.model, fixture.config);
        fixture.print.process();
        const RoutingClock::time_point start = RoutingClock::now();
        fixture.print.generate_gcode_file(path, nullptr, nullptr, {});
        seconds = std::chrono::duration<double>(RoutingClock::now() - start).count();
    });
    return seconds;
}

// Retractions written as E moves ("G1 E-...") or firmware retractions ("G10").
double routing_retractions(const std::string& path) {
    std::ifstream in(path);
    double count = 0;
    // rfind with position 0 tests only the start of the line: "G1 E-.8" adds 1, "G1 X5 E-.8" adds
    // 0. A file that can't be opened gives no lines and a count of 0.
    for (std::string line; std::getline(in, line);)
        count += line.rfind("G1 E-", 0) == 0 || line.rfind("G10", 0) == 0;
    return count;
}

void BM_ExportRoutingOnVsOff(benchmark::State& state) {
    // Both benchmarks call made_once with the same types, so they share one fixture, built by
    // whichever runs first. On null the state is already marked as skipped.
    RoutingElephant* fixture = BenchSupport::made_once<RoutingElephant>(
        state, test::refined_elephant_on_bed, BenchSupport::no_elephant);
    if (!fixture)
        return;
    install_engine_stages();
    // The cap of eight threads holds while this object lives, so it covers the exports below and
    // ends on return.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    const std::string path =
        (std::filesystem::temp_directory_path() / "bench_travel_routing.gcode").string();
    double off = 0, on = 0;
    for (auto _ : state) {
        off = routing_export(*fixture, path, false, true);
        on = routing_export(*fixture, path, true, true);
        // Only the routed export becomes the benchmark's time; the one without routing is reported
        // through the counters.
        state.SetIterationTime(on);
    }
    state.counters["routing_off_ms"] = 1000 * off;
    // With off = 2.0 s and on = 2.5 s the counters read 2000 ms and 1.25.
    state.counters["vs_routing_off"] = off > 0 ? on / off : 0;
    std::filesystem::remove(path);
}
// The "fastest" statistic takes the minimum of the time and of each counter separately, so its
// ratio may come from another repetition than its time.
BENCHMARK(BM_ExportRoutingOnVsOff)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("fastest", BenchSupport::fastest_repetition);

void BM_ExportRetractionsWithAndWithoutExemptions(benchmark::State& state) {
    RoutingElephant* fixture = BenchSupport::made_once<RoutingElephant>(
        state, test::refined_elephant_on_bed, BenchSupport::no_elephant);
    if (!fixture)
        return;
    install_engine_stages();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    const std::string path =
        (std::filesystem::temp_directory_path() / "bench_travel_retractions.gcode").string();
    double with = 0, without = 0;
    for (auto _ : state) {
        // The returned seconds are dropped; only the file matters. It must be counted before the
        // next export, which writes to the same path.
        routing_export(*fixture, path, false, false);
        without = routing_retractions(path);
        routing_export(*fixture, path, false, true);
        with = routing_retractions(path);
    }
    state.counters["retractions_without_exemptions"] = without;
    state.counters["retractions_with_exemptions"] = with;
    // 1000 retractions without the exemptions and 400 with them give 0.4; a lower share means more
    // retractions left out.
    state.counters["share_kept"] = without > 0 ? with / without : 0;
    std::filesystem::remove(path);
}
BENCHMARK(BM_ExportRetractionsWithAndWithoutExemptions)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);

} // namespace
} // namespace Plyvex
