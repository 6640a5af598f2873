/*
 * Refines chosen faces of a triangle mesh, either by fanning each around a new centre vertex or by
 * cutting it in four at its edge midpoints and re-cutting the unchosen neighbours to match. Both
 * entry points return before editing when the selection is bad. They then append vertices and
 * faces while the old faces keep their indices, and remove the replaced faces in one go at the
 * end, so the selection stays valid throughout the loops.
 */
#include "facetweave/Subdivision.h"

#include "facetweave/MeshCheck.h"
#include "msbase/Weld.h"
#include "scrivo/KVLog.h"

namespace facetweave {
namespace {

using trimesh::TriMesh;
using V3 = trimesh::Vec<3, float>;

// Duplicates are refused because each chosen face is replaced once, and loopSubdivision takes the
// size of the selection as the number of faces removed.
bool validSelection(TriMesh* mesh, const std::vector<int>& faces, const char* caller) {
    if (!checkMesh(mesh, caller))
        return false;
    std::vector<bool> seen(mesh->faces.size(), false);
    for (int f : faces) {
        if (f < 0 || f >= static_cast<int>(mesh->faces.size()) || seen[f]) {
            scrivo::KVLog::Instance().warn("{} : face {} out of range or chosen twice.", caller, f);
            return false;
        }
        seen[f] = true;
    }
    return true;
}

template <class T>
void appendMean(std::vector<T>& v, std::initializer_list<int> parents) {
    // An empty array means the mesh does not carry this data, and it has to stay empty.
    if (v.empty())
        return;
    T sum = v[*parents.begin()];
    for (auto it = parents.begin() + 1; it != parents.end(); ++it)
        sum += v[*it];
    v.push_back(sum / static_cast<float>(parents.size()));
}

// Appends a vertex at `p`; carried per-vertex data takes the mean of the
// parents so the arrays stay one entry per vertex. Returns its index.
int addVertex(TriMesh& m, const V3& p, std::initializer_list<int> parents) {
    m.vertices.push_back(p);
    appendMean(m.colors, parents);
    appendMean(m.confidences, parents);
    appendMean(m.auxdirs1, parents);
    appendMean(m.auxdirs2, parents);
    appendMean(m.auxscalars1, parents);
    appendMean(m.auxscalars2, parents);
    appendMean(m.auxvec4s, parents);
    if (!m.normals.empty()) {
        appendMean(m.normals, parents);
        // The mean of unit normals is shorter than one: (1,0,0) and (0,1,0) give length 0.71.
        trimesh::normalize(m.normals.back());
    }
    return static_cast<int>(m.vertices.size()) - 1;
}

// Each call adds a vertex, so an edge cut from both sides gets two at the same position.
int midpoint(TriMesh& m, int a, int b) {
    const V3& pa = m.vertices[a];
    const V3& pb = m.vertices[b];
    return addVertex(m, (pa + pb) * 0.5f, {a, b});
}

// The four faces of a face split at its edge midpoints.
void splitInFour(TriMesh& m, int face) {
    // Copied, because the emplace_back calls may reallocate faces. Corners 0,1,2 with midpoints
    // 3,4,5 give (3,4,5), (0,3,5), (1,4,3) and (2,5,4), wound like the original, which stays until
    // the caller removes it.
    const TriMesh::Face c = m.faces[face];
    int m01 = midpoint(m, c[0], c[1]);
    int m12 = midpoint(m, c[1], c[2]);
    int m20 = midpoint(m, c[2], c[0]);
    m.faces.emplace_back(m01, m12, m20);
    m.faces.emplace_back(c[0], m01, m20);
    m.faces.emplace_back(c[1], m12, m01);
    m.faces.emplace_back(c[2], m20, m12);
}

} // namespace

void SimpleMidSubdivision(TriMesh* mesh, std::vector<int>& faces) {
    if (!validSelection(mesh, faces, "facetweave::SimpleMidSubdivision"))
        return;
    TriMesh& m = *mesh;
    for (int f : faces) {
        const TriMesh::Face c = m.faces[f];
        const V3 centroid = ((m.vertices[c[0]] + m.vertices[c[1]]) + m.vertices[c[2]]) / 3.0f;
        int mid = addVertex(m, centroid, {c[0], c[1], c[2]});
        m.faces.emplace_back(c[0], c[1], mid);
        m.faces.emplace_back(c[1], c[2], mid);
        m.faces.emplace_back(c[2], c[0], mid);
    }
    std::vector<bool> remove(m.faces.size(), false);
    for (int f : faces)
        remove[f] = true;
    m.removeFaces(remove);
}

void loopSubdivision(TriMesh* mesh, std::vector<int>& faces, std::vector<int>& newFaces) {
    if (!validSelection(mesh, faces, "facetweave::loopSubdivision"))
        return;
    TriMesh& m = *mesh;
    m.buildAcrossEdgeMap();
    const int original = static_cast<int>(m.faces.size());
    if (static_cast<int>(m.acrossfaces.size()) != original)
        return;

    std::vector<bool> chosen(original, false);
    for (int f : faces)
        chosen[f] = true;
    // Counts, per unchosen face, the edges it shares with chosen ones; that number picks how it is
    // cut below.
    std::vector<int> chosenAround(original, 0);
    for (int f : faces)
        for (int k = 0; k < 3; ++k) {
            int g = m.acrossfaces[f][k];
            if (g >= 0 && !chosen[g])
                ++chosenAround[g];
        }
    auto chosenAcross = [&](int f, int k) {
        int g = m.acrossfaces[f][k];
        return g >= 0 && chosen[g];
    };
    for (int f : faces) {
        splitInFour(m, f);
        const int nf = static_cast<int>(m.faces.size());
        newFaces.insert(newFaces.end(), {nf - 1, nf - 2, nf - 3, nf - 4});
    }

    std::vector<int> splitNeighbours;
    // Appended faces have no entry in the adjacency table, so the pass stops at the original
    // count.
    for (int i = 0; i < original; ++i) {
        const int count = chosenAround[i];
        if (count == 0)
            continue;
        const TriMesh::Face v = m.faces[i];
        if (count == 3) {
            splitNeighbours.push_back(i);
            splitInFour(m, i);
            continue;
        }
        // The corner whose opposite edge is (count 1) or is not (count 2)
        // shared with the selection; tables that do not point back are left
        // alone.
        int j = -1;
        for (int k = 0; k < 3 && j < 0; ++k)
            if (chosenAcross(i, k) == (count == 1))
                j = k;
        if (j < 0)
            continue;
        splitNeighbours.push_back(i);
        const int k1 = (j + 1) % 3, k2 = (j + 2) % 3;
        if (count == 1) {
            int mid = midpoint(m, v[k1], v[k2]);
            m.faces.emplace_back(v[j], v[k1], mid);
            m.faces.emplace_back(v[j], mid, v[k2]);
        } else {
            // The two shared edges meet at v[j]. That corner is cut off, and the four-sided rest
            // is halved from m2 to v[k1].
            int m1 = midpoint(m, v[j], v[k1]);
            int m2 = midpoint(m, v[j], v[k2]);
            m.faces.emplace_back(v[j], m1, m2);
            m.faces.emplace_back(m2, m1, v[k1]);
            m.faces.emplace_back(v[k1], v[k2], m2);
        }
    }

    std::vector<bool> remove(m.faces.size(), false);
    for (int f : faces)
        remove[f] = true;
    for (int f : splitNeighbours)
        remove[f] = true;
    // Removed faces all lie before the appended ones and none is counted twice, so each new index
    // drops by this total: with 10 faces, one chosen and three neighbours cut, 10..13 become 6..9.
    // newFaces has to come in empty, as older entries would shift too.
    const int removed = static_cast<int>(splitNeighbours.size() + faces.size());
    for (int& f : newFaces)
        f -= removed;
    m.removeFaces(remove);
    m.removeOrphanVertices();
    msbase::dumplicateMesh(&m, nullptr, 0.3f);
}

} // namespace facetweave
