// Ear clipping of a closed loop of an editable mesh's own vertices.
#include "facetweave/EarClipping.h"
#include "facetweave/MMeshT.h"

namespace facetweave {

void MMeshT::earClipLoop(std::vector<int>& loop, bool clockwise) {
    std::vector<trimesh::dvec2> points;
    points.reserve(loop.size());
    std::vector<int> ring;
    ring.reserve(loop.size());
    for (int v : loop) {
        const trimesh::vec3& p = vertices[v].position;
        ring.push_back(static_cast<int>(points.size()));
        points.emplace_back(double(p[0]), double(p[1]));
    }
    for (const RingTriangle& t : earClipRing(points, ring, clockwise)) {
        appendFace(loop[t[0]], loop[t[1]], loop[t[2]]);
    }
    loop.clear();
}

} // namespace facetweave
