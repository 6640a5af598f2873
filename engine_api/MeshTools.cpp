/*
 * Offers the host mesh checking, horizontal cutting and repair. Each operation builds a temporary
 * engine model from the host's mesh, which already applies the engine's own repair, and then reads
 * its result from that model. Meshes handed back are new host meshes owned by the caller, and the
 * input mesh is left unchanged.
 */
#include <stratum/MeshTools.h>

#include "engine_api/MeshConversion.hpp"
#include "engine_api/MeshRepair.hpp"

#include "engine/model/FacetSet.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/slicing/ObjectCutter.hpp"

#include <memory>

namespace stratum {

namespace {

const char* const warning_icon = "obj_warning";

// A model object of one part made of the host's mesh, repaired as the engine
// repairs what it reads; the object's volume is empty for an unusable mesh.
Plyvex::ModelObject& add_repaired_object(Plyvex::Model& model, const trimesh::TriMesh* mesh) {
    // If the conversion fails, `repaired` stays empty but the object is still added, so callers
    // get a valid reference and have to test the mesh or its counts themselves.
    Plyvex::IndexedMesh indexed;
    Plyvex::TriangleMesh repaired;
    if (trimesh_to_indexed_mesh(mesh, indexed)) {
        Plyvex::FacetSet facets = Plyvex::facet_set_from_indexed(indexed);
        repaired.from_facet_set(facets, true);
        // The repair counts what it fixed in the facet set.
        Plyvex::MeshRepairCounts& counts = repaired.stats.repaired_errors;
        counts.edges_fixed = facets.stats.edges_fixed;
        counts.degenerate_facets = facets.stats.degenerate_facets;
        counts.facets_removed = facets.stats.facets_removed;
        counts.facets_reversed = facets.stats.facets_reversed;
        counts.backwards_edges = facets.stats.backwards_edges;
    }
    // The callers keep `model` alive for as long as they use the returned object.
    return *model.add_object_from_mesh("", "", repaired);
}

} // namespace

CheckInfo checkMesh(trimesh::TriMesh* mesh) {
    CheckInfo info;
    // Faults are looked for here because the conversion further down would only log them and go on
    // with an empty mesh, leaving the host without a message. Empty meshes are not treated as
    // faulty.
    if (mesh && mesh->vertices.size() >= 3 && !mesh->faces.empty()) {
        if (const std::string fault = trimesh_fault(*mesh); !fault.empty()) {
            info.message = "The mesh cannot be repaired: " + fault + "\n";
            info.iconName = warning_icon;
            return info;
        }
    }
    Plyvex::Model model;
    const Plyvex::ModelObject& object = add_repaired_object(model, mesh);
    Plyvex::MeshRepairCounts repaired;
    int32_t open_edges = 0;
    for (const Plyvex::ModelVolume* volume : object.volumes) {
        repaired += volume->mesh().stats.repaired_errors;
        open_edges += volume->mesh().stats.open_edges;
    }
    // The message shows one total over all kinds: 2 edges fixed and 3 facets removed read as " 5
    // errors repaired".
    const int32_t repaired_count = repaired.edges_fixed + repaired.degenerate_facets +
                                   repaired.facets_removed + repaired.facets_reversed +
                                   repaired.backwards_edges;
    const bool was_repaired = repaired.edges_fixed > 0 || repaired.degenerate_facets > 0 ||
                              repaired.facets_removed > 0 || repaired.facets_reversed > 0 ||
                              repaired.backwards_edges > 0;
    if (!was_repaired && open_edges == 0)
        return info;
    if (was_repaired)
        info.message += " " + std::to_string(repaired_count) + " errors repaired\n";
    // Independent of the repair line above, so a mesh that was partly repaired gets both texts,
    // the repairs first.
    if (open_edges != 0)
        info.message +=
            "Remaining errors:\n\t" + std::to_string(open_edges) + " non-manifold edges \n";
    info.iconName = warning_icon;
    return info;
}

bool cut_horizontal(trimesh::TriMesh* mesh, float height, std::vector<trimesh::TriMesh*>& parts,
                    int mode) {
    Plyvex::Model model;
    Plyvex::ModelObject& object = add_repaired_object(model, mesh);
    // An unusable mesh still counts as done: the answer is true and `parts` gains nothing.
    if (object.volumes.empty() || object.volumes.front()->mesh().empty())
        return true;
    // The instance has to exist before the object is set down, as its offset is read afterwards
    // and the cutter addresses it as instance 0.
    const Plyvex::ModelInstance& instance = *object.add_instance();
    object.drop_to_bed(true);
    // The cutter works in the instance's frame without its offset: the height
    // above the bed is taken back by the lift of setting the object down.
    Plyvex::Transform3d plane = Plyvex::Transform3d::Identity();
    // With a height of 2 and an instance offset of 3 in z, the plane lies at z = -1 in the
    // instance's frame.
    plane.translate(Plyvex::Vec3d(0, 0, double(height) - instance.get_offset().z()));
    // Mode 1 keeps the lower part; every other value keeps the upper one.
    Plyvex::ObjectCutter cutter(&object, 0, plane,
                                mode == 1 ? Plyvex::KeepLower : Plyvex::KeepUpper);
    // Results are appended, so meshes already in `parts` stay. Only the first volume of a piece is
    // handed over.
    for (const Plyvex::ModelObject* piece : cutter.cut_with_plane())
        if (!piece->volumes.empty())
            parts.push_back(indexed_mesh_to_trimesh(piece->volumes.front()->mesh().its));
    return true;
}

trimesh::TriMesh* repairMesh(trimesh::TriMesh* mesh, wqglobal::Tracer* tracer) {
    Plyvex::Model model;
    Plyvex::ModelObject& object = add_repaired_object(model, mesh);
    if (tracer)
        tracer->progress(0.1f);
    std::string failure;
    // Cancellation shows as false, a failed repair as true with a text, so both have to be tested.
    // The host gets null in either case.
    if (!windows_repair_object(object, -1, failure, tracer) || !failure.empty() ||
        object.volumes.empty())
        return nullptr;
    return indexed_mesh_to_trimesh(object.volumes.front()->mesh().its);
}

} // namespace stratum
