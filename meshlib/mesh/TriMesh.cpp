#include "trimesh/TriMesh.h"

#include "meshlib/mesh/ReleaseStorage.h"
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

void TriMesh::clear() {
    release_storage(vertices);
    release_storage(faces);
    release_storage(tristrips);
    release_storage(rangegrid);
    release_storage(colors);
    release_storage(confidences);
    release_storage(vertexmarks);
    release_storage(normals);
    release_storage(auxdirs1);
    release_storage(auxdirs2);
    release_storage(auxscalars1);
    release_storage(auxscalars2);
    release_storage(auxvec4s);
    release_storage(facecornerareas);
    release_storage(pointareas);
    release_storage(vertexneighbors);
    release_storage(vertexfaces);
    release_storage(acrossfaces);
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
