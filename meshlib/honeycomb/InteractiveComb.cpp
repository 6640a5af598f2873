// The interactive comb: largest flat region of a host mesh and its flattening.
#include "facetweave/InteractiveComb.h"

#include "facetweave/MeshCheck.h"
#include "facetweave/MeshEdgeTables.h"
#include "facetweave/Rotation.h"
#include "meshlib/honeycomb/CombPipeline.h"
#include "msbase/FaceNormal.h"
#include "trimesh/Transform.h"
#include "trimesh/XForm.h"

namespace facetweave {

struct InteractiveCombImpl {
    std::shared_ptr<trimesh::TriMesh> mesh;
    InteractiveCombDebugger* debugger = nullptr;
    // The last alignment applied to the working copy (rotation, then
    // translation).
    trimesh::XForm<double> transform;
};

namespace {

// The largest planar region of mesh, from normals and areas computed now:
// the host may have edited the mesh since the last call.
std::vector<int> largestRegion(trimesh::TriMesh& mesh, std::vector<trimesh::vec3>& normals,
                               std::vector<float>& areas) {
    std::vector<int> region;
    if (mesh.faces.empty()) {
        return region;
    }
    msbase::getFaceNormal(&mesh, normals, &areas);
    mesh.acrossfaces.clear();
    mesh.buildAcrossEdgeMap();
    largestSmoothRegion(&mesh, normals, areas, 0.95f, region);
    return region;
}

} // namespace

InteractiveComb::InteractiveComb(std::shared_ptr<trimesh::TriMesh> mesh)
    : impl_(std::make_shared<InteractiveCombImpl>()) {
    impl_->mesh = std::move(mesh);
}

InteractiveComb::~InteractiveComb() = default;

std::vector<int> InteractiveComb::checkLagestPlaner() {
    if (!checkMesh(impl_->mesh.get(), "facetweave::InteractiveComb::checkLagestPlaner")) {
        return {};
    }
    trimesh::TriMesh work;
    work.vertices = impl_->mesh->vertices;
    work.faces = impl_->mesh->faces;
    std::vector<trimesh::vec3> normals;
    std::vector<float> areas;
    return largestRegion(work, normals, areas);
}

std::shared_ptr<trimesh::TriMesh> InteractiveComb::generate(const CombParam& param,
                                                            wqglobal::Tracer* /*tracer*/) {
    const CombContext context = combContextFrom(param);
    if (context.mode != 0 ||
        !checkMesh(impl_->mesh.get(), "facetweave::InteractiveComb::generate") ||
        impl_->mesh->faces.empty()) {
        return nullptr;
    }
    // The host keeps drawing its mesh: work on a copy of it.
    trimesh::TriMesh work;
    work.vertices = impl_->mesh->vertices;
    work.faces = impl_->mesh->faces;
    std::vector<trimesh::vec3> normals;
    std::vector<float> areas;
    CombWork comb;
    comb.regionFaces = largestRegion(work, normals, areas);
    const trimesh::vec3 n = weightedNormal(comb.regionFaces, normals, areas);

    const trimesh::XForm<double> rotation = rotationBetween(n, trimesh::vec3(0.0f, 0.0f, -1.0f));
    trimesh::transformMesh(&work, rotation);
    work.bbox.valid = false;
    work.computeBoundingBox();
    // As on the request road: the region's own lowest corner goes onto z = 0.
    const trimesh::vec3 low = work.bbox.min;
    const float regionLow = comb.regionFaces.empty()
                                ? low[2]
                                : lowestCorner(work.vertices, work.faces, comb.regionFaces);
    const trimesh::XForm<double> shift =
        trimesh::XForm<double>::trans(-low[0], -low[1], -regionLow);
    trimesh::transformMesh(&work, shift);
    impl_->transform = shift * rotation;
    if (!flattenWithoutNewCrossings(work.vertices, work.faces, comb.regionFaces)) {
        return nullptr;
    }
    work.bbox.valid = false;
    work.computeBoundingBox();

    std::vector<char> inRegion(work.faces.size(), 0);
    for (int f : comb.regionFaces) {
        inRegion[f] = 1;
    }
    for (int f = 0; f < static_cast<int>(work.faces.size()); ++f) {
        if (!inRegion[f]) {
            comb.otherFaces.push_back(f);
        }
    }
    std::shared_ptr<trimesh::TriMesh> shell = buildColumns(work, context, comb);
    mergeShell(work, *shell, comb.regionFaces);
    if (!closedAndConsistentlyWound(*shell)) {
        return nullptr;
    }
    trimesh::transformMesh(shell.get(), trimesh::inverseOf(impl_->transform));
    return shell;
}

void InteractiveComb::setDebugger(InteractiveCombDebugger* debugger) {
    impl_->debugger = debugger;
}

} // namespace facetweave
