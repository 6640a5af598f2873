#pragma once
// The view camera of the letter road: the host's camera record, the work
// record built from it, the matrices into normalized device coordinates, the
// moving of meshes into that space and back, and the check that tells a new
// request from a repeat of the previous one.

#include <Eigen/Core>
#include <array>

#include "facetweave/MMeshT.h"
#include "trimesh/TriMesh.h"
#include "trimesh/Vec.h"

namespace facetweave {

// The host's camera: far and near distance, vertical field of view in
// degrees, width / height, eye, point looked at and up direction.
struct SimpleCamera {
    float f = 0.0f;
    float n = 0.0f;
    float fov = 0.0f;
    float aspect = 0.0f;
    trimesh::vec3 pos;
    trimesh::vec3 center;
    trimesh::vec3 up;
};

// Work record of one request; right and dir stay 0 until computeFrame.
struct CameraWork {
    float n = 0.0f;
    float f = 0.0f;
    std::array<float, 4> reserved{0.0f, 0.0f, 0.0f, 0.0f};
    float fov = 0.0f;
    float aspect = 0.0f;
    trimesh::vec3 eye;
    trimesh::vec3 center;
    trimesh::vec3 right;
    trimesh::vec3 up;
    trimesh::vec3 dir;
};

CameraWork workFromCamera(const SimpleCamera& camera);

// dir = normalize(center - eye), right = normalize(dir x up), up normalized
// only; a zero vector normalizes to (0, 0, 1).
void computeFrame(CameraWork& work);

// Same camera: n, f, reserved, fov and aspect within 1e-6, the rest exact.
bool sameCamera(const CameraWork& a, const CameraWork& b);

// Look-at view matrix and perspective projection (no checks: a zero field of
// view or n == f gives non-finite entries).
void cameraMatrices(const CameraWork& camera, Eigen::Matrix4f& view, Eigen::Matrix4f& projection);

// Moves vertices and the box corners into clip space (P V v, divided by w);
// the box is carried, not recomputed.
void projectMesh(trimesh::TriMesh* mesh, const Eigen::Matrix4f& view,
                 const Eigen::Matrix4f& projection);
// Back from clip space with V^-1 P^-1.
void unprojectMesh(trimesh::TriMesh* mesh, const Eigen::Matrix4f& view,
                   const Eigen::Matrix4f& projection);
// As unprojectMesh for the live vertices of an editable mesh.
void unprojectEditableMesh(MMeshT& mesh, const Eigen::Matrix4f& view,
                           const Eigen::Matrix4f& projection);

// The change check of a request (work before computeFrame; mesh with a
// face): true when it repeats the previous request, i.e. the same camera on
// the mesh that request produced (same vertices 0 and 1, more vertices and
// faces). Clears embeddedPointFlags() when the camera changed or the same
// mesh comes again; otherwise caches this request. Run under
// letterStateMutex().
bool letterRequestRepeats(const CameraWork& work, const trimesh::TriMesh& mesh);

// Forgets the cached request (for tests and a fresh session).
void resetLetterChangeCache();

} // namespace facetweave
