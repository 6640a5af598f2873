// The G-code processor on a generated file of a million lines: the analysis alone (text
// already in memory) and the whole road from the file (reading, the look-ahead planner, the
// statistics and the post-processor rewriting the file with its progress lines), the
// rewrite alone on one and on eight threads, beside two
// real readers of the same file timed in the same run: gpx translating it for a Replicator 2X
// and printrun's gcoder (Debian's python) parsing it and estimating its time.

#include "bench/stratum/made_once.hpp"
#include "bench/stratum/million_line_gcode.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeProcessor.hpp"

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace Plyvex;
using BenchSupport::million_line_file;
using BenchSupport::million_lines;

constexpr const char* gpx_path = "/usr/bin/gpx";

PrintConfig marlin_config() {
    PrintConfig config;
    config.gcode_flavor.value = gcfMarlinLegacy;
    return config;
}

// Dispatch, moves, the look-ahead planner and the statistics over text in memory.
void BM_AnalyseMillionLines(benchmark::State& state) {
    std::ifstream in(million_line_file(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const PrintConfig config = marlin_config();
    std::streambuf* saved = std::cout.rdbuf(nullptr); // the result's reset texts
    for (auto _ : state) {
        GCodeProcessor processor;
        processor.configure(config);
        processor.analyse_text(text);
        processor.finish(false, 0, 0);
        benchmark::DoNotOptimize(processor.result().statistics.modes[0].time);
    }
    std::cout.rdbuf(saved);
    state.SetItemsProcessed(int64_t(state.iterations() * million_lines));
}
BENCHMARK(BM_AnalyseMillionLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The processor's whole road on a fresh copy of the file: read, analysed, and rewritten by
// the post-processor with its progress lines and time block.
void BM_ProcessMillionLineFile(benchmark::State& state) {
    const BenchSupport::ScratchFile work(".processed.gcode");
    const PrintConfig config = marlin_config();
    std::streambuf* saved = std::cout.rdbuf(nullptr); // the processor's log lines
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(million_line_file(), work.path,
                                   std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        GCodeProcessor processor;
        processor.configure(config);
        processor.analyse_file(work.path);
        processor.finish(true, 0, 0);
        benchmark::DoNotOptimize(processor.result().statistics.modes[0].time);
    }
    std::cout.rdbuf(saved);
    state.counters["output_mb"] = double(std::filesystem::file_size(work.path)) / 1e6;
    state.SetItemsProcessed(int64_t(state.iterations() * million_lines));
}
BENCHMARK(BM_ProcessMillionLineFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The rewrite of an analysed file with its progress lines alone, on as many threads as the
// argument: on several the file is shared out in parts handled at once.
void BM_PostProcessMillionLineFile(benchmark::State& state) {
    const BenchSupport::ScratchFile work(".rewritten.gcode");
    std::filesystem::copy_file(million_line_file(), work.path,
                               std::filesystem::copy_options::overwrite_existing);
    std::streambuf* saved = std::cout.rdbuf(nullptr); // the processor's log lines
    GCodeProcessor processor;
    processor.configure(marlin_config());
    processor.analyse_file(work.path);
    tbb::task_arena arena(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(million_line_file(), work.path,
                                   std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        // The analysis is closed: a further finish only rewrites the file.
        arena.execute([&] { processor.finish(true, 0, 0); });
    }
    std::cout.rdbuf(saved);
    state.counters["output_mb"] = double(std::filesystem::file_size(work.path)) / 1e6;
    state.SetItemsProcessed(int64_t(state.iterations() * million_lines));
}
BENCHMARK(BM_PostProcessMillionLineFile)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("fastest", BenchSupport::fastest_repetition)
    ->Iterations(3);

double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The same file through gpx (G-code to x3g), timed from start to exit.
void BM_GpxReference(benchmark::State& state) {
    if (!std::filesystem::exists(gpx_path)) {
        state.SkipWithError("gpx is not installed");
        return;
    }
    const std::string& path = million_line_file();
    const BenchSupport::ScratchFile output(".x3g");
    // Processor time of gpx as well, comparable with the processor's on a busy machine.
    const double cpu_before = children_cpu_seconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const char* argv[] = {gpx_path, "-q", "-r", "-m", "r2x", path.c_str(), output.path.c_str(),
                              nullptr};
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
    state.counters["gpx_cpu_ms"] = 1000 * (children_cpu_seconds() - cpu_before) /
                                   double(std::max<int64_t>(1, state.iterations()));
    state.SetItemsProcessed(int64_t(state.iterations() * million_lines));
}
BENCHMARK(BM_GpxReference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The same file through printrun's gcoder (Debian's python): parse and time estimate.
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
    state.SetItemsProcessed(int64_t(state.iterations() * million_lines));
}
BENCHMARK(BM_GcoderReference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
