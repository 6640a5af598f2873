/*
 * Gathers the painted triangles of all volumes into one enforcer and one blocker mesh, both in the
 * object's centred frame, and answers proximity queries through a box tree over each. The trees
 * belong to the finished meshes, so collection must come before any query and the meshes must stay
 * unchanged afterwards.
 */
#include "engine/seam/PaintedSeamMeshes.hpp"

#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/Transformation.hpp"
#include "engine/print/PrintObject.hpp"

#include <scrivo/KVLog.h>

namespace Plyvex {

namespace {

// The emptiness test answers before the tree is consulted. The search works on squared distances,
// so a radius of 0.5 is passed on as 0.25.
bool near_painted(const IndexedMesh& mesh, const TriangleBoxTree& tree, const Vec3f& point,
                  float radius) {
    if (mesh.indices.empty() || mesh.vertices.empty())
        return false;
    return any_triangle_within(mesh, tree, point, radius * radius);
}

// Transforms the volume's own triangles before merging, since `into` already holds earlier volumes
// in their final place.
void append_painted(IndexedMesh& into, const ModelVolume& volume, PaintState state,
                    const Transform3d& transform) {
    IndexedMesh painted = volume.seam_facets.facets_of_state(volume, state);
    indexed_mesh_transform(painted, transform, false);
    indexed_mesh_merge(into, painted);
}

} // namespace

void collect_painted_seam_meshes(SeamModelInfo& info, const PrintObject& object) {
    scrivo::KVLog::Instance().debug(
        "SeamPlacer: build AABB trees for raycasting enforcers/blockers: start");
    const Transform3d object_transform = object.centred_transformation();
    if (const ModelObject* model_object = object.model_object())
        for (const ModelVolume* volume : model_object->volumes) {
            if (volume->seam_facets.empty())
                continue;
            const Transform3d transform =
                transform3d_multiply(object_transform, volume->get_matrix());
            append_painted(info.enforcers, *volume, PaintState::Enforcer, transform);
            append_painted(info.blockers, *volume, PaintState::Blocker, transform);
        }
    // Built after the loop, once no volume can add triangles, and also when nothing was painted or
    // there is no model object.
    info.enforcers_tree = build_triangle_box_tree(info.enforcers, 0);
    info.blockers_tree = build_triangle_box_tree(info.blockers, 0);
    scrivo::KVLog::Instance().debug(
        "SeamPlacer: build AABB trees for raycasting enforcers/blockers: end");
}

bool near_seam_enforcers(const SeamModelInfo& info, const Vec3f& point, float radius) {
    return near_painted(info.enforcers, info.enforcers_tree, point, radius);
}

bool near_seam_blockers(const SeamModelInfo& info, const Vec3f& point, float radius) {
    return near_painted(info.blockers, info.blockers_tree, point, radius);
}

} // namespace Plyvex
