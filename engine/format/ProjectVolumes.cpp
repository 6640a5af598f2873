// Volume generation from sub-objects: each object's component tree becomes a
// flat list of mesh parts with their accumulated transforms, and each part a
// model volume with its mesh (or a mesh shared with an earlier volume), paint,
// placement and the settings model_settings.config gave it.

#include "engine/format/ProjectImporter.hpp"
#include "engine/format/ProjectXmlText.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/Transformation.hpp"
#include "engine/model/TriangleMesh.hpp"

#include "interfaces/scrivo/KVLog.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>

namespace Plyvex {

namespace {

// Tries the record at the part's own position first, then the first record with the same id, then
// a default. Position matters when one sub-object is used repeatedly: with records for 7, 7 and 9,
// the part at index 1 gets the second record for 7. The result refers into `volumes` or to the
// static default, so the vector must not change while it is in use.
const VolumeSettingsRecord& volume_record_for(const std::vector<VolumeSettingsRecord>& volumes,
                                              size_t index, int32_t subobject_id) {
    static const VolumeSettingsRecord default_record;
    if (index < volumes.size() && volumes[index].subobject_id == subobject_id)
        return volumes[index];
    // Reached when positions have shifted, for instance because the settings list the parts in
    // another order than the component tree.
    for (const VolumeSettingsRecord& record : volumes)
        if (record.subobject_id == subobject_id)
            return record;
    return default_record;
}

// Applies the pairs in file order, so a repeated key takes its last value. Keys not named here are
// passed to the volume's config as settings, except `matrix` and `mesh_shared`, which
// _generate_volumes_new has read before the volume exists.
void apply_volume_metadata(ModelVolume& volume, const MetadataPairs& metadata,
                           SubstitutionLog& substitutions) {
    for (const auto& [key, value] : metadata) {
        if (key == "name")
            volume.name = value;
        else if (key == "volume_type" || key == "part_type")
            volume.set_type(model_volume_type_from_name(value));
        else if (key == "source_file")
            volume.source.input_file = value;
        else if (key == "source_object_id")
            volume.source.object_idx = std::atoi(value.c_str());
        else if (key == "source_volume_id")
            volume.source.volume_idx = std::atoi(value.c_str());
        else if (key == "source_offset_x")
            volume.source.mesh_offset.x() = std::atof(value.c_str());
        else if (key == "source_offset_y")
            volume.source.mesh_offset.y() = std::atof(value.c_str());
        else if (key == "source_offset_z")
            volume.source.mesh_offset.z() = std::atof(value.c_str());
        else if (key == "source_in_inches")
            volume.source.is_converted_from_inches = value == "1";
        else if (key == "source_in_meters")
            volume.source.is_converted_from_meters = value == "1";
        else if (key != "matrix" && key != "mesh_shared")
            volume.config.set_from_text(key, value, substitutions);
    }
}

// The object's mesh, wound outwards; null when a triangle names a vertex
// the object does not have.
std::shared_ptr<TriangleMesh> mesh_of_object(const ParsedObject& record) {
    // Signed and wider than the indices, so a negative index is compared as a negative number
    // instead of turning into a huge unsigned one.
    const int64_t vertex_count = int64_t(record.vertices.size());
    for (const Vec3i32& face : record.triangles)
        for (int k = 0; k < 3; ++k)
            if (face[k] < 0 || face[k] >= vertex_count)
                return nullptr;
    IndexedMesh its;
    its.indices = record.triangles;
    its.vertices = record.vertices;
    // Properties are either absent or sized to one per triangle, so they can be indexed like the
    // faces.
    if (!record.face_property.empty()) {
        const size_t triangles = record.triangles.size();
        its.properties.resize(triangles);
        for (size_t t = 0; t < triangles; ++t)
            its.properties[t] = face_property_from_text(triangle_text(record.face_property, t));
    }
    auto mesh = std::make_shared<TriangleMesh>(std::move(its), MeshRepairCounts{});
    // The signed volume is negative when the triangles face inwards: a cube of side 10 wound that
    // way measures -1000, and +1000 once reversed.
    if (mesh->volume() < 0.f)
        mesh->reverse_winding();
    return mesh;
}

} // namespace

// Builds the meshes of all objects with triangles in parallel, for _generate_volumes_new to pick
// up by key. The list points into current_objects, which must not change until the loops are done.
void _ZNS_3MF_Importer::_build_meshes_ahead() {
    std::vector<std::pair<const ObjectKey*, const ParsedObject*>> objects;
    for (const auto& [key, record] : current_objects)
        if (!record.triangles.empty())
            objects.emplace_back(&key, &record);
    std::vector<std::shared_ptr<TriangleMesh>> meshes(objects.size());
    // Each task writes only its own slot, so no lock is needed; the map itself is filled
    // afterwards on one thread.
    tbb::parallel_for(size_t(0), objects.size(),
                      [&](size_t i) { meshes[i] = mesh_of_object(*objects[i].second); });
    // A mesh refused for a bad vertex index is left out. _generate_volumes_new then finds none,
    // builds it again, gets null and reports the object.
    for (size_t i = 0; i < objects.size(); ++i)
        if (meshes[i])
            meshes_ahead.emplace(*objects[i].first, std::move(meshes[i]));
}

// Runs after volumes have been generated, since _generate_volumes_new only queues them. The queue
// holds plain pointers, so the volumes must live until then, and clearing it keeps a second call
// from repeating the work.
void _ZNS_3MF_Importer::_build_convex_hulls() {
    tbb::parallel_for(size_t(0), volumes_without_hull.size(),
                      [&](size_t i) { volumes_without_hull[i]->update_convex_hull(); });
    volumes_without_hull.clear();
}

// Measures the component tree with `count`, then expands it breadth first. An object with
// components acts as a group, and a mesh of its own is not listed. On a false return sub_objects
// is empty and the reason has been reported.
bool _ZNS_3MF_Importer::_flatten_sub_objects(const ObjectKey& key,
                                             std::vector<ObjectComponent>& sub_objects) {
    sub_objects.clear();
    // The tree is measured before it is expanded: a cycle or a fan-out of
    // 10^10 parts is refused at once instead of being queued part by part.
    // Per object: parts below it and the levels of components below it.
    std::map<ObjectKey, std::pair<size_t, size_t>> measured;
    // One above the limit is enough to show an excess. Capping the sums here, at 1000001 for a
    // limit of 1000000, keeps them from overflowing however wide the tree is.
    const size_t too_many = limits.flattened_parts + 1;
    bool too_deep = false;
    const std::function<std::pair<size_t, size_t>(const ObjectKey&, size_t)> count =
        [&](const ObjectKey& at, size_t depth) -> std::pair<size_t, size_t> {
        // A component naming an unknown object counts as nothing, just as the expansion below
        // skips it. Once too_deep is set, the remaining calls return at once.
        const auto found = current_objects.find(at);
        if (found == current_objects.end() || too_deep)
            return {0, 0};
        const ParsedObject& record = found->second;
        if (record.components.empty())
            return {record.vertices.empty() || record.triangles.empty() ? 0 : 1, 0};
        // Each group is measured once, so ten levels of ten components take about a hundred calls
        // instead of 10^10. The known height still has to fit at this depth: a group five levels
        // high met at depth 30 reaches 35 and is refused under a limit of 32.
        if (const auto known = measured.find(at); known != measured.end()) {
            too_deep = depth + known->second.second > limits.component_depth;
            return known->second;
        }
        // Stops cycles: a group enters `measured` only after its children, so one that contains
        // itself is never found there and recurses until this depth. A mesh at exactly the limit
        // passes, as it returned above.
        if (depth >= limits.component_depth) {
            too_deep = true;
            return {0, 0};
        }
        std::pair<size_t, size_t> total{0, 1};
        for (const ObjectComponent& component : record.components) {
            const auto below = count(ObjectKey{component.path, component.object_id}, depth + 1);
            total.first = std::min(too_many, total.first + below.first);
            total.second = std::max(total.second, below.second + 1);
        }
        // Totals cut short by too_deep are incomplete and must not be reused.
        if (!too_deep)
            measured[at] = total;
        return total;
    };
    const size_t parts = count(key, 0).first;
    if (too_deep) {
        add_error("Components of object " + std::to_string(key.id) + " nest deeper than " +
                  std::to_string(limits.component_depth) + " levels (a cycle?)");
        return false;
    }
    if (parts > limits.flattened_parts) {
        add_error("Components of object " + std::to_string(key.id) + " reach more than " +
                  std::to_string(limits.flattened_parts) + " parts");
        return false;
    }
    // Breadth first means that parts nearer the root come first: a group holding a and b, followed
    // by a mesh c, gives c, a, b. This order matters, because volume_record_for matches settings
    // by position.
    std::deque<ObjectComponent> queue;
    queue.push_back({key.path, key.id, Transform3d::Identity()});
    while (!queue.empty()) {
        ObjectComponent item = std::move(queue.front());
        queue.pop_front();
        const auto found = current_objects.find(ObjectKey{item.path, item.object_id});
        if (found == current_objects.end())
            continue;
        const ParsedObject& record = found->second;
        if (!record.components.empty()) {
            // The parent's accumulated transform is the left operand, so a point goes through the
            // component's own transform first and the parent's after it.
            for (const ObjectComponent& component : record.components)
                queue.push_back({component.path, component.object_id,
                                 transform3d_multiply(item.transform, component.transform)});
        } else if (!record.vertices.empty() && !record.triangles.empty()) {
            sub_objects.push_back(std::move(item));
        }
    }
    return true;
}

// Turns each flattened part into one volume, in the order of sub_objects. It stops at the first
// part it cannot build, and volumes added before that stay in the object, so a false return does
// not mean the object is empty.
bool _ZNS_3MF_Importer::_generate_volumes_new(ModelObject& object,
                                              const std::vector<ObjectComponent>& sub_objects,
                                              const std::vector<VolumeSettingsRecord>& volumes,
                                              SubstitutionLog& substitutions) {
    if (!object.volumes.empty()) {
        add_error("object already built with parts");
        return false;
    }
    auto& log = scrivo::KVLog::Instance();
    int unnamed = 0;
    for (size_t i = 0; i < sub_objects.size(); ++i) {
        const ObjectComponent& sub = sub_objects[i];
        const auto found = current_objects.find(ObjectKey{sub.path, sub.object_id});
        if (found == current_objects.end()) {
            add_error("sub_objects can not be found, id=" + std::to_string(sub.object_id));
            return false;
        }
        const ParsedObject& record = found->second;
        const VolumeSettingsRecord& settings = volume_record_for(volumes, i, record.id);

        int32_t shared_id = sub.object_id;
        Transform3d source_matrix = Transform3d::Identity();
        bool custom_matrix = false;
        int met = 0;
        for (const auto& [key, value] : settings.metadata) {
            // Only two keys matter in this pass, so the scan ends at the second hit.
            if (met == 2)
                break;
            if (key == "matrix") {
                source_matrix = transform3d_from_3mf_string(value);
                // The tolerance lets an identity matrix that went through text still count as
                // identity, in which case source.transform is left alone.
                custom_matrix =
                    !source_matrix.matrix().isApprox(Transform3d::Identity().matrix(), 1e-10);
                ++met;
            } else if (key == "mesh_shared") {
                shared_id = std::atoi(value.c_str());
                ++met;
            }
        }
        log.debug("Plyvex::_ZNS_3MF_Importer::_generate_volumes_new: subobject_id {}, "
                  "shared_mesh_id {}",
                  record.id, shared_id);
        // shared_meshes belongs to the importer, so this also finds volumes made by earlier calls
        // for other objects. The first part to use an id builds the mesh and registers its volume;
        // later parts with that id share it. An id of -1 falls back to the object's own.
        const auto shared = shared_meshes.find(shared_id == -1 ? record.id : shared_id);
        ModelVolume* shared_volume = shared == shared_meshes.end() ? nullptr : shared->second;

        const size_t triangles = record.triangles.size();
        if (triangles == 0) {
            add_error("found no trianges in the object " + std::to_string(record.id));
            return false;
        }
        ModelVolume* volume = nullptr;
        if (shared_volume) {
            volume = object.add_volume_sharing_mesh(*shared_volume, ModelVolumeType::MODEL_PART);
        } else {
            std::shared_ptr<TriangleMesh> mesh;
            // A prepared mesh can be taken once. Another part of the same object that does not
            // share it, because its settings name a different mesh id, builds a new one.
            if (auto ahead = meshes_ahead.find(found->first); ahead != meshes_ahead.end()) {
                mesh = std::move(ahead->second);
                meshes_ahead.erase(ahead);
            } else {
                mesh = mesh_of_object(record);
            }
            if (!mesh) {
                add_error("invalid vertex id in object " + std::to_string(record.id));
                return false;
            }
            // Set while the mesh is still at hand here, before set_mesh takes over the pointer.
            mesh->stats.repaired_errors = settings.mesh_stats;
            // Added empty and given the mesh afterwards: the mesh keeps the
            // coordinates of the file instead of being centred, so a saved
            // project comes back bit for bit.
            volume = object.add_volume(TriangleMesh(), ModelVolumeType::MODEL_PART);
            volume->set_mesh(std::move(mesh));
            shared_meshes[shared_id == -1 ? record.id : shared_id] = volume;
        }
        if (custom_matrix)
            volume->source.transform = source_matrix;
        // Queued for _build_convex_hulls, which computes the hulls in parallel.
        volumes_without_hull.push_back(volume);
        volume->set_transformation_matrix(
            transform3d_multiply(sub.transform, volume->get_transformation().get_matrix()));
        // Has to follow the placement above: done earlier, the shift would be part of the matrix
        // that sub.transform multiplies.
        if (shared_volume) {
            const Vec3d& shift = volume->mesh().init_shift;
            if (shift != Vec3d::Zero())
                volume->translate(shift.x(), shift.y(), shift.z());
        }
        // Paint belongs to the triangles of the mesh it was saved with: a
        // shared mesh of another size would take it onto the wrong facets.
        if (volume->mesh().its.indices.size() == triangles) {
            // The two arrays run in parallel: source k holds the text for target k, so an added
            // paint kind needs an entry in both, and the loop bound raised.
            FacetsAnnotation* targets[3] = {&volume->supported_facets, &volume->seam_facets,
                                            &volume->mmu_segmentation_facets};
            const std::vector<std::string>* sources[3] = {&record.paint_supports,
                                                          &record.paint_seam, &record.paint_color};
            for (int k = 0; k < 3; ++k) {
                if (sources[k]->empty())
                    continue;
                targets[k]->reserve(triangles);
                for (size_t t = 0; t < triangles; ++t)
                    if (const std::string& hex = triangle_text(*sources[k], t); !hex.empty())
                        targets[k]->triangle_from_hex(int(t), hex);
                targets[k]->shrink_to_fit();
            }
            volume->mmu_segmentation_facets.touch();
        } else {
            log.warn("Plyvex::_ZNS_3MF_Importer::_generate_volumes_new: paint of object {} "
                     "dropped, its {} triangles do not match the shared mesh's {}",
                     record.id, triangles, volume->mesh().its.indices.size());
        }
        // Must come before the metadata is applied, because a `volume_type` or `part_type` pair
        // there overrides this choice.
        volume->set_type(settings.from_settings ? settings.part_type : record.volume_type);
        if (settings.emboss_shape)
            volume->emboss_shape = settings.emboss_shape;
        if (settings.text_configuration)
            volume->text_configuration = settings.text_configuration;
        apply_volume_metadata(*volume, settings.metadata, substitutions);
        // Checked after the metadata, which may have named the volume. Nameless parts of an object
        // "Gear" become "Gear", "Gear_2" and "Gear_3"; named parts in between do not use up a
        // number.
        if (volume->name.empty()) {
            volume->name = object.name;
            if (unnamed > 0)
                volume->name += "_" + std::to_string(unnamed + 1);
            ++unnamed;
        }
    }
    return true;
}

} // namespace Plyvex
