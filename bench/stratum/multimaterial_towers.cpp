// Both purge towers generating 500 layers of 3 tool changes each with 4
// filaments, timed in one run beside an anchor that writes as many plain "G1"
// lines with std::to_chars: `ns_per_g1` is the tower's time per G1 line it
// wrote, `vs_anchor` its time over the anchor's. The ramming tower (with its
// sparse-fill credit passes) reports `vs_wipe_tower`, its time over the other
// tower's on the same plan, and `per_line_vs_wipe_tower`, the same per G1 line
// written (the ramming tower purges the whole volume in lines and rams, so it
// writes about four times the other tower's lines).

#include "bench/stratum/made_once.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/multimaterial/RammingWipeTower.hpp"
#include "engine/multimaterial/WipeTower.hpp"
#include "engine/multimaterial/tests/TowerTestTags.hpp"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

// Each tower function runs one complete build, from constructor to generated blocks, and returns
// its seconds, passing the number of G1 moves back through its argument. Both towers are fed by
// the same planning template, so they see identical heights and filament changes. The first
// benchmark hands the tower's line count to the anchor, which therefore has to run after it. Times
// are summed over the iterations and turned into counters at the end; the framework's own figure
// also includes counting and the second contestant.
constexpr size_t tower_bench_layers = 500;
constexpr uint32_t tower_bench_filaments = 4;

// The per-filament lists with four entries go with tower_bench_filaments: raising that constant
// means extending them too.
PrintConfig tower_bench_config() {
    PrintConfig config;
    config.filament_type.values = {"PLA", "PETG", "PLA", "PETG"};
    config.filament_soluble.values = {0, 0, 0, 0};
    config.filament_is_support.values = {0, 0, 0, 0};
    config.filament_diameter.values = {1.75, 1.75, 1.75, 1.75};
    config.filament_max_volumetric_speed.values = {0, 0, 0, 0};
    config.nozzle_diameter.values = {0.4, 0.4, 0.4, 0.4};
    config.nozzle_temperature.values = {210, 240, 210, 240};
    config.nozzle_temperature_initial_layer.values = {215, 245, 215, 245};
    config.filament_multitool_ramming.values = {1};
    config.filament_multitool_ramming_flow.values = {10};
    config.filament_multitool_ramming_volume.values = {10};
    config.wipe_tower_x.values = {15};
    config.wipe_tower_y.values = {220};
    config.prime_tower_width.value = 35;
    config.prime_tower_brim_width.value = 3;
    config.wipe_tower_cone_angle.value = 15;
    config.wipe_tower_extra_spacing.value = 100;
    config.wipe_tower_bridging.value = 10;
    config.travel_speed.value = 200;
    config.initial_layer_speed.value = 30;
    config.enable_filament_ramming.value = true;
    return config;
}

// The tower's planned changes: layer i goes through three of the four filaments.
template <class Tower, class Plan>
void tower_bench_plan(Tower& tower, Plan&& plan_change) {
    uint32_t current = 0;
    for (size_t i = 0; i < tower_bench_layers; ++i) {
        // Computed from the index instead of summed up, so rounding doesn't accumulate. The last
        // layer lies at 100 mm, the height tower_bench_wipe_tower passes to its constructor.
        const float z = 0.2f * float(i + 1);
        // The first call at each height names the same filament twice, so it introduces the layer
        // without a change.
        plan_change(tower, z, current, current);
        for (int k = 0; k < 3; ++k) {
            const uint32_t next = (current + 1) % tower_bench_filaments;
            plan_change(tower, z, current, next);
            current = next;
        }
    }
}

// Counts occurrences of "G1" in the text, not line ends, so other commands and comments without it
// add nothing. Searching resumes two characters on, past the match just found.
size_t tower_bench_g1_lines(const std::vector<std::vector<ToolChangeBlock>>& result) {
    size_t lines = 0;
    for (const auto& layer : result)
        for (const ToolChangeBlock& block : layer)
            for (size_t at = block.gcode.find("G1"); at != std::string::npos;
                 at = block.gcode.find("G1", at + 2))
                ++lines;
    return lines;
}

// The clock covers construction, adding filaments, planning and generation, in the order the tower
// is used. The configuration is built before it starts and the lines are counted after it stops,
// so neither weighs on the result.
double tower_bench_wipe_tower(size_t& lines) {
    const PrintConfig config = tower_bench_config();
    const auto start = std::chrono::steady_clock::now();
    WipeTower tower(config, 0, 0, 0.2f * float(tower_bench_layers));
    for (uint32_t i = 0; i < tower_bench_filaments; ++i)
        tower.add_filament(i, config);
    tower_bench_plan(tower, [](WipeTower& t, float z, uint32_t from, uint32_t to) {
        t.plan_purge(z, 0.2f, from, to, 45.f, 120.f);
    });
    std::vector<std::vector<ToolChangeBlock>> result;
    tower.generate_blocks(result);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lines = tower_bench_g1_lines(result);
    return seconds;
}

// Timed over the same steps as tower_bench_wipe_tower, with the default region settings also made
// before the clock starts, so that the two times can be divided.
double tower_bench_ramming_tower(size_t& lines) {
    const PrintConfig config = tower_bench_config();
    const PrintRegionConfig region;
    const auto start = std::chrono::steady_clock::now();
    RammingWipeTower tower(config, region, 0, 0);
    for (uint32_t i = 0; i < tower_bench_filaments; ++i)
        tower.add_filament(i, config);
    tower_bench_plan(tower, [](RammingWipeTower& t, float z, uint32_t from, uint32_t to) {
        t.plan_purge(z, 0.2f, from, to, 120.f);
    });
    std::vector<std::vector<ToolChangeBlock>> result;
    tower.generate_blocks(result);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lines = tower_bench_g1_lines(result);
    return seconds;
}

// As many "G1 X.. Y.. E.. F.." lines, formatted with to_chars into one text.
double tower_bench_anchor(size_t lines) {
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    // The longest line takes 33 characters: numbers reach 34.900, 48.000 and 1.1552, six each,
    // beside 15 fixed ones. Forty per line thus spares the text any regrowth, and the anchor
    // measures formatting and appending after a single allocation.
    text.reserve(lines * 40);
    char buffer[32];
    for (size_t i = 0; i < lines; ++i) {
        // The two periods share no factor, so a pair of coordinates comes back only after 350 * 97
        // = 33,950 lines.
        const float x = float(i % 350) * 0.1f, y = float(i % 97) * 0.5f;
        text += "G1 X";
        // to_chars writes no terminator, so the end pointer it returns marks where the number
        // stops. It has finished writing before append reads the buffer, as arguments are
        // evaluated before the call.
        text.append(buffer,
                    std::to_chars(buffer, buffer + 32, double(x), std::chars_format::fixed, 3).ptr);
        text += " Y";
        text.append(buffer,
                    std::to_chars(buffer, buffer + 32, double(y), std::chars_format::fixed, 3).ptr);
        text += " E";
        text.append(buffer, std::to_chars(buffer, buffer + 32, double(x) * 0.0331,
                                          std::chars_format::fixed, 4)
                                .ptr);
        text += " F4800\n";
    }
    benchmark::DoNotOptimize(text.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_WipeTowerGeneration(benchmark::State& state) {
    // Set before any tower is built, and in both benchmarks, so either can be run alone through a
    // filter.
    set_tower_tag_source(&tower_test_plain_tag);
    double tower = 0, anchor = 0;
    size_t lines = 0;
    for (auto _ : state) {
        // This call sets lines, which the anchor then needs.
        tower += tower_bench_wipe_tower(lines);
        anchor += tower_bench_anchor(lines);
    }
    const double n = double(state.iterations());
    state.counters["tower_ms"] = tower / n * 1e3;
    state.counters["g1_lines"] = double(lines);
    // Seconds per iteration over lines per iteration: 0.5 s in 5 iterations at 100,000 lines is
    // 1,000 ns. The line count is the last iteration's and must not be zero.
    state.counters["ns_per_g1"] = tower / n / double(lines) * 1e9;
    // Both sums span the same iterations, so the number of them cancels out.
    state.counters["vs_anchor"] = tower / anchor;
}
BENCHMARK(BM_WipeTowerGeneration)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

void BM_RammingTowerGeneration(benchmark::State& state) {
    set_tower_tag_source(&tower_test_plain_tag);
    double ramming = 0, wipe = 0;
    size_t ramming_lines = 0, wipe_lines = 0;
    for (auto _ : state) {
        ramming += tower_bench_ramming_tower(ramming_lines);
        wipe += tower_bench_wipe_tower(wipe_lines);
    }
    const double n = double(state.iterations());
    state.counters["ramming_ms"] = ramming / n * 1e3;
    state.counters["g1_lines"] = double(ramming_lines);
    state.counters["vs_wipe_tower"] = ramming / wipe;
    // Dividing each time by its own line count removes the effect of longer output: 0.8 s for
    // 400,000 lines against 0.2 s for 100,000 gives 4 for vs_wipe_tower but 1 here.
    state.counters["per_line_vs_wipe_tower"] =
        ramming / double(ramming_lines) / (wipe / double(wipe_lines));
}
BENCHMARK(BM_RammingTowerGeneration)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
