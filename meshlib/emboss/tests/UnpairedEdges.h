#pragma once
// Closedness check shared by the emboss tests and benchmark.

#include <map>
#include <utility>

#include "trimesh/TriMesh.h"

namespace embosscheck {

// Directed edges without exactly one partner in the other direction: 0 for a
// closed, consistently wound mesh.
inline int unpairedEdges(const trimesh::TriMesh& m) {
    std::map<std::pair<int, int>, int> uses;
    for (const auto& f : m.faces) {
        for (int k = 0; k < 3; ++k) {
            ++uses[{f[k], f[(k + 1) % 3]}];
        }
    }
    int bad = 0;
    for (const auto& [edge, count] : uses) {
        const auto back = uses.find({edge.second, edge.first});
        bad += count != 1 || back == uses.end() || back->second != 1 ? 1 : 0;
    }
    return bad;
}

} // namespace embosscheck
