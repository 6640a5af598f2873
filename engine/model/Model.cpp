/*
 * Owns a model's objects and materials through raw pointers: the add functions allocate them, and
 * the clear and delete functions free them. Copying clones both and moving takes them over, and
 * either way their back pointers are set to the new owner. Beside the objects runs a table from
 * object ids to backup ids, which is reset whenever all objects are cleared and carried along by a
 * move. The destructor also gives up the backup folder, if the model still holds one.
 */
#include "engine/model/Model.hpp"

#include "engine/model/ModelBackupFolder.hpp"
#include "engine/model/ModelBackupHooks.hpp"
#include "engine/utils/Exception.hpp"

#include <scrivo/KVLog.h>

#include <algorithm>
#include <memory>
#include <string>

namespace Plyvex {

Model::~Model() {
    clear_objects();
    clear_materials();
    if (backup_path.empty())
        return;
    // With a detach hook set, the folder is left to it and the direct removal below is skipped.
    const ModelBackupHooks& hooks = model_backup_hooks();
    if (hooks.detach) {
        hooks.detach(*this, true);
        return;
    }
    // No manager to hand the folder to: the model clears what it made itself,
    // so loads through the format alone leave nothing in the temporary folder.
    std::string error;
    if (!remove_model_backup_folder(backup_path, model_backup_root(), error))
        scrivo::KVLog::Instance().warn("Model: backup folder {} left in place: {}", backup_path,
                                       error);
}

// Replaces the contents with clones. The backup path and table of the other model are not taken,
// since two models holding one path would both give up the same folder when destroyed.
void Model::assign_copy(const Model& other) {
    ObjectBase::operator=(other);
    clear_materials();
    for (const auto& [key, material] : other.materials) {
        auto copy = std::make_unique<ModelMaterial>(*material);
        // The clone must name this model as its parent, not the one it was copied from.
        copy->m_parent = this;
        materials.emplace(key, copy.release());
    }
    clear_objects();
    objects.reserve(other.objects.size());
    for (const ModelObject* object : other.objects) {
        auto copy = std::make_unique<ModelObject>(*object);
        copy->m_model = this;
        objects.push_back(copy.release());
    }
    custom_gcodes_per_plate = other.custom_gcodes_per_plate;
    current_plate = other.current_plate;
    // Cloned because the pattern is held by pointer; a model without one passes on null.
    calib_pattern = other.calib_pattern ? other.calib_pattern->clone() : nullptr;
    design_info = other.design_info;
    model_info = other.model_info;
    profile_info = other.profile_info;
}

// Takes over the pointers without cloning, so objects and materials keep their addresses. The
// other model's containers are cleared explicitly, or its destructor would free what now belongs
// here.
void Model::assign_move(Model& other) {
    ObjectBase::operator=(other);
    clear_materials();
    materials = std::move(other.materials);
    other.materials.clear();
    for (auto& [key, material] : materials)
        material->m_parent = this;
    clear_objects();
    objects = std::move(other.objects);
    other.objects.clear();
    for (ModelObject* object : objects)
        object->m_model = this;
    custom_gcodes_per_plate = std::move(other.custom_gcodes_per_plate);
    other.custom_gcodes_per_plate.clear();
    current_plate = other.current_plate;
    calib_pattern = std::move(other.calib_pattern);
    // The folder moves with the objects: the emptied model must not remove it.
    backup_path = std::move(other.backup_path);
    other.backup_path.clear();
    // Has to come after clear_objects(), which empties this table and sets the next id back to 1.
    object_backup_ids = std::move(other.object_backup_ids);
    other.object_backup_ids.clear();
    next_object_backup_id = other.next_object_backup_id;
    design_info = std::move(other.design_info);
    model_info = std::move(other.model_info);
    profile_info = std::move(other.profile_info);
}

void Model::assign_new_ids() {
    ObjectBase::assign_new_ids();
    for (auto& [key, material] : materials)
        material->assign_new_ids();
    for (ModelObject* object : objects)
        object->assign_new_ids();
}

ModelObject* Model::add_object() {
    auto object = std::unique_ptr<ModelObject>(new ModelObject(this));
    // The smart pointer lets go only after the append, so the object is freed if growing the list
    // throws.
    objects.push_back(object.get());
    return object.release();
}

ModelObject* Model::add_object_from_mesh(const std::string& name, const std::string& input_file,
                                         const TriangleMesh& mesh) {
    ModelObject* object = add_object();
    object->name = name;
    object->input_file = input_file;
    ModelVolume* volume = object->add_volume_from_mesh(mesh);
    volume->name = name;
    volume->source.input_file = input_file;
    // Both indices are those of the entries just appended: the third object of a model records
    // object_idx 2.
    volume->source.object_idx = int32_t(objects.size() - 1);
    volume->source.volume_idx = int32_t(object->volumes.size() - 1);
    object->ensure_default_extruder();
    object->invalidate_bounding_box();
    return object;
}

namespace {
// Keeps the low 32 bits of an object id as the table key: 4294967301 (2^32 + 5) becomes 5, and
// 4294967295 becomes -1.
int32_t backup_key(uint64_t id) {
    return int32_t(uint32_t(id));
}
} // namespace

// Unlike add_object_copy(), requests no new ids and leaves the backup table alone.
ModelObject* Model::add_object_exact_copy(const ModelObject& other) {
    auto copy = std::make_unique<ModelObject>(other);
    copy->m_model = this;
    objects.push_back(copy.get());
    return copy.release();
}

CustomGCodeInfo Model::plate_custom_gcodes() const {
    const auto it = custom_gcodes_per_plate.find(current_plate);
    return it == custom_gcodes_per_plate.end() ? CustomGCodeInfo() : it->second;
}

ModelObject* Model::add_object_copy(const ModelObject& other) {
    auto copy = std::make_unique<ModelObject>();
    copy->assign_copy(other);
    // Must precede the backup step, which files the copy under its own id.
    copy->assign_new_ids();
    copy->m_model = this;
    copy->ensure_default_extruder();
    objects.push_back(copy.get());
    ModelObject* object = copy.release();
    if (backup_enabled) {
        // A source that belongs to no model is not looked up, so its copy always gets a backup
        // scheduled.
        const auto entry = other.get_model() != nullptr
                               ? object_backup_ids.find(backup_key(other.id()))
                               : object_backup_ids.end();
        if (entry != object_backup_ids.end()) {
            // The copy takes over the source's backup.
            object_backup_ids.emplace(backup_key(object->id()), entry->second);
            object_backup_ids.erase(entry);
        } else {
            object->schedule_backup();
        }
    }
    return object;
}

bool Model::add_default_instances() {
    for (ModelObject* object : objects)
        if (object->instances.empty())
            object->add_instance();
    return true;
}

bool Model::delete_object(const ModelObject* object) {
    // Matches by address, so a null pointer or an object of another model deletes nothing and
    // returns false.
    const auto it = std::find(objects.begin(), objects.end(), object);
    if (object == nullptr || it == objects.end())
        return false;
    delete *it;
    objects.erase(it);
    return true;
}

void Model::delete_object(size_t index) {
    if (index >= objects.size())
        throw InvalidArgument("Model::delete_object: no object " + std::to_string(index));
    delete objects[index];
    // Later objects move down by one, so indices held by callers past this one go stale.
    objects.erase(objects.begin() + std::ptrdiff_t(index));
}

void Model::clear_objects() {
    for (ModelObject* object : objects)
        delete object;
    objects.clear();
    object_backup_ids.clear();
    next_object_backup_id = 1;
}

void Model::clear_materials() {
    for (auto& [key, material] : materials)
        delete material;
    materials.clear();
}

ModelMaterial* Model::get_material(const std::string& material_id) const {
    const auto it = materials.find(material_id);
    return it == materials.end() ? nullptr : it->second;
}

ModelMaterial* Model::add_material(const std::string& material_id) {
    // The null entry reserves the key, so an existing material is returned unchanged and nothing
    // is allocated for it.
    auto [it, added] = materials.emplace(material_id, nullptr);
    if (added) {
        try {
            it->second = new ModelMaterial(this);
        } catch (...) {
            // Without this, a failed construction would leave the null behind, and the next call
            // would return it as an existing material.
            materials.erase(it);
            throw;
        }
    }
    return it->second;
}

} // namespace Plyvex
