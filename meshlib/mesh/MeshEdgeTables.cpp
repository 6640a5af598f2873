/*
 * Edits and indexes a triangle mesh through plain index tables. Edge numbering gives faces and
 * edges rows that refer to each other, and face removal repacks the vertices that are still in
 * use. Splitting works on faces with an open edge: it adds a fan of smaller faces and flags the
 * old face in the shared state without removing it. Face groups can also be ordered by their
 * extent in z.
 */
#include "facetweave/MeshEdgeTables.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "facetweave/MeshCheck.h"
#include "meshlib/mesh/EdgeNumbering.h"
#include "meshlib/mesh/SmoothRegion.h"
#include "msbase/FaceNormal.h"

namespace facetweave {

// Changes the mesh as well: each face handed to the callback is overwritten with the triple it
// receives, so corner order, and with it the winding, may differ afterwards. edgeFaces may be null
// if that table is not wanted.
void buildMeshEdges(trimesh::TriMesh* mesh, std::vector<std::pair<int, int>>& edges,
                    std::vector<std::vector<int>>& faceEdges,
                    std::vector<std::vector<int>>* edgeFaces) {
    if (mesh == nullptr) {
        return;
    }
    edges.clear();
    std::vector<std::array<int, 3>> perFace;
    detail::numberEdges(
        mesh->faces, edges, perFace, [mesh](std::size_t i, const std::array<int, 3>& sorted) {
            mesh->faces[i] = trimesh::TriMesh::Face(sorted[0], sorted[1], sorted[2]);
        });
    faceEdges.assign(perFace.size(), {});
    for (std::size_t i = 0; i < perFace.size(); ++i) {
        faceEdges[i].assign(perFace[i].begin(), perFace[i].end());
    }
    if (edgeFaces != nullptr) {
        detail::collectEdgeFaces(edges.size(), perFace, *edgeFaces);
    }
}

// Removes the listed faces and each vertex no remaining face uses. Out-of-range ids are ignored
// and duplicates do no harm. Vertices are renumbered by first use: dropping (0,1,2) from (0,1,2),
// (2,1,3) maps 2 to 0, 1 to 1 and 3 to 2, leaving the face (0,1,2).
void removeListedFaces(trimesh::TriMesh* mesh, const std::vector<int>& faceIds) {
    if (!checkMesh(mesh, "facetweave::removeListedFaces") || mesh->vertices.empty() ||
        mesh->faces.empty()) {
        return;
    }
    std::vector<char> removed(mesh->faces.size(), 0);
    for (int id : faceIds) {
        if (id >= 0 && static_cast<std::size_t>(id) < removed.size()) {
            removed[id] = 1;
        }
    }
    std::vector<int> newId(mesh->vertices.size(), -1);
    std::vector<trimesh::vec3> vertices;
    std::vector<trimesh::TriMesh::Face> faces;
    for (std::size_t f = 0; f < mesh->faces.size(); ++f) {
        if (removed[f]) {
            continue;
        }
        trimesh::TriMesh::Face face = mesh->faces[f];
        for (int k = 0; k < 3; ++k) {
            // A reference, so the new number is remembered for later faces. face[k] must keep the
            // old index until the vertex has been copied.
            int& id = newId[face[k]];
            if (id < 0) {
                id = static_cast<int>(vertices.size());
                vertices.push_back(mesh->vertices[face[k]]);
            }
            face[k] = id;
        }
        faces.push_back(face);
    }
    mesh->vertices = std::move(vertices);
    mesh->faces = std::move(faces);
}

// Does not build acrossfaces; the caller must have done so for the current faces.
void largestSmoothRegion(trimesh::TriMesh* mesh, const std::vector<trimesh::vec3>& normals,
                         const std::vector<float>& areas, float threshold, std::vector<int>& out) {
    out.clear();
    if (mesh == nullptr) {
        return;
    }
    detail::largestSmoothRegion(mesh->acrossfaces, normals, areas, threshold, out);
}

namespace {

bool close(const trimesh::vec3& a, const trimesh::vec3& b) {
    return std::abs(a[0] - b[0]) <= 0.005f && std::abs(a[1] - b[1]) <= 0.005f &&
           std::abs(a[2] - b[2]) <= 0.005f;
}

} // namespace

// For each face in [first, end) with an open edge, looks for border vertices lying along that edge
// and fans new faces from the opposite corner through them. The state carries both flag lists from
// call to call, so a vertex used once is not used again.
void splitBorderFaces(BorderSplitState& state, int first, int end, bool skipBottom) {
    trimesh::TriMesh* mesh = state.mesh;
    if (mesh == nullptr) {
        return;
    }
    // Old tables are dropped so that the builds below describe the current faces.
    mesh->acrossfaces.clear();
    mesh->vertexneighbors.clear();
    mesh->vertexfaces.clear();
    mesh->buildVertexFaceMap();
    mesh->buildVertexNeighbors();
    mesh->buildAcrossEdgeMap();
    // Fixed before the loop, since faces appended below have no row in acrossfaces.
    const std::size_t faceCount = std::min(mesh->faces.size(), mesh->acrossfaces.size());
    if (state.splitFaces.size() < mesh->faces.size()) {
        state.splitFaces.resize(mesh->faces.size(), false);
    }
    if (state.usedVertices.size() < mesh->vertices.size()) {
        state.usedVertices.resize(mesh->vertices.size(), false);
    }
    const auto& neighbours = mesh->vertexneighbors;
    const auto border = [&](int v) {
        // Around an open fan there is one more neighbour than faces: a corner of a lone triangle
        // has two neighbours and one face. Inside a closed fan the counts are equal.
        return neighbours[v].size() == mesh->vertexfaces[v].size() + 1;
    };

    const int last = std::min(end, static_cast<int>(faceCount));
    for (int f = std::max(first, 0); f < last; ++f) {
        // Taken by value because appending faces later may reallocate the array.
        const trimesh::TriMesh::Face face = mesh->faces[f];
        const trimesh::vec3& p0 = mesh->vertices[face[0]];
        const trimesh::vec3& p1 = mesh->vertices[face[1]];
        const trimesh::vec3& p2 = mesh->vertices[face[2]];
        if (skipBottom && std::abs(p0[2]) < 0.0001f && std::abs(p1[2]) < 0.0001f &&
            std::abs(p2[2]) < 0.0001f) {
            continue;
        }
        // Edge k lies opposite corner k, so the first open edge determines apex, a and b; the
        // face's other open edges are not looked at.
        int k = 0;
        while (k < 3 && mesh->acrossfaces[f][k] != -1) {
            ++k;
        }
        if (k == 3) {
            continue;
        }
        const int apex = face[k];
        const int a = face[(k + 1) % 3];
        const int b = face[(k + 2) % 3];
        state.splitFaces[f] = true;
        const trimesh::vec3 n = msbase::getFaceNormal(mesh, f, true);
        trimesh::vec3 d = mesh->vertices[b] - mesh->vertices[a];
        trimesh::normalize(d);
        const trimesh::vec3& pa = mesh->vertices[a];
        // Accepts x if it lies from a in the direction of b and the triangle a, x, apex faces the
        // same way as f. The cross product must be taken before along is normalized in place.
        const auto onLine = [&](int x) {
            trimesh::vec3 along = mesh->vertices[x] - pa;
            trimesh::vec3 side = trimesh::cross(along, mesh->vertices[apex] - pa);
            return close(trimesh::normalize(along), d) && close(trimesh::normalize(side), n);
        };
        const auto usable = [&](int x) { return border(x) && !state.usedVertices[x] && onLine(x); };

        std::vector<int> chain;
        for (int x : neighbours[a]) {
            if (x != b && usable(x)) {
                chain.push_back(x);
                state.usedVertices[x] = true;
                break;
            }
        }
        for (bool grew = !chain.empty(); grew;) {
            grew = false;
            const int y = chain.back();
            // Once the chain's end touches b, the last fan triangle can close the gap.
            if (y == b ||
                std::find(neighbours[y].begin(), neighbours[y].end(), b) != neighbours[y].end()) {
                break;
            }
            for (int x : neighbours[y]) {
                if (usable(x)) {
                    chain.push_back(x);
                    state.usedVertices[x] = true;
                    grew = true;
                    break;
                }
            }
        }
        if (chain.empty()) {
            // Nothing was added for this face, so its flag is withdrawn.
            state.splitFaces[f] = false;
            continue;
        }
        // A chain x, y gives (apex, a, x), (apex, x, y) and (apex, y, b): one face more than there
        // are chain vertices, each with the winding of the old face.
        mesh->faces.emplace_back(apex, a, chain.front());
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            mesh->faces.emplace_back(apex, chain[i], chain[i + 1]);
        }
        mesh->faces.emplace_back(apex, chain.back(), b);
    }
}

namespace {

// Skips face ids out of range; no valid face at all gives nullopt, which differs from a flat
// group's span of 0.
std::optional<float> heightSpan(const trimesh::TriMesh& mesh, const std::vector<int>& group) {
    float lo = std::numeric_limits<float>::max();
    float hi = std::numeric_limits<float>::lowest();
    bool any = false;
    for (int f : group) {
        if (f < 0 || static_cast<std::size_t>(f) >= mesh.faces.size()) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const float z = mesh.vertices[mesh.faces[f][k]][2];
            lo = std::min(lo, z);
            hi = std::max(hi, z);
            any = true;
        }
    }
    return any ? std::optional<float>(hi - lo) : std::nullopt;
}

} // namespace

// Sorts by falling span, with groups that have no valid face last: spans 5, none, 2 become 5, 2,
// none. Two such groups compare as equal, which keeps the ordering strict.
bool isTallerFaceGroup::operator()(const std::vector<int>& a, const std::vector<int>& b) const {
    if (mesh_ == nullptr) {
        return false;
    }
    const std::optional<float> sa = heightSpan(*mesh_, a);
    const std::optional<float> sb = heightSpan(*mesh_, b);
    if (!sa) {
        return false;
    }
    return !sb || *sa > *sb;
}

} // namespace facetweave
