#pragma once

#include "engine/geometry/BoundingBox3.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/model/ModelConfig.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelRecords.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/ObjectWithTimestamp.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

class Model;

using ModelVolumePtrs = std::vector<ModelVolume*>;
using ModelInstancePtrs = std::vector<ModelInstance*>;

// The object's variable layer heights.
class LayerHeightProfile final : public ObjectWithTimestamp {
public:
    LayerHeightProfile() = default;
    // A target for a copy.
    explicit LayerHeightProfile(uint64_t id) : ObjectWithTimestamp(id) {}
    LayerHeightProfile(const LayerHeightProfile&) = default;
    LayerHeightProfile& operator=(const LayerHeightProfile&) = default;

    std::vector<double> values;

    // Replaces the heights and takes a fresh timestamp unless they are the same
    // (a NaN never is).
    void set(std::vector<double> heights);
};

// Settings of height ranges (bottom z, top z in millimetres).
using LayerConfigRanges = std::map<std::pair<double, double>, ModelConfig>;

class BuildVolume;

// One printable object: its mesh parts and its placements. It owns both.
class ModelObject final : public ObjectBase {
public:
    std::string name;
    std::string module_name;
    std::string input_file;
    ModelInstancePtrs instances;
    ModelVolumePtrs volumes;
    ModelConfigObject config;
    LayerConfigRanges layer_config_ranges;
    LayerHeightProfile layer_height_profile;
    bool printable = true;
    std::vector<SlaSupportPoint> sla_support_points;
    int32_t sla_points_status = 0;
    std::vector<SlaDrainHole> sla_drain_holes;
    std::vector<ObjectCutConnector> cut_connectors;
    CutObjectBase cut_id;
    Vec3d origin_translation = Vec3d::Zero();
    std::vector<uint64_t> volume_ids;

    // A target for assign_copy: every id 0, no parent.
    ModelObject();
    // An exact copy, ids included, with the source's parent model.
    ModelObject(const ModelObject& other);
    ModelObject& operator=(const ModelObject&) = delete;
    ~ModelObject() override;

    Model* get_model() const { return m_model; }

    // Makes this an exact copy of `other` (ids, volumes and instances included);
    // the parent model stays, cut connectors and volume ids are not copied.
    void assign_copy(const ModelObject& other);
    // Fresh ids for the object, its settings, layer heights, volumes and instances;
    // the cut id stays.
    void assign_new_ids() override;

    ModelInstance* add_instance();
    // A new placement copying the other's placement and printable flag.
    ModelInstance* add_instance_from(const ModelInstance& other);
    // An exact copy of the placement, id included, owned by this object.
    ModelInstance* add_instance_copy(const ModelInstance& other);
    // Adds a volume holding its own copy of the mesh, centred on the origin.
    ModelVolume* add_volume(const TriangleMesh& mesh,
                            ModelVolumeType type = ModelVolumeType::MODEL_PART);
    ModelVolume* add_volume_from_mesh(const TriangleMesh& mesh) { return add_volume(mesh); }
    // The same for a mesh taken over: its statistics are worked out, its hull when asked for.
    ModelVolume* add_volume(IndexedMesh&& mesh, ModelVolumeType type = ModelVolumeType::MODEL_PART);
    // Adds a copy of the volume (ids kept); INVALID keeps its type.
    ModelVolume* add_volume_copy(const ModelVolume& other,
                                 ModelVolumeType type = ModelVolumeType::INVALID);
    // Adds a new volume sharing the other's mesh and nothing else.
    ModelVolume* add_volume_sharing_mesh(const ModelVolume& other,
                                         ModelVolumeType type = ModelVolumeType::INVALID);
    // Deletes a volume; when one is left, its placement moves into the instances.
    void delete_volume(size_t index);
    void delete_last_instance();
    void clear_instances();
    void clear_volumes();
    // A copy with fresh ids and no volumes, for the cutter to fill.
    ModelObject* clone_for_cut() const;
    // Hands the object to the backup manager when its model is backed up and it
    // has volumes and instances.
    void schedule_backup();

    // Box of the model parts under one placement (not cached).
    BoundingBox3d instance_bounding_box(size_t instance_index, bool without_offset = false) const;
    BoundingBox3d instance_bounding_box(const ModelInstance& instance,
                                        bool without_offset = false) const;
    // Lowest point of the model parts' hulls under one placement.
    double instance_min_z(size_t instance_index) const;
    // Box over every placement (cached).
    const BoundingBox3d& instances_bounding_box() const;
    // Box of the model parts under the first placement without its translation
    // (cached). Throws InvalidArgument without instances.
    const BoundingBox3d& raw_bounding_box() const;
    // Refreshes the lowest and highest point of the model parts under the first
    // placement unless known.
    void update_min_max_z() const;
    double max_z() const;
    // Outline of the model parts on the bed under `instance_matrix`.
    Polygon projected_convex_hull(const Transform3d& instance_matrix) const;
    // Moves every placement up or down so the object rests on the bed; with
    // sinking allowed an object sunk into the bed stays there.
    void drop_to_bed(bool sinking_allowed);

    // Marks each placement inside, partly outside or fully outside the build
    // volume from its model parts; returns how many ended inside.
    unsigned update_instances_print_volume_state(const BuildVolume& build_volume);

    // True when any volume carries colour painting.
    bool has_color_painting() const;

    // The input file's folder joined with the name; either alone when the
    // other is empty, the name alone when it names a folder itself.
    std::string export_file_name() const;
    // Open edges and repair counts of every volume; volume and parts of the
    // model parts, the volume scaled by the first placement.
    IndexedMeshStats mesh_stats() const;
    // The repair counts of one volume (an index that must be valid), or of the
    // whole object for a negative index.
    int32_t repaired_errors_count(int32_t volume_index) const;
    // The model parts merged in the object's frame (volume placements applied).
    IndexedMesh raw_indexed_mesh() const;
    TriangleMesh raw_mesh() const;
    // Moves every volume; a valid instances box moves along, nothing else is
    // recomputed.
    void translate(double x, double y, double z);

    void invalidate_bounding_box() const;
    // Gives the settings "extruder" 1 when they name none or 0.
    void ensure_default_extruder();

private:
    friend class Model;

    // A new object of the model: fresh ids for it, its settings and layer heights.
    explicit ModelObject(Model* model);

    ModelVolume* append_volume(ModelVolume* volume);
    // Appends a new volume, centres its mesh on the origin and marks the object changed.
    ModelVolume* added_centred(ModelVolume* fresh);
    // Appends exact copies of the volumes or instances, owned by this object.
    template <class Record>
    void copy_owned(std::vector<Record*>& into, const std::vector<Record*>& from);
    const ModelInstance& instance_at(size_t index) const;

    Model* m_model = nullptr;

    mutable BoundingBox3d m_instances_box;
    mutable bool m_instances_box_valid = false;
    mutable bool m_min_max_z_valid = false;
    mutable BoundingBox3d m_raw_box;
    mutable bool m_raw_box_valid = false;
};

} // namespace Plyvex
