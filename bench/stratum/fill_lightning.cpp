// The lightning trees of a 60 x 60 x 50 mm box (250 layers of 0.2 mm, its
// solid top held up by the trees) beside the stock infill step of the same
// object: cubic infill at the stock 15 % filling every layer in parallel. The
// trees are to cost at most twice that step; `vs_cubic_step` is the ratio.
// The object comes from a real print: sliced, walled and prepared for infill.

#include "bench/stratum/made_once.hpp"
#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/fill/FillStages.hpp"
#include "engine/fill/LightningGenerator.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/ObjectLayerPasses.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/walls/PerimeterGenerator.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

namespace Plyvex {
namespace {

// Makes one sliced and walled print object on first use and lets both benchmarks work on it. While
// making it, the constructor also times the cubic infill pass, and the tree benchmark divides its
// own fastest time by that figure. The steps depend on their order: the settings are applied to
// the print before its object exists, and perimeters and infill preparation come before any fill
// pass. The fill pass is then repeated on the same object, here and in the second benchmark.
struct LightningBenchBox {
    Model model;
    std::unique_ptr<Print> print = std::make_unique<Print>();
    double cubic_step_seconds = std::numeric_limits<double>::max();

    LightningBenchBox() {
        ModelObject* object = model.add_object();
        object->add_volume(TriangleMesh(test::box({0, 0, 0}, {60, 60, 50})));
        object->add_instance();
        DynamicPrintConfig full;
        full.apply_all(PrintConfig(), true);
        full.apply_all(PrintObjectConfig(), true);
        full.apply_all(PrintRegionConfig(), true);
        // Set after the three sets of defaults, so that the defaults don't replace these values.
        full.set_from_text("brim_type", "no_brim");
        full.set_from_text("layer_height", "0.2");
        full.set_from_text("initial_layer_print_height", "0.2");
        full.set_from_text("sparse_infill_pattern", "cubic");
        install_wall_generator();
        install_fill_stages();
        print->set_status_callback([](const PrintBase::SlicingStatus&) {});
        print->apply(model, full);
        // `this->` is needed, as the local `object` hides the method of that name.
        PrintObject& o = this->object();
        o.make_perimeters();
        o.prepare_infill();
        // The fastest of the three runs is the baseline: 0.30, 0.25 and 0.27 s leave 0.25 s.
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            run_layer_pass(o, LayerPass::BuildFills);
            cubic_step_seconds = std::min(
                cubic_step_seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    // Valid only once the print has been applied; the model holds a single object, so the front
    // one is the box.
    PrintObject& object() { return *print->objects().front(); }
};

// The engine's log lines go to /dev/null while the box is made.
LightningBenchBox& lightning_bench_box() {
    // Held by a pointer that is never deleted, so the print isn't torn down with the other statics
    // at exit.
    static LightningBenchBox* box = [] {
        const int null_fd = ::open("/dev/null", O_WRONLY);
        // Empties the buffer while stdout still leads to its real target; text waiting in it would
        // otherwise end up in /dev/null.
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        ::dup2(null_fd, STDOUT_FILENO);
        auto* made = new LightningBenchBox;
        // Both buffers are flushed before the descriptor is restored, or log lines still held in
        // them would appear in the benchmark's output.
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        ::close(null_fd);
        return made;
    }();
    return *box;
}

void BM_LightningTrees(benchmark::State& state) {
    LightningBenchBox& box = lightning_bench_box();
    size_t roots = 0;
    double seconds = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The constructor does all the timed work; the loop over the forests below only counts
        // roots.
        const FillLightning::Generator trees(box.object(), [] {});
        seconds = std::min(
            seconds,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Keeps the counting out of the benchmark's own time; `seconds` has already been taken.
        state.PauseTiming();
        roots = 0;
        for (size_t l = 0; l < trees.layer_count(); ++l)
            roots += trees.forest(l).tree_roots.size();
        state.ResumeTiming();
    }
    state.counters["layers"] = double(box.object().layers().size());
    state.counters["roots"] = double(roots);
    // Trees built in 0.40 s against a cubic pass of 0.25 s give 1.6.
    state.counters["vs_cubic_step"] = seconds / box.cubic_step_seconds;
}
BENCHMARK(BM_LightningTrees)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

// Each iteration fills the box anew, as the constructor has already run this pass on it.
void BM_CubicInfillStep(benchmark::State& state) {
    LightningBenchBox& box = lightning_bench_box();
    for (auto _ : state)
        run_layer_pass(box.object(), LayerPass::BuildFills);
    state.counters["layers"] = double(box.object().layers().size());
}
BENCHMARK(BM_CubicInfillStep)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", BenchSupport::fastest_repetition);

} // namespace
} // namespace Plyvex
