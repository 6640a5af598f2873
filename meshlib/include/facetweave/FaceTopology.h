#pragma once
// Faces with their neighbours across each edge, the faces around each vertex
// and each face's height range, built around one mesh for one operation. The
// mesh outline and the resin layer cuts share it.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "facetweave/LayerSegment.h"
#include "facetweave/MeshObject.h"
#include "trimesh/TriMesh.h"

namespace facetweave {

struct TopologyFace {
    std::array<int, 3> vertices{-1, -1, -1};
    std::array<int, 3> neighbours{-1, -1, -1}; // k: across vertex k -> vertex (k + 1) mod 3
};

class FaceTopology {
public:
    // Neighbours, vertex face lists and heights of the mesh (not owned).
    // False, with every table empty and a warning logged, for a null mesh or
    // one that facetweave::checkMesh refuses (a face naming a missing vertex,
    // a non-finite coordinate).
    bool build(const trimesh::TriMesh* mesh);
    // Only the heights, from the slicer's integer mesh (not owned).
    void buildHeights(const MeshObject* layerMesh);
    void clear();
    // Appends the cuts of all faces of layer_mesh at height z; the map keeps
    // the first segment of each face.
    void collectSegments(std::int64_t z, std::vector<LayerSegment>& segments,
                         std::unordered_map<int, int>& faceToSegment) const;

    std::vector<TopologyFace> faces;
    std::vector<std::vector<int>> vertex_faces;
    const trimesh::TriMesh* mesh = nullptr;
    const MeshObject* layer_mesh = nullptr;
    // Least and greatest corner height per face, in thousandths of a unit for
    // a TriMesh and in the integer mesh's own units.
    std::vector<std::pair<std::int64_t, std::int64_t>> face_heights;
};

} // namespace facetweave
