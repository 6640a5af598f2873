// The stand-in shell: the surface and its inward offset along vertex normals.
#include "voxkit/HollowMesh.h"

#include <trimesh/TriMesh.h>

#include <atomic>
#include <cmath>
#include <memory>

namespace voxkit {

namespace {

// Calls left until the injected failure; 0 none pending.
std::atomic<int>& failureCountdown() {
    static std::atomic<int> countdown{0};
    return countdown;
}

bool injectedFailure() {
    int left = failureCountdown().load();
    while (left > 0 && !failureCountdown().compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

bool hollowable(const trimesh::TriMesh* mesh) {
    if (mesh == nullptr || mesh->faces.empty())
        return false;
    const int count = int(mesh->vertices.size());
    for (const trimesh::TriMesh::Face& face : mesh->faces)
        for (int k = 0; k < 3; ++k)
            if (face[k] < 0 || face[k] >= count)
                return false;
    return true;
}

} // namespace

trimesh::TriMesh* hollowMeshAndFill(trimesh::TriMesh* mesh, const HollowingParameter& parameter,
                                    wqglobal::Tracer* tracer) {
    // Every call counts towards the injected failure, also one that fails anyway.
    const bool failNow = injectedFailure();
    if (failNow || !hollowable(mesh) || !std::isfinite(parameter.thickness) ||
        parameter.thickness <= 0.0 || (tracer != nullptr && tracer->interrupt()))
        return nullptr;

    auto shell = std::make_unique<trimesh::TriMesh>();
    shell->vertices = mesh->vertices;
    shell->faces = mesh->faces;
    shell->computeNormals(true);
    if (tracer != nullptr)
        tracer->progress(0.5f);

    const std::size_t outerVertices = shell->vertices.size();
    const float wall = float(parameter.thickness);
    shell->vertices.reserve(2 * outerVertices);
    for (std::size_t i = 0; i < outerVertices; ++i)
        shell->vertices.push_back(shell->vertices[i] - shell->normals[i] * wall);
    const std::size_t outerFaces = shell->faces.size();
    const int shift = int(outerVertices);
    shell->faces.reserve(2 * outerFaces);
    for (std::size_t i = 0; i < outerFaces; ++i) {
        const trimesh::TriMesh::Face f = shell->faces[i];
        shell->faces.emplace_back(f[0] + shift, f[2] + shift, f[1] + shift);
    }
    // The normals were the outer surface's only: the host computes them anew.
    shell->normals.clear();
    shell->computeBoundingBox();
    if (tracer != nullptr)
        tracer->progress(1.0f);
    return shell.release();
}

void injectFailureAtCall(int call) {
    failureCountdown().store(call > 0 ? call : 0);
}

} // namespace voxkit
