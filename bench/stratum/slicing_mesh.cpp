// The mesh slicer on the refined elephant (88,928 triangles, mm) and on its
// twice subdivided copy (1,422,848 triangles), every 0.2 mm, beside CGAL's
// mesh slicer cutting the same planes.

#include "bench/stratum/subdivided_mesh.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/model/MeshCylinder.hpp"
#include "engine/model/MeshEdgeIds.hpp"
#include "engine/slicing/FacetSlicer.hpp"
#include "engine/slicing/LayerLoops.hpp"
#include "engine/slicing/MeshCut.hpp"
#include "engine/slicing/MeshSlicer.hpp"
#include "engine/slicing/SlabSlicer.hpp"
#include "engine/slicing/tests/AreaSums.hpp"
#include "engine/slicing/tests/CgalSlicerPeer.hpp"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace Plyvex {
namespace {

// Level 0: the elephant; level 2: subdivided twice. Null when libcgal-demo
// is not installed (the benchmark is then skipped).
const test::LayeredMesh* model(benchmark::State& state) {
    static std::map<int64_t, std::optional<test::LayeredMesh>> models;
    const int64_t level = state.range(0);
    auto it = models.find(level);
    if (it == models.end()) {
        std::optional<test::LayeredMesh> e = test::elephant_slices();
        if (e)
            for (int64_t i = 0; i < level; ++i)
                e->mesh = subdivided(e->mesh);
        it = models.emplace(level, std::move(e)).first;
    }
    if (!it->second) {
        state.SkipWithError("libcgal-demo is not installed: no refined elephant");
        return nullptr;
    }
    return &*it->second;
}

// The fastest repetition beside mean and median: the machine is shared, and
// the minimum is the run least disturbed by other load.
double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void set_counters(benchmark::State& state, const IndexedMesh& mesh, size_t layers) {
    state.counters["triangles"] = double(mesh.indices.size());
    state.counters["layers"] = double(layers);
}

// CGAL's closed polylines of every plane (the AABB tree built once, outside);
// beside it, the largest relative difference between its layer areas and the
// slicer's, and both loop counts.
void BM_CgalSlicer(benchmark::State& state) {
    const test::LayeredMesh* m = model(state);
    if (m == nullptr)
        return;
    test::CgalSlicerPeer peer(m->mesh);
    std::vector<Polygons> loops;
    for (auto _ : state)
        benchmark::DoNotOptimize(loops = peer.slice(m->zs));
    set_counters(state, m->mesh, m->zs.size());

    const auto regions = slice_mesh_to_expolygons(m->mesh, m->zs, {}, [] {});
    double worst = 0;
    size_t peer_loops = 0, own_loops = 0;
    for (size_t i = 0; i < m->zs.size(); ++i) {
        const double theirs =
            test::net_area_sum(clip_union_expolygons(loops[i], ops::FillRule::EvenOdd));
        worst = std::max(worst, std::abs(test::net_area_sum(regions[i]) / theirs - 1));
        peer_loops += loops[i].size();
        for (const ExPolygon& r : regions[i])
            own_loops += 1 + r.holes.size();
    }
    state.counters["max_area_dev"] = worst;
    state.counters["cgal_loops"] = double(peer_loops);
    state.counters["own_loops"] = double(own_loops);
}
BENCHMARK(BM_CgalSlicer)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

void BM_SliceMeshToExPolygons(benchmark::State& state) {
    const test::LayeredMesh* m = model(state);
    if (m == nullptr)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(slice_mesh_to_expolygons(m->mesh, m->zs, {}, [] {}));
    set_counters(state, m->mesh, m->zs.size());
}
BENCHMARK(BM_SliceMeshToExPolygons)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

// The plain loops of every plane, the measure of slab slicing, on 1 and on 8
// threads: the planes are sliced a run at a time, each run's facets in parallel.
void BM_SliceMesh(benchmark::State& state) {
    const test::LayeredMesh* m = model(state);
    if (m == nullptr)
        return;
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(slice_mesh(m->mesh, m->zs, {}, [] {}));
    set_counters(state, m->mesh, m->zs.size());
}
BENCHMARK(BM_SliceMesh)
    ->Args({0, 1})
    ->Args({0, 8})
    ->Args({2, 1})
    ->Args({2, 8})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

// Lines and loops alone, on 1 and on 8 threads. The CPU column is the whole
// process's: beside the real time it shows how much of the work ran in
// parallel when other load leaves cores free.
void BM_LinesAndLoops(benchmark::State& state) {
    const test::LayeredMesh* m = model(state);
    if (m == nullptr)
        return;
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(state.range(1)));
    const auto edge_ids = indexed_mesh_edge_ids(m->mesh);
    const auto vertices = slicing_vertices(m->mesh, Transform3d::Identity());
    for (auto _ : state) {
        auto lines = make_slice_lines(vertices, m->mesh.indices, edge_ids, m->zs,
                                      VertexPlacement::unchanged(), [] {});
        benchmark::DoNotOptimize(build_layer_loops(lines, {}));
    }
    set_counters(state, m->mesh, m->zs.size());
}
BENCHMARK(BM_LinesAndLoops)
    ->Args({0, 1})
    ->Args({0, 8})
    ->Args({2, 1})
    ->Args({2, 8})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

// Top and bottom outlines of every plane.
void BM_SliceMeshSlabs(benchmark::State& state) {
    const test::LayeredMesh* m = model(state);
    if (m == nullptr)
        return;
    for (auto _ : state) {
        std::vector<Polygons> top, bottom;
        slice_mesh_slabs(m->mesh, m->zs, Transform3d::Identity(), &top, &bottom, [] {});
        benchmark::DoNotOptimize(top);
    }
    set_counters(state, m->mesh, m->zs.size());
}
BENCHMARK(BM_SliceMeshSlabs)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

// Both halves at mid height, capped.
void BM_CutMesh(benchmark::State& state) {
    const test::LayeredMesh* m = model(state);
    if (m == nullptr)
        return;
    const float h = m->zs[m->zs.size() / 2];
    for (auto _ : state) {
        IndexedMesh upper, lower;
        cut_mesh(m->mesh, h, &upper, &lower, true);
        benchmark::DoNotOptimize(upper);
    }
    set_counters(state, m->mesh, 1);
}
BENCHMARK(BM_CutMesh)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

// A cylinder of 30,000 sides cut at its top: every rim vertex lies on the
// plane and the cap is triangulated from all of them.
void BM_CutMeshAtRimOfVertices(benchmark::State& state) {
    const IndexedMesh cylinder = indexed_mesh_cylinder(100, 10, 2 * M_PI / 30000);
    for (auto _ : state) {
        IndexedMesh lower;
        cut_mesh(cylinder, 10.f, nullptr, &lower, true);
        benchmark::DoNotOptimize(lower);
    }
    set_counters(state, cylinder, 1);
}
BENCHMARK(BM_CutMeshAtRimOfVertices)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

} // namespace
} // namespace Plyvex
