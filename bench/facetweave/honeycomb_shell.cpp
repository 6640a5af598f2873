// A honeycomb shell on a 100 mm square slab whose top is a ridged surface of
// about 100k triangles (the flat base is the largest planar region; 213
// cells with the default parameters), on 8 and on 2 threads, beside the weld
// of its own output mesh. Counters: time over the weld's time, cells, and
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
        facetweave::ErrorCode code = facetweave::NoError;
        auto start = std::chrono::steady_clock::now();
        const auto shell =
            facetweave::honeyCombGenerate(&slab, code, facetweave::CombParam{}, nullptr);
        shellTime += seconds(start);
        if (!shell) {
            state.SkipWithError("no shell");
            return;
        }
        if (peakMB < 0.0) {
            peakMB = double(statusKb("VmHWM:") - before) / 1024.0;
        }
        faces = shell->faces.size();
        trimesh::TriMesh copy;
        copy.vertices = shell->vertices;
        copy.faces = shell->faces;
        start = std::chrono::steady_clock::now();
        msbase::mergeNearPoints(&copy, nullptr, 0.004f);
        weldTime += seconds(start);
    }
    state.counters["vs_weld"] = shellTime / weldTime;
    state.counters["input_faces"] = double(slab.faces.size());
    state.counters["shell_faces"] = double(faces);
    state.counters["cells"] = double(facetweave::generateEmbedHolesHexa(&slab).polygons.size());
    state.counters["peak_mb_first_run"] = peakMB;
}

} // namespace

BENCHMARK(BM_HoneyCombSlab)
    ->Arg(8)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
