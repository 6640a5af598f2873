// Template expansion: a layer-change template as G-code export expands it for every layer,
// a megabyte of such templates, and the hostile shapes that must fail fast (deep nesting,
// regular expressions that backtrack catastrophically, text that doubles).

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine/macro/PlaceholderParser.hpp"
#include "engine/utils/Exception.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

namespace {

using namespace Plyvex;

// About 300 bytes: a conditional block, six variables, digits.
const std::string layer_change =
    ";LAYER_CHANGE\n"
    ";Z:{layer_z}\n"
    ";HEIGHT:{layer_height}\n"
    "{if layer_num == 0}M106 S0 ; no fan on the first layer\n"
    "{elsif layer_z < 5}M106 S{digits(fan_speed * 2.55, 0, 0)}\n"
    "{else}M106 S255\n"
    "{endif}G1 Z{digits(layer_z + z_offset, 0, 3)} F{travel_speed_z * 60}\n"
    "M73 L{layer_num} ; [layer_num] of the print\n"
    "G92 E0 ; reset the extruder before the new layer\n";

// Every option of the print option table at its default, as the print hands it over.
const DynamicPrintConfig& print_config() {
    static const DynamicPrintConfig config = [] {
        DynamicPrintConfig defaults;
        for (const auto& entry : print_config_def().options)
            defaults.get_option(entry.first, true);
        return defaults;
    }();
    return config;
}

struct Expansion {
    Expansion() : parser(&print_config()) {
        parser.own_variables().put_owned_option("fan_speed", std::make_unique<ConfigOptionInt>(80));
        overrides.put_owned_option("layer_num", std::make_unique<ConfigOptionInt>(12));
        overrides.put_owned_option("layer_z", std::make_unique<ConfigOptionFloat>(2.4));
    }

    std::string evaluate(const std::string& tmpl) {
        return parser.evaluate_template(tmpl, 0, &overrides, nullptr, &generator);
    }

    PlaceholderParser parser;
    DynamicConfig overrides;
    std::mt19937 generator{5489u};
};

void BM_LayerChangeTemplate(benchmark::State& state) {
    Expansion expansion;
    for (auto _ : state)
        benchmark::DoNotOptimize(expansion.evaluate(layer_change));
    state.SetBytesProcessed(int64_t(state.iterations() * layer_change.size()));
}
BENCHMARK(BM_LayerChangeTemplate)->Unit(benchmark::kMicrosecond);

void BM_MegabyteTemplate(benchmark::State& state) {
    Expansion expansion;
    std::string tmpl;
    while (tmpl.size() < (1u << 20))
        tmpl += layer_change;
    for (auto _ : state)
        benchmark::DoNotOptimize(expansion.evaluate(tmpl));
    state.SetBytesProcessed(int64_t(state.iterations() * tmpl.size()));
}
BENCHMARK(BM_MegabyteTemplate)->Unit(benchmark::kMillisecond);

// Expected to fail: the time until the error report is ready. `evaluate` expands one
// template.
template <typename Evaluate>
void expect_failure(benchmark::State& state, Evaluate evaluate) {
    for (auto _ : state) {
        try {
            evaluate();
            state.SkipWithError("the template did not fail");
            return;
        } catch (const PlaceholderParserError& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}

void expect_failure(benchmark::State& state, Expansion& expansion, const std::string& tmpl) {
    expect_failure(state, [&] { expansion.evaluate(tmpl); });
}

void BM_DeepNestingError(benchmark::State& state) {
    Expansion expansion;
    const size_t depth = 100000;
    const std::string tmpl = "{" + std::string(depth, '(') + "1" + std::string(depth, ')') + "}";
    expect_failure(state, expansion, tmpl);
}
BENCHMARK(BM_DeepNestingError)->Unit(benchmark::kMillisecond);

void BM_NestedIfError(benchmark::State& state) {
    Expansion expansion;
    std::string tmpl;
    for (int k = 0; k < 100000; ++k)
        tmpl += "{if true}";
    expect_failure(state, expansion, tmpl);
}
BENCHMARK(BM_NestedIfError)->Unit(benchmark::kMillisecond);

void BM_CatastrophicRegexError(benchmark::State& state) {
    Expansion expansion;
    expansion.overrides.put_owned_option(
        "subject", std::make_unique<ConfigOptionString>(std::string(5000, 'a')));
    expect_failure(state, expansion, "{(subject =~ /(a|aa)+c/)}");
}
BENCHMARK(BM_CatastrophicRegexError)->Unit(benchmark::kMillisecond);

// The same pattern padded with a hundred alternatives, which the regular-expression
// engine's own limit lets backtrack for minutes.
void BM_PaddedCatastrophicRegexError(benchmark::State& state) {
    Expansion expansion;
    expansion.overrides.put_owned_option(
        "subject", std::make_unique<ConfigOptionString>(std::string(5000, 'a')));
    std::string pattern = "(a|aa)+c";
    for (int k = 0; k < 100; ++k)
        pattern += "|x";
    expect_failure(state, expansion, "{(subject =~ /" + pattern + "/)}");
}
BENCHMARK(BM_PaddedCatastrophicRegexError)->Unit(benchmark::kMillisecond);

// An output variable doubled forty times: stopped by the text budget.
void BM_TextDoublingError(benchmark::State& state) {
    Expansion expansion;
    std::string tmpl;
    for (int k = 0; k < 40; ++k)
        tmpl += "{doubled = doubled + doubled}";
    expect_failure(state, [&] {
        DynamicConfig outputs;
        outputs.put_owned_option("doubled", std::make_unique<ConfigOptionString>("x"));
        expansion.parser.evaluate_template(tmpl, 0, nullptr, &outputs, nullptr);
    });
}
BENCHMARK(BM_TextDoublingError)->Unit(benchmark::kMillisecond);

} // namespace
