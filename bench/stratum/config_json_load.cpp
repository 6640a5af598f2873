// The JSON preset loader on the input that made it quadratic: one array of a third of a
// million empty objects (1 MiB), beside a plain parse of the same bytes by the JSON library.
// `vs_plain` is the load's time per iteration over the fastest plain parse of this run.

#include "bench/stratum/made_once.hpp"
#include "engine/config/DynamicPrintConfig.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>

namespace Plyvex {
namespace {

struct ObjectArray {
    std::string text;
    std::filesystem::path path;
    // Fastest of several plain parses, in seconds.
    double plain_seconds = std::numeric_limits<double>::max();

    ObjectArray() {
        text = "{\"x\":[";
        while (text.size() < (size_t(1) << 20))
            text += "{},";
        text.back() = ']';
        text += '}';
        path = std::filesystem::temp_directory_path() /
               ("plyvex_bench_json_" + std::to_string(::getpid()) + ".json");
        std::ofstream(path, std::ios::binary) << text;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(nlohmann::json::parse(text));
            plain_seconds = std::min(
                plain_seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    ~ObjectArray() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

const ObjectArray& object_array() {
    static const ObjectArray input;
    return input;
}

void BM_PlainJsonParse(benchmark::State& state) {
    const ObjectArray& input = object_array();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(input.text));
    state.counters["bytes"] = double(input.text.size());
}
BENCHMARK(BM_PlainJsonParse)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

// The whole load: file checks, reading, the depth-limited parse and the (unknown) key.
void BM_JsonPresetLoad(benchmark::State& state) {
    const ObjectArray& input = object_array();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        DynamicPrintConfig config;
        std::map<std::string, std::string> key_values;
        std::string reason;
        benchmark::DoNotOptimize(config.load_from_json(
            input.path.string(), SubstitutionRule::EnableSilent, key_values, reason));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["vs_plain"] = seconds / double(state.iterations()) / input.plain_seconds;
}
BENCHMARK(BM_JsonPresetLoad)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
