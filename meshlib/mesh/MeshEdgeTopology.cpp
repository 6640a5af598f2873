/*
 * Keeps its own copy of a mesh's vertices and faces and derives normals, areas and edge tables
 * from them on request. Edits therefore do not reach the source mesh; toTriMesh gives the result
 * back as a new one. Edges must be built before one can be oriented, and collecting the boundary
 * does this itself if the edge-to-face table is empty.
 */
#include "facetweave/MeshEdgeTopology.h"

#include "facetweave/MeshCheck.h"

#include "meshlib/mesh/EdgeNumbering.h"

namespace facetweave {

MeshEdgeTopology::MeshEdgeTopology(const trimesh::TriMesh* mesh) {
    // A rejected mesh leaves the object empty.
    if (!checkMesh(mesh, "facetweave::MeshEdgeTopology")) {
        return;
    }
    vertices = mesh->vertices;
    faces = mesh->faces;
    box = mesh->bbox;
}

MeshEdgeTopology::~MeshEdgeTopology() {
    clear();
}

void MeshEdgeTopology::clear() {
    vertices.clear();
    faces.clear();
    edges.clear();
    faceNormals.clear();
    faceAreas.clear();
    edgeLengths.clear();
    faceEdges.clear();
    edgeFaces.clear();
    box.valid = false;
}

void MeshEdgeTopology::assignFrom(const MeshEdgeTopology& other) {
    box = other.box;
    faces = other.faces;
    vertices = other.vertices;
}

std::unique_ptr<trimesh::TriMesh> MeshEdgeTopology::toTriMesh() const {
    auto mesh = std::make_unique<trimesh::TriMesh>();
    mesh->vertices = vertices;
    mesh->faces = faces;
    mesh->bbox = box;
    return mesh;
}

void MeshEdgeTopology::computeFaceNormals(bool normalize, bool withAreas) {
    faceNormals.clear();
    faceNormals.reserve(faces.size());
    if (withAreas) {
        faceAreas.assign(faces.size(), 0.0f);
    }
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const trimesh::vec3& p0 = vertices[faces[i][0]];
        trimesh::vec3 n = trimesh::cross(vertices[faces[i][1]] - p0, vertices[faces[i][2]] - p0);
        if (withAreas) {
            // The area must be read before normalizing, while the cross product still has twice
            // the triangle's area as length: legs 3 and 4 at a right angle give 12, so 6.
            faceAreas[i] = 0.5f * trimesh::len(n);
        }
        if (normalize) {
            trimesh::normalize(n);
        }
        faceNormals.push_back(n);
    }
}

void MeshEdgeTopology::buildEdges(bool withEdgeFaces, bool withEdgeLengths) {
    detail::numberEdges(faces, edges, faceEdges);
    if (withEdgeFaces) {
        detail::collectEdgeFaces(edges.size(), faceEdges, edgeFaces);
    }
    if (withEdgeLengths) {
        edgeLengths.reserve(edges.size());
        for (const auto& [a, b] : edges) {
            edgeLengths.push_back(trimesh::dist(vertices[a], vertices[b]));
        }
    }
}

void MeshEdgeTopology::collectBoundaryEdges(std::vector<int>& out, bool orient) {
    out.clear();
    if (edgeFaces.empty()) {
        buildEdges(true, false);
    }
    for (std::size_t e = 0; e < edgeFaces.size(); ++e) {
        // Exactly one face marks an open edge; edges shared by three or more faces are not
        // boundary.
        if (edgeFaces[e].size() == 1) {
            out.push_back(static_cast<int>(e));
        }
    }
    if (orient) {
        for (int e : out) {
            orientAgainstFace(e);
        }
    }
}

// Stores the edge opposite to the direction in which its first face runs, and returns true if it
// had to swap. For face (0,1,2) and edge (0,1) the opposite vertex is 2, after is 0, and the edge
// becomes (1,0).
bool MeshEdgeTopology::orientAgainstFace(int e) {
    const trimesh::TriMesh::Face& f = faces[edgeFaces[e][0]];
    auto& [first, second] = edges[e];
    // The corner after the opposite vertex; a face without an opposite vertex
    // rotates all the way round and keeps its order.
    int after = f[1];
    for (int k = 0; k < 3; ++k) {
        if (f[k] != first && f[k] != second) {
            after = f[(k + 1) % 3];
            break;
        }
    }
    if (first == after) {
        std::swap(first, second);
        return true;
    }
    return false;
}

} // namespace facetweave
