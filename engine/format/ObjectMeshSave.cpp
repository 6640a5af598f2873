// Saving one object of a model as a small archive of its own, the unit a
// backup folder is made of.

#include "engine/format/ProjectExporter.hpp"

#include "engine/model/Model.hpp"
#include "engine/utils/LogLine.hpp"

#include <filesystem>
#include <system_error>

namespace Plyvex {

// Makes an object name usable as one part of a path: "a/b" becomes "a_b". Characters are replaced
// one for one, so different names can give the same result; the backup id passed beside it tells
// the entries apart.
std::string object_file_name_part(const std::string& object_name) {
    std::string part = object_name;
    // The cast keeps UTF-8 bytes from 0x80 up from counting as negative and being replaced.
    for (char& c : part)
        if (c == '/' || c == '\\' || (unsigned char)c < 0x20 || c == 0x7F)
            c = '_';
    return part;
}

// Writes to a temporary file and renames it over the old one at the end. The two export flags set
// here stay set on the exporter afterwards.
bool _ZNS_3MF_Exporter::save_object_mesh(const std::string& backup_folder,
                                         const ModelObject& object, int32_t backup_id) {
    production_ext = true;
    use_backup_ids = true;
    if (backup_folder.empty()) {
        add_error(error_list, "No backup folder to save the object in");
        return false;
    }
    Model* model = object.get_model();
    const std::string entry =
        project_object_entry_name(object_file_name_part(object.name), backup_id);
    const std::string path = backup_folder + "/" + entry;
    const std::string temporary = path + ".tmp";
    // Clears what an interrupted save may have left; a missing file is the normal case, so the
    // result is ignored.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);

    ZipArchive archive;
    if (model == nullptr || !zip_writer_open(&archive, temporary)) {
        add_error(error_list, "Unable to open the file " + temporary);
        LogLine(scrivo::Level::error) << "Plyvex::_ZNS_3MF_Exporter::save_object_mesh"
                                      << ":" << __LINE__ << ", Unable to open the file\n";
        return false;
    }
    ExportObjectData data;
    data.object = const_cast<ModelObject*>(&object);
    data.backup_id = backup_id;
    int32_t index = 0;
    // Position from 1 in the upper half, backup id in the lower, as ModelXmlReader rebuilds them
    // on restore: the second volume of backup 3 gets 131075. Null volumes use up no number.
    for (const ModelVolume* volume : object.volumes)
        if (volume != nullptr)
            data.volume_ids[volume] = int32_t(uint32_t(++index) << 16 | uint32_t(backup_id));
    std::map<const ModelObject*, ExportObjectData> objects{{&object, std::move(data)}};
    const bool written =
        _add_model_file_to_archive(entry, archive, *model, objects, nullptr, nullptr);
    // A half-written archive never replaces the object's previous file.
    const bool closed = zip_writer_close(&archive);
    if (written && closed) {
        std::error_code renamed;
        // Both names lie in the same folder, so the rename does not have to copy between file
        // systems.
        std::filesystem::rename(temporary, path, renamed);
        if (!renamed)
            return true;
        add_error(error_list, "Unable to replace " + path + ": " + renamed.message());
    } else {
        add_error(error_list, "Unable to write " + temporary);
    }
    LogLine(scrivo::Level::error) << "Plyvex::_ZNS_3MF_Exporter::save_object_mesh"
                                  << ":" << __LINE__ << ", failed to save " << path;
    std::filesystem::remove(temporary, ignored);
    return false;
}

} // namespace Plyvex
