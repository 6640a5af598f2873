#pragma once
// The resin slicer's integer mesh: corners scaled by 1000000 and welded into
// shared vertices, each face knowing its neighbour across every edge.

#include <cstdint>
#include <memory>
#include <vector>

#include "facetweave/AABB.h"
#include "facetweave/IntPoint3.h"
#include "trimesh/TriMesh.h"

namespace facetweave {

struct MeshVertex {
    IntPoint3 p;
    std::vector<std::uint32_t> faces; // faces using the vertex, in the order they were added
};

struct MeshFace {
    std::int32_t vertices[3] = {-1, -1, -1};
    std::int32_t neighbours[3] = {-1, -1, -1}; // k: across corner k -> corner (k + 1) mod 3
};

struct MeshObject {
    std::vector<MeshVertex> vertices;
    std::vector<MeshFace> faces;
    AABB3D bounds;

    // Null for a null mesh, one without vertices or faces, or one whose faces
    // all collapse when welded.
    static std::shared_ptr<MeshObject> fromTriMesh(const trimesh::TriMesh* mesh);
};

} // namespace facetweave
