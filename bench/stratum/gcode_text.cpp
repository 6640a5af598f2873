// G-code text: reading and tokenising a file of a million lines, writing move lines (plain or
// deferred, and their rendering), and encoding 512 × 512 thumbnails in every format.

#include "bench/stratum/made_once.hpp"
#include "bench/stratum/million_line_gcode.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/DeferredMoveLines.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/GCodeReader.hpp"
#include "engine/gcode/GCodeThumbnails.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <limits>

namespace {

using namespace Plyvex;

void BM_ReadAndTokenise(benchmark::State& state) {
    const std::string& path = BenchSupport::million_line_file();
    std::vector<size_t> line_ends;
    std::streambuf* saved = std::cout.rdbuf(nullptr); // the reader's progress texts
    for (auto _ : state) {
        GCodeReader reader;
        double sum = 0;
        size_t lines = 0;
        reader.parse_file(
            path,
            [&](GCodeReader&, const GCodeReader::GCodeLine& line) {
                sum += line.value(GCodeAxis::X) + line.value(GCodeAxis::E);
                lines += line.command().size() != 0;
            },
            &line_ends);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(lines);
    }
    std::cout.rdbuf(saved);
    state.SetItemsProcessed(int64_t(state.iterations() * BenchSupport::million_lines));
    state.SetBytesProcessed(int64_t(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadAndTokenise)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteExtrusionLines(benchmark::State& state) {
    PrintConfig config;
    GCodeEmitter writer;
    writer.configure_from_print(config);
    writer.rebuild_extruders({0});
    writer.emit_tool_change(0);
    comment_gcode_lines = true;
    size_t bytes = 0;
    double x = 10;
    for (auto _ : state) {
        x = x > 200 ? 10 : x + 0.37;
        const std::string line = writer.extrude_line_to(Vec2d(x, 123.456), 0.0321, "perimeter");
        bytes += line.size();
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_WriteExtrusionLines);

// A layer's extrusion moves as the serial generation writes them, comments off as in a stock
// export: plain lines, or (argument 1) records whose formatting a parallel stage does after it.
// Times are the thread's CPU time: the machine is shared.
constexpr size_t layer_moves = 4000;

struct LayerMovesWriter {
    explicit LayerMovesWriter(bool deferred) {
        writer.configure_from_print(config);
        writer.rebuild_extruders({0});
        writer.emit_tool_change(0);
        writer.defer_move_lines = deferred;
    }
    std::string write() {
        std::string text;
        double x = 10;
        for (size_t i = 0; i < layer_moves; ++i) {
            x = x > 200 ? 10 : x + 0.37;
            writer.extrude_line_to(text, Vec2d(x, 123.456 + 0.001 * double(i)), 0.0321);
        }
        return text;
    }
    PrintConfig config;
    GCodeEmitter writer;
};

double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// The fastest of several plain runs, in seconds: the anchor of the deferred one.
double plain_layer_seconds() {
    static const double seconds = [] {
        comment_gcode_lines = false;
        LayerMovesWriter plain(false);
        double best = std::numeric_limits<double>::max();
        for (int run = 0; run < 50; ++run) {
            const double start = thread_seconds();
            benchmark::DoNotOptimize(plain.write().data());
            best = std::min(best, thread_seconds() - start);
        }
        return best;
    }();
    return seconds;
}

// `vs_plain` is the fastest iteration over the fastest plain run of this process.
void BM_SerialLayerMoves(benchmark::State& state) {
    const double anchor = plain_layer_seconds();
    comment_gcode_lines = false;
    LayerMovesWriter moves(state.range(0) != 0);
    double best = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const double start = thread_seconds();
        benchmark::DoNotOptimize(moves.write().data());
        best = std::min(best, thread_seconds() - start);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * layer_moves));
    state.counters["vs_plain"] = best / anchor;
}
BENCHMARK(BM_SerialLayerMoves)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

// The deferred moves of a layer turned into their lines, off the serial generation.
void BM_RenderLayerMoves(benchmark::State& state) {
    comment_gcode_lines = false;
    const std::string records = LayerMovesWriter(true).write();
    for (auto _ : state)
        benchmark::DoNotOptimize(render_deferred_moves(std::string(records)).data());
    state.SetItemsProcessed(int64_t(state.iterations() * layer_moves));
}
BENCHMARK(BM_RenderLayerMoves)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

void BM_Thumbnail512(benchmark::State& state) {
    ThumbnailData thumbnail;
    thumbnail.width = thumbnail.height = 512;
    thumbnail.pixels.resize(512 * 512 * 4);
    // A rendered-looking image: smooth shading on a transparent background.
    for (size_t y = 0; y < 512; ++y)
        for (size_t x = 0; x < 512; ++x) {
            uint8_t* p = &thumbnail.pixels[(y * 512 + x) * 4];
            const bool inside = (x - 256) * (x - 256) + (y - 256) * (y - 256) < 200 * 200;
            p[0] = uint8_t(x / 2);
            p[1] = uint8_t(y / 2);
            p[2] = uint8_t((x + y) / 4);
            p[3] = inside ? 255 : 0;
        }
    const auto format = GCodeThumbnailsFormat(state.range(0));
    size_t size = 0;
    for (auto _ : state) {
        const auto buffer = GCodeThumbnails::encode_thumbnail(thumbnail, format);
        size = buffer->size();
        benchmark::DoNotOptimize(buffer->data.data());
    }
    state.counters["bytes_out"] = double(size);
}
BENCHMARK(BM_Thumbnail512)
    ->ArgName("format")
    ->DenseRange(gtfPNG, gtfColPic)
    ->Unit(benchmark::kMillisecond);

} // namespace
