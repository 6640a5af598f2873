// G-code text: reading and tokenising a file of a million lines and analysing it (with gpx,
// a real consumer, and printrun's gcoder timed on the same file for reference), writing move
// lines, and encoding 512 × 512 thumbnails in every format.

#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/GCodeReader.hpp"
#include "engine/gcode/GCodeThumbnails.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace Plyvex;

constexpr size_t line_count = 1000000;
constexpr const char* gpx_path = "/usr/bin/gpx";

// A scratch file removed when the process ends.
struct ScratchFile {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("plyvex_bench_" + std::to_string(::getpid()) + ".gcode"))
                           .string();
    ~ScratchFile() { std::filesystem::remove(path); }
};

// A print-like file: extrusions, travels, feature tags, fans and retractions.
const std::string& million_line_file() {
    static const ScratchFile scratch;
    static const std::string& path = [] {
        const std::string& file = scratch.path;
        std::ofstream out(file, std::ios::binary);
        out << "G90\nG21\nM82\nG92 E0\n";
        double e = 0;
        uint32_t state = 12345;
        for (size_t i = 4; i < line_count; ++i) {
            state = state * 1103515245u + 12345u;
            const double x = 20 + (state >> 8) % 20000 / 100.0;
            const double y = 20 + (state >> 4) % 20000 / 100.0;
            char line[96];
            int n;
            switch (i % 20) {
            case 0:
                n = std::snprintf(line, sizeof line, ";TYPE:Outer wall\n");
                break;
            case 1:
                n = std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f F9000\n", x, y);
                break;
            case 2:
                n = std::snprintf(line, sizeof line, "M106 S%u\n", state % 256);
                break;
            case 3:
                n = std::snprintf(line, sizeof line, "G1 E%.5f F1800 ; retract\n", e - 0.8);
                break;
            default:
                e += 0.0321;
                n = std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f E%.5f\n", x, y, e);
                break;
            }
            out.write(line, n);
        }
        return file;
    }();
    return path;
}

void BM_ReadAndTokenise(benchmark::State& state) {
    const std::string& path = million_line_file();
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
            line_ends);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(lines);
    }
    std::cout.rdbuf(saved);
    state.SetItemsProcessed(int64_t(state.iterations() * line_count));
    state.SetBytesProcessed(int64_t(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadAndTokenise)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file through gpx (G-code to x3g), timed from start to exit.
void BM_GpxReference(benchmark::State& state) {
    if (!std::filesystem::exists(gpx_path)) {
        state.SkipWithError("gpx is not installed");
        return;
    }
    const std::string& path = million_line_file();
    const std::string output = path + ".x3g";
    // Processor time of gpx as well, comparable with the reader's CPU time on a busy machine.
    auto children_cpu = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    };
    const double cpu_before = children_cpu();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const char* argv[] = {gpx_path, "-q",         "-r",           "-m",
                              "r2x",    path.c_str(), output.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawn(&pid, gpx_path, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) < 0) {
            state.SkipWithError("gpx could not be run");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::filesystem::remove(output);
    state.counters["gpx_cpu_ms"] =
        1000 * (children_cpu() - cpu_before) / double(std::max<int64_t>(1, state.iterations()));
    state.SetItemsProcessed(int64_t(state.iterations() * line_count));
}
BENCHMARK(BM_GpxReference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The analyser over the whole file: dispatch, moves, the look-ahead planner and the
// finalisation.
void BM_AnalyseMillionLines(benchmark::State& state) {
    const std::string& path = million_line_file();
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PrintConfig config;
    config.gcode_flavor.value = gcfMarlinLegacy;
    std::streambuf* saved = std::cout.rdbuf(nullptr); // the result's reset texts
    for (auto _ : state) {
        GCodeProcessor processor;
        processor.configure(config);
        processor.analyse_text(text);
        processor.finish(false, 0, 0);
        benchmark::DoNotOptimize(processor.result().statistics.modes[0].time);
    }
    std::cout.rdbuf(saved);
    state.SetItemsProcessed(int64_t(state.iterations() * line_count));
}
BENCHMARK(BM_AnalyseMillionLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same file through printrun's gcoder (Debian's python), parse and time estimate.
void BM_GcoderReference(benchmark::State& state) {
    if (std::system("/usr/bin/python3 -c 'import printrun.gcoder' >/dev/null 2>&1") != 0) {
        state.SkipWithError("printrun's gcoder is not installed");
        return;
    }
    const std::string command = "/usr/bin/python3 -c 'import sys\nfrom printrun import gcoder\n"
                                "gcoder.GCode(open(sys.argv[1]).readlines())' " +
                                million_line_file() + " >/dev/null 2>&1";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gcoder could not be run");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * line_count));
}
BENCHMARK(BM_GcoderReference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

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
