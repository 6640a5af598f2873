/*
 * Writes the 3D model parts of a project archive and the relationships that lead to them. One
 * method serves two modes: with an empty object map it writes the main model part and assigns the
 * ids, and with a filled map it writes a single object's part. For a split project the first mode
 * ends by calling the second once per object, in parallel, each into an archive in memory. Ids and
 * mesh sharing are settled in the serial loop before that, and the mutex of the error list guards
 * what the tasks report.
 */
#include "engine/format/ProjectExporter.hpp"

#include "engine/format/ProjectDescription.hpp"
#include "engine/format/ProjectNames.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/utils/NumericLocaleGuard.hpp"
#include "engine/utils/TextFiles.hpp"
#include "engine/utils/TimeStamp.hpp"

#include "interfaces/scrivo/KVLog.h"

#include <tbb/parallel_for.h>

#include <locale>
#include <sstream>

namespace Plyvex {

namespace {

// The size hint that makes the writer use zip64 records.
constexpr uint64_t zip64_size_hint = uint64_t(16) << 30;
// The largest value a 32-bit size field can hold.
constexpr uint64_t plain_size_hint = 0xFFFFFFFFull;
constexpr int model_compression_level = 6;

// Volumes on the same mesh may share one resource only if all three paint layers match; a
// difference in any of them gives the volume an id of its own.
bool same_paint(const ModelVolume& a, const ModelVolume& b) {
    return a.supported_facets.equals(b.supported_facets) && a.seam_facets.equals(b.seam_facets) &&
           a.mmu_segmentation_facets.equals(b.mmu_segmentation_facets);
}

// The metadata of the model part, keyed in byte order.
std::map<std::string, std::string> model_metadata(const Model& model, bool object_mode,
                                                  const ProjectIdentity* project) {
    // An object's own part gets nothing but the version key, since the descriptive texts belong to
    // the main part. Missing design or model records are replaced by empty ones, so their keys are
    // still written, with empty values.
    std::map<std::string, std::string> metadata;
    if (!object_mode) {
        const ModelInfo info = model.model_info ? *model.model_info : ModelInfo{};
        const ModelDesignInfo design = model.design_info ? *model.design_info : ModelDesignInfo{};
        // Copied first, so that the fixed keys below win: an item named "Title" is replaced by the
        // model name.
        for (const auto& [key, value] : info.metadata_items)
            metadata[key] = value;
        // These values are stored escaped twice; the reader undoes both levels.
        metadata["Title"] = escape_xml_text(info.model_name, false);
        metadata["Origin"] = escape_xml_text(info.origin, false);
        metadata["Designer"] = escape_xml_text(design.designer, false);
        // Unlike its neighbours this value is escaped once, when the part is written. The same
        // holds for the free metadata items, the model id and the region.
        metadata["DesignerUserId"] = design.designer_user_id;
        metadata["DesignerCover"] = escape_xml_text(info.cover_file, false);
        metadata["Description"] = escape_xml_text(info.description, false);
        metadata["Copyright"] = escape_xml_text(info.copyright, false);
        metadata["License"] = escape_xml_text(info.license, false);
        if (project && !project->model_id.empty()) {
            metadata["model_id"] = project->model_id;
            metadata["Region"] = project->region;
        }
        const std::string date =
            format_time_stamp(seconds_since_epoch_now(), time_zone_utc, time_stamp_readable)
                .substr(0, 10);
        metadata["CreationDate"] = date;
        metadata["ModificationDate"] = date;
        metadata["Application"] =
            std::string(project_names::application_name) + "-" + project_names::application_version;
    }
    metadata[project_names::version_key] = "1";
    return metadata;
}

} // namespace

_ZNS_3MF_Exporter::_ZNS_3MF_Exporter()
    : thumbnail_middle(project_names::thumbnail_middle),
      thumbnail_small(project_names::thumbnail_small) {}

// Locks the error list through add_error, so it may be called from the parallel tasks but not by
// code that already holds that mutex. It does not stop anything: the caller has to return false
// itself.
void _ZNS_3MF_Exporter::fail(const char* text) {
    add_error(error_list, text);
    scrivo::KVLog::Instance().error("Plyvex::_ZNS_3MF_Exporter, {}", text);
}

// Returns a copy made under the lock, so the caller can read it while other threads go on
// appending.
std::vector<std::string> _ZNS_3MF_Exporter::errors() {
    std::lock_guard lock(error_list.mutex);
    return error_list.errors;
}

// Object "cube" with backup id 7 gives "3D/Objects/cube_7.model"; the id keeps objects of the same
// name apart. There is no leading slash, which the users of the name add where a part reference
// needs one.
std::string project_object_entry_name(const std::string& object_name, int32_t backup_id) {
    return "3D/Objects/" + object_name + "_" + std::to_string(backup_id) + ".model";
}

bool _ZNS_3MF_Exporter::_add_model_file_to_archive(
    const std::string& sub_path, ZipArchive& archive, Model& model,
    std::map<const ModelObject*, ExportObjectData>& objects, const ExportProgress* progress,
    const ProjectIdentity* project) {
    NumericLocaleGuard locale_guard;
    // Decided once at the start, because project mode fills `objects` itself further down. In
    // object mode only the first entry of the map is written, under `sub_path`; project mode
    // ignores `sub_path`.
    const bool object_mode = !objects.empty();
    const bool objects_here = object_mode || !m_split_model;
    scrivo::KVLog::Instance().debug(
        "Plyvex::_ZNS_3MF_Exporter::_add_model_file_to_archive, filename {}, m_split_model {}, "
        " sub_model {}",
        sub_path, m_split_model, object_mode);

    const std::string entry = object_mode ? sub_path : std::string(project_names::model_entry);
    if (!zip_writer_entry_open(&archive, entry, zip64 ? zip64_size_hint : plain_size_hint,
                               model_compression_level)) {
        fail("Unable to add model file to archive");
        return false;
    }
    std::ostringstream out;
    // Coordinates and ids must come out with a decimal point and without digit grouping, whatever
    // locale the program runs in.
    out.imbue(std::locale::classic());
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<model unit=\"millimeter\" xml:lang=\"en-US\" xmlns=\"" << project_names::core_namespace
        << "\" xmlns:plyvexpe=\"" << project_names::own_namespace
        << "\" xmlns:" << project_names::application_name << "=\"" << project_names::own_namespace
        << "\"";
    // Split objects are reached through the production extension's p:path,
    // so a split project needs the extension whether or not its UUIDs are
    // written.
    if (production_ext || (!object_mode && m_split_model))
        out << " xmlns:p=\"" << project_names::production_namespace
            << "\" requiredextensions=\"p\"";
    out << ">\n";
    for (const auto& [key, value] : model_metadata(model, object_mode, project))
        out << " <metadata name=\"" << escape_xml_text(key, false) << "\">"
            << escape_xml_text(value, false) << "</metadata>\n";
    out << " <resources>\n";
    // Sends the buffered text to the open entry and empties the buffer. The object writer is given
    // the archive and not this stream, so the header must be handed over before the first mesh, or
    // it would land behind it.
    const auto hand_over = [&]() {
        const std::string text = out.str();
        out.str(std::string());
        return zip_writer_entry_append(&archive, text.data(), text.size());
    };
    if (!hand_over()) {
        fail("Unable to add model file to archive");
        return false;
    }

    std::vector<BuildItemEntry> build_items;
    std::vector<std::string> sub_paths;
    // Project mode: the data of each object slot, in model order.
    std::vector<ExportObjectData> project_objects;
    if (object_mode) {
        ExportObjectData& data = objects.begin()->second;
        if (!skip_objects && !_add_object_to_model_stream(archive, data)) {
            fail("Unable to add object to archive");
            return false;
        }
    } else {
        int32_t counter = 1;
        // Sized once before the loop, because shared_mesh_map stores pointers to these slots and a
        // growing vector would move them. Null objects leave an empty slot.
        project_objects.resize(model.objects.size());
        for (size_t index = 0; index < model.objects.size(); ++index) {
            if (progress) {
                bool cancel = false;
                (*progress)(4, index, model.objects.size(), cancel);
                // Cancelling returns false without adding an error, unlike the failures around it.
                if (cancel)
                    return false;
            }
            ModelObject* object = model.objects[index];
            if (!object)
                continue;
            ExportObjectData& data = project_objects[index];
            data.object = object;
            data.backup_id = model.backup_id_of_object(*object);
            // Without backup ids the numbers run on through the model: a first object with two
            // volumes gives them 1 and 2 and takes 3 itself, so the next object's volumes start at
            // 4.
            int32_t next_id = use_backup_ids ? data.backup_id : counter;
            if (m_split_model) {
                sub_paths.push_back(project_object_entry_name(object->name, data.backup_id));
                // Set before the volumes are visited, since a later volume that shares a mesh,
                // even one of this same object, copies the path from its owner.
                data.sub_path = "/" + sub_paths.back();
            }
            int32_t n = 0;
            for (const ModelVolume* volume : object->volumes) {
                if (!volume)
                    continue;
                // Counts reused volumes too, so with backup ids a volume's number depends on its
                // position among the non-null volumes and not on what is shared.
                ++n;
                if (share_meshes) {
                    const TriangleMesh* mesh = volume->mesh_ptr().get();
                    const auto shared = shared_mesh_map.find(mesh);
                    if (shared != shared_mesh_map.end() &&
                        same_paint(*volume, *shared->second.second)) {
                        const ExportObjectData& owner = *shared->second.first;
                        // The owner's id is sure to be found: it is stored in the same pass that
                        // registers the owner, before any other volume can look it up.
                        volume_ref_map[volume] = {owner.sub_path,
                                                  owner.volume_ids.at(shared->second.second)};
                        // A reused volume gets id 0, as it has no resource of its own;
                        // volume_ref_map tells where its mesh is. It also uses up no running
                        // number.
                        data.volume_ids[volume] = 0;
                        data.mesh_reused = true;
                        continue;
                    }
                    // emplace keeps an existing owner. A volume with the same mesh but other paint
                    // gets its own id, yet later volumes are still compared with the first one.
                    shared_mesh_map.emplace(mesh, std::make_pair(&data, volume));
                }
                // With backup ids the volume number sits above the low 16 bits: volume 2 of object
                // 7 becomes 2 * 65536 + 7 = 131079. Numbers start at 1, so no volume takes its
                // object's plain id, provided the backup id fits in 16 bits.
                data.volume_ids[volume] =
                    use_backup_ids ? int32_t((uint32_t(n) << 16) | uint32_t(data.backup_id))
                                   : next_id++;
            }
            data.object_id = use_backup_ids ? data.backup_id : next_id;
            counter = next_id;
            if (skip_objects)
                continue;
            // In a split project the meshes are left out here and written later into each object's
            // own part.
            if (objects_here && !_add_object_to_model_stream(archive, data)) {
                fail("Unable to add object to archive");
                return false;
            }
            // Each instance becomes one build item that refers to the same object id with its own
            // matrix.
            for (const ModelInstance* instance : object->instances)
                build_items.push_back(
                    {std::string(), data.object_id, instance->get_matrix(), instance->printable});
            if (!use_backup_ids)
                ++counter;
        }
        // Collected in the buffer and so placed after all meshes streamed above; in 3MF an object
        // must be defined before a component refers to it.
        if (!skip_objects)
            for (const ExportObjectData& data : project_objects)
                if (data.object)
                    _emit_components_object(out, data);
        // Hands the assigned ids and paths back through the caller's map.
        for (const ExportObjectData& data : project_objects)
            if (data.object)
                objects[data.object] = data;
    }
    out << " </resources>\n";
    _emit_build_element(out, build_items);
    out << "</model>\n";
    // The main entry must be finished before the block below adds further entries to the same
    // archive.
    if (!hand_over() || !zip_writer_entry_finish(&archive)) {
        fail("Unable to add model file to archive");
        return false;
    }

    if (!object_mode && m_split_model && !skip_objects) {
        _add_relationships_file_to_archive(archive, project_names::model_relationships_entry,
                                           sub_paths, {project_names::start_part_type});
        // Compressed in parallel, each into its own archive in memory; copied
        // into the target in object order so the file is the same on any
        // number of threads.
        std::vector<ExportObjectData*> slots;
        // Skips null objects just as the loop that filled sub_paths did, so slot i and
        // sub_paths[i] belong to the same object.
        for (ExportObjectData& data : project_objects)
            if (data.object)
                slots.push_back(&data);
        std::vector<ZipArchive> parts(slots.size());
        tbb::parallel_for(size_t(0), slots.size(), [&](size_t i) {
            // The task works on its own copy of the object data, and the filled map selects object
            // mode. No progress callback is passed on, so it is not called from worker threads.
            std::map<const ModelObject*, ExportObjectData> single{{slots[i]->object, *slots[i]}};
            if (!zip_writer_open_memory(&parts[i], size_t(1) << 20))
                return;
            _add_model_file_to_archive(sub_paths[i], parts[i], model, single, nullptr, project);
            zip_writer_close(&parts[i]);
        });
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!parts[i].memory)
                continue;
            ZipArchive part;
            if (zip_reader_open_memory(&part, std::move(parts[i].memory->bytes))) {
                // The mutex is already held here, so the text is pushed directly; going through
                // fail() would lock it a second time.
                std::lock_guard lock(error_list.mutex);
                if (zip_entry_count(&part) == 0 || !zip_writer_copy_entry(&archive, &part, 0))
                    error_list.errors.push_back("Unable to add object file " + sub_paths[i] +
                                                " to archive");
                zip_reader_close(&part);
            }
        }
    }
    return true;
}

bool _ZNS_3MF_Exporter::_add_relationships_file_to_archive(ZipArchive& archive,
                                                           const std::string& entry,
                                                           const std::vector<std::string>& targets,
                                                           const std::vector<std::string>& types) {
    // Pairs each target with each type and numbers the pairs in one run: two targets with two
    // types give rel-1 to rel-4. Targets come without a leading slash, which is added here. An
    // empty target list still writes the file, with no relationships in it.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships xmlns=\"";
    text += project_names::relationships_namespace;
    text += "\">\n";
    int k = 1;
    for (const std::string& target : targets)
        for (const std::string& type : types)
            text += " <Relationship Target=\"/" + escape_xml_text(target, false) + "\" Id=\"rel-" +
                    std::to_string(k++) + "\" Type=\"" + type + "\"/>\n";
    text += "</Relationships>";
    if (!zip_writer_add_entry(&archive, entry, text)) {
        fail("Unable to add relationships file to archive");
        return false;
    }
    return true;
}

} // namespace Plyvex
