#include "trimesh/TriMesh.h"

#include "trimesh/Log.h"

#include <utility>

namespace trimesh {

TriMesh::TriMesh(const TriMesh& other)
    : vertices(other.vertices), faces(other.faces), bbox(other.bbox) {}

TriMesh& TriMesh::operator=(const TriMesh& other) {
    if (this != &other) {
        TriMesh copy(other);
        *this = std::move(copy);
    }
    return *this;
}

namespace {
template <class T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}
} // namespace

void TriMesh::clear() {
    release(vertices);
    release(faces);
    release(tristrips);
    release(rangegrid);
    release(colors);
    release(confidences);
    release(vertexmarks);
    release(normals);
    release(auxdirs1);
    release(auxdirs2);
    release(auxscalars1);
    release(auxscalars2);
    release(auxvec4s);
    release(facecornerareas);
    release(pointareas);
    release(vertexneighbors);
    release(vertexfaces);
    release(acrossfaces);
    gridcols = gridrows = -1;
    auxcounter = 0;
    bbox.valid = false;
    bsphere.valid = false;
}

void TriMesh::computeBoundingBox() {
    if (vertices.empty() || bbox.valid)
        return;
    logMessage("Computing bounding box... ");
    if (vertexmarks.empty()) {
        for (const auto& p : vertices)
            bbox += p;
    } else {
        // Marks name the vertices the box covers; a mark past the end is skipped.
        for (std::uint32_t k : vertexmarks)
            if (k < vertices.size())
                bbox += vertices[k];
    }
    if (!bbox.valid)
        return;
    logMessage("Done.\n  x = %g .. %g, y = %g .. %g, z = %g .. %g\n", bbox.min[0], bbox.max[0],
               bbox.min[1], bbox.max[1], bbox.min[2], bbox.max[2]);
}

} // namespace trimesh
