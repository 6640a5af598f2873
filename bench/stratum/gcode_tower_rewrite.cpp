// A wipe-tower block of 100,000 move lines turned into machine coordinates (rotated 90°
// and shifted) against the anchor: the command writer formatting the same moves, already
// placed, as extrusion lines. Both in one run; the ratio is the counter `vs_writer`.

#include "bench/stratum/made_once.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/gcode/WipeTowerIntegration.hpp"
#include "engine/utils/NumberText.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace Plyvex {
namespace {

using TowerClock = std::chrono::steady_clock;

constexpr size_t tower_lines = 100000;

// Zig-zag lines over a 60 × 15 mm tower, as the tower writes them.
struct TowerBlockText {
    ToolChangeBlock block;
    std::vector<Vec2d> placed; // the same points in machine coordinates

    TowerBlockText() {
        block.new_tool = 0;
        block.initial_tool = 0;
        block.print_z = 0.2f;
        block.layer_height = 0.2f;
        block.gcode.reserve(tower_lines * 32);
        for (size_t i = 0; i < tower_lines; ++i) {
            const double x = double(i % 2 == 0 ? 1 : 59), y = 0.5 + double(i % 29) * 0.5;
            block.gcode += "G1 X" + float_to_string_decimal_point(x, 3) + " Y" +
                           float_to_string_decimal_point(y, 3) + " E" +
                           float_to_string_decimal_point(0.02 * double(i % 7 + 1), 4) + "\n";
            // Rotated by 90° about the origin, then moved to the tower's place (100, 50).
            placed.emplace_back(100 - y, 50 + x);
        }
    }
};

void BM_TowerBlockRewriteVsWriter(benchmark::State& state) {
    static const TowerBlockText text;
    GCodeComposer composer;
    const std::vector<std::vector<ToolChangeBlock>> no_layers;
    const ToolChangeBlock no_purge;
    WipeTowerIntegration tower(composer, no_layers, no_purge, Vec3d::Zero());
    PrintConfig config;
    GCodeEmitter writer;
    writer.configure_from_print(config);
    writer.rebuild_extruders({0});
    writer.emit_tool_change(0);
    const bool saved_comments = comment_gcode_lines;
    comment_gcode_lines = false;
    double rewrite = 0, anchor = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const TowerClock::time_point start = TowerClock::now();
        const std::string rewritten =
            tower.rewrite_tower_gcode(text.block, Vec2f(100, 50), float(M_PI / 2));
        const TowerClock::time_point middle = TowerClock::now();
        std::string formatted;
        formatted.reserve(rewritten.size());
        for (const Vec2d& p : text.placed)
            formatted += writer.extrude_line_to(p, 0.02, "");
        const TowerClock::time_point end = TowerClock::now();
        benchmark::DoNotOptimize(rewritten.data());
        benchmark::DoNotOptimize(formatted.data());
        bytes = rewritten.size();
        rewrite = std::chrono::duration<double>(middle - start).count();
        anchor = std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(rewrite);
    }
    comment_gcode_lines = saved_comments;
    state.counters["writer_ms"] = 1000 * anchor;
    state.counters["vs_writer"] = anchor > 0 ? rewrite / anchor : 0;
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_TowerBlockRewriteVsWriter)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ComputeStatistics("fastest", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
