// The project load: archive relationships, split model files in parallel, the
// main model, every side entry in archive order, then the objects assembled,
// normalised and placed on their plates.

#include "engine/format/ProjectLoadDriver.hpp"

#include "engine/format/BackupManager.hpp"
#include "engine/format/Legacy3mf.hpp"
#include "engine/format/ProjectConfigReader.hpp"
#include "engine/format/ProjectImporter.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelBackupFolder.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/NumericLocaleGuard.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>

namespace Plyvex {

namespace fs = std::filesystem;

namespace {

constexpr const char* driver_name = "Plyvex::_ZNS_3MF_Importer::_load_model_from_file";

// The length check has to come first, because this form of std::equal reads as many characters
// from `b` as `a` has. The casts keep bytes above 127 from reaching tolower as negative values,
// which is undefined.
bool same_text_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

bool starts_ignoring_case(std::string_view text, std::string_view head) {
    return text.size() >= head.size() && same_text_ignoring_case(text.substr(0, head.size()), head);
}

bool ends_ignoring_case(std::string_view text, std::string_view tail) {
    // The size test guards the subtraction: with a tail longer than the text, the unsigned
    // difference would wrap and substr would throw.
    return text.size() >= tail.size() &&
           same_text_ignoring_case(text.substr(text.size() - tail.size()), tail);
}

// "3D/3dmodel.model" -> "3D/_rels/3dmodel.model.rels"; a leading "/" dropped.
std::string start_part_relationships(const std::string& start_part) {
    // Traced with "/3D/3dmodel.model": the last slash is at 3, so "_rels/" goes in at 4, ".rels"
    // is appended and the leading slash erased, giving "3D/_rels/3dmodel.model.rels". A name
    // without a slash, "a.model", becomes "_rels/a.model.rels".
    std::string rels = start_part;
    const size_t slash = rels.rfind('/');
    rels.insert(slash == std::string::npos ? 0 : slash + 1, "_rels/");
    rels += ".rels";
    if (!rels.empty() && rels.front() == '/')
        rels.erase(0, 1);
    return rels;
}

// Runs a side-entry reader; what it throws becomes an error text and the
// load goes on.
template <class Read>
void run_side_reader(_ZNS_3MF_Importer& importer, Read&& read) {
    // Only exceptions derived from std::exception are turned into error texts; anything else
    // leaves the load. A text recorded here does not make the load fail, and load_project_3mf logs
    // it as a warning when the rest succeeds.
    try {
        read();
    } catch (const std::exception& error) {
        importer.add_error(error.what());
    }
}

// Filaments count from 1 here; 0 is treated as unset by the extruder pass of the load. Any earlier
// "extruder" option of the object is replaced.
void set_object_extruder(ModelObject& object, int32_t extruder) {
    object.config.config.put_owned_option("extruder", std::make_unique<ConfigOptionInt>(extruder));
    object.config.touch();
}

// The entry name of a plate's file below the backup folder, or empty when the
// name would leave it.
std::string plate_file_in_backup(const std::string& backup, const std::string& name) {
    if (name.empty())
        return {};
    // Called only for its check: the returned value is dropped, and a throw means the name is
    // refused. A refused name costs the plate that one file, not the load.
    try {
        safe_target(backup, name);
    } catch (const std::exception& error) {
        LogLine(scrivo::Level::warn)
            << driver_name << ", plate file " << name << " refused: " << error.what();
        return {};
    }
    return backup + "/" + name;
}

} // namespace

// Needs a fresh importer, because the maps the parsers fill are not cleared here; load_project_3mf
// creates one for each call. False means the load stopped, and the model, the presets or the plate
// list may then be partly filled. Errors can also be collected while the result is true.
bool _ZNS_3MF_Importer::_load_model_from_file(const std::string& path, Model& loading_model,
                                              std::vector<std::unique_ptr<PlateRecord>>& plate_list,
                                              std::vector<std::unique_ptr<PresetRecord>>& presets,
                                              DynamicPrintConfig& config,
                                              SubstitutionLog& substitutions) {
    model = &loading_model;
    LogLine() << "import 3mf IMPORT_STAGE_OPEN, m_load_restore=" << (restore_mode ? 1 : 0) << "\n";
    ZipArchive archive;
    if (!zip_reader_open(&archive, path)) {
        add_error("Unable to open the file " + path);
        return false;
    }
    // Closes the archive on each early return below. The flag lets the explicit close after the
    // entry loop and the destructor both run while zip_reader_close is called once. It is declared
    // after the archive, so it is destroyed before it.
    struct Closer {
        ZipArchive* archive;
        bool open = true;
        void close() {
            if (open)
                zip_reader_close(archive);
            open = false;
        }
        ~Closer() { close(); }
    } closer{&archive};

    const uint32_t entry_count = zip_entry_count(&archive);
    file_stem = fs::path(path).stem().string();
    LogLine() << "import 3mf IMPORT_STAGE_READ_FILES\n";

    const auto relationships = [this](ZipArchive& a, const ZipEntryInfo& e) {
        return _parse_relationships_from_archive(a, e);
    };
    if (!_find_and_process_archive_entry(archive, "_rels/.rels", relationships, false))
        return false;
    if (start_part_path.empty())
        return false;

    // This part is optional: a project that keeps its whole geometry in the main model has no such
    // entry and goes straight on. When it exists, the split files must load, or the whole load
    // stops.
    const std::string sub_rels = start_part_relationships(start_part_path);
    if (zip_locate_entry(&archive, sub_rels)) {
        _find_and_process_archive_entry(archive, sub_rels, relationships, false);
        if (!read_sub_models(path)) {
            LogLine(scrivo::Level::error) << driver_name << ", loading sub-objects error\n";
            return false;
        }
    }

    if (!_find_and_process_archive_entry(
            archive, start_part_path,
            [this](ZipArchive& a, const ZipEntryInfo& e) {
                return _parse_model_from_archive(a, e);
            },
            false)) {
        add_error("Archive does not contain a valid model");
        return false;
    }

    // An empty designer leaves the model's design_info as it was, while the profile and model info
    // below are replaced on each load. model_info has to be set before the cover paths are put
    // into it.
    if (!design_info.designer.empty())
        model->design_info = std::make_shared<ModelDesignInfo>(
            ModelDesignInfo{{}, design_info.designer, design_info.designer_user_id});
    model->profile_info = std::make_shared<ModelProfileInfo>(profile_info);
    model->model_info = std::make_shared<ModelInfo>(model_info);
    if (!cover_small_path.empty())
        model->model_info->metadata_items.emplace("Thumbnail_Small", cover_small_path);
    if (!cover_middle_path.empty())
        model->model_info->metadata_items.emplace("Thumbnail_Middle", cover_middle_path);

    for (uint32_t i = 0; i < entry_count; ++i) {
        ZipEntryInfo entry;
        if (!zip_entry_info(&archive, i, &entry))
            continue;
        // One name decides what the entry is and where a copy of it goes: the
        // UTF-8 name, its Unicode Path field where the stored name is not UTF-8.
        std::string name = entry_utf8_name(archive, entry);
        // Comes before the "/../" test and the name comparisons, so that an entry stored as
        // "Metadata\plate_1.png" is recognised, and "a\..\b" is seen as "a/../b".
        std::replace(name.begin(), name.end(), '\\', '/');
        LogLine() << "extract " << i + 1 << "th file " << name << ", total=" << entry_count;
        if (name.find("/../") != std::string::npos) {
            LogLine() << driver_name << ", find file path including /../, not valid, skip it\n";
            continue;
        }
        // These two names have their own chain. They then run through the second chain as well,
        // match nothing there and end in its last branch, so a "skipped" line in the log does not
        // mean that they were left unread.
        if (same_text_ignoring_case(name, "Metadata/layer_heights_profile.txt"))
            run_side_reader(*this,
                            [&] { _read_layer_heights_profile_from_archive(archive, entry); });
        else if (same_text_ignoring_case(name, "Metadata/layer_config_ranges.xml"))
            run_side_reader(*this, [&] {
                _read_layer_config_ranges_from_archive(archive, entry, substitutions);
            });

        // Reads one embedded preset into `presets`. It captures the current entry by reference, so
        // it is usable only within this pass of the loop. `json` selects the format:
        // "print_setting_" and "process_settings_" entries both give process presets, but only the
        // latter are read as JSON.
        const auto preset = [&](int32_t type, bool json) {
            run_side_reader(*this, [&] {
                _extract_project_embedded_presets_from_archive(archive, entry, presets, *model,
                                                               type, json);
            });
        };
        // The order of the tests matters. A branch claims its name even when load_config is off
        // and nothing is read, and the preset prefixes come before the general "Metadata/" branch,
        // so "Metadata/machine_settings_1.json" is read as a preset and not extracted as a plate
        // file.
        if (same_text_ignoring_case(name, "Metadata/project_settings.config")) {
            if (load_config)
                run_side_reader(*this, [&] {
                    _extract_project_config_from_archive(archive, entry, config, substitutions,
                                                         *model);
                });
        } else if (same_text_ignoring_case(name, "Metadata/cut_information.xml")) {
            run_side_reader(*this, [&] { _read_cut_information_from_archive(archive, entry); });
        } else if (starts_ignoring_case(name, "Metadata/print_setting_")) {
            if (load_config)
                preset(ptProcess, false);
        } else if (starts_ignoring_case(name, "Metadata/process_settings_")) {
            if (load_config)
                preset(ptProcess, true);
        } else if (starts_ignoring_case(name, "Metadata/filament_settings_")) {
            if (load_config)
                preset(ptFilament, true);
        } else if (starts_ignoring_case(name, "Metadata/machine_settings_")) {
            if (load_config)
                preset(ptMachine, true);
        } else if (same_text_ignoring_case(name, "Metadata/custom_gcode_per_layer.xml")) {
            if (load_config)
                run_side_reader(*this, [&] { _read_custom_gcodes_from_archive(archive, entry); });
        } else if (same_text_ignoring_case(name, "Metadata/model_settings.config")) {
            // Read whatever load_config says, because the object and volume settings used in the
            // assembly below come from the project's own config. Unlike the side entries, a
            // failure here ends the load.
            ProjectConfigReader reader(*this);
            if (!_parse_xml_config_from_archive(archive, entry, reader)) {
                add_error("Archive does not contain a valid model config");
                return false;
            }
        } else if (name.starts_with("3D/") && name.ends_with(".svg")) {
            run_side_reader(*this, [&] { _read_svg_shape_from_archive(archive, entry); });
        } else if (same_text_ignoring_case(name, "Metadata/slice_info.config")) {
            if (load_config) {
                ProjectConfigReader reader(*this);
                // The same reader class parses both config files, and this flag is what tells them
                // apart during the parse. It must be down again before a later entry is read,
                // since archive order decides which of the two comes first. The parse result is
                // not used, so a bad slice info does not stop the load.
                parsing_slice_info = true;
                _parse_xml_config_from_archive(archive, entry, reader);
                parsing_slice_info = false;
            }
        } else if (starts_ignoring_case(name, "Auxiliaries/")) {
            // In a restore the backup folder is the folder the archive itself lies in, and
            // auxiliary entries are not extracted into it again.
            if (load_auxiliaries && !restore_mode)
                run_side_reader(*this, [&] {
                    _extract_auxiliary_file_from_archive(archive, entry, name, *model);
                });
        } else if (starts_ignoring_case(name, "Metadata/") &&
                   (ends_ignoring_case(name, ".gcode") || ends_ignoring_case(name, ".png") ||
                    ends_ignoring_case(name, ".json"))) {
            if (load_config)
                _extract_file_from_archive(archive, entry, name);
        } else {
            LogLine() << driver_name << ", " << name
                      << " skipped, already parsed or a directory or not supported\n";
        }
    }
    // The steps below work on parsed data only, so the archive is released before the long mesh
    // work and not at the end of the function.
    closer.close();
    // Has to run before the first _generate_volumes_new call; what is left over is dropped after
    // the assembly.
    _build_meshes_ahead();

    if (!is_own_family) {
        LogLine() << driver_name << ", found 3mf from other vendor, split as instance";
        for (const auto& [key, position] : object_index_by_key) {
            // Positions are signed, so the negative case is tested before the cast to size_t. The
            // same test guards the assembly and the plate placement below.
            if (position < 0 || size_t(position) >= model->objects.size()) {
                add_error("3rd 3mf, invalid object, id: " + std::to_string(key.id));
                return false;
            }
            ModelObject* object = model->objects[size_t(position)];
            if (object->instances.size() <= 1)
                continue;
            if (!current_objects.count(key)) {
                add_error("3rd 3mf, can not find object, id " + std::to_string(key.id));
                return false;
            }
            std::vector<ObjectComponent> components;
            if (!_flatten_sub_objects(key, components))
                return false;
            // The copies get plain volume records that name just the component, without settings
            // from the file.
            std::vector<VolumeSettingsRecord> volumes(components.size());
            for (size_t c = 0; c < components.size(); ++c)
                volumes[c].subobject_id = components[c].object_id;
            // Gives each placement its own object. With instances A, B and C, the first copy takes
            // C, the second takes B, and the original keeps A. The copies are not in
            // object_index_by_key, so the assembly below does not visit them; their volumes have
            // to be generated here.
            while (object->instances.size() > 1) {
                ModelObject* copy = model->add_object_copy(*object);
                copy->clear_instances();
                // The copy must be made before delete_last_instance, which destroys the instance
                // it is made from.
                copy->add_instance_copy(*object->instances.back());
                object->delete_last_instance();
                if (!_generate_volumes_new(*copy, components, volumes, substitutions))
                    return false;
            }
        }
    }

    LogLine() << driver_name << ", process group colors, size " << colour_groups.size() << "\n";
    // Numbers the distinct colours from 1 in the order they are met, so that groups with the same
    // colour share a filament. Groups 5 red, 7 blue and 9 red give red 1 and blue 2, hence 5 to 1,
    // 7 to 2 and 9 to 1.
    std::map<std::string, int32_t> filament_of_colour;
    std::map<int32_t, int32_t> filament_of_group;
    for (const auto& [group, colour] : colour_groups) {
        // For a colour already present, emplace inserts nothing and returns the existing entry, so
        // the number computed for it is discarded and `at` still holds the right one.
        const auto [at, added] =
            filament_of_colour.emplace(colour, int32_t(filament_of_colour.size() + 1));
        filament_of_group[group] = at->second;
    }

    LogLine() << driver_name << ", begin to assemble objects, size " << object_index_by_key.size()
              << "\n";
    for (const auto& [key, position] : object_index_by_key) {
        if (position < 0 || size_t(position) >= model->objects.size()) {
            add_error("invalid object, id: " + std::to_string(key.id));
            return false;
        }
        ModelObject& object = *model->objects[size_t(position)];
        // Layer heights, layer ranges and cut information are keyed by the object's place counted
        // from 1, so the object at position 0 is looked up as 1. The object settings use the id
        // from the model file instead.
        const int32_t number = position + 1;
        if (auto heights = layer_heights_profiles.find(number);
            heights != layer_heights_profiles.end())
            object.layer_height_profile.set(heights->second);
        if (auto ranges = layer_config_ranges.find(number); ranges != layer_config_ranges.end())
            object.layer_config_ranges = ranges->second;
        std::vector<ObjectComponent> components;
        if (!_flatten_sub_objects(key, components))
            return false;
        std::vector<VolumeSettingsRecord> volumes;
        // With settings from the file, their metadata and volume records are used as they stand.
        // Without them, one bare record is made for each component, and the name and the filament
        // come from the parsed model object. Colour groups therefore matter only for objects that
        // have no settings.
        if (auto settings = object_settings.find(key.id); settings != object_settings.end()) {
            for (const auto& [name, value] : settings->second.metadata) {
                if (name == "name")
                    object.name = value;
                else if (name == "module")
                    object.module_name = value;
                else
                    object.config.set_from_text(name, value, substitutions);
            }
            volumes = settings->second.volumes;
        } else {
            volumes.resize(components.size());
            for (size_t c = 0; c < components.size(); ++c)
                volumes[c].subobject_id = components[c].object_id;
            if (auto parsed = current_objects.find(key); parsed != current_objects.end()) {
                // An unnamed object at position 2 becomes "Object_3".
                object.name = parsed->second.name.empty() ? "Object_" + std::to_string(number)
                                                          : parsed->second.name;
                if (auto filament = filament_of_group.find(parsed->second.colour_group);
                    filament != filament_of_group.end())
                    set_object_extruder(object, filament->second);
            }
        }
        // Must precede the cut information, whose connectors are indices into the volumes
        // generated here.
        if (!_generate_volumes_new(object, components, volumes, substitutions))
            return false;
        if (auto cut = cut_information.find(number); cut != cut_information.end()) {
            object.cut_id = cut->second.cut_id;
            for (const CutConnectorRecord& connector : cut->second.connectors) {
                // A connector that points at no volume is reported and passed over; the other
                // connectors and the object are kept.
                if (connector.volume_id < 0 ||
                    size_t(connector.volume_id) >= object.volumes.size()) {
                    add_error("Invalid connector is found");
                    continue;
                }
                CutInfo& info = object.volumes[size_t(connector.volume_id)]->cut_info;
                info = CutInfo{
                    true, true, true, connector.type, connector.r_tolerance, connector.h_tolerance};
            }
        }
    }

    // Meshes built for objects whose volumes took another volume's mesh.
    meshes_ahead.clear();
    // Comes after all volumes exist, including those of the split copies.
    _build_convex_hulls();

    // A lone volume's offset moves into the instances, so that the object's
    // origin is where its part is.
    for (ModelObject* object : model->objects) {
        // With an instance at (100, 100, 0) and a volume offset of (10, 0, 0), both unrotated, the
        // instance moves to (110, 100, 0) and the offset becomes zero, so the part stays where it
        // was in the world. Objects with several volumes are left alone, as their parts may have
        // different offsets.
        if (object->volumes.size() != 1 || object->instances.empty())
            continue;
        ModelVolume& volume = *object->volumes.front();
        const Transform3d& instance = object->instances.front()->transformation.get_matrix();
        const Vec3d a = (instance * volume.get_matrix()).translation();
        const Vec3d b = instance.translation();
        // The bound is on squared lengths, so it amounts to a relative difference of 1e-12. A zero
        // offset gives equal points and is skipped; when either point is the origin, only exact
        // equality skips.
        if ((a - b).squaredNorm() <= 1e-24 * std::min(a.squaredNorm(), b.squaredNorm()))
            continue;
        // Each instance uses its own matrix, as a rotated instance shifts by the rotated offset.
        // This has to happen while the volume still has its offset, which is cleared just below.
        // The volume's rotation and scale stay on the volume.
        for (ModelInstance* placed : object->instances)
            placed->transformation.set_offset(
                (placed->transformation.get_matrix() * volume.get_matrix()).translation());
        Transformation moved = volume.get_transformation();
        moved.set_offset(Vec3d::Zero());
        volume.set_transformation(moved);
    }

    for (size_t i = 0; i < model->objects.size(); ++i) {
        ModelObject& object = *model->objects[i];
        for (size_t j = 0; j < object.volumes.size(); ++j) {
            ModelVolume& volume = *object.volumes[j];
            // Modifiers and other non-part volumes get no source, and a volume that already names
            // its source file keeps it. The indices are filled in only where they are still -1.
            if (!volume.is_model_part() || !volume.source.input_file.empty())
                continue;
            volume.source.input_file = path;
            if (volume.source.object_idx == -1)
                volume.source.object_idx = int32_t(i);
            if (volume.source.volume_idx == -1)
                volume.source.volume_idx = int32_t(j);
        }
    }

    // Without a filament list in the config, no extruder number counts as too high. The config
    // must have been read by now, which is why this pass follows the entry loop.
    size_t filaments = size_t(std::numeric_limits<int32_t>::max());
    if (const auto* ids =
            dynamic_cast<const ConfigOptionVectorBase*>(config.get_option("filament_settings_id")))
        filaments = ids->size();
    for (ModelObject* object : model->objects) {
        const ConfigOption* extruder = object->config.config.get_option("extruder");
        // With three filaments, extruder 4 falls back to 1. A negative number turns into a huge
        // one in the cast and falls back as well; 0 needs its own test because it is not above the
        // count.
        if (extruder == nullptr || extruder->type() != coInt || extruder->getInt() == 0 ||
            size_t(extruder->getInt()) > filaments)
            set_object_extruder(*object, 1);
        const auto erase_extruder = [](ModelVolume& volume) {
            if (volume.config.config.erase("extruder"))
                volume.config.touch();
        };
        // A lone volume has no extruder of its own: the object's value, made valid just above, is
        // the one that stays.
        if (object->volumes.size() == 1) {
            erase_extruder(*object->volumes.front());
            continue;
        }
        for (ModelVolume* volume : object->volumes) {
            const ConfigOption* own = volume->config.config.get_option("extruder");
            if (own == nullptr || own->type() != coInt)
                continue;
            // A volume's 0 means no choice of its own, so the option is removed; a number above
            // the filament count is replaced by 1 instead.
            if (own->getInt() == 0) {
                erase_extruder(*volume);
            } else if (size_t(own->getInt()) > filaments) {
                volume->config.config.put_owned_option("extruder",
                                                       std::make_unique<ConfigOptionInt>(1));
                volume->config.touch();
            }
        }
    }

    LogLine() << "import 3mf IMPORT_STAGE_LOADING_PLATES, m_plater_data size " << plates.size()
              << ", m_backup_path " << backup_path << "\n";
    // The list gets its full size first, so that each plate goes to slot id - 1 in whatever order
    // the plates are walked. Ids must lie between 1 and the number of plates: ids 1 and 3 make a
    // count of 2, so 3 is rejected and the load fails.
    plate_list.clear();
    const size_t plate_count = plates.size();
    for (size_t p = 0; p < plate_count; ++p)
        plate_list.push_back(std::make_unique<PlateRecord>());
    for (auto& [plater_id, source] : plates) {
        if (plater_id < 1 || size_t(plater_id) > plate_count) {
            add_error("invalid plate index");
            return false;
        }
        PlateRecord& target = *plate_list[size_t(plater_id - 1)];
        // The names and the plate number are copied out before the move, which may leave the
        // source's strings empty.
        const std::string gcode = source->gcode_file, thumbnail = source->thumbnail_file,
                          top = source->top_file, pick = source->pick_file,
                          bbox = source->pattern_bbox_file;
        const int32_t index = source->plate_index;
        target = std::move(*source);
        // The file counts plates from 1, the record from 0.
        target.plate_index = index - 1;
        // "Metadata/plate_1.png" becomes the backup folder followed by "/Metadata/plate_1.png". An
        // absent or refused name leaves the field empty, and whether the file exists is not
        // checked here.
        target.gcode_file = plate_file_in_backup(backup_path, gcode);
        target.thumbnail_file = plate_file_in_backup(backup_path, thumbnail);
        target.top_file = plate_file_in_backup(backup_path, top);
        target.pick_file = plate_file_in_backup(backup_path, pick);
        target.pattern_bbox_file = plate_file_in_backup(backup_path, bbox);
        LogLine() << driver_name << ", plate " << plater_id
                  << ", thumbnail_file=" << target.thumbnail_file;
        // Plates name objects by id alone, so the id is first turned into the path of its model
        // file, then both into the key that gives the object's position. A placement that fails a
        // step is logged and skipped, and the plate is kept.
        for (const auto& [object_id, placement] : target.object_instances) {
            const auto path_of = object_path_by_id.find(object_id);
            if (path_of == object_path_by_id.end()) {
                LogLine() << driver_name
                          << ", can not find object from plate's obj_map, id=" << object_id
                          << ", skip this object";
                continue;
            }
            const auto index = object_index_by_key.find(ObjectKey{path_of->second, object_id});
            if (index == object_index_by_key.end()) {
                LogLine() << driver_name << ", can not find object from plate's obj_map, ID <"
                          << path_of->second << ", " << object_id << ">, skip this object";
                continue;
            }
            if (index->second < 0 || size_t(index->second) >= model->objects.size()) {
                LogLine() << "invalid object id " << index->second << "\n";
                continue;
            }
            ModelObject& object = *model->objects[size_t(index->second)];
            // The cast to unsigned makes one comparison cover both ends: an instance number of -1
            // becomes 4294967295 and is rejected. After the split of a foreign project its objects
            // have one instance left, so numbers above 0 end here too.
            if (uint32_t(placement.first) >= object.instances.size()) {
                LogLine() << "invalid instance id " << placement.first << "\n";
                continue;
            }
            object.instances[size_t(placement.first)]->loaded_id = uint64_t(placement.second);
        }
    }
    LogLine() << "import 3mf IMPORT_STAGE_FINISH\n";
    return true;
}

bool load_project_3mf(const std::string& path, DynamicPrintConfig* config,
                      SubstitutionLog* substitutions, Model* model, ProjectLoadOutput& output,
                      const ProjectLoadOptions& options) {
    // Nothing is logged in this case and `output` is left untouched.
    if (path.empty() || config == nullptr || model == nullptr || substitutions == nullptr)
        return false;
    NumericLocaleGuard locale_guard;
    _ZNS_3MF_Importer importer;
    importer.load_model = options.load_model;
    importer.load_config = options.load_config;
    importer.load_auxiliaries = options.load_auxiliaries;
    importer.restore_mode = options.restore;
    importer.limits = options.limits;
    // One count of model elements for all the project's model files.
    importer.limits.model_xml.shared_elements = std::make_shared<std::atomic<uint64_t>>(0);
    importer.model = model;
    bool loaded = false;
    if (options.restore) {
        // A backup's archive lies in its folder; only a folder of ours, below
        // the backup root, is used.
        const std::string folder = fs::path(path).parent_path().string();
        if (is_model_backup_folder(folder) && path_is_below(folder, model_backup_root())) {
            importer.backup_path = folder;
            model->set_backup_path(folder);
            // The origin note is optional; a failed lookup counts as no note, since this overload
            // of exists returns false instead of throwing.
            if (std::error_code ignored; fs::exists(folder + "/origin.txt", ignored))
                importer.origin_file = folder + "/origin.txt";
        } else {
            importer.add_error("Not a backup folder: " + folder);
        }
    } else {
        importer.backup_path = model->get_backup_path();
        if (importer.backup_path.empty())
            importer.add_error("No private folder for the project's files: see the log");
    }
    // The folder checks above report through the importer's error list, so an error at this point
    // means that there is no usable folder and the file is not opened.
    if (importer.errors().empty())
        loaded = importer._load_model_from_file(path, *model, output.plates, output.presets,
                                                *config, *substitutions);
    // Handed out after a failed load too, so that the caller can tell whose file it was.
    output.own_family = importer.is_own_family;
    if (!importer.file_version.empty())
        output.file_version = importer.file_version;
    for (const std::string& text : importer.errors())
        LogLine(loaded ? scrivo::Level::warn : scrivo::Level::error) << text;
    return loaded;
}

// Both lists hold raw pointers made by the reader installed below, and deleting a ProjectPreset
// also frees the record it owns. The lists are emptied, so a second call does nothing.
void release_project_lists(PlateDataList& plates, ProjectPresets& presets) {
    for (PlateData* plate : plates)
        delete plate;
    plates.clear();
    for (ProjectPreset* preset : presets)
        delete preset;
    presets.clear();
}

void install_project_files() {
    static std::once_flag installed;
    // If the installation throws, call_once leaves the flag unset and the next call tries again.
    std::call_once(installed, [] {
        // Older projects and the repair round trip use the legacy layout.
        install_legacy_3mf_readers();
        // Takes the current set, changes one member and writes the set back, so the other readers
        // stay as they were.
        ProjectReaders readers = project_readers();
        readers.load_project_3mf =
            [](const std::string& path, DynamicPrintConfig& config, SubstitutionLog& substitutions,
               Model& model, PlateDataList& plates, ProjectPresets& presets, bool& recognised,
               SemverRecord& file_version, ImportProgress, int32_t, ProjectRecord*) {
                ProjectLoadOutput output;
                // Runs with the default options: model and config are read, auxiliary files are
                // not, and it is not a restore.
                const bool loaded = load_project_3mf(path, &config, &substitutions, &model, output);
                recognised = output.own_family;
                if (!output.file_version.empty()) {
                    SemverRecord version;
                    // Zero means the text was parsed. Otherwise the caller's file_version keeps
                    // what it held.
                    if (semantic_version_parse(output.file_version.c_str(), &version) == 0) {
                        file_version.major = version.major;
                        file_version.minor = version.minor;
                        file_version.patch = version.patch;
                    }
                    // Only the three numbers are passed on; the two text parts are C allocations
                    // that belong to this function. free accepts null when the version has
                    // neither.
                    std::free(version.metadata);
                    std::free(version.prerelease);
                }
                for (auto& plate : output.plates) {
                    auto data = std::make_unique<PlateData>();
                    // PlateData adds no fields, so moving the base part carries over the whole
                    // plate.
                    static_cast<PlateRecord&>(*data) = std::move(*plate);
                    // Ownership passes to the caller here, also when the load failed partway, so
                    // release_project_lists is needed in both cases.
                    plates.push_back(data.release());
                }
                for (auto& preset : output.presets)
                    presets.push_back(new ProjectPreset{std::move(preset)});
                return loaded;
            };
        set_project_readers(std::move(readers));
        _ZNS_Backup_Manager::install();
    });
}

} // namespace Plyvex
