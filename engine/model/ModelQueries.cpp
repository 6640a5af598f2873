// Small queries and conversions on the model tree: export names, statistics,
// merged meshes, materials, translation and painting reset.

#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelMaterial.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/utils/Exception.hpp"

#include <filesystem>

namespace Plyvex {

// A name with a directory of its own, or without an input file to go with it, is returned as it
// is. Otherwise it is placed in the input file's directory: "lid.stl" with input file
// "jobs/box.3mf" gives "jobs/lid.stl", written with the platform's separators.
std::string ModelObject::export_file_name() const {
    if (name.empty())
        return input_file;
    if (input_file.empty())
        return name;
    const std::filesystem::path own(name);
    if (own.has_parent_path())
        return name;
    return (std::filesystem::path(input_file).parent_path() / own).make_preferred().string();
}

std::string Model::proposed_export_name() const {
    for (const ModelObject* object : objects) {
        if (!object->printable)
            continue;
        for (const ModelInstance* instance : object->instances)
            if (instance->printable &&
                instance->print_volume_state == ModelInstancePrintVolumeState::Inside) {
                if (std::string name = object->export_file_name(); !name.empty())
                    return name;
                // The name belongs to the object, so its other instances would give the same empty
                // result.
                break;
            }
    }
    return {};
}

namespace {

int32_t sum_of(const MeshRepairCounts& c) {
    return c.edges_fixed + c.degenerate_facets + c.facets_removed + c.facets_reversed +
           c.backwards_edges;
}

} // namespace

// Open edges and repairs are summed over every volume, modifiers included, while volume and part
// count take in model parts only. The type check therefore has to sit between the two groups of
// sums.
IndexedMeshStats ModelObject::mesh_stats() const {
    IndexedMeshStats stats;
    stats.volume = 0.f;
    for (const ModelVolume* volume : volumes) {
        const IndexedMeshStats& own = volume->mesh().stats;
        stats.open_edges += own.open_edges;
        stats.repaired_errors += own.repaired_errors;
        if (!volume->is_model_part())
            continue;
        const Transform3d matrix = instances.empty()
                                       ? volume->get_matrix()
                                       : instances.front()->get_matrix() * volume->get_matrix();
        // The determinant is the factor by which the matrices scale volume. A mirrored part has a
        // negative one, and without abs it would be subtracted. A part of volume 10 scaled by 2 on
        // each axis adds 10 * 8 = 80.
        stats.volume += own.volume * float(std::abs(matrix.linear().determinant()));
        stats.number_of_parts += own.number_of_parts;
    }
    return stats;
}

int32_t ModelObject::repaired_errors_count(int32_t volume_index) const {
    if (volume_index < 0)
        return sum_of(mesh_stats().repaired_errors);
    if (size_t(volume_index) >= volumes.size())
        throw InvalidArgument("repaired_errors_count: no volume " + std::to_string(volume_index));
    return sum_of(volumes[size_t(volume_index)]->mesh().stats.repaired_errors);
}

// The result is in the object's frame: volume matrices are applied, instance matrices are not. The
// first pass only counts, so that the second can fill the arrays without reallocating.
IndexedMesh ModelObject::raw_indexed_mesh() const {
    IndexedMesh out;
    size_t vertex_count = 0;
    size_t face_count = 0;
    for (const ModelVolume* volume : volumes)
        if (volume->is_model_part()) {
            vertex_count += volume->mesh().its.vertices.size();
            face_count += volume->mesh().its.indices.size();
        }
    out.vertices.reserve(vertex_count);
    out.indices.reserve(face_count);
    for (const ModelVolume* volume : volumes) {
        if (!volume->is_model_part())
            continue;
        const IndexedMesh& its = volume->mesh().its;
        const Transform3d& matrix = volume->get_matrix();
        // A mirroring matrix turns facets inside out, so two corners of each are swapped below to
        // restore the facing.
        const bool left_handed = matrix.linear().determinant() < 0.;
        // Taken before this volume's vertices are appended, so that its indices skip those of
        // earlier parts. After a part of 8 vertices, face (0, 1, 2) becomes (8, 9, 10), or (9, 8,
        // 10) when mirrored.
        const int32_t base = int32_t(out.vertices.size());
        for (const Vec3f& v : its.vertices)
            out.vertices.push_back((matrix * v.cast<double>()).cast<float>());
        for (const Vec3i32& face : its.indices) {
            Vec3i32 shifted = face + Vec3i32::Constant(base);
            if (left_handed)
                std::swap(shifted[0], shifted[1]);
            out.indices.push_back(shifted);
        }
    }
    return out;
}

TriangleMesh ModelObject::raw_mesh() const {
    TriangleMesh out;
    for (const ModelVolume* volume : volumes) {
        if (!volume->is_model_part())
            continue;
        TriangleMesh part = volume->mesh();
        part.transform(volume->get_matrix(), false);
        out.merge(part);
    }
    return out;
}

void ModelObject::translate(double x, double y, double z) {
    for (ModelVolume* volume : volumes)
        volume->translate(x, y, z);
    if (m_instances_box_valid) {
        const Vec3d shift(x, y, z);
        m_instances_box.min += shift;
        m_instances_box.max += shift;
    }
}

void ModelVolume::translate(double x, double y, double z) {
    Transform3d matrix = get_matrix();
    // Added to the offset column directly, so the shift is not turned or scaled by the volume's
    // own matrix.
    matrix.translation() += Vec3d(x, y, z);
    m_transformation.set_matrix(matrix);
}

void ModelVolume::reset_painting() {
    supported_facets.reset();
    seam_facets.reset();
    mmu_segmentation_facets.reset();
}

ModelMaterial* Model::replace_material(const std::string& material_id,
                                       const ModelMaterial& material) {
    // Copied before the old one goes, in case the caller hands in that one.
    auto* copy = new ModelMaterial(material);
    copy->m_parent = this;
    // An unknown id gets a null entry here, and deleting null does nothing. For a known id,
    // pointers to the old material become invalid.
    ModelMaterial*& slot = materials[material_id];
    delete slot;
    slot = copy;
    return copy;
}

void ModelVolume::set_material(const std::string& material_id, const ModelMaterial& material) {
    m_material_id = material_id;
    if (material_id.empty())
        return;
    Model* model = m_object != nullptr ? m_object->get_model() : nullptr;
    // The copy needs a model to own it, whereas set_material_id accepts a volume without one.
    if (model == nullptr)
        throw InvalidArgument("set_material: the volume belongs to no model");
    model->replace_material(material_id, material);
}

} // namespace Plyvex
