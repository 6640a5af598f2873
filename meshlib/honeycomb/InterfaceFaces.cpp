// Face groups the host prepares for a honeycomb request: the connected pieces
// beside an interface, and the same-facing faces around a seed.
#include <algorithm>
#include <deque>

#include "facetweave/HoneyComb.h"
#include "facetweave/MeshCheck.h"
#include "facetweave/MeshContours.h"
#include "facetweave/MeshEdgeTables.h"
#include "facetweave/MeshVolume.h"

namespace facetweave {

// Marks the interface faces as walls, then floods the remaining faces across shared edges, so each
// piece the interface separates becomes one list. Pieces with enough volume are appended to the
// groups and the others are pooled in one list. The selection entry below works alone and passes
// its seed to a shared search. A mesh that fails the check leaves both outputs as they came.
void LastFacesOfInterface(trimesh::TriMesh* mesh, const std::vector<int>& interfaceFaces,
                          std::vector<std::vector<int>>& groups, int minVolume,
                          std::vector<int>& smallFaces) {
    if (!checkMesh(mesh, "facetweave::LastFacesOfInterface")) {
        return;
    }
    const std::size_t faceCount = mesh->faces.size();
    // Its own table: the host's may be missing or stale after edits.
    trimesh::TriMesh topology;
    topology.vertices = mesh->vertices;
    topology.faces = mesh->faces;
    topology.buildAcrossEdgeMap();
    const auto& across = topology.acrossfaces;
    std::vector<bool> marked(faceCount, false);
    for (int f : interfaceFaces) {
        if (f >= 0 && static_cast<std::size_t>(f) < faceCount) {
            marked[f] = true;
        }
    }
    // The seed moves forward only: marks are never taken back, so the scan for new pieces passes
    // over the faces once in total.
    std::size_t seed = 0;
    std::deque<int> queue;
    while (true) {
        while (seed < faceCount && marked[seed]) {
            ++seed;
        }
        if (seed == faceCount) {
            break;
        }
        std::vector<int> component;
        queue.assign(1, static_cast<int>(seed));
        while (!queue.empty()) {
            const int f = queue.front();
            queue.pop_front();
            // Two neighbours can queue the same face before it is popped; without this test it
            // would be listed twice and its volume counted twice.
            if (marked[f]) {
                continue;
            }
            marked[f] = true;
            component.push_back(f);
            for (int k = 0; k < 3; ++k) {
                const int n = across[f][k];
                if (n >= 0 && static_cast<std::size_t>(n) < faceCount && !marked[n]) {
                    queue.push_back(n);
                }
            }
        }
        // The sign of the volume is ignored. The comparison is strict, so with a minimum of 0 a
        // piece of zero volume goes to the small faces.
        if (std::abs(getMeshVolume(mesh, component)) > float(minVolume)) {
            groups.push_back(std::move(component));
        } else {
            smallFaces.insert(smallFaces.end(), component.begin(), component.end());
            std::sort(smallFaces.begin(), smallFaces.end());
            smallFaces.erase(std::unique(smallFaces.begin(), smallFaces.end()), smallFaces.end());
        }
    }
    // Groups already in the list are sorted along with the new ones; ties keep their order.
    std::stable_sort(groups.begin(), groups.end(), isTallerFaceGroup(mesh));
}

void SelectBorderFacesOfInterface(trimesh::TriMesh* mesh, int seedFace, std::vector<int>& out) {
    findNeignborFacesOfSameAsNormal(mesh, seedFace, 2.0f, out);
}

} // namespace facetweave
