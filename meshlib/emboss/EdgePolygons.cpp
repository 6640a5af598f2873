// Union of planar polygons into simple ones, and the open borders of a mesh
// with faces taken out.
#include "facetweave/EdgePolygons.h"

#include <polyclipping/clipper.hpp>

#include "facetweave/MeshContours.h"
#include "facetweave/MeshEdgeTables.h"
#include "facetweave/PolygonGroup.h"

namespace facetweave {

// Merges overlapping polygons in place through Clipper's integer paths, and separately collects
// the open borders left in a mesh once listed faces are gone.
void simplifyPolygons(std::vector<std::vector<trimesh::vec3>>& polygons) {
    ClipperLib::Paths simple;
    ClipperLib::SimplifyPolygons(PolygonGroup::unite(toThousandthPaths(polygons)), simple,
                                 ClipperLib::pftEvenOdd);
    polygons = fromThousandthPaths(simple, 0.0f);
}

void generateEdgePolygons(trimesh::TriMesh* mesh, const std::vector<int>& faces,
                          std::vector<std::vector<trimesh::vec3>>& out) {
    // Cleared before the null check, so a null mesh yields no polygons instead of stale ones.
    out.clear();
    if (mesh == nullptr) {
        return;
    }
    // Faces are removed from this copy, which leaves the caller's mesh as it was.
    trimesh::TriMesh kept;
    kept.vertices = mesh->vertices;
    kept.faces = mesh->faces;
    removeListedFaces(&kept, faces);
    std::vector<std::vector<int>> loops;
    openBoundaryLoops(&kept, loops, "facetweave::generateEdgePolygons");
    for (const std::vector<int>& loop : loops) {
        std::vector<trimesh::vec3>& points = out.emplace_back();
        for (int v : loop) {
            // Loop indices refer to the reduced copy, so points must come from kept, not mesh.
            points.push_back(kept.vertices[v]);
        }
    }
}

} // namespace facetweave
