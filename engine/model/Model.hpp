#pragma once

// The scene the engine slices: objects with their volumes and instances, named
// materials, and what a project carries besides.

#include "engine/model/CalibrationPattern.hpp"
#include "engine/model/CustomGCode.hpp"
#include "engine/model/ModelMaterial.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ObjectBase.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plyvex {

// Project information records, defined by the project files.
struct ModelDesignInfo;
struct ModelInfo;
struct ModelProfileInfo;

using ModelObjectPtrs = std::vector<ModelObject*>;

// The wipe tower's identity in the model.
class ModelWipeTower final : public ObjectBase {};

class Model final : public ObjectBase {
public:
    std::map<std::string, ModelMaterial*> materials;
    ModelObjectPtrs objects;
    ModelWipeTower wipe_tower;
    std::shared_ptr<ModelDesignInfo> design_info;
    std::shared_ptr<ModelInfo> model_info;
    std::shared_ptr<ModelProfileInfo> profile_info;
    int32_t current_plate = 0;
    std::map<int32_t, CustomGCodeInfo> custom_gcodes_per_plate;
    std::unique_ptr<CalibrationPattern> calib_pattern;
    std::string backup_path;
    bool backup_enabled = false;
    // Object id (low 32 bits) -> the object's backup number.
    std::map<int32_t, int32_t> object_backup_ids;
    int32_t next_object_backup_id = 1;

    Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    ~Model() override;

    // Makes this a copy of `other` with the same ids; meshes are shared, the
    // calibration pattern is copied, the backup state stays this model's own.
    void assign_copy(const Model& other);
    // Takes over the other's objects, materials and project data, leaving it empty.
    void assign_move(Model& other);
    void assign_new_ids() override;

    ModelObject* add_object();
    // An object of one model part made from the mesh, centred, with extruder 1
    // unless its settings name one.
    ModelObject* add_object_from_mesh(const std::string& name, const std::string& input_file,
                                      const TriangleMesh& mesh);
    // A copy of the object with fresh ids.
    ModelObject* add_object_copy(const ModelObject& other);
    // An exact copy of the object, ids included, appended and owned by this model.
    ModelObject* add_object_exact_copy(const ModelObject& other);
    // The custom G-code of the current plate; empty (mode 0) when it has none.
    CustomGCodeInfo plate_custom_gcodes() const;
    // Gives every object without instances one default instance. Always true.
    bool add_default_instances();
    // False for an object that is not in the model.
    bool delete_object(const ModelObject* object);
    // Throws InvalidArgument for an index that names no object.
    void delete_object(size_t index);
    void clear_objects();
    void clear_materials();
    void delete_calib_pattern() { calib_pattern.reset(); }

    // The backup folder under the system temporary folder, named and given its
    // skeleton (object and metadata folders, lock file) when first asked for
    // or when it has gone. Failures are logged; the path is returned anyway.
    // The user's folder there is made owner-only; when it is a symbolic link,
    // not a folder or another user's, nothing is created or removed below it.
    std::string get_backup_path();
    // A folder below the backup folder, made when missing.
    std::string get_backup_subfolder(const std::string& sub_path);
    std::string get_auxiliary_folder();
    // Moves the backup to another folder, handing the old one to the backup
    // manager for removal; "detach" forgets the folder and leaves it on disk.
    void set_backup_path(const std::string& path);
    // The object's number in the backup, given on first request.
    int32_t backup_id_of_object(const ModelObject& object);
    // Records a number read back from a backup.
    void set_backup_id_of_object(const ModelObject& object, int32_t number);

    bool has_support_painting() const;
    bool has_seam_painting() const;
    bool has_color_painting() const;
    // The export name of the first object with a placement inside the build
    // volume (both printable) and a name to give; empty when none has.
    std::string proposed_export_name() const;
    // Replaces the material under the id by a copy of `material` owned by
    // this model.
    ModelMaterial* replace_material(const std::string& material_id, const ModelMaterial& material);

    // Updates every placement's print-volume state; returns the placements inside.
    unsigned update_print_volume_state(const BuildVolume& build_volume);

    ModelMaterial* get_material(const std::string& material_id) const;
    // Adds an empty material unless the id is known; returns the material.
    ModelMaterial* add_material(const std::string& material_id);
};

} // namespace Plyvex
