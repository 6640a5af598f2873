// Text form throughput: serialize and read back a set of a few hundred mixed
// options, shaped like a print configuration (scalars, per-extruder lists,
// nullable filament overrides, enumerations, G-code strings, bed outline).

#include "engine/config/options/ConfigOptionEnum.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Plyvex;

// Deterministic values: a small linear congruential generator of our own.
class Lcg {
public:
    uint32_t next() {
        // Unsigned arithmetic wraps modulo 2^64, which the generator relies on. The shift drops
        // the weak low bits of the state and leaves 31 bits, so a result lies below 2^31.
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(m_state >> 33);
    }
    double real(double scale) { return scale * next() / 4294967296.0; }

private:
    // The seed is fixed, so each new generator replays the same sequence and both benchmarks work
    // on identical options in every run.
    uint64_t m_state = 0x2545f4914f6cdd1dull;
};

// Cycles through twelve option kinds by index and draws their values from one generator in a fixed
// order. Adding, removing or moving a draw changes the values drawn after it.
std::vector<std::unique_ptr<ConfigOption>> mixed_options(size_t count) {
    Lcg lcg;
    std::vector<std::unique_ptr<ConfigOption>> options;
    // Case 10 stores the address of this map in options that outlive the call, so the map must
    // live at least as long as the returned vector.
    const EnumKeysMap& hops = enum_keys_map_of(ZHopType{});
    // Each case appends exactly one option, so i and the vector size advance together; a case that
    // appended nothing would shift the mix but not the total.
    for (size_t i = 0; options.size() < count; ++i) {
        switch (i % 12) {
        case 0:
            options.push_back(std::make_unique<ConfigOptionFloat>(lcg.real(300.)));
            break;
        case 1:
            options.push_back(std::make_unique<ConfigOptionInt>(int32_t(lcg.next() % 100000)));
            break;
        case 2:
            // The flag is true for i = 2 and 26 and false for 14 and 38, so both forms of the
            // value occur equally often.
            options.push_back(
                std::make_unique<ConfigOptionFloatOrPercent>(lcg.real(150.), i % 24 == 2));
            break;
        case 3:
            options.push_back(std::make_unique<ConfigOptionBool>(lcg.next() % 2 == 0));
            break;
        case 4:
            options.push_back(
                std::make_unique<ConfigOptionEnum<InfillPattern>>(InfillPattern(lcg.next() % 18)));
            break;
        case 5:
            options.push_back(std::make_unique<ConfigOptionFloats>(
                std::vector<double>{lcg.real(1.), lcg.real(1.), lcg.real(1.), lcg.real(1.)}));
            break;
        case 6: {
            auto overrides = std::make_unique<ConfigOptionFloatsNullable>(
                std::vector<double>{lcg.real(5.), std::nan(""), lcg.real(5.), std::nan("")});
            options.push_back(std::move(overrides));
            break;
        }
        case 7:
            options.push_back(std::make_unique<ConfigOptionString>(
                "G28 ; home\nM104 S" + std::to_string(lcg.next() % 300) +
                "\nM190 S60 \"bed\"\nG1 Z5 F5000"));
            break;
        case 8:
            options.push_back(std::make_unique<ConfigOptionPoints>(
                std::vector<Eigen::Vector2d>{{0., 0.},
                                             {lcg.real(400.), 0.},
                                             {lcg.real(400.), lcg.real(400.)},
                                             {0., lcg.real(400.)}}));
            break;
        case 9:
            options.push_back(std::make_unique<ConfigOptionStrings>(
                std::vector<std::string>{"PLA", "PETG; dried", "", "TPU \"95A\""}));
            break;
        case 10: {
            auto lifts = std::make_unique<ConfigOptionEnumsGeneric>(
                std::vector<int32_t>{zhtAuto, zhtSlope, zhtSpiral, zhtNormal});
            // The option holds bare integers and needs the map to translate between them and their
            // names, so it is set before the option is handed out.
            lifts->keys_map = &hops;
            options.push_back(std::move(lifts));
            break;
        }
        case 11:
            options.push_back(std::make_unique<ConfigOptionPercents>(
                std::vector<double>{lcg.real(100.), lcg.real(100.)}));
            break;
        }
    }
    return options;
}

// A multiple of twelve gives each kind the same share: 360 options make 30 of each.
constexpr size_t option_count = 360;

void BM_SerializeMixedOptions(benchmark::State& state) {
    const auto options = mixed_options(option_count);
    size_t bytes = 0;
    for (auto _ : state) {
        // Restarted on each pass so that bytes ends as the size of one pass, which the total below
        // multiplies by the iteration count.
        bytes = 0;
        for (const auto& option : options) {
            std::string text = option->serialize();
            bytes += text.size();
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * options.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_SerializeMixedOptions);

void BM_DeserializeMixedOptions(benchmark::State& state) {
    const auto options = mixed_options(option_count);
    std::vector<std::string> texts;
    std::vector<std::unique_ptr<ConfigOption>> targets;
    size_t bytes = 0;
    for (const auto& option : options) {
        texts.push_back(option->serialize());
        bytes += texts.back().size();
        // Cloning gives each text a target of the matching concrete type. The targets are reused,
        // so after the first pass each read overwrites an already filled option.
        targets.push_back(option->clone());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < targets.size(); ++i) {
            const bool read = targets[i]->deserialize(texts[i]);
            benchmark::DoNotOptimize(read);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * targets.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_DeserializeMixedOptions);

} // namespace
