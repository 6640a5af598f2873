/*
 * Splits mesh faces into smooth patches by flood fill and reports the patch with the greatest
 * summed area. An unvisited face seeds a patch, which grows through the neighbour table until no
 * adjoining face passes both normal tests, and is then compared with the best so far.
 */
#include "meshlib/mesh/SmoothRegion.h"

#include <algorithm>
#include <cstddef>

namespace facetweave::detail {

void largestSmoothRegion(const std::vector<trimesh::ivec3>& across,
                         const std::vector<trimesh::vec3>& normals, const std::vector<float>& areas,
                         float threshold, std::vector<int>& out) {
    out.clear();
    const std::size_t n = std::min({across.size(), normals.size(), areas.size()});
    std::vector<char> visited(n, 0);
    std::vector<int> region;
    double bestArea = 0.0;
    for (std::size_t seed = 0; seed < n; ++seed) {
        if (visited[seed]) {
            continue;
        }
        region.clear();
        region.push_back(static_cast<int>(seed));
        visited[seed] = 1;
        const trimesh::vec3& ns = normals[seed];
        // region doubles as the queue: faces pushed at its end extend this loop.
        for (std::size_t head = 0; head < region.size(); ++head) {
            const int f = region[head];
            for (int k = 0; k < 3; ++k) {
                const int g = across[f][k];
                if (g < 0 || static_cast<std::size_t>(g) >= n || visited[g]) {
                    continue;
                }
                // A face that fails stays unvisited, so it can still join through another
                // neighbour or seed a later region.
                if (threshold < trimesh::dot(normals[g], normals[f]) &&
                    threshold < trimesh::dot(normals[g], ns)) {
                    visited[g] = 1;
                    region.push_back(g);
                }
            }
        }
        double total = 0.0;
        for (int f : region) {
            total += areas[f];
        }
        if (total > bestArea) {
            bestArea = total;
            out = region;
        }
    }
}

} // namespace facetweave::detail
