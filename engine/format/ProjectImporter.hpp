#pragma once

// The project reader: its per-load state, archive access (finding, extracting
// and parsing entries), the model XML rules of the main and split model files,
// and building each object's volumes from its component tree. A load driver
// calls these in order; every failure is recorded as a text in `error_list`
// and returned as false.

#include "engine/config/PresetRecord.hpp"
#include "engine/format/ExpatParser.hpp"
#include "engine/format/PlateRecord.hpp"
#include "engine/format/ProjectDescription.hpp"
#include "engine/format/ProjectErrorList.hpp"
#include "engine/format/ProjectReadLimits.hpp"
#include "engine/format/ProjectSettingsRecords.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/model/IndexedMesh.hpp"
#include "engine/model/ModelVolumeType.hpp"
#include "engine/utils/ZipArchive.hpp"

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

class Model;
class ModelInstance;
class ModelObject;
class ModelVolume;
class SubstitutionLog;
class TriangleMesh;

// One `object` element of one model file.
struct ObjectKey {
    std::string path;
    int32_t id = 0;

    auto operator<=>(const ObjectKey&) const = default;
};

struct ObjectComponent {
    std::string path;
    int32_t object_id = 0;
    Transform3d transform = Transform3d::Identity();
};

// An `object` element as read.
struct ParsedObject {
    int32_t id = -1;
    int32_t model_object_index = -1;
    std::vector<Vec3f> vertices;
    std::vector<Vec3i32> triangles;
    // Per triangle; a list stays empty until a triangle carries the attribute,
    // so texts past its end are empty.
    std::vector<std::string> paint_supports;
    std::vector<std::string> paint_seam;
    std::vector<std::string> paint_color;
    std::vector<std::string> face_property;
    ModelObject* model_object = nullptr;
    std::vector<ObjectComponent> components;
    std::string name;
    std::string uuid;
    int32_t colour_group = -1;
    // The volume type the object element gives, for a volume that the
    // settings file does not describe.
    ModelVolumeType volume_type = ModelVolumeType::MODEL_PART;
};

// The text of a per-triangle list at a triangle; empty past the list's end.
const std::string& triangle_text(const std::vector<std::string>& list, size_t triangle);

using ParsedObjects = std::map<ObjectKey, ParsedObject>;

class _ZNS_3MF_Importer {
public:
    // The reader of one split model file, run on a worker thread.
    class ObjectImporter {
    public:
        ObjectImporter(_ZNS_3MF_Importer& parent, std::string archive_file, std::string path);
        // Reads the file from its own zip reader; false after reporting.
        bool extract_object_model();
        // Parses the entry from an open archive; false after reporting.
        bool _extract_model_from_archive(ZipArchive& archive, const ZipEntryInfo& entry);

        _ZNS_3MF_Importer& parent;
        std::string archive_file;
        std::string path;
        ParsedObjects current_objects;
        std::map<int32_t, std::string> colour_groups;
        bool is_own_family = false;
    };

    using EntryHandler = std::function<bool(ZipArchive&, const ZipEntryInfo&)>;

    ProjectErrorList error_list;
    ProjectReadLimits limits;
    bool load_model = true;
    bool load_auxiliaries = false;
    bool load_config = true;
    bool restore_mode = false;
    Model* model = nullptr;
    std::string backup_path;
    // Bytes copied into the backup folder so far.
    uint64_t backup_bytes = 0;
    std::string origin_file;
    std::string file_stem;
    int32_t version = 0;
    std::string file_version;
    bool is_own_family = false;
    float unit_factor = 1.f;
    ParsedObjects current_objects;
    std::map<int32_t, std::string> object_path_by_id;
    std::map<ObjectKey, int32_t> object_index_by_key;
    std::vector<std::pair<ModelInstance*, Transform3d>> instances;
    ModelDesignInfo design_info;
    ModelInfo model_info;
    ModelProfileInfo profile_info;
    std::string model_id;
    std::string region;
    std::map<int32_t, std::string> colour_groups;
    std::string start_part_path;
    std::vector<std::string> sub_model_paths;
    std::string thumbnail_path;
    std::string cover_middle_path;
    std::string cover_small_path;
    int32_t config_object_id = -1;
    int32_t config_volume_id = -1;
    std::map<int32_t, ObjectSettingsRecord> object_settings;
    bool parsing_slice_info = false;
    std::map<int32_t, ModelVolume*> shared_meshes;
    // Meshes of the parsed objects built ahead, in parallel, by
    // `_build_meshes_ahead`; each is taken by the first volume made from its
    // object.
    std::map<ObjectKey, std::shared_ptr<TriangleMesh>> meshes_ahead;
    // Volumes made since the last `_build_convex_hulls`.
    std::vector<ModelVolume*> volumes_without_hull;
    // Plates of model_settings.config by plate index; slice_info.config adds
    // to them. `current_plate` is the plate whose element is open (owned by
    // `new_plate` until its end tag files it).
    std::map<int32_t, std::unique_ptr<PlateRecord>> plates;
    std::unique_ptr<PlateRecord> new_plate;
    PlateRecord* current_plate = nullptr;
    int32_t pending_object_id = -1;
    int32_t pending_instance_id = -1;
    int32_t pending_identify_id = 0;
    // Side files by the object id they name.
    std::map<int32_t, std::vector<double>> layer_heights_profiles;
    std::map<int32_t, LayerConfigRanges> layer_config_ranges;
    std::map<int32_t, CutInformationRecord> cut_information;
    // SVG files of embossed shapes by entry name.
    std::map<std::string, std::shared_ptr<const std::string>> svg_texts;

    _ZNS_3MF_Importer() = default;

    std::vector<std::string> errors();
    void add_error(std::string text) { Plyvex::add_error(error_list, std::move(text)); }

    // Finds the entry (leading "/" ignored, case-insensitive, then by the
    // Unicode Path field; in restore mode also in the backup folder's file and
    // the origin project) and hands it to the handler.
    bool _find_and_process_archive_entry(ZipArchive& archive, const std::string& name,
                                         const EntryHandler& handler, bool search_other_archives);
    // The UTF-8 name of the entry (its Unicode Path field when the name is not
    // marked UTF-8).
    static std::string entry_utf8_name(ZipArchive& archive, const ZipEntryInfo& entry);
    // Streams the main model file through the model rules.
    bool _parse_model_from_archive(ZipArchive& archive, const ZipEntryInfo& entry);
    // Parses a configuration XML entry from one bounded buffer.
    bool _parse_xml_config_from_archive(ZipArchive& archive, const ZipEntryInfo& entry,
                                        ExpatHandler& handler);
    // The relationships files: start part, split model files, thumbnails.
    bool _parse_relationships_from_archive(ZipArchive& archive, const ZipEntryInfo& entry);
    // Copies the entry below `backup_path` (never outside it) under `name`,
    // the name the caller matched it by (its UTF-8 name when empty).
    bool _extract_file_from_archive(ZipArchive& archive, const ZipEntryInfo& entry,
                                    const std::string& name = {});
    // Takes the entry's bytes from what the load may still copy into the
    // backup folder; throws FileIOError naming the entry past that total.
    void take_backup_bytes(const ZipEntryInfo& entry);

    // The whole load of a project file, in order; false after reporting.
    bool _load_model_from_file(const std::string& path, Model& model,
                               std::vector<std::unique_ptr<PlateRecord>>& plates,
                               std::vector<std::unique_ptr<PresetRecord>>& presets,
                               DynamicPrintConfig& config, SubstitutionLog& substitutions);

    // Reads every split model file, in parallel, and merges their objects.
    bool read_sub_models(const std::string& archive_file);

    bool _add_instance_for_build_item(const std::string& path, int32_t object_id,
                                      const Transform3d& transform, bool printable);
    // The mesh-bearing leaves of the object's component tree with their
    // accumulated transforms; false (reported) for a tree nested deeper or
    // fanning out wider than the limits.
    bool _flatten_sub_objects(const ObjectKey& key, std::vector<ObjectComponent>& sub_objects);
    // Builds the objects' volumes; their convex hulls are left to
    // `_build_convex_hulls`, so that the costly geometry of all objects runs
    // in parallel.
    bool _generate_volumes_new(ModelObject& object, const std::vector<ObjectComponent>& sub_objects,
                               const std::vector<VolumeSettingsRecord>& volumes,
                               SubstitutionLog& substitutions);
    // Builds the mesh of every parsed object with triangles, in parallel; an
    // object whose triangles name a missing vertex is left to the volume
    // generator, which reports it.
    void _build_meshes_ahead();
    // The convex hulls of `volumes_without_hull`, in parallel.
    void _build_convex_hulls();

    // Side files; each reports its failures to the error list and returns
    // nothing. The XML ones throw FileIOError for malformed XML, a missing
    // required element or attribute, or a value that does not convert.
    // "Metadata/layer_heights_profile.txt".
    void _read_layer_heights_profile_from_archive(ZipArchive& archive, const ZipEntryInfo& entry);
    // "Metadata/layer_config_ranges.xml".
    void _read_layer_config_ranges_from_archive(ZipArchive& archive, const ZipEntryInfo& entry,
                                                SubstitutionLog& substitutions);
    // "Metadata/cut_information.xml".
    void _read_cut_information_from_archive(ZipArchive& archive, const ZipEntryInfo& entry);
    // "Metadata/custom_gcode_per_layer.xml": replaces the model's custom G-code.
    void _read_custom_gcodes_from_archive(ZipArchive& archive, const ZipEntryInfo& entry);
    // "3D/....svg": kept in `svg_texts` and given to the model's shapes naming it.
    void _read_svg_shape_from_archive(ZipArchive& archive, const ZipEntryInfo& entry);

    // Project settings, embedded presets and attached files; failures go to
    // the error list (a preset that cannot be built is left out), errors of
    // the configuration loaders propagate.
    // "Metadata/project_settings.config" (JSON) into `config`.
    void _extract_project_config_from_archive(ZipArchive& archive, const ZipEntryInfo& entry,
                                              DynamicPrintConfig& config,
                                              SubstitutionLog& substitutions, Model& model);
    // "Metadata/print_setting_*" (INI) and "Metadata/process_settings_*",
    // "Metadata/filament_settings_*", "Metadata/machine_settings_*" (JSON):
    // appends the preset of `type` (PresetType) to `presets`. Each preset is
    // read through a private temporary file, removed afterwards, so loads
    // running at once keep their own presets.
    void _extract_project_embedded_presets_from_archive(
        ZipArchive& archive, const ZipEntryInfo& entry,
        std::vector<std::unique_ptr<PresetRecord>>& presets, Model& model, int32_t type, bool json);
    // "Auxiliaries/...": copied below the model's auxiliaries folder under
    // `name` (its UTF-8 name when empty); a name that would leave that folder,
    // or a symbolic link on the way, is refused.
    void _extract_auxiliary_file_from_archive(ZipArchive& archive, const ZipEntryInfo& entry,
                                              const std::string& name, Model& model);
    void _extract_auxiliary_file_from_archive(ZipArchive& archive, const ZipEntryInfo& entry,
                                              Model& model) {
        _extract_auxiliary_file_from_archive(archive, entry, {}, model);
    }
};

} // namespace Plyvex
