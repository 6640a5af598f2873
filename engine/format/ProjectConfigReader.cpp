/*
 * Fills the importer's object, volume and plate records from the elements of the project's two
 * settings files. The reader keeps its place in the importer: the current object id, the volume
 * index and the current plate, set at start events and cleared at end events, decide where a
 * metadata entry goes. parsing_slice_info switches the meaning of some elements, since that file
 * adds to plates already read instead of creating them. Assemble items look up tables that the
 * model file has to fill first, and shapes take SVG texts already loaded.
 */
#include "engine/format/ProjectConfigReader.hpp"

#include "engine/config/options/ConfigOptionEnum.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/format/ProjectXmlText.hpp"
#include "engine/format/VolumeEmbossAttributes.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelVolumeType.hpp"
#include "engine/utils/TextFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

namespace Plyvex {

namespace {

// C atoi without its undefined overflow: the leading integer after blanks,
// clamped to 32 bits; 0 without one.
int32_t config_atoi(const std::string& text) {
    // "12mm" gives 12, "abc" gives 0 and "3000000000" gives 2147483647.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()));
}

// Integers separated by white space, up to the first text that is not one.
std::vector<int32_t> config_int_list(const std::string& text) {
    // "1 2 x 3" gives 1 and 2. A number too large for 32 bits ends the list in the same way.
    std::vector<int32_t> values;
    std::istringstream in(text);
    // The classic locale keeps a global locale's digit grouping out of the parsing.
    in.imbue(std::locale::classic());
    int32_t value = 0;
    while (in >> value)
        values.push_back(value);
    return values;
}

template <class Enum>
Enum config_enum_value(const std::string& name, Enum missing) {
    // The value of Enum{} is not used; its type picks the name table. A name the table does not
    // have gives the caller's fallback, not an error.
    const EnumKeysMap& keys = enum_keys_map_of(Enum{});
    const auto found = keys.find(name);
    return found == keys.end() ? missing : Enum(found->second);
}

// Plate keys stored as they are, and those read as a boolean word.
struct PlateTextKey {
    std::string_view key;
    std::string PlateRecord::*field;
};
// Each row ties a key to a PlateRecord member through a member pointer, so a further plain text
// key needs a row here and no new branch in plate_metadata.
constexpr PlateTextKey plate_text_keys[] = {
    {"gcode_file", &PlateRecord::gcode_file},
    {"thumbnail_file", &PlateRecord::thumbnail_file},
    {"top_file", &PlateRecord::top_file},
    {"pick_file", &PlateRecord::pick_file},
    {"pattern_bbox_file", &PlateRecord::pattern_bbox_file},
    {"prediction", &PlateRecord::prediction},
    {"weight", &PlateRecord::weight},
};
struct PlateFlagKey {
    std::string_view key;
    bool PlateRecord::*field;
};
// The same scheme for flags, where the exact word "true" sets the member and any other text clears
// it.
constexpr PlateFlagKey plate_flag_keys[] = {
    {"locked", &PlateRecord::locked},
    {"outside", &PlateRecord::outside},
    {"support_used", &PlateRecord::support_used},
    {"label_object_enabled", &PlateRecord::label_object_enabled},
};

} // namespace

// Returns false so that a handler can record an error and fail in one statement.
bool ProjectConfigReader::report(std::string text) {
    m_importer.add_error(std::move(text));
    return false;
}

// Hands each known element to its handler. Unknown elements are accepted, so extra entries in a
// settings file do not stop the load.
bool ProjectConfigReader::on_start(const char* name, const char** attributes) {
    const std::string_view element(name);
    if (element == "object")
        return start_object(attributes);
    if (element == "volume" || element == "part")
        return start_volume(attributes);
    if (element == "mesh_stat")
        return start_mesh_stat(attributes);
    if (element == "metadata")
        return start_metadata(attributes);
    if (element == "plyvexpe:shape")
        return start_shape(attributes);
    if (element == "plyvexpe:text")
        return start_text(attributes);
    if (element == "plate")
        return start_plate();
    if (element == "model_instance")
        return start_plate_instance();
    if (element == "filament")
        return start_filament(attributes);
    if (element == "warning")
        return start_warning(attributes);
    if (element == "assemble_item")
        return start_assemble_item(attributes);
    if (element == "text_info")
        return start_text_info();
    return true;
}

// Leaving a part resets the volume index, so metadata that follows it inside the same object
// belongs to the object again.
bool ProjectConfigReader::on_end(const char* name) {
    const std::string_view element(name);
    if (element == "object") {
        m_importer.config_object_id = -1;
    } else if (element == "volume" || element == "part") {
        m_importer.config_volume_id = -1;
    } else if (element == "plate") {
        return end_plate();
    } else if (element == "model_instance") {
        return end_plate_instance();
    }
    return true;
}

bool ProjectConfigReader::start_object(const char** attributes) {
    // slice_info.config lists objects again; their ids repeat those read before.
    if (m_importer.parsing_slice_info)
        return true;
    const int32_t id = xml_attribute_int(attributes, -1, "id");
    // try_emplace both creates the empty record and tells whether the id was already there, so a
    // repeated object is refused without touching the first.
    if (!m_importer.object_settings.try_emplace(id).second)
        return report("Duplicated object id: " + std::to_string(id) + " in model_settings.config");
    m_importer.config_object_id = id;
    return true;
}

// Adds a volume to the current object and makes it current, so that following metadata and mesh
// statistics go to it. A part outside an object is an error.
bool ProjectConfigReader::start_volume(const char** attributes) {
    const auto object = m_importer.object_settings.find(m_importer.config_object_id);
    if (object == m_importer.object_settings.end())
        return report("can not find object for part, id " +
                      std::to_string(m_importer.config_object_id));
    std::vector<VolumeSettingsRecord>& volumes = object->second.volumes;
    // Taken before the append, so it is the index of the new volume: 0 for the first part, 1 for
    // the second.
    m_importer.config_volume_id = int32_t(volumes.size());
    VolumeSettingsRecord& volume = volumes.emplace_back();
    const int32_t last = xml_attribute_int(attributes, -1, "lastid");
    // A part is described in one of two ways: a triangle range within one mesh when lastid is not
    // zero, or else the id of a sub-object. With firstid 12 and lastid 23 the part gets that range
    // and subobject_id is left alone.
    if (last != 0) {
        volume.first_triangle_id = xml_attribute_int(attributes, -1, "firstid");
        volume.last_triangle_id = last;
    } else {
        volume.subobject_id = xml_attribute_int(attributes, -1, "id");
    }
    volume.part_type = model_volume_type_from_name(xml_attribute_text(attributes, -1, "subtype"));
    volume.from_settings = true;
    return true;
}

// Finds the volume that the two ids in the importer point to, or records an error and returns
// null. The object id is appended to what_object, while what_part is used as it stands. The
// pointer holds until another part is added to the object, as that may move the vector.
VolumeSettingsRecord* ProjectConfigReader::current_volume(const char* what_object,
                                                          const char* what_part) {
    const auto object = m_importer.object_settings.find(m_importer.config_object_id);
    if (object == m_importer.object_settings.end()) {
        report(std::string(what_object) + std::to_string(m_importer.config_object_id));
        return nullptr;
    }
    std::vector<VolumeSettingsRecord>& volumes = object->second.volumes;
    const int32_t index = m_importer.config_volume_id;
    if (index < 0 || size_t(index) >= volumes.size()) {
        report(what_part);
        return nullptr;
    }
    return &volumes[size_t(index)];
}

// Needs an open part: between parts the volume index is -1 and the lookup fails.
bool ProjectConfigReader::start_mesh_stat(const char** attributes) {
    VolumeSettingsRecord* volume = current_volume("can not find object for mesh_stats, id ",
                                                  "can not find part for mesh_stats");
    if (!volume)
        return false;
    MeshRepairCounts& counts = volume->mesh_stats;
    counts.edges_fixed = xml_attribute_int(attributes, -1, "edges_fixed");
    counts.degenerate_facets = xml_attribute_int(attributes, -1, "degenerate_facets");
    counts.facets_removed = xml_attribute_int(attributes, -1, "facets_removed");
    counts.facets_reversed = xml_attribute_int(attributes, -1, "facets_reversed");
    counts.backwards_edges = xml_attribute_int(attributes, -1, "backwards_edges");
    return true;
}

bool ProjectConfigReader::start_metadata(const char** attributes) {
    std::string key = xml_attribute_text(attributes, -1, "key");
    std::string value = xml_attribute_text(attributes, -1, "value");
    // The plate test comes first because plates and objects share the metadata element. While a
    // plate is open, or anywhere in slice_info.config, an entry is never taken for an object
    // setting.
    if (m_importer.current_plate || m_importer.parsing_slice_info)
        return plate_metadata(key, value);
    const auto object = m_importer.object_settings.find(m_importer.config_object_id);
    if (object == m_importer.object_settings.end())
        return report("Cannot find object for metadata, id " +
                      std::to_string(m_importer.config_object_id));
    const int32_t index = m_importer.config_volume_id;
    std::vector<VolumeSettingsRecord>& volumes = object->second.volumes;
    // -1 means that no part is open, so the entry belongs to the object itself. An index that fits
    // no volume drops the entry without an error.
    if (index == -1)
        object->second.metadata.emplace_back(std::move(key), std::move(value));
    else if (index >= 0 && size_t(index) < volumes.size())
        volumes[size_t(index)].metadata.emplace_back(std::move(key), std::move(value));
    return true;
}

// Picks the last volume of the current object rather than the one at config_volume_id, so a shape
// or text element also finds its volume after the part has closed.
VolumeSettingsRecord* ProjectConfigReader::emboss_volume() {
    const auto object = m_importer.object_settings.find(m_importer.config_object_id);
    if (object == m_importer.object_settings.end()) {
        report("Can not assign volume mesh to a valid object");
        return nullptr;
    }
    if (object->second.volumes.empty()) {
        report("Can not assign mesh to a valid volume");
        return nullptr;
    }
    return &object->second.volumes.back();
}

bool ProjectConfigReader::start_shape(const char** attributes) {
    VolumeSettingsRecord* shaped = emboss_volume();
    if (!shaped)
        return false;
    VolumeSettingsRecord& volume = *shaped;
    volume.emboss_shape = read_svg_emboss_shape(attributes, -1);
    // Relies on read_svg_emboss_shape giving a shape with an svg_file, since both are dereferenced
    // here.
    VolumeEmbossShape::SvgFile& file = *volume.emboss_shape->svg_file;
    // The attributes name the SVG by its path in the archive and its text comes from the table
    // read earlier. A path that is not in the table leaves file_data as it was and is no error.
    if (!file.path_in_3mf.empty())
        if (const auto text = m_importer.svg_texts.find(file.path_in_3mf);
            text != m_importer.svg_texts.end())
            file.file_data = text->second;
    return true;
}

bool ProjectConfigReader::start_text(const char** attributes) {
    VolumeSettingsRecord* lettered = emboss_volume();
    if (!lettered)
        return false;
    VolumeSettingsRecord& volume = *lettered;
    volume.text_configuration = read_text_configuration(attributes, -1);
    // A shape read earlier for the same volume is kept; the one derived from the text attributes
    // just fills the gap.
    if (!volume.emboss_shape)
        volume.emboss_shape = read_text_emboss_shape(attributes, -1);
    return true;
}

// When the volume already has a text configuration, the clash is recorded but the load goes on, so
// this returns true after an error.
bool ProjectConfigReader::start_text_info() {
    VolumeSettingsRecord* volume =
        current_volume("can not find object for text_info, id ", "can not find part for text_info");
    if (!volume)
        return false;
    if (volume->text_configuration)
        m_importer.add_error(
            "Both text_info and text_configuration found, ignore legacy text_info");
    return true;
}

// Stores an instance's place in the assembly view. An object id missing from the tables is an
// error, while an object index or instance number out of range is passed over.
bool ProjectConfigReader::start_assemble_item(const char** attributes) {
    if (!m_importer.load_model)
        return true;
    const int32_t object_id = xml_attribute_int(attributes, -1, "object_id");
    const int32_t instance_id = xml_attribute_int(attributes, -1, "instance_id");
    const std::string missing =
        "can not find object for assemble item, id= " + std::to_string(object_id);
    // The item gives an object id without a path, but objects are keyed by both, so the path is
    // looked up first and then the index.
    const auto path = m_importer.object_path_by_id.find(object_id);
    if (path == m_importer.object_path_by_id.end())
        return report(missing);
    const auto index = m_importer.object_index_by_key.find(ObjectKey{path->second, object_id});
    if (index == m_importer.object_index_by_key.end())
        return report(missing);
    const Transform3d transform =
        transform3d_from_3mf_attribute(xml_attribute_text(attributes, -1, "transform"));
    const Vec3d offset = parse_vec3_text(xml_attribute_text(attributes, -1, "offset"));
    Model* model = m_importer.model;
    if (model && index->second >= 0 && size_t(index->second) < model->objects.size()) {
        ModelObject& object = *model->objects[size_t(index->second)];
        if (instance_id >= 0 && size_t(instance_id) < object.instances.size()) {
            ModelInstance& instance = *object.instances[size_t(instance_id)];
            instance.assemble_initialized = true;
            instance.assemble_transform.set_matrix(transform);
            instance.offset_to_assembly = offset;
        }
    }
    return true;
}

bool ProjectConfigReader::start_plate() {
    // slice_info.config re-opens a known plate through its "index" key.
    if (m_importer.parsing_slice_info)
        return true;
    // new_plate owns the record until the plate ends, and current_plate is a plain pointer that
    // the other handlers write through.
    m_importer.new_plate = std::make_unique<PlateRecord>();
    m_importer.current_plate = m_importer.new_plate.get();
    return true;
}

// Closes the current plate. A plate of slice_info.config whose index matched no known plate has no
// current plate and ends here with an error.
bool ProjectConfigReader::end_plate() {
    if (!m_importer.current_plate)
        return report("_handle_end_config_plater: don't find plate created before");
    // Tells a new plate from a known one that slice_info.config re-opened; the known one is
    // already in the table and stays there.
    if (m_importer.new_plate && m_importer.current_plate == m_importer.new_plate.get()) {
        const int32_t index = m_importer.new_plate->plate_index;
        // A repeated index keeps the first plate.
        m_importer.plates.try_emplace(index, std::move(m_importer.new_plate));
        // try_emplace leaves its argument untouched when the index exists, so this frees the
        // repeated plate; after a successful insert it does nothing.
        m_importer.new_plate.reset();
    }
    // Cleared last, as it may point to the plate just freed.
    m_importer.current_plate = nullptr;
    return true;
}

bool ProjectConfigReader::start_plate_instance() {
    if (!m_importer.current_plate)
        return report("_handle_start_config_plater_instance: don't find plate created before");
    return true;
}

// The ids of a plate instance arrive as separate metadata entries, and this joins them once the
// element ends. Both the object id and the instance id are needed; without one of them the entry
// is dropped. A second entry for the same object id leaves the first in place.
bool ProjectConfigReader::end_plate_instance() {
    if (!m_importer.current_plate)
        return report("_handle_end_config_plater_instance: don't find plate created before");
    if (m_importer.pending_object_id != -1 && m_importer.pending_instance_id != -1)
        m_importer.current_plate->object_instances.try_emplace(m_importer.pending_object_id,
                                                               m_importer.pending_instance_id,
                                                               m_importer.pending_identify_id);
    // Reset for the next instance, which would otherwise inherit an id it does not name itself.
    m_importer.pending_identify_id = 0;
    m_importer.pending_object_id = -1;
    m_importer.pending_instance_id = -1;
    return true;
}

// Handles the metadata of a plate and of the instances inside it. The instance ids are parked in
// the importer until end_plate_instance, and the rest goes straight to the current plate.
bool ProjectConfigReader::plate_metadata(const std::string& key, const std::string& value) {
    if (key == "object_id") {
        m_importer.pending_object_id = config_atoi(value);
        return true;
    }
    if (key == "instance_id") {
        m_importer.pending_instance_id = config_atoi(value);
        return true;
    }
    if (key == "identify_id") {
        m_importer.pending_identify_id = config_atoi(value);
        return true;
    }
    if (key == "index") {
        // Makes a plate read earlier the current one again. In slice_info.config this has to come
        // before the plate's other entries, which have no plate to go to until then. An unknown
        // index changes nothing.
        if (const auto known = m_importer.plates.find(config_atoi(value));
            known != m_importer.plates.end())
            m_importer.current_plate = known->second.get();
        return true;
    }
    PlateRecord* plate = m_importer.current_plate;
    // Without a plate the entry is ignored, not refused.
    if (!plate)
        return true;
    // The match is exact, so "1" and "True" count as false.
    const bool word_true = value == "true";
    if (key == "plater_id") {
        plate->plate_index = config_atoi(value);
    } else if (key == "plater_name") {
        // The one plate text that is unescaped; the rows of plate_text_keys are stored as they
        // come.
        plate->plate_name = unescape_xml_text(value);
    } else if (key == "bed_type") {
        // An unknown bed name falls back to btCoolPlate, and an unknown sequence below to
        // psByLayer. The option is then set all the same, so it no longer looks absent from the
        // file.
        plate->config.put_owned_option("curr_bed_type", std::make_unique<ConfigOptionEnum<BedType>>(
                                                            config_enum_value(value, btCoolPlate)));
    } else if (key == "print_sequence") {
        plate->config.put_owned_option(
            "print_sequence",
            std::make_unique<ConfigOptionEnum<PrintSequence>>(config_enum_value(value, psByLayer)));
    } else if (key == "first_layer_print_sequence") {
        plate->config.put_owned_option("first_layer_print_sequence",
                                       std::make_unique<ConfigOptionInts>(config_int_list(value)));
    } else if (key == "spiral_mode") {
        plate->config.put_owned_option("spiral_mode",
                                       std::make_unique<ConfigOptionBool>(word_true));
    } else {
        // A key that matches no row in either table is dropped without an error.
        for (const PlateTextKey& text : plate_text_keys)
            if (key == text.key)
                plate->*text.field = value;
        for (const PlateFlagKey& flag : plate_flag_keys)
            if (key == flag.key)
                plate->*flag.field = word_true;
    }
    return true;
}

bool ProjectConfigReader::start_filament(const char** attributes) {
    PlateRecord* plate = m_importer.current_plate;
    if (!plate)
        return true;
    PlateFilamentRecord& filament = plate->filaments.emplace_back();
    // The file numbers filaments from 1.
    filament.id = int32_t(std::max<int64_t>(
        int64_t(config_atoi(xml_attribute_text(attributes, -1, "id"))) - 1, INT32_MIN));
    filament.type = xml_attribute_text(attributes, -1, "type");
    filament.color = xml_attribute_text(attributes, -1, "color");
    // atof gives 0 for an empty text, so a filament without usage counts as unused instead of
    // failing.
    filament.used_m = float(std::atof(xml_attribute_text(attributes, -1, "used_m").c_str()));
    filament.used_g = float(std::atof(xml_attribute_text(attributes, -1, "used_g").c_str()));
    return true;
}

bool ProjectConfigReader::start_warning(const char** attributes) {
    PlateRecord* plate = m_importer.current_plate;
    // As with filaments, a warning that comes before its plate is known is skipped and the load
    // goes on.
    if (!plate)
        return true;
    SlicingNotice& notice = plate->warnings.emplace_back();
    notice.level = config_atoi(xml_attribute_text(attributes, -1, "level"));
    notice.message = xml_attribute_text(attributes, -1, "msg");
    return true;
}

} // namespace Plyvex
