// A honeycomb shell on a 100 mm square slab whose top is a ridged surface of
// about 100k triangles (the flat base is the largest planar region; 213
// cells with the default parameters), on 8 and on 2 threads, beside the weld
// of its own output mesh; and the smallest cells under a cone whose base
// has a detailed outline. Counters: time over the weld's time, cells, and
// the peak resident memory the first run adds beyond the loaded input.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <omp.h>
#include <string>
#include <tbb/global_control.h>

#include "facetweave/EmbedHolesHexa.h"
#include "facetweave/HoneyComb.h"
#include "msbase/Weld.h"

namespace {

// Slab [0, 100]^2 with the base on z = 0 (two faces, listed first) and a top
// at z = 10 + 2 sin(2 pi x / 10) sampled on an n x n grid; each side is a fan
// from its base corners to the top edge.
trimesh::TriMesh ridgedSlab(int n) {
    trimesh::TriMesh m;
    const float size = 100.0f;
    m.vertices = {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}};
    m.faces = {{0, 2, 1}, {0, 3, 2}};
    const auto top = [n](int i, int j) { return 4 + j * (n + 1) + i; };
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            const float x = size * float(i) / float(n);
            const float y = size * float(j) / float(n);
            m.vertices.emplace_back(x, y,
                                    10.0f + 2.0f * float(std::sin(6.283185307179586 * x / 10.0)));
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            m.faces.emplace_back(top(i, j), top(i + 1, j), top(i + 1, j + 1));
            m.faces.emplace_back(top(i, j), top(i + 1, j + 1), top(i, j + 1));
        }
    }
    // Sides, outward: the top edge walked from one base corner to the next.
    const int corners[4] = {0, 1, 2, 3};
    for (int side = 0; side < 4; ++side) {
        const int a = corners[side];
        const int b = corners[(side + 1) % 4];
        const auto edge = [&](int k) {
            switch (side) {
            case 0:
                return top(k, 0);
            case 1:
                return top(n, k);
            case 2:
                return top(n - k, n);
            default:
                return top(0, n - k);
            }
        };
        for (int k = 0; k < n; ++k) {
            m.faces.emplace_back(a, edge(k + 1), edge(k));
        }
        m.faces.emplace_back(a, b, edge(n));
    }
    m.computeBoundingBox();
    return m;
}

// A cone of height `radius` over a base on z = 0 (the largest planar region,
// a fan about its centre) whose outline is a circle of `radius` millimetres
// with `waves` ripples 2 mm deep, sampled at `points` points.
trimesh::TriMesh rippledCone(float radius, int waves, int points) {
    trimesh::TriMesh m;
    m.vertices = {{0, 0, 0}, {0, 0, radius}};
    for (int k = 0; k < points; ++k) {
        const double t = 6.283185307179586 * double(k) / double(points);
        const double r = double(radius) + 2.0 * std::sin(double(waves) * t);
        m.vertices.emplace_back(float(r * std::cos(t)), float(r * std::sin(t)), 0.0f);
    }
    for (int k = 0; k < points; ++k) {
        const int a = 2 + k;
        const int b = 2 + (k + 1) % points;
        m.faces.emplace_back(0, b, a);
        m.faces.emplace_back(1, a, b);
    }
    m.computeBoundingBox();
    return m;
}

long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word) {
        if (word == key) {
            long kb = 0;
            in >> kb;
            return kb;
        }
    }
    return 0;
}

double seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One request, its time added to `total`; empty when it fails.
std::shared_ptr<trimesh::TriMesh> timedShell(const trimesh::TriMesh& mesh,
                                             const facetweave::CombParam& param, double& total) {
    facetweave::ErrorCode code = facetweave::NoError;
    const auto start = std::chrono::steady_clock::now();
    auto shell = facetweave::honeyCombGenerate(&mesh, code, param, nullptr);
    total += seconds(start);
    return shell;
}

// The time of the weld of a copy of the shell.
double weldSeconds(const trimesh::TriMesh& shell) {
    trimesh::TriMesh copy;
    copy.vertices = shell.vertices;
    copy.faces = shell.faces;
    const auto start = std::chrono::steady_clock::now();
    msbase::mergeNearPoints(&copy, nullptr, 0.004f);
    return seconds(start);
}

void BM_HoneyCombSlab(benchmark::State& state) {
    static const trimesh::TriMesh slab = ridgedSlab(223);
    const int threads = static_cast<int>(state.range(0));
    omp_set_num_threads(threads);
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);

    static double peakMB = -1.0;
    const long before = statusKb("VmRSS:");
    double shellTime = 0.0;
    double weldTime = 0.0;
    std::size_t faces = 0;
    for (auto _ : state) {
        const auto shell = timedShell(slab, facetweave::CombParam{}, shellTime);
        if (!shell) {
            state.SkipWithError("no shell");
            return;
        }
        if (peakMB < 0.0) {
            peakMB = double(statusKb("VmHWM:") - before) / 1024.0;
        }
        faces = shell->faces.size();
        weldTime += weldSeconds(*shell);
    }
    state.counters["vs_weld"] = shellTime / weldTime;
    state.counters["input_faces"] = double(slab.faces.size());
    state.counters["shell_faces"] = double(faces);
    state.counters["cells"] = double(facetweave::generateEmbedHolesHexa(&slab).polygons.size());
    state.counters["peak_mb_first_run"] = peakMB;
}

// The smallest cells (1 mm across, 1 mm walls, no wall holes) over a 200 mm
// base whose outline has 20,000 points: about 9,000 cells, each checked
// against the inset outline near it, and their web, each face of which is
// checked against the outline near it. One thread; the counters as above
// but for the memory.
void BM_HoneyCombDetailedOutline(benchmark::State& state) {
    static const trimesh::TriMesh cone = rippledCone(100.0f, 50, 20000);
    omp_set_num_threads(1);
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 1);
    facetweave::CombParam param;
    param.hexagonSize = 1.0f;
    param.wallWidth = 1.0f;
    param.holeEnabled = false;
    double shellTime = 0.0;
    double weldTime = 0.0;
    std::size_t faces = 0;
    for (auto _ : state) {
        const auto shell = timedShell(cone, param, shellTime);
        if (!shell) {
            state.SkipWithError("no shell");
            return;
        }
        faces = shell->faces.size();
        weldTime += weldSeconds(*shell);
    }
    state.counters["vs_weld"] = shellTime / weldTime;
    state.counters["input_faces"] = double(cone.faces.size());
    state.counters["shell_faces"] = double(faces);
}

} // namespace

BENCHMARK(BM_HoneyCombSlab)
    ->Arg(8)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_HoneyCombDetailedOutline)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
