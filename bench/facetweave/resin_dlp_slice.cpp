// dlp_slice of CGAL's refined elephant (x100, on the bed) refined twice by
// midpoint subdivision (1,422,848 triangles) at 0.05 mm, beside CGAL's mesh
// slicer with a Clipper union of the same layers. `vs_cgal` is our time per
// slice over the anchor's fastest run in this process; `finish_share` is the
// part of our time spent in the finishing stage (simplification and contour
// offset), read from the progress reports that bracket it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include "bench/stratum/made_once.hpp"
#include "facetweave/DLPSlice.h"
#include "facetweave/Subdivision.h"
#include "meshlib/resin/tests/CgalLayerPeer.h"
#include "trimesh/Log.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

facetweave::DLPSliceParam sliceParam(float offset) {
    facetweave::DLPSliceParam p;
    p.initial_layer_thickness = 0.05f;
    p.layer_thickness = 0.05f;
    p.initial_layer_count = 1;
    p.contour_offset = offset;
    return p;
}

// The anchor: CGAL's slicer built and cut at every height, loops united by
// Clipper.
double cgalSliceArea(const trimesh::TriMesh& mesh, const std::vector<std::int64_t>& heights) {
    resintest::CgalLayerPeer peer(mesh);
    double area = 0;
    for (const std::int64_t z : heights) {
        area += resintest::pathsArea(peer.layer(double(z) / 1e6));
    }
    return area;
}

struct Elephant {
    trimesh::TriMesh mesh;
    std::vector<std::int64_t> heights;
    double anchorSeconds = std::numeric_limits<double>::max();
    double anchorArea = 0;

    explicit Elephant(trimesh::TriMesh onBed) : mesh(std::move(onBed)) {
        trimesh::setVerbose(0);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int> all(mesh.faces.size());
            std::iota(all.begin(), all.end(), 0);
            std::vector<int> created;
            facetweave::loopSubdivision(&mesh, all, created);
        }
        float top = 0;
        for (const trimesh::vec3& v : mesh.vertices) {
            top = std::max(top, v[2]);
        }
        facetweave::dlpLayerHeights(50000, 50000, 1, std::llround(double(top) * 1e6), heights);
        for (int run = 0; run < 2; ++run) {
            const Clock::time_point start = Clock::now();
            anchorArea = cgalSliceArea(mesh, heights);
            anchorSeconds = std::min(anchorSeconds, secondsSince(start));
        }
    }
};

Elephant* elephant(benchmark::State& state) {
    return Plyvex::BenchSupport::made_once<Elephant>(
        state, [] { return resintest::elephantOnBed(); }, Plyvex::BenchSupport::no_elephant);
}

// Times the stages between the progress reports.
class StageClock : public wqglobal::Tracer {
public:
    void progress(float fraction) override { marks.push_back({fraction, Clock::now()}); }
    bool interrupt() override { return false; }
    void message(const char*) override {}
    void failed(const char*) override {}

    struct Mark {
        float fraction;
        Clock::time_point at;
    };
    std::vector<Mark> marks;
};

void BM_CgalSlicerAndUnion(benchmark::State& state) {
    Elephant* e = elephant(state);
    if (e == nullptr) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(cgalSliceArea(e->mesh, e->heights));
    }
    state.counters["triangles"] = double(e->mesh.faces.size());
    state.counters["layers"] = double(e->heights.size());
}
BENCHMARK(BM_CgalSlicerAndUnion)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(2)
    ->ComputeStatistics("min", Plyvex::BenchSupport::fastest_repetition);

void BM_DlpSlice(benchmark::State& state) {
    Elephant* e = elephant(state);
    if (e == nullptr) {
        return;
    }
    const facetweave::DLPSliceParam param = sliceParam(float(state.range(0)) / 1000.0f);
    double seconds = 0, finishing = 0, area = 0;
    int layers = 0;
    for (auto _ : state) {
        facetweave::DLPData data;
        StageClock clock;
        const Clock::time_point start = Clock::now();
        const bool ok = facetweave::dlp_slice({{&e->mesh, 0}}, param, data, &clock);
        seconds += secondsSince(start);
        if (!ok || clock.marks.size() != 4) {
            state.SkipWithError("dlp_slice failed on the elephant");
            return;
        }
        finishing += std::chrono::duration<double>(clock.marks[3].at - clock.marks[2].at).count();
        layers = data.layers();
        area = 0;
        for (const facetweave::DLPLayer& layer : data.layerList()) {
            for (const ClipperLib::Path& p : layer.paths) {
                area += ClipperLib::Area(p);
            }
        }
    }
    state.counters["layers"] = layers;
    state.counters["vs_cgal"] = seconds / double(state.iterations()) / e->anchorSeconds;
    state.counters["finish_share"] = finishing / seconds;
    state.counters["area_dev"] = std::abs(area - e->anchorArea) / e->anchorArea;
}
// Argument: the contour offset in micrometres.
BENCHMARK(BM_DlpSlice)
    ->Arg(0)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", Plyvex::BenchSupport::fastest_repetition);

} // namespace
