/*
 * Computes face normals from the cross product of two edges, for a single face or for the whole
 * mesh. Both forms check face and corner indices first, and log a warning instead of computing
 * when the check fails.
 */
#include "msbase/FaceNormal.h"

#include "scrivo/KVLog.h"

namespace msbase {
namespace {

const char* const kErrorInput = "msbase::getFaceNormal : error input.";

// The length is twice the face's area and the direction follows the corner order; a degenerate
// face gives zero.
trimesh::Vec<3, float> rawNormal(const trimesh::TriMesh& m, int face) {
    const auto& f = m.faces[face];
    const auto& p0 = m.vertices[f[0]];
    return trimesh::cross(m.vertices[f[1]] - p0, m.vertices[f[2]] - p0);
}

bool faceUsable(const trimesh::TriMesh& m, int face) {
    if (face < 0 || face >= static_cast<int>(m.faces.size()))
        return false;
    const int nv = static_cast<int>(m.vertices.size());
    for (int k = 0; k < 3; ++k)
        if (m.faces[face][k] < 0 || m.faces[face][k] >= nv)
            return false;
    return true;
}

} // namespace

trimesh::Vec<3, float> getFaceNormal(trimesh::TriMesh* mesh, int face, bool normalize) {
    if (!mesh || !faceUsable(*mesh, face)) {
        scrivo::KVLog::Instance().warn(kErrorInput);
        return trimesh::Vec<3, float>();
    }
    trimesh::Vec<3, float> n = rawNormal(*mesh, face);
    if (normalize)
        trimesh::normalize(n);
    return n;
}

void getFaceNormal(trimesh::TriMesh* mesh, std::vector<trimesh::Vec<3, float>>& normals,
                   std::vector<float>* areas) {
    if (!mesh || mesh->faces.empty()) {
        scrivo::KVLog::Instance().warn(kErrorInput);
        return;
    }
    const int nf = static_cast<int>(mesh->faces.size());
    // Checking every face up front means a bad one leaves normals and areas untouched.
    for (int i = 0; i < nf; ++i) {
        if (!faceUsable(*mesh, i)) {
            scrivo::KVLog::Instance().warn(kErrorInput);
            return;
        }
    }
    normals.resize(nf);
    for (int i = 0; i < nf; ++i)
        normals[i] = rawNormal(*mesh, i);
    // Areas must be taken before normalizing erases the lengths: corners (0,0,0), (2,0,0), (0,3,0)
    // give (0,0,6), so 3.
    if (areas) {
        areas->resize(nf, 0.0f);
        for (int i = 0; i < nf; ++i)
            (*areas)[i] = 0.5f * trimesh::len(normals[i]);
    }
    for (auto& n : normals)
        trimesh::normalize(n);
}

} // namespace msbase
