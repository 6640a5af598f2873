// The letter road's camera, its matrices and the repeat check.
#include "facetweave/LetterCamera.h"

#include <Eigen/LU>
#include <cmath>

#include "facetweave/EmbedPolylines.h"

namespace facetweave {

namespace {

// Turns the caller's camera into view and projection matrices, carries meshes to device
// coordinates and back, and remembers the last request to recognise a repeat. A request goes
// through workFromCamera, then letterRequestRepeats, then computeFrame, and only then
// cameraMatrices, which reads the axes computeFrame fills in. The repeat check shares one static
// cache across calls and may also empty the embedded point flags, so it relies on the lock its
// caller holds.
trimesh::vec3 unitOrZ(trimesh::vec3 v) {
    return trimesh::normalize(v);
}

trimesh::vec3 carry(const Eigen::Matrix4f& m, const trimesh::vec3& v) {
    // The divide by r[3] is the perspective divide; a point with r[3] of zero, in the plane of the
    // eye, has no finite image.
    const Eigen::Vector4f r = m * Eigen::Vector4f(v[0], v[1], v[2], 1.0f);
    return trimesh::vec3(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
}

void carryMesh(trimesh::TriMesh* mesh, const Eigen::Matrix4f& m) {
    if (mesh == nullptr) {
        return;
    }
    for (trimesh::vec3& v : mesh->vertices) {
        v = carry(m, v);
    }
    mesh->bbox.min = carry(m, mesh->bbox.min);
    mesh->bbox.max = carry(m, mesh->bbox.max);
}

Eigen::Matrix4f inverseOfProduct(const Eigen::Matrix4f& view, const Eigen::Matrix4f& projection) {
    const Eigen::Matrix4f viewInverse = view.inverse();
    const Eigen::Matrix4f projectionInverse = projection.inverse();
    // The inverse of projection * view is the two inverses in swapped order.
    return viewInverse * projectionInverse;
}

// What the last processed request looked like. A mesh is known only by its two counts and first
// two vertices, not by its full contents.
struct ChangeCache {
    CameraWork camera;
    int vertexCount = 0;
    int faceCount = 0;
    bool countsSet = false;
    trimesh::vec3 v0;
    trimesh::vec3 v1;
};

ChangeCache& changeCache() {
    static ChangeCache cache;
    return cache;
}

// Lets meshes with fewer than two vertices be compared without reading past the end.
trimesh::vec3 vertexOrZero(const trimesh::TriMesh& mesh, std::size_t i) {
    return i < mesh.vertices.size() ? mesh.vertices[i] : trimesh::vec3();
}

} // namespace

CameraWork workFromCamera(const SimpleCamera& camera) {
    CameraWork w;
    w.n = camera.n;
    w.f = camera.f;
    w.fov = camera.fov;
    w.aspect = camera.aspect;
    w.eye = camera.pos;
    w.center = camera.center;
    w.up = camera.up;
    return w;
}

// dir must come first because right is built from it. cameraMatrices expects all three axes to be
// filled in.
void computeFrame(CameraWork& work) {
    work.dir = unitOrZ(work.center - work.eye);
    work.right = unitOrZ(trimesh::cross(work.dir, work.up));
    work.up = unitOrZ(work.up);
}

// Scalars may differ by just under 1e-6, but the vectors must match by their own equality.
// letterRequestRepeats compares cameras before computeFrame has run, so up is still the caller's
// raw vector there.
bool sameCamera(const CameraWork& a, const CameraWork& b) {
    const auto near = [](float x, float y) { return std::abs(x - y) < 1e-6f; };
    if (!near(a.n, b.n) || !near(a.f, b.f) || !near(a.fov, b.fov) || !near(a.aspect, b.aspect)) {
        return false;
    }
    for (std::size_t i = 0; i < a.reserved.size(); ++i) {
        if (!near(a.reserved[i], b.reserved[i])) {
            return false;
        }
    }
    return a.eye == b.eye && a.center == b.center && a.right == b.right && a.up == b.up &&
           a.dir == b.dir;
}

void cameraMatrices(const CameraWork& camera, Eigen::Matrix4f& view, Eigen::Matrix4f& projection) {
    const trimesh::vec3& r = camera.right;
    const trimesh::vec3& u = camera.up;
    const trimesh::vec3& d = camera.dir;
    const trimesh::vec3& e = camera.eye;
    // The rows are right, up and minus dir, so the camera looks down its negative z axis.
    view << r[0], r[1], r[2], -trimesh::dot(r, e), //
        u[0], u[1], u[2], -trimesh::dot(u, e),     //
        -d[0], -d[1], -d[2], trimesh::dot(d, e),   //
        0.0f, 0.0f, 0.0f, 1.0f;
    // fov is the full vertical angle in degrees. With fov 90 and aspect 2, phi is 1, so x is
    // scaled by 0.5 and y by 1.
    const float phi = std::tan(camera.fov * float(M_PI) * 0.5f / 180.0f);
    const float n = camera.n;
    const float f = camera.f;
    projection.setZero();
    projection(0, 0) = 1.0f / (phi * camera.aspect);
    projection(1, 1) = 1.0f / phi;
    // Maps depth n to -1 and f to 1, so the two must differ. With n = 1 and f = 3 the entries are
    // -2 and -3: z = -1 gives (2 - 3) / 1 = -1, and z = -3 gives (6 - 3) / 3 = 1.
    projection(2, 2) = -(f + n) / (f - n);
    projection(2, 3) = -2.0f * n * f / (f - n);
    projection(3, 2) = -1.0f;
}

void projectMesh(trimesh::TriMesh* mesh, const Eigen::Matrix4f& view,
                 const Eigen::Matrix4f& projection) {
    carryMesh(mesh, projection * view);
}

void unprojectMesh(trimesh::TriMesh* mesh, const Eigen::Matrix4f& view,
                   const Eigen::Matrix4f& projection) {
    carryMesh(mesh, inverseOfProduct(view, projection));
}

// Moves the input's vertices as well as those the cut added. letterOnMesh saves the device
// positions of the cut beforehand and later replaces these rounded results where it has better
// ones.
void unprojectEditableMesh(MMeshT& mesh, const Eigen::Matrix4f& view,
                           const Eigen::Matrix4f& projection) {
    const Eigen::Matrix4f back = inverseOfProduct(view, projection);
    for (MMeshVertex& v : mesh.vertices) {
        if ((v.flags & MMeshT::kDeleted) == 0) {
            v.position = carry(back, v.position);
        }
    }
}

bool letterRequestRepeats(const CameraWork& work, const trimesh::TriMesh& mesh) {
    ChangeCache& cache = changeCache();
    // Seeding the counts from the first mesh makes them equal below, so a first request cannot
    // count as a repeat.
    if (!cache.countsSet) {
        cache.vertexCount = static_cast<int>(mesh.vertices.size());
        cache.faceCount = static_cast<int>(mesh.faces.size());
        cache.countsSet = true;
    }
    const bool cameraSame = sameCamera(work, cache.camera);
    const int vertices = static_cast<int>(mesh.vertices.size());
    const int faces = static_cast<int>(mesh.faces.size());
    const bool firstTwoSame =
        vertexOrZero(mesh, 0) == cache.v0 && vertexOrZero(mesh, 1) == cache.v1;
    const bool meshSame = firstTwoSame && vertices == cache.vertexCount && faces == cache.faceCount;
    // A new camera or the same mesh again starts with no point placed. Another mesh under the same
    // camera keeps the flags, which lets a group share them.
    if (!cameraSame || meshSame) {
        embeddedPointFlags().clear();
    }
    // Both counts must differ. After a request with 100 vertices and 200 faces, a mesh of 140 and
    // 280 with the same first two vertices is a repeat, but one of 140 and 200 is processed. A
    // repeat leaves the cache as it was.
    if (cameraSame && firstTwoSame && vertices != cache.vertexCount && faces != cache.faceCount) {
        return true;
    }
    cache.camera = work;
    cache.vertexCount = vertices;
    cache.faceCount = faces;
    cache.v0 = vertexOrZero(mesh, 0);
    cache.v1 = vertexOrZero(mesh, 1);
    return false;
}

void resetLetterChangeCache() {
    changeCache() = ChangeCache{};
}

} // namespace facetweave
