/*
 * Merges vertices that coincide, exactly or within a tolerance, and renumbers the faces to match.
 * Both entry points check the mesh, let weldPass build the old-to-new maps without touching
 * vertices or faces, and only then let applyWeld rewrite the mesh, so a cancelled pass leaves the
 * geometry as it was. The tolerant entry point goes on to remove the faces that collapsed and the
 * vertices no face uses any more.
 */
#include "msbase/Weld.h"

#include "facetweave/MeshCheck.h"
#include "meshlib/mesh/WeldTable.h"
#include "msbase/TraceMessage.h"
#include "scrivo/KVLog.h"
#include "wqglobal/Tracer.h"

#include <algorithm>
#include <cmath>

namespace msbase {

using trimesh::TriMesh;
using V3 = trimesh::Vec<3, float>;

// Picks the factor for the lookup keys; the test for large meshes comes first. Extents 2000, 1, 1
// give 100 / 2000 = 0.05, while 50, 20, 5 give 100 / 5 = 20. A flat mesh with no side above 1000
// has a smallest extent of 0 and stays unscaled.
bool computeWeldScale(TriMesh* mesh, float& scale) {
    scale = 1.0f;
    if (!mesh)
        return false;
    mesh->computeBoundingBox();
    V3 ext;
    if (mesh->bbox.valid)
        ext = mesh->bbox.max - mesh->bbox.min;
    const float largest = std::max({ext[0], ext[1], ext[2]});
    const float smallest = std::min({ext[0], ext[1], ext[2]});
    if (largest > 1000.0f) {
        scale = 100.0f / largest;
        return true;
    }
    if (smallest > 0.00001f && smallest < 10.0f) {
        scale = 100.0f / smallest;
        return true;
    }
    return false;
}

namespace {

template <class T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

// Keeps, for each new vertex, the entry of the old vertex that created it.
template <class T>
void gather(std::vector<T>& v, const std::vector<int>& firsts) {
    if (v.empty())
        return;
    std::vector<T> out(firsts.size());
    for (std::size_t k = 0; k < firsts.size(); ++k)
        out[k] = v[firsts[k]];
    v.swap(out);
}

// Vertices A, B, A, C give remap 0, 1, 0, 2 and firsts 0, 1, 3, so a face 2, 1, 3 becomes 0, 1, 2.
struct WeldResult {
    std::vector<int> remap;  // old vertex -> new vertex
    std::vector<int> firsts; // new vertex -> first old vertex
};

// One pass over the vertices with one table lookup each. The weld scale is
// applied to the lookup keys only, so the mesh keeps its exact coordinates.
// `tolerance` <= 0 asks for exact equality. False when the tracer cancels.
bool weldPass(TriMesh& m, wqglobal::Tracer* tracer, float ratio, float tolerance, const char* name,
              WeldResult& out) {
    float s = 1.0f;
    const bool scaled = computeWeldScale(&m, s);
    const int nv = static_cast<int>(m.vertices.size());
    // The ratio only sets the starting size, since the table grows on demand; in an exact weld a
    // low ratio costs regrowth but does not change the result.
    WeldTable table(static_cast<std::size_t>(std::max(0.0f, ratio) * nv) + 1);
    out.remap.assign(nv, -1);
    out.firsts.clear();
    out.firsts.reserve(table.size());
    traceMessage(tracer, "%s %d", name, nv);
    const int step = nv / 20 > 0 ? nv / 20 : nv;
    const bool exact = tolerance <= 0.0f;
    for (int i = 0; i < nv; ++i) {
        V3 key = m.vertices[i];
        if (scaled)
            for (int a = 0; a < 3; ++a)
                key[a] = static_cast<float>(static_cast<double>(s) * key[a]);
        int found;
        std::uint64_t h;
        if (exact) {
            h = WeldTable::hash(key);
            found = table.find(h, [&](const V3& k) { return k == key; });
        } else {
            V3 cell;
            for (int a = 0; a < 3; ++a)
                cell[a] = std::round(key[a] / tolerance) * tolerance;
            // Near points are looked up by grid cell but accepted by distance to the stored key,
            // measured in scaled units: at scale 20, a tolerance of 0.1 is 0.005 in mesh units.
            h = WeldTable::hash(cell);
            found = table.find(h, [&](const V3& k) { return trimesh::dist(k, key) <= tolerance; });
        }
        if (found < 0) {
            // Table entries and firsts grow together, so the index from insert is also the
            // position in firsts.
            found = table.insert(key, h);
            out.firsts.push_back(i);
        }
        out.remap[i] = found;
        if (tracer && i % step == 1) {
            traceMessage(tracer, "%s %i", name, i);
            tracer->progress(static_cast<float>(i) / nv);
            if (tracer->interrupt()) {
                traceMessage(tracer, "%s over %d", name, table.size());
                return false;
            }
        }
    }
    traceMessage(tracer, "%s over %d", name, table.size());
    return true;
}

// Replaces the vertices by the welded ones and renumbers the faces. Carried
// per-vertex data follows the first vertex of each group; adjacency and
// areas are dropped since they describe the old vertices, and so are the
// triangle strips (the faces are kept, welded), which the log says.
void applyWeld(TriMesh& m, const WeldResult& w, const char* name) {
    gather(m.vertices, w.firsts);
    gather(m.colors, w.firsts);
    gather(m.confidences, w.firsts);
    gather(m.normals, w.firsts);
    gather(m.auxdirs1, w.firsts);
    gather(m.auxdirs2, w.firsts);
    gather(m.auxscalars1, w.firsts);
    gather(m.auxscalars2, w.firsts);
    gather(m.auxvec4s, w.firsts);
    for (auto& f : m.faces)
        for (int k = 0; k < 3; ++k)
            f[k] = w.remap[f[k]];
    // Negative grid entries name no vertex and stay as they are.
    for (int& g : m.rangegrid)
        if (g >= 0)
            g = w.remap[g];
    if (!m.tristrips.empty()) {
        scrivo::KVLog::Instance().info(
            "{} : triangle strips dropped; the welded faces stand for them.", name);
        release(m.tristrips);
    }
    release(m.vertexfaces);
    release(m.vertexneighbors);
    release(m.acrossfaces);
    release(m.pointareas);
    release(m.facecornerareas);
    m.bsphere.valid = false;
}

bool usable(TriMesh* mesh, const char* name) {
    if (!facetweave::checkMesh(mesh, name))
        return false;
    return !mesh->vertices.empty() && !mesh->faces.empty();
}

} // namespace

bool dumplicateMesh(TriMesh* mesh, wqglobal::Tracer* tracer, float ratio) {
    if (!usable(mesh, "dumplicateMesh"))
        return false;
    WeldResult w;
    if (!weldPass(*mesh, tracer, ratio, 0.0f, "dumplicateMesh", w))
        return false;
    applyWeld(*mesh, w, "dumplicateMesh");
    // Welding keeps the face count, so marks with one entry per face still line up; marks of
    // another length are dropped.
    if (mesh->vertexmarks.size() != mesh->faces.size())
        release(mesh->vertexmarks);
    mesh->bbox.valid = false;
    mesh->computeBoundingBox();
    return true;
}

bool mergeNearPoints(TriMesh* mesh, wqglobal::Tracer* tracer, float tolerance) {
    // Written as a negation so that NaN is refused as well; in weldPass a tolerance of zero or
    // less would mean exact equality.
    if (!(tolerance > 0.0f)) {
        scrivo::KVLog::Instance().warn("mergeNearPoints : tolerance {} is not positive.",
                                       tolerance);
        return false;
    }
    if (!usable(mesh, "mergeNearPoints"))
        return false;
    WeldResult w;
    if (!weldPass(*mesh, tracer, 0.3f, tolerance, "mergeNearPoints", w))
        return false;
    applyWeld(*mesh, w, "mergeNearPoints");
    release(mesh->vertexmarks);
    std::vector<bool> collapsed(mesh->faces.size(), false);
    for (std::size_t i = 0; i < mesh->faces.size(); ++i) {
        const auto& f = mesh->faces[i];
        // Two corners welded into one vertex leave a face without area.
        collapsed[i] = f[0] == f[1] || f[1] == f[2] || f[2] == f[0];
    }
    mesh->bbox.valid = false;
    mesh->removeFaces(collapsed);
    // Runs after removeFaces, because the removed faces may have been the last users of a vertex.
    mesh->removeOrphanVertices();
    release(mesh->vertexmarks);
    mesh->bbox.valid = false;
    mesh->computeBoundingBox();
    return true;
}

} // namespace msbase
