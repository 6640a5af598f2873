// The built-in parameter metadata: loading it into a key map (parse and records) beside a
// plain RapidJSON parse of the same texts; `vs_plain` is the load's time per iteration over
// the fastest plain parse of this run. And a definition file nested two million levels
// deep: it must fail, and `peak_rss_growth_mb` is how far the process's peak resident size
// rose while it did.

#include "bench/stratum/made_once.hpp"
#include "engine_api/BuiltInParameterMetas.hpp"
#include "engine_api/SceneDefinition.hpp"

#include <stratum/ParameterMeta.h>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <scrivo/KVLog.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

// Compares loading the built-in metadata with a bare parse of its source texts, and separately
// checks that an extremely deep definition file is refused. The plain parse goes over all four
// texts, and its fastest time is kept for the whole process as the divisor of the load's ratio.
// The deep-file benchmark shares nothing with those two; it writes its own input, loads it
// repeatedly and watches the process's peak memory.
void parse_builtin_texts() {
    const std::string& table = stratum::builtin_parameter_table();
    for (const auto& [text, length] :
         {std::pair<const char*, size_t>{stratum::builtin_base_description,
                                         std::strlen(stratum::builtin_base_description)},
          {stratum::builtin_empty_descriptions, std::strlen(stratum::builtin_empty_descriptions)},
          {table.data(), table.size()},
          {stratum::builtin_software_version, std::strlen(stratum::builtin_software_version)}}) {
        rapidjson::Document document;
        // The iterative flag makes RapidJSON keep its parse state on a heap stack instead of
        // recursing, so nesting does not use up the call stack.
        document.Parse<rapidjson::kParseIterativeFlag>(text, length);
        benchmark::DoNotOptimize(document.IsObject());
    }
}

double fastest_plain_parse() {
    // Measured on the first call only; both benchmarks then read the same stored minimum of 20
    // runs.
    static const double seconds = [] {
        stratum::builtin_parameter_table(); // generated once, before any timing
        double best = std::numeric_limits<double>::max();
        for (int run = 0; run < 20; ++run) {
            const auto start = std::chrono::steady_clock::now();
            parse_builtin_texts();
            best = std::min(
                best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

void BM_PlainRapidJsonParse(benchmark::State& state) {
    // Called for its side effect: the table is generated here, so the first timed iteration does
    // not pay for it.
    fastest_plain_parse();
    for (auto _ : state)
        parse_builtin_texts();
    state.counters["bytes"] = double(stratum::builtin_parameter_table().size());
}
BENCHMARK(BM_PlainRapidJsonParse)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Plyvex::BenchSupport::fastest_repetition);

void BM_BuiltInMetadataLoad(benchmark::State& state) {
    const double plain = fastest_plain_parse();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A new map each time, so every iteration does the full load and never meets keys that are
        // already there.
        stratum::ParameterMetaMap metas;
        stratum::parseMetasMap(metas);
        benchmark::DoNotOptimize(metas.size());
        // Added up before the map is destroyed, so its teardown is not part of vs_plain.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["vs_plain"] = seconds / double(state.iterations()) / plain;
}
BENCHMARK(BM_BuiltInMetadataLoad)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Plyvex::BenchSupport::fastest_repetition);

// ru_maxrss is in kilobytes on Linux and is a high-water mark: it never falls when memory is
// freed.
long peak_rss_kb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_DeepDefinitionFileFails(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("plyvex_bench_deep_" + std::to_string(::getpid()) + ".def.json");
    {
        // The inner scope closes and flushes the stream before the file is loaded.
        std::ofstream out(path, std::ios::binary);
        out << "{\"settings\": ";
        const std::string opening(2'000'000, '[');
        // The brackets balance, so the 4,000,014-byte text is well-formed JSON and only its depth
        // is unusual.
        out << opening << std::string(2'000'000, ']') << "}";
    }
    // Swallows log messages, so that printing them does not disturb the timing.
    scrivo::KVLog::Instance().set_sink([](scrivo::Level, const std::string&) {});
    // Taken after the file is written, so the large strings used for that are already in the peak
    // and do not count as growth.
    const long before = peak_rss_kb();
    size_t written = 0;
    for (auto _ : state) {
        stratum::SettingsMap settings;
        std::vector<stratum::SettingsMap> extruders;
        benchmark::DoNotOptimize(stratum::loadSceneDefinition(path.string(), settings, extruders));
        written += settings.size();
    }
    // Failure is judged by the settings left behind, not by the return value: a single entry in
    // any iteration marks the benchmark as failed.
    if (written)
        state.SkipWithError("a 2M-deep definition file loaded settings");
    // A peak going from 51,200 to 61,440 KB reports 10; zero means that loading never rose above
    // the earlier peak.
    state.counters["peak_rss_growth_mb"] = double(peak_rss_kb() - before) / 1024.;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
BENCHMARK(BM_DeepDefinitionFileFails)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
