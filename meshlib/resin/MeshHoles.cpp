// Holes and quick volume of a mesh, over the mesh library's border loops and
// volume.
#include "facetweave/MeshHoles.h"

#include "facetweave/MeshContours.h"
#include "facetweave/MeshVolume.h"

namespace facetweave {

void findHoles(trimesh::TriMesh* mesh, std::vector<std::vector<std::int32_t>>& holes) {
    if (mesh == nullptr) {
        return;
    }
    std::vector<std::vector<int>> loops;
    if (openBoundaryLoops(mesh, loops, "facetweave::findHoles")) {
        holes = std::move(loops);
    }
}

float quickCalculateVolume(trimesh::TriMesh* mesh) {
    return mesh == nullptr ? 0.0f : getMeshTotalVolume(mesh);
}

} // namespace facetweave
