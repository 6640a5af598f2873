// Removing faces and vertices, and renumbering vertices, while keeping the
// rest of the mesh consistent.

#include "meshlib/mesh/ReleaseStorage.h"
#include "meshlib/mesh/StripWalk.h"
#include "trimesh/Log.h"
#include "trimesh/TriMesh.h"

#include <algorithm>

namespace trimesh {
namespace {

// Moves entry i to table[i] for the kept entries, then trims to `count`.
template <class T>
void remapArray(std::vector<T>& v, const std::vector<int>& table, std::size_t count) {
    // An empty array is an attribute the mesh does not carry, and it stays empty.
    if (v.empty())
        return;
    // The table may permute entries, so writing in place could destroy one not yet read: with {2,
    // 0, 1}, entry 0 lands on entry 2 first.
    std::vector<T> old(v);
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] >= 0)
            v[table[i]] = old[i];
    v.resize(count);
}

} // namespace

// Flags go by face index; surplus flags are ignored, while too few reject the call. The faces that
// stay keep their order.
void TriMesh::removeFaces(const std::vector<bool>& toRemove) {
    const bool hadFaces = !faces.empty();
    const bool hadStrips = !tristrips.empty();
    needFaces();
    if (faces.empty())
        return;
    if (toRemove.size() < faces.size()) {
        logError("removeFaces: %zu flags for %zu faces - nothing removed.\n", toRemove.size(),
                 faces.size());
        if (!hadFaces)
            release_storage(faces);
        return;
    }
    // These tables refer to faces by number or sum over them, so they cannot outlive the
    // renumbering below.
    release_storage(tristrips);
    release_storage(vertexfaces);
    release_storage(vertexneighbors);
    release_storage(acrossfaces);
    release_storage(pointareas);
    release_storage(facecornerareas);
    logMessage("Removing faces... ");
    std::size_t kept = 0;
    // kept never passes i, so compacting in place overwrites no unread face. With only face 1 of
    // three flagged, face 2 moves to slot 1 and kept ends at 2.
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (!toRemove[i])
            faces[kept++] = faces[i];
    const std::size_t removed = faces.size() - kept;
    if (removed == 0) {
        logMessage("None removed.\n");
        return;
    }
    faces.resize(kept);
    logMessage("%d faces removed... Done.\n", static_cast<int>(removed));
    // Strips are rebuilt from the remaining faces, so this has to come before a temporary face
    // list is released.
    if (hadStrips)
        buildTriangleStrips(Length);
    if (!hadFaces)
        release_storage(faces);
    bbox.valid = false;
    bsphere.valid = false;
}

// Turns the flags into an old-to-new table for remap_verts, which also drops each face that loses
// a corner. With only vertex 1 of four flagged, the table is {0, -1, 1, 2}.
void TriMesh::removeVertices(const std::vector<bool>& toRemove) {
    if (vertices.empty())
        return;
    if (toRemove.size() < vertices.size()) {
        logError("removeVertices: %zu flags for %zu vertices - nothing removed.\n", toRemove.size(),
                 vertices.size());
        return;
    }
    std::vector<int> table(vertices.size(), -1);
    int next = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (!toRemove[i])
            table[i] = next++;
    const int removed = static_cast<int>(vertices.size()) - next;
    if (removed == 0)
        return;
    logMessage("Removing vertices... ");
    remap_verts(this, table);
    logMessage("%d vertices removed... Done.\n", removed);
}

// A vertex is an orphan when no face corner names it. If there are still no faces after needFaces,
// every flag stays true and all vertices go.
void TriMesh::removeOrphanVertices() {
    if (vertices.empty())
        return;
    const bool hadFaces = !faces.empty();
    needFaces();
    // Corner ids index the flag array below, so a rejected face list must end the call here.
    if (!faces.empty() && !usableFaces("removeOrphanVertices"))
        return;
    std::vector<bool> unused(vertices.size(), true);
    for (const Face& f : faces)
        for (int k = 0; k < 3; ++k)
            unused[f[k]] = false;
    removeVertices(unused);
    if (!hadFaces)
        release_storage(faces);
}

// table[i] is the new index of vertex i, or -1 to drop it. All checks come before the first array
// is changed, because the remapping itself has no way back.
void remap_verts(TriMesh* mesh, const std::vector<int>& table) {
    if (!mesh)
        return;
    TriMesh& m = *mesh;
    const int nv = static_cast<int>(m.vertices.size());
    if (table.size() != m.vertices.size()) {
        logError("remap_verts called with wrong table size!\n");
        return;
    }
    // Each new index at most once and within the old vertex count.
    std::vector<bool> taken(m.vertices.size(), false);
    int highest = -1;
    bool dropsSome = false;
    for (int k : table) {
        // The range tests run first, so taken[k] is read only for a valid index.
        if (k < -1 || k >= nv || (k >= 0 && taken[k])) {
            logError("remap_verts called with an invalid table!\n");
            return;
        }
        if (k >= 0) {
            taken[k] = true;
            highest = std::max(highest, k);
        } else {
            dropsSome = true;
        }
    }
    if (!m.isConsistent()) {
        logError("remap_verts called on an inconsistent mesh!\n");
        return;
    }
    // No vertex survives, so the whole mesh is cleared.
    if (highest < 0) {
        m.clear();
        return;
    }

    const bool hadGrid = !m.rangegrid.empty();
    const bool hadFaces = !m.faces.empty();
    const bool hadStrips = !m.tristrips.empty();
    // A strip cannot lose a vertex in the middle, since negative entries act as separators there.
    // Strips therefore become faces, which can be filtered singly, and are rebuilt at the end.
    // With a grid, faces and strips are dropped here instead, and the grid is remapped.
    if (dropsSome) {
        if (hadGrid) {
            release_storage(m.faces);
            release_storage(m.tristrips);
        } else if (hadStrips) {
            m.needFaces();
            release_storage(m.tristrips);
        }
    }

    // Sized by the highest new index: {1, -1, 0} gives 2.
    const std::size_t count = static_cast<std::size_t>(highest) + 1;
    remapArray(m.vertices, table, count);
    remapArray(m.colors, table, count);
    remapArray(m.confidences, table, count);
    // remapArray reads one entry per table slot, so marks of another length are left alone.
    if (m.vertexmarks.size() == table.size())
        remapArray(m.vertexmarks, table, count);
    remapArray(m.normals, table, count);
    remapArray(m.auxdirs1, table, count);
    remapArray(m.auxdirs2, table, count);
    remapArray(m.auxscalars1, table, count);
    remapArray(m.auxscalars2, table, count);
    remapArray(m.auxvec4s, table, count);

    std::size_t kept = 0;
    for (std::size_t i = 0; i < m.faces.size(); ++i) {
        TriMesh::Face f = m.faces[i];
        for (int k = 0; k < 3; ++k)
            f[k] = table[f[k]];
        // One dropped corner is enough to drop the face: under {0, -1, 1}, face (0, 1, 2) becomes
        // (0, -1, 1).
        if (f[0] >= 0 && f[1] >= 0 && f[2] >= 0)
            m.faces[kept++] = f;
    }
    m.faces.resize(kept);

    if (hadGrid) {
        // A cell whose vertex was dropped becomes -1, like a cell that was empty before.
        for (int& g : m.rangegrid)
            if (g >= 0)
                g = table[g];
        if (hadFaces && m.faces.empty())
            m.needFaces();
    }
    // Strips still present here mean no vertex was dropped, so this is pure renumbering. The
    // terminated form is needed because the length form mixes counts with the ids, and counts must
    // not go through the table.
    if (!m.tristrips.empty()) {
        m.convertStrips(TriMesh::Terminated);
        for (int& s : m.tristrips)
            if (s >= 0)
                s = table[s];
        m.convertStrips(TriMesh::Length);
    }

    // Areas are recomputed rather than moved, since dropped faces change the sums at the vertices
    // that stay.
    if (!m.pointareas.empty() || !m.facecornerareas.empty()) {
        release_storage(m.pointareas);
        release_storage(m.facecornerareas);
        m.computePointAreas();
    }
    if (m.bbox.valid) {
        m.bbox.valid = false;
        m.computeBoundingBox();
    }
    if (m.bsphere.valid) {
        m.bsphere.valid = false;
        m.computeBoundingSphere();
    }
    // All three tables go before any is rebuilt, so no rebuild can read old numbers; only those
    // present on entry come back.
    const bool neighbors = !m.vertexneighbors.empty();
    const bool vfaces = !m.vertexfaces.empty();
    const bool across = !m.acrossfaces.empty();
    release_storage(m.vertexneighbors);
    release_storage(m.vertexfaces);
    release_storage(m.acrossfaces);
    if (neighbors)
        m.buildVertexNeighbors();
    if (vfaces)
        m.buildVertexFaceMap();
    if (across)
        m.buildAcrossEdgeMap();

    if (hadStrips)
        m.buildTriangleStrips(TriMesh::Length);
    // A face list made only for this call goes last, after the strips and connectivity are
    // rebuilt.
    if (!hadFaces)
        release_storage(m.faces);
}

} // namespace trimesh
