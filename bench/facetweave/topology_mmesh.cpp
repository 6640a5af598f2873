// The editable adjacency mesh on a 1M-face grid: build from a selection,
// delete every tenth face, compact and export with adjacency.

#include <benchmark/benchmark.h>

#include <map>
#include <numeric>
#include <vector>

#include "facetweave/MMeshT.h"

namespace {

// Makes a flat grid with two triangles per cell and times one editing round on it: build from all
// faces, delete, export. The source mesh is made once and passed to every round. The editable
// mesh, the two maps and the output are new in each iteration, so no deletion carries over into
// the next.
trimesh::TriMesh grid(int columns, int rows) {
    trimesh::TriMesh m;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            m.vertices.emplace_back(float(i), float(j), 0.0f);
        }
    }
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            // A row has columns + 1 vertices, one more than its cells: with 1000 columns, cell (2,
            // 1) gives a = 1003 and c = 2004.
            const int a = i + (columns + 1) * j;
            const int c = a + columns + 1;
            m.faces.emplace_back(a, a + 1, c + 1);
            // Shares the diagonal from a to c + 1 with the triangle before it, and both wind
            // counter-clockwise.
            m.faces.emplace_back(a, c + 1, c);
        }
    }
    return m;
}

void BM_MMeshBuildDeleteCompactExport(benchmark::State& state) {
    const trimesh::TriMesh source = grid(1000, 500); // 1M faces
    std::vector<int> all(source.faces.size());
    std::iota(all.begin(), all.end(), 0);
    for (auto _ : state) {
        std::map<int, int> vertexMap;
        std::map<int, int> faceMap;
        facetweave::MMeshT mesh(&source, all, vertexMap, faceMap);
        mesh.vvEnabled = mesh.vfEnabled = mesh.ffEnabled = true;
        for (int f = 0; f < static_cast<int>(mesh.faces.size()); f += 10) {
            mesh.deleteFace(f);
        }
        trimesh::TriMesh out;
        mesh.exportWithAdjacency(&out);
        benchmark::DoNotOptimize(out.faces.data());
    }
}

} // namespace

BENCHMARK(BM_MMeshBuildDeleteCompactExport)->Unit(benchmark::kMillisecond)->Iterations(3);
