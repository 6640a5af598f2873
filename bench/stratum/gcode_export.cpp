// The export's output stream: move lines written through it without an analyser, to a
// file that is synced and closed as the export does, on disk and in memory (/dev/shm:
// the stream alone, without the disk).

#include "engine/gcode/GCodeOutputStream.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Plyvex;

// 64 MiB of typical extrusion lines, built once.
const std::vector<std::string>& lines() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        size_t bytes = 0;
        double e = 0;
        for (uint32_t i = 0, state = 7; bytes < (size_t(64) << 20); ++i) {
            state = state * 1103515245u + 12345u;
            MoveLineBuilder line("G1");
            line.append_xy(20 + (state >> 8) % 20000 / 100.0, 20 + (state >> 4) % 20000 / 100.0);
            line.append_e(e += 0.0321);
            out.push_back(line.finish_line());
            bytes += out.back().size();
        }
        return out;
    }();
    return all;
}

void write_all(const std::string& path, benchmark::State& state) {
    const std::vector<std::string>& text = lines();
    size_t bytes = 0;
    for (auto _ : state) {
        // The stream creates its file exclusively: the last round's goes first.
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        GCodeOutputStream stream(path, nullptr);
        for (const std::string& line : text)
            stream.write(line);
        benchmark::DoNotOptimize(stream.close());
        for (const std::string& line : text)
            bytes += line.size();
    }
    state.SetBytesProcessed(int64_t(bytes));
    state.SetItemsProcessed(int64_t(state.iterations() * text.size()));
}

void write_all_in(const std::filesystem::path& folder, benchmark::State& state) {
    const std::string path =
        (folder / ("plyvex_bench_export_" + std::to_string(::getpid()) + ".gcode")).string();
    write_all(path, state);
    std::filesystem::remove(path);
}

void BM_OutputStreamToFile(benchmark::State& state) {
    write_all_in(std::filesystem::temp_directory_path(), state);
}
BENCHMARK(BM_OutputStreamToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OutputStreamToMemory(benchmark::State& state) {
    if (!std::filesystem::is_directory("/dev/shm")) {
        state.SkipWithError("no /dev/shm: no file system in memory");
        return;
    }
    write_all_in("/dev/shm", state);
}
BENCHMARK(BM_OutputStreamToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
