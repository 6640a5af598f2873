// The slice step of a print object on the refined elephant times 100
// (88,928 triangles, about 300 layers of 0.2 mm) with default settings.

#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/ObjectRegionSet.hpp"
#include "engine/print/ObjectSliceStep.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace Plyvex {
namespace {

// This reduces the times of the repetitions to their minimum, the value least disturbed by other
// load. The list must not be empty, since the result of min_element is dereferenced.
double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void BM_PrintObjectSliceElephant(benchmark::State& state) {
    std::optional<IndexedMesh> mesh = test::refined_elephant_on_bed();
    if (!mesh) {
        state.SkipWithError("libcgal-demo is not installed: no refined elephant");
        return;
    }
    // The height is the top z measured from 0, not from the lowest vertex, so it relies on the
    // mesh standing on the bed.
    float height = 0;
    for (const Vec3f& v : mesh->vertices)
        height = std::max(height, v.z());
    // The count is read before the mesh is moved into the volume below; afterwards its index list
    // can no longer be relied on.
    const size_t triangles = mesh->indices.size();
    Model model;
    ModelObject* object = model.add_object();
    object->add_instance();
    object->add_volume(TriangleMesh(std::move(*mesh)));
    Print print;
    print.config().filament_diameter.values = {1.75};
    print.config().nozzle_diameter.values = {0.4};
    print.config().filament_shrink.values = {100.};
    // This takes the object's first instance, so add_instance() must have run before.
    PrintInstances instances{{nullptr, object->instances[0], {}}};
    auto* made = new PrintObject(&print, object, Transform3d::Identity(), instances);
    print.objects().push_back(made);
    auto* set = new ObjectRegionSet;
    PrintRegionConfig defaults;
    defaults.wall_filament.value = 1;
    // The regions are built from the object's volumes, so the volume has to be added first.
    build_object_region_set(*set, object->volumes, build_layer_ranges({}), defaults,
                            Transform3d::Identity(), 1, 0, {});
    made->set_region_set(ObjectRegionSetRef(set));
    made->slicing_parameters() =
        ObjectSlicingParams::from_config(print.config(), made->config(), height, {});
    // The step's progress text goes to /dev/null, the report to standard output.
    const int null_fd = ::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        {
            // Resetting the step makes slice() do the work again instead of finding it done. The
            // inner scope releases the mutex before slicing starts.
            std::scoped_lock lock(print.state_mutex());
            made->reset_step(PrintObjectStep::Slice);
        }
        // Both flushes matter: this one sends earlier buffered text to the real output before the
        // switch, and the one after slice() empties the step's text into /dev/null before the
        // switch back. The redirection is inside the timed loop, a small cost beside the slicing.
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        ::dup2(null_fd, STDOUT_FILENO);
        made->slice();
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
    ::close(null_fd);
    state.counters["triangles"] = double(triangles);
    state.counters["layers"] = double(made->layers().size());
}
// The minimum is reported as an extra statistic when the benchmark runs with repetitions.
BENCHMARK(BM_PrintObjectSliceElephant)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

} // namespace
} // namespace Plyvex
