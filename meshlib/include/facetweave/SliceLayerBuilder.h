#pragma once
// Per-layer cuts of the resin slicer: every face crossing the plane gives a
// segment, and segments are chained into closed contours and open polylines,
// either through a face-to-segment map (integer mesh) or by walking from face
// to neighbouring face (triangle mesh). One builder per layer and cut.

#include <cstdint>
#include <polyclipping/clipper.hpp>
#include <unordered_map>
#include <vector>

#include "facetweave/FaceTopology.h"
#include "facetweave/LayerSegment.h"
#include "facetweave/MeshObject.h"
#include "trimesh/TriMesh.h"

namespace facetweave {

// State of one face walk: where the last crossing ended and where to go next.
struct FaceCrossing {
    ClipperLib::IntPoint start;
    ClipperLib::IntPoint end;
    int currentFace = -1;
    int nextFace = -1;
};

// The cut of face `face` of the topology's mesh at height z (thousandths).
bool faceCrossing(const trimesh::TriMesh& mesh, const FaceTopology& topology, int face,
                  std::int64_t z, FaceCrossing& crossing);

class SliceLayerBuilder {
public:
    SliceLayerBuilder();

    // Chains the collected segments; faces of mesh decide the way on at a
    // segment that ends on a vertex.
    void buildLoops(const MeshObject& mesh, ClipperLib::Paths& closed, ClipperLib::Paths& open);
    int nextSegment(const MeshObject& mesh, const LayerSegment& segment, int startIndex) const;
    int tryFaceSegment(const LayerSegment& segment, int face, int startIndex) const;
    // Cuts the layer by walking across face neighbours of topology.mesh.
    void walkFaces(const FaceTopology& topology, std::int64_t z, ClipperLib::Paths& closed,
                   ClipperLib::Paths& open);

    std::vector<LayerSegment> segments;
    std::unordered_map<int, int> faceToSegment;
    std::vector<bool> used;
};

} // namespace facetweave
