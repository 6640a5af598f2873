/*
 * Builds lookup tables over a triangle mesh: the faces around each vertex, the neighbour across
 * each face edge, and each face's lowest and highest z. The vertex lists are filled first because
 * the neighbour search intersects them. Heights can later be replaced by those of a layer mesh.
 * Both source meshes are held by pointer, not copied.
 */
#include "facetweave/FaceTopology.h"

#include "facetweave/MeshCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace facetweave {

namespace {

// z * 1000 rounded half away from zero, clamped into 32 bits.
std::int32_t thousandths(float z) {
    // The cast truncates, so the half is added away from zero: -0.0016 gives -1.6 - 0.5 = -2.1,
    // then -2.
    const float s = z * 1000.0f + (z < 0.0f ? -0.5f : 0.5f);
    // Casting an out-of-range float is undefined, hence the clamps. The negated test also sends
    // NaN to the minimum.
    if (!(s > -2147483648.0f)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (!(s < 2147483648.0f)) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(s);
}

bool listed(const std::vector<int>& list, int f) {
    return std::find(list.begin(), list.end(), f) != list.end();
}

} // namespace

void FaceTopology::clear() {
    faces.clear();
    vertex_faces.clear();
    face_heights.clear();
    mesh = nullptr;
    layer_mesh = nullptr;
}

bool FaceTopology::build(const trimesh::TriMesh* source) {
    mesh = source;
    faces.clear();
    face_heights.clear();
    // Emptying the inner lists one by one keeps their storage for the next build.
    for (auto& list : vertex_faces) {
        list.clear();
    }
    if (!checkMesh(source, "facetweave::FaceTopology::build")) {
        vertex_faces.clear();
        mesh = nullptr;
        return false;
    }
    const std::size_t vertexCount = source->vertices.size();
    vertex_faces.resize(vertexCount);
    for (std::size_t f = 0; f < source->faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            vertex_faces[source->faces[f][k]].push_back(static_cast<int>(f));
        }
    }
    faces.resize(source->faces.size());
    face_heights.resize(source->faces.size());
    for (std::size_t f = 0; f < source->faces.size(); ++f) {
        TopologyFace& face = faces[f];
        std::int32_t lo = std::numeric_limits<std::int32_t>::max();
        std::int32_t hi = std::numeric_limits<std::int32_t>::min();
        for (int k = 0; k < 3; ++k) {
            face.vertices[k] = source->faces[f][k];
            const std::int32_t h = thousandths(source->vertices[face.vertices[k]][2]);
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
        face_heights[f] = {lo, hi};
        for (int k = 0; k < 3; ++k) {
            const int a = face.vertices[k];
            const int b = face.vertices[(k + 1) % 3];
            // Edge k runs from corner k to the next one. The lowest-numbered other face holding
            // both ends wins, whatever its winding: if faces 0, 4 and 7 share an edge, 0 gets 4
            // while 4 and 7 get 0. Without a match the entry keeps its initial value.
            for (int g : vertex_faces[a]) {
                if (g != static_cast<int>(f) && listed(vertex_faces[b], g)) {
                    face.neighbours[k] = g;
                    break;
                }
            }
        }
    }
    return true;
}

// Replaces the heights from build with the layer mesh's own z values, unscaled and in 64 bits; the
// other tables stay. Null leaves the heights empty.
void FaceTopology::buildHeights(const MeshObject* layerMesh) {
    layer_mesh = layerMesh;
    face_heights.clear();
    if (layerMesh == nullptr) {
        return;
    }
    face_heights.reserve(layerMesh->faces.size());
    for (const MeshFace& f : layerMesh->faces) {
        std::int64_t lo = std::numeric_limits<std::int64_t>::max();
        std::int64_t hi = std::numeric_limits<std::int64_t>::min();
        for (int v : f.vertices) {
            const std::int64_t z = layerMesh->vertices[v].p.z;
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
        face_heights.emplace_back(lo, hi);
    }
}

} // namespace facetweave
