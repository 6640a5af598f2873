// Boundary loops of an unwelded triangle soup: every triangle is its own
// border, so tracing meets as many loops as faces.

#include <benchmark/benchmark.h>

#include <vector>

#include "facetweave/MeshEdgeTopology.h"

namespace {

// Builds separate triangles and times building their topology, collecting the boundary edges and
// tracing the loops as one unit. Each face gets three new vertices, so neighbours may touch in
// position but never share an index, and no edge has a second face.
trimesh::TriMesh soup(int faces) {
    trimesh::TriMesh m;
    m.vertices.reserve(3 * static_cast<std::size_t>(faces));
    m.faces.reserve(static_cast<std::size_t>(faces));
    for (int i = 0; i < faces; ++i) {
        // Lays the triangles out in rows of 1000: face 1234 lands at x = 234, y = 1.
        const float x = float(i % 1000);
        const float y = float(i / 1000);
        const int b = static_cast<int>(m.vertices.size());
        m.vertices.emplace_back(x, y, 0.0f);
        m.vertices.emplace_back(x + 1.0f, y, 0.0f);
        m.vertices.emplace_back(x, y + 1.0f, 0.0f);
        m.faces.emplace_back(b, b + 1, b + 2);
    }
    return m;
}

void BM_BoundaryLoopsOfSoup(benchmark::State& state) {
    const trimesh::TriMesh mesh = soup(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Created inside the loop, so its construction is part of the measured time.
        facetweave::MeshEdgeTopology topology(&mesh);
        std::vector<int> boundary;
        topology.collectBoundaryEdges(boundary, false);
        std::vector<std::vector<int>> loops;
        const bool ok = topology.traceBoundaryLoops(boundary, loops);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(loops.data());
    }
}

} // namespace

BENCHMARK(BM_BoundaryLoopsOfSoup)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
