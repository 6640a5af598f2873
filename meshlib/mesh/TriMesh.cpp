#include "trimesh/TriMesh.h"

#include "meshlib/mesh/ReleaseStorage.h"
#include "trimesh/Log.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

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
        // Runs of vertices in parallel, each from the box of the first vertex as
        // the pass in order starts, joined in order: the box is the one that
        // pass makes, of equal coordinates (0 and -0) and of coordinates that
        // are not numbers too.
        bbox += vertices.front();
        bbox = tbb::parallel_reduce(
            tbb::blocked_range<std::size_t>(1, vertices.size(), std::size_t(1) << 14), bbox,
            [this](const tbb::blocked_range<std::size_t>& range, Box<3, float> box) {
                for (std::size_t i = range.begin(); i != range.end(); ++i)
                    box += vertices[i];
                return box;
            },
            [](Box<3, float> box, const Box<3, float>& later) {
                for (std::size_t i = 0; i < 3; ++i) {
                    if (later.min[i] < box.min[i])
                        box.min[i] = later.min[i];
                    if (later.max[i] > box.max[i])
                        box.max[i] = later.max[i];
                }
                return box;
            });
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
