/*
 * Cuts each face that spans a height into one directed segment, and records for each the
 * neighbouring face and vertex at its end, together with a map from face to segment, so that the
 * segments can be followed from face to face.
 */
#include "facetweave/FaceTopology.h"
#include "meshlib/resin/FaceCut.h"

namespace facetweave {

void FaceTopology::collectSegments(std::int64_t z, std::vector<LayerSegment>& segments,
                                   std::unordered_map<int, int>& faceToSegment) const {
    if (layer_mesh == nullptr) {
        return;
    }
    if (segments.capacity() < 100) {
        segments.reserve(100);
    }
    // Faces and height ranges are read by the same index, so the loop stops at the shorter list.
    const std::size_t count = std::min(layer_mesh->faces.size(), face_heights.size());
    for (std::size_t f = 0; f < count; ++f) {
        if (!detail::spans(face_heights[f], z)) {
            continue;
        }
        const MeshFace& face = layer_mesh->faces[f];
        detail::CutCorner p[3];
        for (int k = 0; k < 3; ++k) {
            const IntPoint3& v = layer_mesh->vertices[face.vertices[k]].p;
            p[k] = {v.x, v.y, v.z};
        }
        const std::optional<detail::FaceCut> cut = detail::cutFace(p, z);
        if (!cut) {
            continue;
        }
        LayerSegment s;
        s.start = detail::pointAtHeight(p[cut->startFrom], p[cut->startTo], z);
        s.end = detail::pointAtHeight(p[cut->endFrom], p[cut->endTo], z);
        s.face = static_cast<std::int32_t>(f);
        s.endNeighbour = face.neighbours[cut->neighbour];
        // A negative endVertex means that the cut names no vertex for its end, and the segment
        // keeps its default.
        if (cut->endVertex >= 0) {
            s.endVertex = face.vertices[cut->endVertex];
        }
        // The map takes the size before the push, which is the index the new segment is about to
        // get.
        faceToSegment.emplace(static_cast<int>(f), static_cast<int>(segments.size()));
        segments.push_back(s);
    }
}

} // namespace facetweave
