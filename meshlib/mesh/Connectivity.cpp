// Faces around each vertex, neighbouring vertices and the face across each edge.

#include "trimesh/Log.h"
#include "trimesh/TriMesh.h"

#include <algorithm>
#include <cstdint>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace trimesh {
namespace {

// Below this many faces a parallel region costs more to start (a team of
// threads, tens of milliseconds on a loaded machine) than the work it splits.
constexpr int kParallelMinFaces = 20000;

// One list per vertex, each reserved once for the face corners at the vertex.
void reserveByCorners(const TriMesh& m, std::vector<std::vector<int>>& lists) {
    std::vector<int> counts(m.vertices.size(), 0);
    for (const TriMesh::Face& f : m.faces)
        for (int k = 0; k < 3; ++k)
            ++counts[f[k]];
    lists.resize(m.vertices.size());
    for (std::size_t v = 0; v < m.vertices.size(); ++v)
        lists[v].reserve(counts[v]);
}

} // namespace

bool TriMesh::usableFaces(const char* caller) {
    needFaces();
    if (faces.empty())
        return false;
    const int nv = static_cast<int>(vertices.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            if (faces[f][k] < 0 || faces[f][k] >= nv) {
                logError("%s: face %zu names vertex %d of %d - not computed.\n", caller, f,
                         faces[f][k], nv);
                return false;
            }
        }
    }
    return true;
}

void TriMesh::buildVertexFaceMap() {
    if (!vertexfaces.empty() || !usableFaces("buildVertexFaceMap"))
        return;
    logMessage("Finding vertex to triangle maps... ");
    vertexfaces.resize(vertices.size());
    const int nv = static_cast<int>(vertices.size());
    const int nf = static_cast<int>(faces.size());
    // Each thread owns a range of vertices and scans all faces in order, so
    // every list comes out in ascending face order whatever the thread count.
#pragma omp parallel if (nf >= kParallelMinFaces)
    {
        int threads = 1, t = 0;
#ifdef _OPENMP
        threads = omp_get_num_threads();
        t = omp_get_thread_num();
#endif
        const int lo = static_cast<int>(std::int64_t(nv) * t / threads);
        const int hi = static_cast<int>(std::int64_t(nv) * (t + 1) / threads);
        std::vector<int> counts(hi - lo, 0);
        for (int f = 0; f < nf; ++f)
            for (int k = 0; k < 3; ++k)
                if (faces[f][k] >= lo && faces[f][k] < hi)
                    ++counts[faces[f][k] - lo];
        for (int v = lo; v < hi; ++v)
            vertexfaces[v].reserve(counts[v - lo]);
        for (int f = 0; f < nf; ++f)
            for (int k = 0; k < 3; ++k)
                if (faces[f][k] >= lo && faces[f][k] < hi)
                    vertexfaces[faces[f][k]].push_back(f);
    }
    logMessage("Done.\n");
}

void TriMesh::buildVertexNeighbors() {
    if (!vertexneighbors.empty() || !usableFaces("buildVertexNeighbors"))
        return;
    logMessage("Finding vertex neighbors... ");
    reserveByCorners(*this, vertexneighbors);
    auto add = [](std::vector<int>& list, int w) {
        if (std::find(list.begin(), list.end(), w) == list.end())
            list.push_back(w);
    };
    for (const Face& f : faces) {
        for (int k = 0; k < 3; ++k) {
            std::vector<int>& list = vertexneighbors[f[k]];
            add(list, f[(k + 1) % 3]);
            add(list, f[(k + 2) % 3]);
        }
    }
    logMessage("Done.\n");
}

void TriMesh::buildAcrossEdgeMap() {
    if (!acrossfaces.empty())
        return;
    buildVertexFaceMap();
    if (vertexfaces.empty())
        return;
    logMessage("Finding across-edge maps... ");
    const long nf = static_cast<long>(faces.size());
    acrossfaces.assign(faces.size(), Vec<3, int>(-1, -1, -1));
    // Each face's entries come from its own scan, so faces are independent.
#pragma omp parallel for schedule(static) if (nf >= kParallelMinFaces)
    for (long i = 0; i < nf; ++i) {
        const Face& fi = faces[i];
        for (int k = 0; k < 3; ++k) {
            const int a = fi[(k + 1) % 3];
            const int b = fi[(k + 2) % 3];
            for (int c : vertexfaces[a]) {
                if (c == i)
                    continue;
                const Face& fc = faces[c];
                // Neighbour: the same edge traversed b -> a.
                if ((fc[0] == b && fc[1] == a) || (fc[1] == b && fc[2] == a) ||
                    (fc[2] == b && fc[0] == a)) {
                    acrossfaces[i][k] = c;
                    break;
                }
            }
        }
    }
    logMessage("Done.\n");
}

} // namespace trimesh
