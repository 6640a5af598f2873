// Triangulating one simple loop of 10^3 to 10^5 vertices: a spiral band
// whose inner arm is one long run of reflex corners and a comb whose every
// other corner is reflex, each filled into an editable mesh (earClipLoop),
// and the comb triangulated alone (earClipRing). The goal is 10^5 vertices
// within a second for every shape. Counters: the faces (n - 2 for an exact
// triangulation), the most faces at one vertex (a comb's back corners are
// fanned out to every tooth by any triangulation) and the time per vertex,
// beside a plain pass over the loop computing its area.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "facetweave/EarClipping.h"
#include "facetweave/MMeshT.h"

namespace {

std::vector<trimesh::vec3> earSpiral(int n) {
    std::vector<trimesh::vec3> pts;
    const int arm = n / 2;
    for (int i = 0; i < arm; ++i) {
        const double t = 40 * 3.141592653589793 * i / (arm - 1);
        const double r = 1.0 + t / 6.283185307179586 + 0.4;
        pts.emplace_back(float(r * std::cos(t)), float(r * std::sin(t)), 0.0f);
    }
    for (int i = arm - 1; i >= 0; --i) {
        const double t = 40 * 3.141592653589793 * i / (arm - 1);
        const double r = 1.0 + t / 6.283185307179586;
        pts.emplace_back(float(r * std::cos(t)), float(r * std::sin(t)), 0.0f);
    }
    return pts;
}

// A comb: a straight back and teeth of height 9 over a base 1 high, every
// other corner reflex, on whole coordinates (exact in float).
std::vector<trimesh::vec3> earComb(int n) {
    const int teeth = n - 2;
    std::vector<trimesh::vec3> pts{{0.0f, 0.0f, 0.0f}, {float(teeth - 1), 0.0f, 0.0f}};
    for (int x = teeth - 1; x >= 0; --x) {
        pts.emplace_back(float(x), x % 2 == 0 ? 10.0f : 1.0f, 0.0f);
    }
    return pts;
}

template <std::vector<trimesh::vec3> (*Shape)(int)>
void BM_EarClipLoop(benchmark::State& state) {
    const std::vector<trimesh::vec3> pts = Shape(int(state.range(0)));
    std::size_t faces = 0;
    for (auto _ : state) {
        facetweave::MMeshT mesh;
        mesh.reserveCapacity(int(pts.size()), int(pts.size()));
        std::vector<int> loop;
        for (const trimesh::vec3& p : pts) {
            mesh.appendVertex(p);
            loop.push_back(int(loop.size()));
        }
        mesh.earClipLoop(loop, false);
        faces = mesh.faces.size();
        std::vector<int> valence(pts.size(), 0);
        for (const auto& f : mesh.faces)
            for (int c : f.corners)
                ++valence[std::size_t(c)];
        state.counters["max_valence"] = *std::max_element(valence.begin(), valence.end());
        benchmark::DoNotOptimize(mesh.faces.data());
    }
    state.counters["faces"] = double(faces);
    state.counters["missing_faces"] = double(pts.size() - 2) - double(faces);
    state.counters["per_vertex"] =
        benchmark::Counter(double(pts.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

// The anchor: one pass over the loop (its area), the least any method costs.
void BM_LoopAreaPass(benchmark::State& state) {
    const std::vector<trimesh::vec3> pts = earSpiral(int(state.range(0)));
    for (auto _ : state) {
        double area = 0.0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const trimesh::vec3& a = pts[i];
            const trimesh::vec3& b = pts[(i + 1) % pts.size()];
            area += double(a[0]) * b[1] - double(b[0]) * a[1];
        }
        benchmark::DoNotOptimize(area);
    }
}

} // namespace

BENCHMARK(BM_EarClipLoop<earSpiral>)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EarClipLoop<earComb>)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
// The triangulation alone (earClipRing), without the editable mesh.
void BM_EarClipRingComb(benchmark::State& state) {
    const std::vector<trimesh::vec3> pts = earComb(int(state.range(0)));
    std::vector<trimesh::dvec2> points;
    std::vector<int> ring;
    for (const trimesh::vec3& p : pts) {
        ring.push_back(int(points.size()));
        points.emplace_back(double(p[0]), double(p[1]));
    }
    std::size_t faces = 0;
    for (auto _ : state) {
        const auto triangles = facetweave::earClipRing(points, ring, false);
        faces = triangles.size();
        benchmark::DoNotOptimize(triangles.data());
    }
    state.counters["missing_faces"] = double(pts.size() - 2) - double(faces);
    state.counters["per_vertex"] =
        benchmark::Counter(double(pts.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

BENCHMARK(BM_EarClipRingComb)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopAreaPass)->Arg(100000)->Unit(benchmark::kMillisecond);
