// The layer-based tree support of the refined elephant (x100, 0.2 mm layers,
// on a 3-layer raft) beside the classic layered support of the same object,
// both on 8 threads; and, from the tree support's stage time record, its
// drawing plus toolpaths beside its propagation in the same runs.

#include "bench/stratum/made_once.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/layered/PrintObjectSupportMaterial.hpp"
#include "engine/support/layered/tests/ElephantObject.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportInstall.hpp"
#include "engine/support/tree/TreeSupportStageTimes.hpp"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <array>
#include <chrono>
#include <utility>

namespace Plyvex {
namespace {

double elapsed_seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `vs_classic`: the tree support's total from the stage record over the
// classic support's wall time, in the same iterations; `draw_toolpaths_vs_propagation`: the stage
// record's drawing plus toolpaths over its propagation, summed over the iterations.
void BM_ElephantTreeSupport(benchmark::State& state) {
    support_test::ElephantContacts* scene = support_test::elephant_contacts(true);
    if (scene == nullptr) {
        state.SkipWithError(BenchSupport::no_elephant);
        return;
    }
    install_tree_support();
    PrintObject& object = *scene->object;
    PrintObjectConfig& config = object.config();
    const SupportType classic_type = config.support_type.value;
    const SupportMaterialStyle classic_style = config.support_style.value;
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    TreeSupportStageTimes& times = TreeSupportStageTimes::instance();
    double tree = 0;
    double classic = 0;
    double draw_toolpaths = 0;
    double propagation = 0;
    // Milliseconds per run of each stage, to show where the time goes.
    constexpr std::array<std::pair<TreeSupportStage, const char*>, 5> stages{{
        {TreeSupportStage::Overhangs, "overhangs_ms"},
        {TreeSupportStage::ContactNodes, "contacts_ms"},
        {TreeSupportStage::DropDownNodes, "propagation_ms"},
        {TreeSupportStage::DrawCircles, "drawing_ms"},
        {TreeSupportStage::Toolpaths, "toolpaths_ms"},
    }};
    std::array<double, stages.size()> stage_ms{};
    for (auto _ : state) {
        config.support_type.value = classic_type;
        config.support_style.value = classic_style;
        object.delete_support_layers();
        auto start = std::chrono::steady_clock::now();
        PrintObjectSupportMaterial(object).build_support_layers();
        classic += elapsed_seconds(start);

        config.support_type.value = stTreeAuto;
        config.support_style.value = smsTreeHybrid;
        object.delete_support_layers();
        TreeSupportGenerator(object, object.slicing_parameters()).generate();
        tree += double(times.get(TreeSupportStage::Total)) / 1e3;
        draw_toolpaths += double(times.get(TreeSupportStage::DrawCircles)) +
                          double(times.get(TreeSupportStage::Toolpaths));
        propagation += double(times.get(TreeSupportStage::DropDownNodes));
        for (size_t i = 0; i < stages.size(); ++i)
            stage_ms[i] += double(times.get(stages[i].first));
    }
    config.support_type.value = classic_type;
    config.support_style.value = classic_style;
    state.counters["support_layers"] = double(object.support_layers().size());
    state.counters["vs_classic"] = tree / classic;
    state.counters["draw_toolpaths_vs_propagation"] =
        propagation > 0 ? draw_toolpaths / propagation : 0.;
    const double runs = double(state.iterations());
    state.counters["classic_ms"] = classic * 1e3 / runs;
    state.counters["tree_ms"] = tree * 1e3 / runs;
    for (size_t i = 0; i < stages.size(); ++i)
        state.counters[stages[i].second] = stage_ms[i] / runs;
}
BENCHMARK(BM_ElephantTreeSupport)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
