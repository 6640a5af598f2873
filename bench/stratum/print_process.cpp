// Processing a plate of identical copies against processing one: the copies
// share the first object's layers, so 50 copies should cost about as much
// as one object (the goal is at most 1.2 times). The support check and the
// path-conflict check are no-op stand-ins; the walls are the real ones.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/fill/FillStages.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/PathConflictCheck.hpp"
#include "engine/print/Print.hpp"
#include "engine/walls/PerimeterGenerator.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

namespace Plyvex {
namespace {

double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void BM_PrintProcessCopies(benchmark::State& state) {
    const int copies = int(state.range(0));
    Model model;
    ModelObject* first = model.add_object();
    first->add_volume(TriangleMesh(test::box({0, 0, 0}, {20, 20, 10})));
    first->add_instance();
    for (int i = 1; i < copies; ++i) {
        ModelObject* copy = model.add_object_copy(*first);
        copy->instances.front()->transformation.set_offset({25. * (i % 10), 25. * (i / 10), 0});
    }
    for (ModelObject* object : model.objects)
        object->config.config = model.objects.back()->config.config;
    DynamicPrintConfig full;
    full.apply_all(PrintConfig(), true);
    full.apply_all(PrintObjectConfig(), true);
    full.apply_all(PrintRegionConfig(), true);
    full.set_from_text("enable_prime_tower", "0");
    full.set_from_text("brim_type", "no_brim");
    // The variable-width wall road is not built yet.
    full.set_from_text("wall_generator", "classic");
    full.set_from_text("detect_narrow_internal_solid_infill", "0");

    install_wall_generator();
    ObjectStepStages stages;
    stages.support_necessity = [](PrintObject&) { return SupportNecessityFindings(); };
    set_object_step_stages(stages);
    install_fill_stages();
    install_path_conflict_check(
        [](const PrintObjectPtrs&, const auto&) { return std::optional<PathConflictReport>(); });

    // The log lines go to /dev/null.
    const int null_fd = ::open("/dev/null", O_WRONLY);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    size_t shared = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto print = std::make_unique<Print>();
        print->set_status_callback([](const PrintBase::SlicingStatus&) {});
        print->apply(model, full);
        state.ResumeTiming();
        print->process();
        state.PauseTiming();
        shared = size_t(std::count_if(print->objects().begin(), print->objects().end(),
                                      [](const PrintObject* o) { return o->shared_object(); }));
        print.reset();
        std::cout.flush();
        state.ResumeTiming();
    }
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(null_fd);
    state.counters["objects"] = double(copies);
    state.counters["sharing"] = double(shared);
}
BENCHMARK(BM_PrintProcessCopies)
    ->Arg(1)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);

} // namespace
} // namespace Plyvex
