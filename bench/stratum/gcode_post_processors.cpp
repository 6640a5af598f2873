// The layer post-processors on print-like G-code, beside anchors timed in the same run:
// the cooling buffer and the pressure equaliser over the million-line file (with the
// generator's markers on its set-speed lines and in place of its feature comments), as a
// ratio to the engine's own analyse_file of that file; spiral smoothing of 1000 layers of
// 5000 points, as how many times faster it is than a plain scan of the layer below for
// every point.

#include "bench/stratum/million_line_gcode.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/CoolingBuffer.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/gcode/PressureEqualizer.hpp"
#include "engine/gcode/SpiralModeSmoother.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>

namespace {

using namespace Plyvex;
using Clock = std::chrono::steady_clock;

constexpr size_t post_layer_lines = 1000;

double post_seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Fastest of three analyses of the million-line file by the engine's processor, s.
double analyse_file_seconds() {
    static const double seconds = [] {
        PrintConfig config;
        config.gcode_flavor.value = gcfMarlinLegacy;
        std::streambuf* saved = std::cout.rdbuf(nullptr); // the processor's log lines
        double best = std::numeric_limits<double>::max();
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            GCodeProcessor processor;
            processor.configure(config);
            processor.analyse_file(BenchSupport::million_line_file());
            best = std::min(best, post_seconds_since(start));
        }
        std::cout.rdbuf(saved);
        return best;
    }();
    return seconds;
}

// The million-line file as layers of 1000 lines, each feature comment replaced by `marker`
// (its role number appended when `with_role`) and each set-speed line marked.
std::vector<std::string> marked_layers(const std::string& marker, bool with_role) {
    std::ifstream in(BenchSupport::million_line_file(), std::ios::binary);
    std::vector<std::string> layers(1);
    size_t count = 0, features = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(";TYPE:"))
            line = marker + (with_role ? std::to_string(++features % 2 ? 2 : 4) : "");
        else if (line.ends_with(" F9000"))
            line += ";_EXTRUDE_SET_SPEED";
        layers.back() += line;
        layers.back() += '\n';
        if (++count % post_layer_lines == 0)
            layers.emplace_back();
    }
    return layers;
}

void post_finish(benchmark::State& state, double seconds, size_t bytes_out) {
    state.counters["vs_analyse_file"] =
        seconds / double(std::max<int64_t>(1, state.iterations())) / analyse_file_seconds();
    state.counters["output_mb"] = double(bytes_out) / 1e6;
    state.SetItemsProcessed(int64_t(state.iterations() * BenchSupport::million_lines));
}

// Fastest repetition: the machine is shared.
double post_fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void BM_AnalyseFileAnchor(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(analyse_file_seconds());
    state.SetItemsProcessed(int64_t(state.iterations() * BenchSupport::million_lines));
}
BENCHMARK(BM_AnalyseFileAnchor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_CoolingBufferMillionLines(benchmark::State& state) {
    static const std::vector<std::string> layers = marked_layers(";_EXTRUDE_END", false);
    PrintConfig config;
    // Every layer is short of its minimum time: each one is slowed down.
    config.set_from_text("slow_down_layer_time", "1000");
    GCodeEmitter writer;
    writer.configure_from_print(config);
    writer.rebuild_extruders({0});
    comment_gcode_lines = false;
    double seconds = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        CoolingBuffer buffer(config, writer);
        for (size_t i = 0; i < layers.size(); ++i)
            bytes += buffer.feed_layer(layers[i], i, true).size();
        const double elapsed = post_seconds_since(start);
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    post_finish(state, seconds, bytes / std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_CoolingBufferMillionLines)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->ComputeStatistics("min", post_fastest);

void BM_PressureEqualizerMillionLines(benchmark::State& state) {
    static const std::vector<std::string> layers = marked_layers(";_EXTRUSION_ROLE:", true);
    PrintConfig config;
    config.set_from_text("max_volumetric_extrusion_rate_slope", "5");
    config.set_from_text("use_relative_e_distances", "0");
    double seconds = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        PressureEqualizer equalizer(config);
        for (size_t i = 0; i <= layers.size(); ++i) {
            LayerResult layer = LayerResult::make_nop();
            if (i < layers.size()) {
                layer.nop = false;
                layer.gcode = layers[i];
                layer.layer_id = i;
            }
            bytes += equalizer.equalize_layer(std::move(layer)).gcode.size();
        }
        const double elapsed = post_seconds_since(start);
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    post_finish(state, seconds, bytes / std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_PressureEqualizerMillionLines)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->ComputeStatistics("min", post_fastest);

constexpr size_t spiral_points = 5000;
constexpr size_t spiral_layers = 1000;

// A wavy ring of 5000 points for layer k, its waves turning a little from layer to layer.
std::vector<Vec2f> spiral_ring(size_t k) {
    std::vector<Vec2f> ring;
    ring.reserve(spiral_points);
    for (size_t i = 1; i <= spiral_points; ++i) {
        const double a = 2 * 3.141592653589793 * double(i) / double(spiral_points);
        const double r = 40 + 0.3 * std::sin(37 * a + 0.05 * double(k));
        ring.emplace_back(float(100 + r * std::cos(a)), float(100 + r * std::sin(a)));
    }
    return ring;
}

std::string spiral_layer_text(size_t k, const std::vector<Vec2f>& ring) {
    std::string text = "G1 Z" + std::to_string(0.2 * double(k + 1)) + "\n";
    char line[64];
    for (const Vec2f& p : ring) {
        const int n = std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f E.01\n", p.x(), p.y());
        text.append(line, size_t(n));
    }
    return text;
}

// Processor time of the calling thread, s: both sides of the spiral comparison run on one
// thread, and this keeps their ratio steady on a busy machine.
double spiral_thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The smoother over 1000 spiral layers and, on every 250th, the plain scan of the layer
// below for each of its points; `vs_plain_scan` is the scan's time per layer over the
// smoother's, `mismatches` the scanned points where the grid search disagrees.
void BM_SpiralSmoothingThousandLayers(benchmark::State& state) {
    PrintConfig config;
    config.set_from_text("spiral_mode_smooth", "1");
    config.set_from_text("use_relative_e_distances", "1");
    constexpr float limit = 0.8f;
    double smoothing = 0, scan = 0;
    size_t scanned = 0, mismatches = 0;
    for (auto _ : state) {
        SpiralModeSmoother smoother(config);
        smoother.set_max_xy_smoothing(limit);
        smoother.enabled = true;
        std::vector<Vec2f> below;
        for (size_t k = 0; k < spiral_layers; ++k) {
            std::vector<Vec2f> ring = spiral_ring(k);
            const std::string text = spiral_layer_text(k, ring);
            const double start = spiral_thread_seconds();
            smoother.transition = k == 0;
            const std::string out = smoother.process_layer(text, k + 1 == spiral_layers);
            smoothing += spiral_thread_seconds() - start;
            benchmark::DoNotOptimize(out.data());
            if (k % 250 == 1) {
                std::vector<PathNearestPoint> plain;
                plain.reserve(ring.size());
                const double scan_start = spiral_thread_seconds();
                for (const Vec2f& p : ring)
                    plain.push_back(nearest_point_on_path(p, below));
                scan += spiral_thread_seconds() - scan_start;
                ++scanned;
                const NearPathIndex index(below, limit);
                for (size_t i = 0; i < ring.size(); ++i) {
                    const PathNearestPoint near = index.nearest(ring[i]);
                    if (near.found != (plain[i].distance < limit) ||
                        (near.found && near.point != plain[i].point))
                        ++mismatches;
                }
            }
            below = std::move(ring);
        }
        state.SetIterationTime(smoothing);
    }
    const double per_layer = smoothing / double(state.iterations() * spiral_layers);
    state.counters["vs_plain_scan"] = scan / double(scanned) / per_layer;
    state.counters["mismatches"] = double(mismatches);
    state.counters["layers"] = double(spiral_layers);
}
BENCHMARK(BM_SpiralSmoothingThousandLayers)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace
