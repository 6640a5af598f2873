/*
 * Sums signed tetrahedron volumes over chosen faces or over a whole mesh. The total-volume call
 * merely builds the list of all face indices and passes it on, so the checks and the arithmetic
 * live in getMeshVolume. The point cloud call prepares the box and the adjacency on the mesh
 * itself and, when the shared debug flag is set, dumps the mesh and one height slice to files.
 */
#include "facetweave/MeshVolume.h"

#include "facetweave/MeshCheck.h"
#include "scrivo/KVLog.h"

#include <algorithm>
#include <atomic>
#include <numeric>

namespace facetweave {
namespace {

// Atomic, so the flag can be switched while another thread is reading it.
std::atomic<bool> debugFiles{false};

// Vertices binned into 100 height slices; the faces of the eleventh slice's
// vertices are copied unwelded into a mesh for inspection.
void writeDebugSlice(trimesh::TriMesh& m) {
    const float zmin = m.bbox.min[2];
    const float height = m.bbox.max[2] - zmin;
    std::vector<std::vector<int>> bins(100);
    for (int v = 0; v < static_cast<int>(m.vertices.size()); ++v) {
        // A flat mesh puts every vertex in the first slice.
        int bin =
            height > 0.0f ? static_cast<int>((m.vertices[v][2] - zmin) / (height / 100.0f)) : 0;
        // With zmin 0 and height 50 a slice is 0.5 high, so z = 5.2 falls in bin 10. The top
        // vertex gives 100 and is clamped into bin 99.
        bins[std::min(std::max(bin, 0), 99)].push_back(v);
    }
    trimesh::TriMesh slice;
    for (int v : bins[10]) {
        if (static_cast<std::size_t>(v) >= m.vertexfaces.size())
            continue;
        // A face with two or three vertices in the slice is copied once for each of them.
        for (int f : m.vertexfaces[v]) {
            int base = static_cast<int>(slice.vertices.size());
            for (int k = 0; k < 3; ++k)
                slice.vertices.push_back(m.vertices[m.faces[f][k]]);
            slice.faces.emplace_back(base, base + 1, base + 2);
        }
    }
    // The relative name puts the file in the current directory. If the slice caught no face,
    // saveToFile logs an error and writes nothing.
    slice.saveToFile("savenewmesh.ply");
}

} // namespace

void setVolumeDebugFiles(bool enable) {
    debugFiles = enable;
}

// The result is signed and depends on winding. It is the enclosed volume only for a closed set of
// faces wound the same way; for an open patch it also depends on where the origin lies. A return
// of 0 also stands for an empty list or a failed check.
float getMeshVolume(trimesh::TriMesh* mesh, const std::vector<int>& faces) {
    if (faces.empty() || !checkMesh(mesh, "facetweave::getMeshVolume"))
        return 0.0f;
    const int nf = static_cast<int>(mesh->faces.size());
    // All indices are checked before summing, so one bad index gives 0 rather than a partial sum.
    for (int f : faces) {
        if (f < 0 || f >= nf) {
            scrivo::KVLog::Instance().warn("facetweave::getMeshVolume : face {} out of range.", f);
            return 0.0f;
        }
    }
    float sum = 0.0f;
    for (int f : faces) {
        const auto& p0 = mesh->vertices[mesh->faces[f][0]];
        const auto& p1 = mesh->vertices[mesh->faces[f][1]];
        const auto& p2 = mesh->vertices[mesh->faces[f][2]];
        // One sixth of the determinant of the three corners, the volume of the tetrahedron they
        // form with the origin. Corners (1,0,0), (0,1,0), (0,0,1) give 1/6; swapping two of them
        // gives -1/6.
        sum += (p0[2] * (p1[0] * p2[1] - p1[1] * p2[0]) + p1[2] * (p0[1] * p2[0] - p0[0] * p2[1]) +
                p2[2] * (p0[0] * p1[1] - p0[1] * p1[0])) /
               6.0f;
    }
    return sum;
}

float getMeshTotalVolume(trimesh::TriMesh* mesh) {
    // Needed here because the face count is read before getMeshVolume makes its own check.
    if (!mesh)
        return 0.0f;
    std::vector<int> all(mesh->faces.size());
    std::iota(all.begin(), all.end(), 0);
    return getMeshVolume(mesh, all);
}

float getPointCloudVolume(trimesh::TriMesh* mesh, const std::vector<int>& /*unused*/) {
    if (!checkMesh(mesh, "facetweave::getPointCloudVolume"))
        return 0.0f;
    // Read once, so both dumps follow the same setting even if the flag changes meanwhile.
    const bool debug = debugFiles;
    if (debug)
        mesh->saveToFile("ori.ply");
    mesh->computeBoundingBox();
    mesh->buildVertexNeighbors();
    // writeDebugSlice reads the box and this face map, so both must be built before it runs.
    mesh->buildVertexFaceMap();
    if (debug && mesh->bbox.valid)
        writeDebugSlice(*mesh);
    return 0.0f;
}

} // namespace facetweave
