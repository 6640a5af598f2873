#pragma once
// Edge bookkeeping for the honeycomb mesh tests: how often each directed edge
// is used, to check meshes are closed and consistently wound.

#include <map>
#include <utility>
#include <vector>

#include "trimesh/TriMesh.h"

namespace facetweave::honeycomb_test {

using DirectedEdges = std::map<std::pair<int, int>, int>;

inline DirectedEdges directedEdges(const trimesh::TriMesh& mesh) {
    DirectedEdges uses;
    for (const auto& f : mesh.faces) {
        for (int k = 0; k < 3; ++k) {
            ++uses[{f[k], f[(k + 1) % 3]}];
        }
    }
    return uses;
}

// Every directed edge used once and its reverse once as well.
inline bool closedAndConsistent(const trimesh::TriMesh& mesh) {
    const DirectedEdges uses = directedEdges(mesh);
    for (const auto& [edge, count] : uses) {
        const auto back = uses.find({edge.second, edge.first});
        if (count != 1 || back == uses.end() || back->second != 1) {
            return false;
        }
    }
    return !uses.empty();
}

inline double signedVolume(const trimesh::TriMesh& mesh) {
    double v = 0.0;
    for (const auto& f : mesh.faces) {
        const auto& a = mesh.vertices[std::size_t(f[0])];
        const auto& b = mesh.vertices[std::size_t(f[1])];
        const auto& c = mesh.vertices[std::size_t(f[2])];
        v += (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
              double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
              double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) /
             6.0;
    }
    return v;
}

} // namespace facetweave::honeycomb_test
