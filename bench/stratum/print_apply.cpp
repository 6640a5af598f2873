// Applying an unchanged model and configuration to a print again: 100
// objects of 10 volumes each (a part and nine modifiers), two placements
// per object. Also counts the meshes the print's model holds that are not
// the ones the model handed in shares (copies).

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/Print.hpp"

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

size_t mesh_copies(const Model& source, const Model& held) {
    size_t copies = 0;
    for (size_t o = 0; o < held.objects.size(); ++o)
        for (size_t v = 0; v < held.objects[o]->volumes.size(); ++v)
            if (held.objects[o]->volumes[v]->mesh_ptr() !=
                source.objects[o]->volumes[v]->mesh_ptr())
                ++copies;
    return copies;
}

void BM_PrintApplyUnchanged(benchmark::State& state) {
    Model model;
    const TriangleMesh part(test::box({0, 0, 0}, {10, 10, 10}));
    const TriangleMesh modifier(test::box({0, 0, 0}, {2, 2, 2}));
    for (int o = 0; o < 100; ++o) {
        ModelObject* object = model.add_object();
        object->add_volume(part);
        for (int v = 0; v < 9; ++v)
            object->add_volume(modifier, ModelVolumeType::PARAMETER_MODIFIER)
                ->config.config.set_from_text("wall_loops", std::to_string(2 + v % 3));
        object->add_instance()->transformation.set_offset({15. * (o % 10), 15. * (o / 10), 0});
        object->add_instance()->transformation.set_offset(
            {15. * (o % 10) + 200, 15. * (o / 10), 0});
    }
    DynamicPrintConfig full;
    full.apply_all(PrintConfig(), true);
    full.apply_all(PrintObjectConfig(), true);
    full.apply_all(PrintRegionConfig(), true);
    full.set_from_text("enable_prime_tower", "0");

    // The apply's log lines go to /dev/null.
    const int null_fd = ::open("/dev/null", O_WRONLY);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    Print print;
    print.apply(model, full);
    uint32_t status = 0;
    for (auto _ : state) {
        status = print.apply(model, full);
        std::cout.flush();
    }
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(null_fd);
    state.counters["status"] = double(status);
    state.counters["print_objects"] = double(print.objects().size());
    state.counters["mesh_copies"] = double(mesh_copies(model, print.model()));
}
BENCHMARK(BM_PrintApplyUnchanged)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

} // namespace
} // namespace Plyvex
