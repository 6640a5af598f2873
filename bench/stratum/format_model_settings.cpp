// The model_settings.config dispatchers over 1,000 objects of 10 volumes
// each (metadata, repair counters, a text volume per object, plates),
// beside a bare Expat parse of the same bytes with handlers that do nothing.

#include "bench/stratum/made_once.hpp"
#include "engine/format/ExpatParser.hpp"
#include "engine/format/ProjectConfigReader.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>
#include <string>

namespace Plyvex {
namespace {

// Generates a large settings text in memory and measures how much longer the project's reader
// takes over it than a parser whose callbacks do nothing. The text is built once and shared by
// both benchmarks. The dispatcher benchmark gets its reference from a separate cached measurement,
// not from the bare benchmark, so either one can run alone or in any order.
std::string settings_file() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n";
    for (int object = 1; object <= 1000; ++object) {
        const std::string id = std::to_string(object);
        xml += "  <object id=\"" + id + "\">\n    <metadata key=\"name\" value=\"object " + id +
               "\"/>\n    <metadata key=\"extruder\" value=\"1\"/>\n";
        // Each part gets a distinct pair of numbers: volume 0 is named "part 0" with
        // source_volume_id 99, and volume 9 is named "part 900" with source_volume_id 999.
        for (int volume = 0; volume < 10; ++volume) {
            const std::string first = std::to_string(volume * 100);
            const std::string last = std::to_string(volume * 100 + 99);
            xml += "    <part id=\"" + std::to_string(volume + 1) +
                   "\" subtype=\"normal_part\">\n      <metadata key=\"name\" value=\"part " +
                   first +
                   "\"/>\n      <metadata key=\"matrix\" value=\"1 0 0 0 0 1 0 0 0 0 1 "
                   "0 0 0 0 1\"/>\n      <metadata key=\"source_file\" value=\"a.stl\"/>\n"
                   "      <metadata key=\"source_object_id\" value=\"" +
                   id + "\"/>\n      <metadata key=\"source_volume_id\" value=\"" + last +
                   "\"/>\n      <mesh_stat edges_fixed=\"0\" degenerate_facets=\"0\" "
                   "facets_removed=\"0\" facets_reversed=\"0\" backwards_edges=\"0\"/>\n";
            // Only the tenth part carries a text element, which makes one per object and 1,000 in
            // the whole file.
            if (volume == 9)
                xml += "      <plyvexpe:text text=\"Label\" font_descriptor=\"a.ttf\" "
                       "style_name=\"Bold\" line_height=\"10\" boldness=\"0.5\" depth=\"2\" "
                       "transform=\"1 0 0 0 1 0 0 0 1 0 0 0\"/>\n";
            xml += "    </part>\n";
        }
        xml += "  </object>\n";
    }
    for (int plate = 1; plate <= 10; ++plate) {
        xml += "  <plate>\n    <metadata key=\"plater_id\" value=\"" + std::to_string(plate) +
               "\"/>\n    <metadata key=\"bed_type\" value=\"Cool Plate\"/>\n";
        // The plates split the objects into consecutive hundreds, so each object is placed exactly
        // once: plate 1 lists ids 1 to 100 and plate 10 lists (10 - 1) * 100 + 1 = 901 to 1000.
        for (int object = 1; object <= 100; ++object)
            xml += "    <model_instance>\n      <metadata key=\"object_id\" value=\"" +
                   std::to_string((plate - 1) * 100 + object) +
                   "\"/>\n      <metadata key=\"instance_id\" value=\"0\"/>\n    "
                   "</model_instance>\n";
        xml += "  </plate>\n";
    }
    return xml + "</config>\n";
}

class BareHandler final : public ExpatHandler {
public:
    bool on_start(const char*, const char**) override { return true; }
    bool on_end(const char*) override { return true; }
    void on_text(const char*, int) override {}
};

const std::string& settings_bytes() {
    // A function-local static builds the text on first use, and later calls return the same
    // string, so the pointer and size handed to the parsers stay valid.
    static const std::string bytes = settings_file();
    return bytes;
}

double bare_seconds() {
    static const double seconds = [] {
        double best = std::numeric_limits<double>::max();
        // The first run may also pay for generating the text, because settings_bytes() is called
        // after the clock starts. Keeping the fastest of seven runs drops that cost.
        for (int run = 0; run < 7; ++run) {
            const auto start = std::chrono::steady_clock::now();
            BareHandler handler;
            ExpatParser parser(handler, ProjectReadLimits{}.config_xml);
            benchmark::DoNotOptimize(
                parser.feed(settings_bytes().data(), settings_bytes().size(), true));
            best = std::min(
                best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

void BM_BareExpatParse(benchmark::State& state) {
    for (auto _ : state) {
        BareHandler handler;
        ExpatParser parser(handler, ProjectReadLimits{}.config_xml);
        benchmark::DoNotOptimize(
            parser.feed(settings_bytes().data(), settings_bytes().size(), true));
    }
    state.counters["bytes"] = double(settings_bytes().size());
}
// No repetition count is set here, so the min row appears only when the run itself asks for more
// than one repetition.
BENCHMARK(BM_BareExpatParse)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

// `vs_bare` is the time per iteration over the fastest bare parse of this run.
void BM_ModelSettingsDispatchers(benchmark::State& state) {
    // This has to come before the loop: it takes the reference time and also makes sure the text
    // exists, so no timed iteration has to generate it.
    const double bare = bare_seconds();
    double seconds = 0;
    size_t volumes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        _ZNS_3MF_Importer importer;
        ProjectConfigReader reader(importer);
        ExpatParser parser(reader, importer.limits.config_xml);
        if (!parser.feed(settings_bytes().data(), settings_bytes().size(), true)) {
            state.SkipWithError("the generated model_settings.config did not parse");
            return;
        }
        // Reset in each iteration, so the counter describes one parse and not the sum of all of
        // them. The text holds 1,000 * 10 = 10,000 part elements to compare it with.
        volumes = 0;
        for (const auto& [id, object] : importer.object_settings)
            volumes += object.volumes.size();
        // The clock is read before the parser, reader and importer are destroyed, so vs_bare
        // leaves out their teardown, while the benchmark's own time per iteration includes it.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["volumes"] = double(volumes);
    state.counters["vs_bare"] = seconds / double(state.iterations()) / bare;
}
BENCHMARK(BM_ModelSettingsDispatchers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
