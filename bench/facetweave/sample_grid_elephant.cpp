// The 400 x 400 triangle sample grid under CGAL's refined elephant (88,928
// triangles): binning and one height per cell, against building the mesh's
// across-edge map (its face neighbours) timed in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "bench/stratum/made_once.hpp"
#include "facetweave/TriangleCellGrid.h"
#include "meshlib/resin/tests/ElephantMesh.h"
#include "trimesh/Log.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times the filling and reading of a height grid against the building of an edge map on the same
// mesh. The fixture keeps the mesh for the edge map and a flat list of its triangles for the grid,
// whose extents come from the mesh's bounding box. The grid benchmark measures the edge map itself
// just before its loop and reports the ratio of the two fastest runs, so both times come from one
// process under like conditions.
double gridSecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The anchor: the across-edge map of a fresh copy of the mesh.
std::size_t acrossEdges(const trimesh::TriMesh& mesh) {
    // The build writes into the mesh, so each call works on a copy and the fixture stays
    // unchanged; the copying counts in the anchor's time.
    trimesh::TriMesh copy(mesh);
    copy.buildAcrossEdgeMap();
    return copy.acrossfaces.size();
}

// Bins the triangles and reads every cell, as the honeycomb shells do.
double sampleAll(const std::vector<facetweave::TriangleCellGrid::Triangle>& tris,
                 const trimesh::Box<3, float>& box) {
    // The grid is given a pointer to the triangles, so the list must outlive it. The bounds go in
    // as maximum before minimum, x first and then y.
    facetweave::TriangleCellGrid grid = facetweave::sample_grid_construct(
        &tris, 400, 400, box.max[0], box.min[0], box.max[1], box.min[1]);
    // Has to come before the reads below, at the point where the cell count further down calls
    // fill().
    facetweave::parallel_region_fork(grid);
    double sum = 0.0;
    for (int i = 0; i < 400; ++i) {
        for (int j = 0; j < 400; ++j) {
            const float h = facetweave::sample_grid_value_at(grid, i, j);
            // A cell with no surface reads as the largest float. It is added as 0, since one such
            // value, about 3.4e38, would swamp the sum.
            sum += h < std::numeric_limits<float>::max() ? h : 0.0f;
        }
    }
    return sum;
}

struct GridElephant {
    trimesh::TriMesh mesh;
    std::vector<facetweave::TriangleCellGrid::Triangle> tris;

    explicit GridElephant(trimesh::TriMesh onBed) : mesh(std::move(onBed)) {
        trimesh::setVerbose(0);
        // The benchmarks read this box for the grid's bounds, so it must be computed here.
        mesh.computeBoundingBox();
        // Corners are stored by position, which leaves the grid free of the mesh's index lists.
        for (const auto& f : mesh.faces) {
            tris.push_back({mesh.vertices[f[0]], mesh.vertices[f[1]], mesh.vertices[f[2]]});
        }
    }
};

GridElephant* gridElephant(benchmark::State& state) {
    return Plyvex::BenchSupport::made_once<GridElephant>(
        state, [] { return resintest::elephantOnBed(); }, Plyvex::BenchSupport::no_elephant);
}

void BM_AcrossEdgeMapOfElephant(benchmark::State& state) {
    GridElephant* e = gridElephant(state);
    if (e == nullptr) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(acrossEdges(e->mesh));
    }
}

void BM_SampleGrid400UnderElephant(benchmark::State& state) {
    GridElephant* e = gridElephant(state);
    if (e == nullptr) {
        return;
    }
    // The anchor, warm, fastest of five, right before our own runs.
    double anchor = std::numeric_limits<double>::max();
    // Starting from the largest double, the first run always sets the value and later ones can
    // only lower it.
    for (int run = 0; run < 5; ++run) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(acrossEdges(e->mesh));
        anchor = std::min(anchor, gridSecondsSince(start));
    }
    double fastest = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(sampleAll(e->tris, e->mesh.bbox));
        // The minimum is less disturbed by other load than a mean: 3 ms over an anchor of 12 ms
        // would report 0.25.
        fastest = std::min(fastest, gridSecondsSince(start));
    }
    state.counters["vs_across_edges"] = fastest / anchor;
    // A second grid, built after the loop and so untimed, counts the cells that hold a height, out
    // of 160,000; each comparison adds 0 or 1.
    state.counters["cells_filled"] = [&] {
        facetweave::TriangleCellGrid grid(&e->tris, 400, 400, e->mesh.bbox.max[0],
                                          e->mesh.bbox.min[0], e->mesh.bbox.max[1],
                                          e->mesh.bbox.min[1]);
        grid.fill();
        int filled = 0;
        for (int i = 0; i < 400; ++i) {
            for (int j = 0; j < 400; ++j) {
                filled += grid.surfaceHeight(i, j) < std::numeric_limits<float>::max();
            }
        }
        return double(filled);
    }();
}

} // namespace

BENCHMARK(BM_AcrossEdgeMapOfElephant)->Unit(benchmark::kMillisecond);
// No iteration count is fixed, so the library chooses how many runs the fastest is taken from.
BENCHMARK(BM_SampleGrid400UnderElephant)->Unit(benchmark::kMillisecond);
