// Volume extents of an object's region set on the refined elephant
// subdivided twice (1,422,848 triangles), with one z range and with ten,
// beside a plain single-precision min/max loop over the same triangles.

#include "bench/stratum/subdivided_mesh.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/tests/MeshFixtures.hpp"
#include "engine/print/ObjectRegionSet.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace Plyvex {
namespace {

struct Elephant {
    Model model;
    ModelObject* object = nullptr;
    IndexedMesh mesh;
    // Fastest of several runs of the plain loop, in seconds.
    double min_max_seconds = 0;
};

Vec3f min_max_box(const IndexedMesh& mesh, Vec3f& max) {
    Vec3f min = Vec3f::Constant(std::numeric_limits<float>::max());
    max = Vec3f::Constant(std::numeric_limits<float>::lowest());
    for (const Vec3i32& f : mesh.indices)
        for (int k = 0; k < 3; ++k) {
            const Vec3f& p = mesh.vertices[size_t(f[k])];
            min = min.cwiseMin(p);
            max = max.cwiseMax(p);
        }
    return min;
}

// Null when libcgal-demo is not installed (the benchmark is then skipped).
const Elephant* elephant() {
    static const std::unique_ptr<Elephant> e = []() -> std::unique_ptr<Elephant> {
        std::optional<IndexedMesh> mesh = test::refined_elephant();
        if (!mesh)
            return nullptr;
        auto out = std::make_unique<Elephant>();
        for (auto& v : mesh->vertices)
            v *= 100.f;
        out->mesh = subdivided(subdivided(*mesh));
        out->object = out->model.add_object();
        out->object->add_instance();
        out->object->add_volume(TriangleMesh(out->mesh));
        out->min_max_seconds = std::numeric_limits<double>::max();
        for (int run = 0; run < 7; ++run) {
            const auto start = std::chrono::steady_clock::now();
            Vec3f max;
            Vec3f min = min_max_box(out->mesh, max);
            benchmark::DoNotOptimize(min);
            benchmark::DoNotOptimize(max);
            out->min_max_seconds = std::min(
                out->min_max_seconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return out;
    }();
    return e.get();
}

// The fastest repetition: the machine is shared, and the minimum is the run
// least disturbed by other load.
double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void BM_PlainMinMax(benchmark::State& state) {
    const Elephant* e = elephant();
    if (!e) {
        state.SkipWithError("libcgal-demo is not installed: no refined elephant");
        return;
    }
    for (auto _ : state) {
        Vec3f max;
        Vec3f min = min_max_box(e->mesh, max);
        benchmark::DoNotOptimize(min);
        benchmark::DoNotOptimize(max);
    }
    state.counters["triangles"] = double(e->mesh.indices.size());
}
BENCHMARK(BM_PlainMinMax)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

// A fresh set each time, so every extent is computed; `vs_min_max` is the
// time per iteration over the fastest plain loop of this run.
void BM_RegionExtents(benchmark::State& state) {
    const Elephant* e = elephant();
    if (!e) {
        state.SkipWithError("libcgal-demo is not installed: no refined elephant");
        return;
    }
    const size_t count = size_t(state.range(0));
    Vec3f max;
    const Vec3f min = min_max_box(e->mesh, max);
    LayerConfigRanges settings;
    const double step = double(max.z() - min.z()) / double(count);
    for (size_t i = 0; i + 1 < count; ++i)
        settings[{double(i) * step, double(i + 1) * step}] = ModelConfig();
    const LayerRanges ranges = build_layer_ranges(settings);
    const PrintRegionConfig defaults;
    Transform3d lift = Transform3d::Identity();
    lift.translation().z() = -double(min.z());
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ObjectRegionSet set;
        build_object_region_set(set, e->object->volumes, ranges, defaults, lift, 1, 0.f, {});
        benchmark::DoNotOptimize(set.ranges.back().extents);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ranges"] = double(ranges.size());
    state.counters["vs_min_max"] = seconds / double(state.iterations()) / e->min_max_seconds;
}
BENCHMARK(BM_RegionExtents)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

} // namespace
} // namespace Plyvex
