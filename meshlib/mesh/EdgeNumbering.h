#pragma once
// Shared numbering of the undirected edges of a face list: each new vertex
// pair (smaller id first) gets the next id in order of first use, visiting
// the pairs (s0, s1), (s1, s2), (s0, s2) of each face's sorted ids.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "trimesh/TriMesh.h"

namespace facetweave::detail {

struct EdgeKeyHash {
    std::size_t operator()(const std::pair<int, int>& e) const {
        return (static_cast<std::size_t>(e.second) * 399964u) ^
               (static_cast<std::size_t>(e.first) * 99989u);
    }
};

// sortedCorners receives each face's ascending corner ids.
inline void
numberEdges(const std::vector<trimesh::TriMesh::Face>& faces,
            std::vector<std::pair<int, int>>& edges, std::vector<std::array<int, 3>>& faceEdges,
            const std::function<void(std::size_t, const std::array<int, 3>&)>& sortedCorners = {}) {
    const std::size_t f = faces.size();
    edges.reserve(3 * f);
    faceEdges.resize(f);
    std::unordered_map<std::pair<int, int>, int, EdgeKeyHash> ids;
    ids.max_load_factor(1.0f);
    ids.reserve(3 * f);
    for (std::size_t i = 0; i < f; ++i) {
        std::array<int, 3> s{faces[i][0], faces[i][1], faces[i][2]};
        if (s[0] > s[1]) {
            std::swap(s[0], s[1]);
        }
        if (s[1] > s[2]) {
            std::swap(s[1], s[2]);
        }
        if (s[0] > s[1]) {
            std::swap(s[0], s[1]);
        }
        if (sortedCorners) {
            sortedCorners(i, s);
        }
        const std::array<std::pair<int, int>, 3> pairs{std::pair{s[0], s[1]}, std::pair{s[1], s[2]},
                                                       std::pair{s[0], s[2]}};
        for (int k = 0; k < 3; ++k) {
            const auto [it, added] = ids.try_emplace(pairs[k], static_cast<int>(edges.size()));
            if (added) {
                edges.push_back(pairs[k]);
            }
            faceEdges[i][k] = it->second;
        }
    }
}

// Per edge the faces that use it, ascending.
inline void collectEdgeFaces(std::size_t edgeCount,
                             const std::vector<std::array<int, 3>>& faceEdges,
                             std::vector<std::vector<int>>& edgeFaces) {
    edgeFaces.assign(edgeCount, {});
    for (auto& list : edgeFaces) {
        list.reserve(2);
    }
    for (std::size_t i = 0; i < faceEdges.size(); ++i) {
        for (int e : faceEdges[i]) {
            edgeFaces[e].push_back(static_cast<int>(i));
        }
    }
}

} // namespace facetweave::detail
