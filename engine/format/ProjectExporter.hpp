#pragma once

// The project writer: model XML parts of the project layout, one object's
// meshes per entry (the backup's per-object files) or a whole project model
// with its build items and, optionally, one split entry per object.

#include "engine/format/ProjectErrorList.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/utils/ZipArchive.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

class Model;
class ModelObject;
class ModelVolume;
class TriangleMesh;

// One object being written.
struct ExportObjectData {
    ModelObject* object = nullptr;
    int32_t backup_id = 0;
    // Id of the object's composite `object` element.
    int32_t object_id = 0;
    // "/" + the object's split entry name, or empty.
    std::string sub_path;
    // Some volume refers to a mesh written for another object.
    bool mesh_reused = false;
    // Id of each volume's mesh `object`; 0: not written here (reused).
    std::map<const ModelVolume*, int32_t> volume_ids;
};

// One build item (instance placement).
struct BuildItemEntry {
    std::string path;
    int32_t object_id = 0;
    Transform3d transform = Transform3d::Identity();
    bool printable = true;
};

// The project's model id and region, written as metadata.
struct ProjectIdentity {
    std::string model_id;
    std::string region;
};

// Stage code, current index, total; set the flag to cancel.
using ExportProgress = std::function<void(int stage, size_t index, size_t total, bool& cancel)>;

// Receives the growing mesh text; `force` asks to hand over whatever is left.
using MeshTextFlush = std::function<bool(std::string& buffer, bool force)>;

class _ZNS_3MF_Exporter {
public:
    ProjectErrorList error_list;
    bool zip64 = true;
    bool production_ext = false;
    bool use_backup_ids = false;
    bool m_split_model = false;
    bool skip_objects = false;
    bool share_meshes = false;
    std::string thumbnail_middle;
    std::string thumbnail_small;
    // First volume written with each mesh.
    std::map<const TriangleMesh*, std::pair<const ExportObjectData*, const ModelVolume*>>
        shared_mesh_map;
    // Volumes whose mesh was written elsewhere: path and object id to point to.
    std::map<const ModelVolume*, std::pair<std::string, int32_t>> volume_ref_map;

    _ZNS_3MF_Exporter();

    // Object mode (one entry in `objects`): that object's meshes under
    // `sub_path` with an empty build. Project mode (empty `objects`): the
    // project model "3D/3dmodel.model" with metadata, objects and build items,
    // and with m_split_model one entry per object plus their relationships.
    // False after recording a message in the error list.
    bool _add_model_file_to_archive(const std::string& sub_path, ZipArchive& archive, Model& model,
                                    std::map<const ModelObject*, ExportObjectData>& objects,
                                    const ExportProgress* progress, const ProjectIdentity* project);
    // A relationships entry: one line per target and type.
    bool _add_relationships_file_to_archive(ZipArchive& archive, const std::string& entry,
                                            const std::vector<std::string>& targets,
                                            const std::vector<std::string>& types);
    // Streams the object's mesh objects into the open staged entry.
    bool _add_object_to_model_stream(ZipArchive& archive, const ExportObjectData& data);
    bool _add_mesh_to_object_stream(const MeshTextFlush& flush, const ExportObjectData& data);
    void _emit_components_object(std::ostream& out, const ExportObjectData& data) const;
    bool _emit_build_element(std::ostream& out, const std::vector<BuildItemEntry>& items) const;

    // Writes one object (all its volumes) as a one-entry archive
    // "<folder>/3D/Objects/<name>_<backup id>.model". The file is replaced only
    // by a complete archive; false (reported) when it could not be written.
    bool save_object_mesh(const std::string& backup_folder, const ModelObject& object,
                          int32_t backup_id);

    std::vector<std::string> errors();

private:
    void fail(const char* text);
};

// The entry name of an object's split file or backup file.
std::string project_object_entry_name(const std::string& object_name, int32_t backup_id);

// The object name as one file-name component: path separators and control
// characters become "_", so a name never leaves "3D/Objects".
std::string object_file_name_part(const std::string& object_name);

} // namespace Plyvex
