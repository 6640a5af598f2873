/*
 * Tests whether a mesh's arrays agree with each other before other code subscripts them.
 * isConsistent compares indices with the vertex and face counts and optional arrays with the
 * length they need, and gives up at the first mismatch without logging; saveByFormat calls it
 * before it opens a file. hasFiniteVertices is a separate test of the coordinate values, which
 * isConsistent does not look at.
 */
#include "meshlib/mesh/StripWalk.h"
#include "trimesh/TriMesh.h"

#include <algorithm>
#include <cmath>

namespace trimesh {
namespace {

// Optional arrays are either absent or complete: with 8 vertices, 0 or 8 colors pass and 7 fail.
template <class T>
bool emptyOr(const std::vector<T>& v, std::size_t n) {
    return v.empty() || v.size() == n;
}

// The range is half open: lo is accepted and hi is not. Empty lists pass.
bool listsInRange(const std::vector<std::vector<int>>& lists, int lo, int hi) {
    for (const auto& list : lists)
        for (int x : list)
            if (x < lo || x >= hi)
                return false;
    return true;
}

} // namespace

bool TriMesh::isConsistent() const {
    const std::size_t nv = vertices.size();
    const int inv = static_cast<int>(nv);
    for (const Face& f : faces)
        for (int k = 0; k < 3; ++k)
            if (f[k] < 0 || f[k] >= inv)
                return false;
    // The callback does nothing because only the walk's own verdict on the strips is wanted.
    if (!tristrips.empty() && !forEachStrip(tristrips, inv, [](const int*, int) {}))
        return false;
    if (!rangegrid.empty()) {
        // The signs are tested first, since a negative int would turn into a huge size_t.
        // Multiplying as size_t also avoids int overflow for large grids.
        if (gridcols <= 0 || gridrows <= 0 ||
            rangegrid.size() != std::size_t(gridcols) * std::size_t(gridrows))
            return false;
        // -1 marks a grid cell without a vertex; the PLY writer emits an empty list for it.
        for (int g : rangegrid)
            if (g < -1 || g >= inv)
                return false;
    }
    if (!emptyOr(colors, nv) || !emptyOr(confidences, nv) || !emptyOr(normals, nv) ||
        !emptyOr(auxdirs1, nv) || !emptyOr(auxdirs2, nv) || !emptyOr(auxscalars1, nv) ||
        !emptyOr(auxscalars2, nv) || !emptyOr(auxvec4s, nv) || !emptyOr(pointareas, nv) ||
        !emptyOr(vertexneighbors, nv) || !emptyOr(vertexfaces, nv))
        return false;
    const std::size_t nf = faces.size();
    const int inf = static_cast<int>(nf);
    if (!listsInRange(vertexneighbors, 0, inv) || !listsInRange(vertexfaces, 0, inf))
        return false;
    // Without faces, adjacency and corner areas must be empty too. The other per-face arrays are
    // compared only when faces exist.
    if (nf == 0)
        return acrossfaces.empty() && facecornerareas.empty();
    if (!emptyOr(texfaces, nf) || !emptyOr(facematerials, nf) || !emptyOr(normalfaces, nf) ||
        !emptyOr(facecornerareas, nf) || !emptyOr(acrossfaces, nf))
        return false;
    // -1 is allowed here as well and means that no face lies across that edge.
    for (const auto& a : acrossfaces)
        for (int k = 0; k < 3; ++k)
            if (a[k] < -1 || a[k] >= inf)
                return false;
    return true;
}

// Rejects NaN and both infinities. A mesh without vertices passes.
bool TriMesh::hasFiniteVertices() const {
    return std::all_of(vertices.begin(), vertices.end(), [](const Vec<3, float>& p) {
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    });
}

} // namespace trimesh
