// Whether a shell is closed and consistently wound: the last word on a
// honeycomb before it is handed out, so that a merge that went wrong is
// refused rather than returned.
#include <algorithm>
#include <utility>
#include <vector>

#include "meshlib/honeycomb/CombPipeline.h"

namespace facetweave {

bool closedAndConsistentlyWound(const trimesh::TriMesh& mesh) {
    if (mesh.faces.empty()) {
        return false;
    }
    std::vector<std::pair<int, int>> edges;
    edges.reserve(mesh.faces.size() * 3);
    for (const auto& f : mesh.faces) {
        if (f[0] == f[1] || f[1] == f[2] || f[2] == f[0]) {
            return false;
        }
        for (int k = 0; k < 3; ++k) {
            edges.emplace_back(f[k], f[(k + 1) % 3]);
        }
    }
    std::sort(edges.begin(), edges.end());
    // Every directed edge once, and its reverse once.
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (i + 1 < edges.size() && edges[i + 1] == edges[i]) {
            return false;
        }
        const std::pair<int, int> back(edges[i].second, edges[i].first);
        if (!std::binary_search(edges.begin(), edges.end(), back)) {
            return false;
        }
    }
    return true;
}

} // namespace facetweave
