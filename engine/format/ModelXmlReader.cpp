/*
 * Turns the XML events of a 3MF model file into object records, build placements and metadata in
 * the importer's tables. Start events open m_current and fill it with vertices, triangles and
 * components; the end of the object moves it into m_objects under its path and id. m_split picks
 * the mode: null for the main file, set for a split object file, which skips build items and takes
 * no more than a family flag from metadata. The unit must arrive before the vertices it scales,
 * and the family flag before the end of objects whose ids are restored from UUIDs.
 */
#include "engine/format/ModelXmlReader.hpp"

#include "engine/format/ProjectNames.hpp"
#include "engine/format/ProjectXmlText.hpp"
#include "engine/model/Model.hpp"
#include "engine/utils/TextFiles.hpp"

#include "interfaces/scrivo/KVLog.h"

#include <cstdlib>
#include <cstring>

namespace Plyvex {

namespace {

// The size test comes first because the substr start would wrap around for a tail longer than the
// text.
bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Needs no size test: substr cuts at the end of the text, so a text shorter than the head compares
// unequal.
bool starts_with(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

// The backup number at the start of an own UUID; nullopt when no hex digit.
std::optional<int32_t> uuid_number(const std::string& uuid) {
    char* end = nullptr;
    // strtoul stops at the first character that is not a hex digit, so "0000002a-0000" gives 42
    // and the dash ends the number.
    const unsigned long value = std::strtoul(uuid.c_str(), &end, 16);
    if (end == uuid.c_str())
        return std::nullopt;
    // Keeps the low 32 bits, so "ffffffff" becomes -1.
    return int32_t(uint32_t(value));
}

// Appends the text to a per-triangle list, filling earlier triangles with
// empty texts only once some triangle carries the attribute.
void append_triangle_text(std::vector<std::string>& list, size_t triangle, const char* text) {
    // Triangles without the attribute add nothing, so the list may end up shorter than the
    // triangle list; triangle_text covers the difference.
    if (!text || !*text)
        return;
    // With triangle 5 the first painted one, the list grows to 5 empty texts and the append below
    // lands at index 5.
    if (list.size() < triangle)
        list.resize(triangle);
    list.emplace_back(text);
}

// Triangles go with their per-triangle texts.
void clear_triangles(ParsedObject& object) {
    // The texts are matched to triangles by index alone, so any left behind would paint triangles
    // of the next list.
    object.triangles.clear();
    object.paint_supports.clear();
    object.paint_seam.clear();
    object.paint_color.clear();
    object.face_property.clear();
}

} // namespace

// Reads the lists that append_triangle_text leaves short: an index past the end gives the shared
// empty text. A reference into the list holds until the list changes.
const std::string& triangle_text(const std::vector<std::string>& list, size_t triangle) {
    static const std::string empty;
    return triangle < list.size() ? list[triangle] : empty;
}

ModelXmlReader::ModelXmlReader(_ZNS_3MF_Importer& importer)
    : m_importer(importer), m_objects(importer.current_objects),
      m_colour_groups(importer.colour_groups) {}

// Records and colour groups stay in the split file's own tables, while errors still go to the
// parent importer.
ModelXmlReader::ModelXmlReader(_ZNS_3MF_Importer::ObjectImporter& object_importer)
    : m_importer(object_importer.parent), m_split(&object_importer),
      m_objects(object_importer.current_objects), m_colour_groups(object_importer.colour_groups) {}

// Adds the split file's path, so an error tells which of several model files it came from.
void ModelXmlReader::report(std::string text) {
    if (m_split)
        text += " for " + m_split->path;
    m_importer.add_error(std::move(text));
}

// Vertex and triangle are tested first because a mesh has far more of them than of other elements.
// Unknown elements are accepted and ignored, and mesh elements outside a kept object are skipped
// because m_current is null.
bool ModelXmlReader::on_start(const char* name, const char** attributes) {
    ParsedObject* object = m_current.get();
    if (std::strcmp(name, "vertex") == 0) {
        if (object)
            object->vertices.emplace_back(xml_attribute_float(attributes, -1, "x") * m_unit_factor,
                                          xml_attribute_float(attributes, -1, "y") * m_unit_factor,
                                          xml_attribute_float(attributes, -1, "z") * m_unit_factor);
        return true;
    }
    if (std::strcmp(name, "triangle") == 0) {
        if (object) {
            // Taken before the append, so it is the index of the triangle being added, which the
            // paint texts need.
            const size_t t = object->triangles.size();
            object->triangles.emplace_back(xml_attribute_int(attributes, -1, "v1"),
                                           xml_attribute_int(attributes, -1, "v2"),
                                           xml_attribute_int(attributes, -1, "v3"));
            append_triangle_text(object->paint_supports, t,
                                 xml_attribute_value(attributes, -1, "paint_supports"));
            append_triangle_text(object->paint_seam, t,
                                 xml_attribute_value(attributes, -1, "paint_seam"));
            append_triangle_text(object->paint_color, t,
                                 xml_attribute_value(attributes, -1, "paint_color"));
            append_triangle_text(object->face_property, t,
                                 xml_attribute_value(attributes, -1, "face_property"));
        }
        return true;
    }
    if (std::strcmp(name, "model") == 0) {
        // Coordinates are scaled as they are read, so later vertices are in millimetres. A split
        // file may have its own unit and leaves the importer's factor alone.
        m_unit_factor = unit_scale_to_mm(xml_attribute_text(attributes, -1, "unit"));
        if (!m_split)
            m_importer.unit_factor = m_unit_factor;
    } else if (std::strcmp(name, "object") == 0) {
        return start_object(attributes);
    } else if (std::strcmp(name, "m:colorgroup") == 0) {
        m_colour_group_id = xml_attribute_int(attributes, -1, "id");
    } else if (std::strcmp(name, "m:color") == 0) {
        // The group is the one opened last. A group holds a single text, so with several colours
        // the last one stays.
        m_colour_groups[m_colour_group_id] = xml_attribute_text(attributes, -1, "color");
    } else if (std::strcmp(name, "mesh") == 0) {
        if (object) {
            // A second mesh in the same object starts over instead of adding to the first, whose
            // vertex indices would no longer match.
            object->vertices.clear();
            clear_triangles(*object);
        }
    } else if (std::strcmp(name, "vertices") == 0) {
        if (object)
            object->vertices.clear();
    } else if (std::strcmp(name, "triangles") == 0) {
        // A second triangle list replaces the first with its paint.
        if (object)
            clear_triangles(*object);
    } else if (std::strcmp(name, "components") == 0) {
        if (object)
            object->components.clear();
    } else if (std::strcmp(name, "component") == 0) {
        if (object) {
            ObjectComponent component;
            // Components of a split file refer to objects of that same file, so they take its path
            // and p:path is not read.
            component.path = m_split
                                 ? m_split->path
                                 : unescape_xml_text(xml_attribute_text(attributes, -1, "p:path"));
            component.object_id = xml_attribute_int(attributes, -1, "objectid");
            component.transform =
                transform3d_from_3mf_attribute(xml_attribute_text(attributes, -1, "transform"));
            // Checked before the component is stored, so a refused transform never reaches the
            // object's component list.
            if (const std::string fault = transform3d_fault(component.transform); !fault.empty()) {
                report("The component transform of object " + std::to_string(object->id) +
                       (object->name.empty() ? "" : " (" + object->name + ")") +
                       " is refused: " + fault);
                return false;
            }
            object->components.push_back(std::move(component));
        }
    } else if (std::strcmp(name, "item") == 0) {
        if (!m_split)
            return start_item(attributes);
    } else if (std::strcmp(name, "metadata") == 0) {
        // on_text may deliver one value in several pieces and appends them, so the buffer has to
        // be empty at the start.
        m_metadata_value.clear();
        if (m_split)
            m_metadata_name.clear();
        if (const char* key = xml_attribute_value(attributes, -1, "name"); key && *key)
            m_metadata_name = key;
        m_in_metadata = true;
    }
    return true;
}

void ModelXmlReader::on_text(const char* text, int length) {
    // Only metadata values are kept: whitespace between mesh elements is not.
    if (m_in_metadata)
        m_metadata_value.append(text, size_t(length));
}

// Objects are stored when they end, since their id may still change by then and needs the full
// component list. The end of a split file's model element does nothing, because the final pass
// works on the whole project.
bool ModelXmlReader::on_end(const char* name) {
    if (std::strcmp(name, "object") == 0)
        return m_split ? end_split_object() : end_object();
    if (std::strcmp(name, "metadata") == 0) {
        m_in_metadata = false;
        end_metadata();
    } else if (std::strcmp(name, "model") == 0 && !m_split) {
        return end_of_model();
    }
    return true;
}

// Dropping the previous record first means that a skipped object cannot pass its mesh elements on
// to the one before it.
bool ModelXmlReader::start_object(const char** attributes) {
    m_current.reset();
    const std::string type = xml_attribute_text(attributes, -1, "type");
    // A missing type counts as "model". Other types leave m_current null, so their vertices,
    // triangles and components find nothing to fill.
    if (!type.empty() && type != "model" && type != "other")
        return true;
    m_current = std::make_unique<ParsedObject>();
    m_current->id = xml_attribute_int(attributes, -1, "id");
    m_current->name = xml_attribute_text(attributes, -1, "name");
    m_current->uuid = xml_attribute_text(attributes, -1, "p:UUID");
    // Both spellings of the attribute are accepted; the upper-case one wins when it is not empty.
    if (m_current->uuid.empty())
        m_current->uuid = xml_attribute_text(attributes, -1, "p:uuid");
    m_current->colour_group = xml_attribute_int(attributes, -1, "pid");
    // An object of type "other" is not printed: a modifier, unless the file
    // names its type.
    if (type == "other") {
        const std::string named = xml_attribute_text(attributes, -1, "plyvexpe:volume_type");
        const ModelVolumeType volume_type = model_volume_type_from_name(named);
        // MODEL_PART is turned down even when named, because an object of type "other" must not
        // become a printed part.
        m_current->volume_type = named.empty() || volume_type == ModelVolumeType::MODEL_PART
                                     ? ModelVolumeType::PARAMETER_MODIFIER
                                     : volume_type;
    }
    return true;
}

bool ModelXmlReader::start_item(const char** attributes) {
    const int32_t object_id = xml_attribute_int(attributes, -1, "objectid");
    const std::string path = xml_attribute_text(attributes, -1, "p:path");
    const Transform3d transform =
        transform3d_from_3mf_attribute(xml_attribute_text(attributes, -1, "transform"));
    // Tested before load_model, so a bad placement stops the read even when no model is being
    // loaded.
    if (const std::string fault = transform3d_fault(transform); !fault.empty()) {
        report("The placement of object " + std::to_string(object_id) + " is refused: " + fault);
        return false;
    }
    const char* printable_text = xml_attribute_value(attributes, -1, "printable");
    // A missing attribute means printable; printable="0" turns it off.
    const bool printable = !printable_text || xml_attribute_int(attributes, -1, "printable") != 0;
    if (!m_importer.load_model)
        return true;
    return m_importer._add_instance_for_build_item(path, object_id, transform, printable);
}

// Stores the finished object under an empty path, the key of the main file. For a restored backup
// it first replaces the object's id with the number in its UUID and gives its components matching
// ids, so that they agree with the ids the backup was saved under.
bool ModelXmlReader::end_object() {
    if (!m_importer.load_model) {
        m_current.reset();
        return true;
    }
    if (!m_current || m_current->id == -1) {
        report("Found invalid object");
        return false;
    }
    ParsedObject& object = *m_current;
    // Needs is_own_family, which end_metadata sets, so the Application entry has to end before
    // this object does. Foreign files and normal loads keep their ids.
    if (m_importer.is_own_family && m_importer.restore_mode &&
        ends_with(object.uuid, project_names::object_uuid_tail)) {
        const std::optional<int32_t> number = uuid_number(object.uuid);
        const int32_t n = number.value_or(0);
        if (number)
            object.id = n;
        if (!object.components.empty()) {
            // Components are matched by position, not by object_id: the walk starts at the first
            // stored key not below this path with id 0 and moves one entry on per component.
            auto cursor = m_objects.lower_bound(ObjectKey{object.components.front().path, 0});
            // Renamed records wait here until the walk is over. Put back at once, one could sort
            // behind the cursor and be taken again for a later component.
            std::vector<std::pair<ObjectKey, ParsedObject>> renamed;
            for (size_t i = 0; i < object.components.size(); ++i) {
                ObjectComponent& component = object.components[i];
                // The component's position from 1 goes in the upper 16 bits and the backup number
                // in the lower: for number 3, the first component gets 65539 and the second
                // 131075. The number has to stay below 65536 to keep the halves apart.
                const int32_t new_id = int32_t((uint32_t(i + 1) << 16) | uint32_t(n));
                // Fails when the entries run out or the walk has passed into another file, which
                // means there are more components than stored objects. An empty component path
                // skips the file comparison.
                if (cursor == m_objects.end() ||
                    (!component.path.empty() && component.path != cursor->first.path)) {
                    report("can not find object for component, id=" +
                           std::to_string(component.object_id));
                    m_current.reset();
                    return false;
                }
                cursor->second.id = new_id;
                renamed.emplace_back(ObjectKey{component.path, new_id}, std::move(cursor->second));
                // The record was moved out just above, and erase returns the next entry, which
                // keeps the walk valid.
                cursor = m_objects.erase(cursor);
                component.object_id = new_id;
            }
            for (auto& [key, record] : renamed)
                m_objects.emplace(std::move(key), std::move(record));
        }
    }
    ObjectKey key{std::string(), object.id};
    // Tested after the renaming, so a restored id that collides with a stored one is caught as
    // well.
    if (m_objects.count(key)) {
        report("Found object with duplicate id");
        m_current.reset();
        return false;
    }
    m_objects.emplace(std::move(key), std::move(*m_current));
    m_current.reset();
    return true;
}

// Same id scheme as end_object, but each component is looked up by its own path and object_id, so
// the objects it refers to must have ended earlier in this file. The object is stored under the
// split file's path.
bool ModelXmlReader::end_split_object() {
    if (!m_current || m_current->id == -1) {
        report("Found invalid object");
        return false;
    }
    ParsedObject& object = *m_current;
    // The family flag here is the split file's own, set by its version metadata rather than by the
    // main file's.
    if (m_split->is_own_family && m_importer.restore_mode &&
        ends_with(object.uuid, project_names::object_uuid_tail)) {
        const std::optional<int32_t> number = uuid_number(object.uuid);
        const int32_t n = number.value_or(0);
        if (number)
            object.id = n;
        for (size_t i = 0; i < object.components.size(); ++i) {
            ObjectComponent& component = object.components[i];
            const int32_t new_id = int32_t((uint32_t(i + 1) << 16) | uint32_t(n));
            const auto found = m_objects.find(ObjectKey{component.path, component.object_id});
            if (found == m_objects.end()) {
                m_importer.add_error("can not find object for component, id=" +
                                     std::to_string(component.object_id));
                m_current.reset();
                return false;
            }
            // The contents move into a new record before the old entry is erased, because found
            // points into that entry.
            ParsedObject fresh;
            fresh.id = new_id;
            fresh.vertices = std::move(found->second.vertices);
            fresh.triangles = std::move(found->second.triangles);
            fresh.paint_supports = std::move(found->second.paint_supports);
            fresh.paint_seam = std::move(found->second.paint_seam);
            fresh.paint_color = std::move(found->second.paint_color);
            fresh.face_property = std::move(found->second.face_property);
            fresh.model_object_index = found->second.model_object_index;
            fresh.name = std::move(found->second.name);
            fresh.uuid = std::move(found->second.uuid);
            m_objects.erase(found);
            m_objects.emplace(ObjectKey{component.path, new_id}, std::move(fresh));
            component.object_id = new_id;
        }
    }
    // Unlike objects of the main file, the key carries the path, so equal ids in two split files
    // do not collide.
    ObjectKey key{m_split->path, object.id};
    if (m_objects.count(key)) {
        report("Found object with duplicate id");
        return false;
    }
    m_objects.emplace(std::move(key), std::move(*m_current));
    m_current.reset();
    return true;
}

// Sends a finished value to the field its name belongs to. The version number, the producer prefix
// and the file version are read from the raw text, while the fields for people get the unescaped
// value.
void ModelXmlReader::end_metadata() {
    const std::string& name = m_metadata_name;
    if (m_split) {
        if (name == project_names::version_key || name == project_names::foreign_version_key)
            m_split->is_own_family = true;
        return;
    }
    _ZNS_3MF_Importer& in = m_importer;
    const std::string value = unescape_xml_text(m_metadata_value);
    auto& log = scrivo::KVLog::Instance();
    if (name == project_names::version_key || name == project_names::foreign_version_key) {
        // atoi reads the leading digits and gives 0 for a text without a number.
        in.version = std::atoi(m_metadata_value.c_str());
    } else if (name == "Application") {
        // What follows the prefix is the file version: a prefix "Name-" and the value "Name-1.2"
        // would give "1.2". A producer that matches neither prefix leaves the family flag and file
        // version as they were.
        if (starts_with(m_metadata_value, project_names::own_producer_prefix)) {
            in.is_own_family = true;
            in.file_version =
                m_metadata_value.substr(std::strlen(project_names::own_producer_prefix));
        } else if (starts_with(m_metadata_value, project_names::sibling_producer_prefix)) {
            in.is_own_family = true;
            in.file_version =
                m_metadata_value.substr(std::strlen(project_names::sibling_producer_prefix));
        }
    } else if (name == "model_id") {
        in.model_id = value;
    } else if (name == "Title") {
        in.model_info.model_name = value;
        log.debug("design_info, load_3mf found model name = {}", m_metadata_value);
    } else if (name == "Origin") {
        in.model_info.origin = value;
    } else if (name == "Designer") {
        in.design_info.designer = value;
    } else if (name == "DesignerUserId") {
        in.design_info.designer_user_id = value;
    } else if (name == "DesignerCover") {
        in.model_info.cover_file = value;
    } else if (name == "Description") {
        in.model_info.description = value;
    } else if (name == "License") {
        in.model_info.license = value;
    } else if (name == "CopyRight" || name == "Copyright") {
        in.model_info.copyright = value;
    } else if (name == "Region") {
        in.region = value;
    } else if (name == "ProfileTitle") {
        in.profile_info.profile_title = value;
    } else if (name == "ProfileCover") {
        in.profile_info.profile_cover = value;
    } else if (name == "ProfileDescription") {
        in.profile_info.profile_description = value;
    } else if (name == "ProfileUserId") {
        in.profile_info.profile_user_id = value;
    } else if (name == "ProfileUserName") {
        in.profile_info.profile_user_name = value;
    }
    // Every named entry is kept here too, including those stored above and those no branch knows.
    // A repeated name overwrites the earlier value.
    if (!name.empty()) {
        log.debug("load_3mf found metadata key = {}, value = {}", name, value);
        in.model_info.metadata_items[name] = value;
    }
}

// Final pass over the loaded model, run when the main model element ends and the build items have
// placed their instances. Its order matters: unplaced objects go first, because the naming rule
// counts the objects that are left.
bool ModelXmlReader::end_of_model() {
    _ZNS_3MF_Importer& in = m_importer;
    Model& model = *in.model;
    // Objects without instances are removed from the back, so the indices of
    // the earlier ones stay valid.
    std::vector<size_t> unplaced;
    // An index outside the model stops the read here, before it could be used to delete or rename
    // an object.
    for (const auto& [key, index] : in.object_index_by_key) {
        if (index < 0 || size_t(index) >= model.objects.size()) {
            report("Unable to find object");
            return false;
        }
        if (model.objects[size_t(index)]->instances.empty())
            unplaced.push_back(size_t(index));
    }
    // Sorting through reverse iterators gives descending order: for 1 and 4, object 4 goes first
    // and 1 still means the same object.
    std::sort(unplaced.rbegin(), unplaced.rend());
    for (size_t index : unplaced)
        model.delete_object(index);
    // emplace keeps the first path seen for an id. ProjectConfigReader needs this table to find
    // assemble items, which name an object by id alone.
    for (const auto& [key, object] : in.current_objects)
        in.object_path_by_id.emplace(key.id, key.path);
    // A foreign file with one object left takes the file's name; with two or more, the objects
    // keep their own.
    if (!in.is_own_family && model.objects.size() == 1)
        model.objects.front()->name = in.file_stem;
    for (auto& [instance, transform] : in.instances) {
        if (!instance || !instance->get_object())
            continue;
        const Vec3d scale = Transformation(transform).get_scaling_factor();
        // A zero scale on any axis would make a flat matrix that cannot be inverted, so the
        // instance keeps the transformation it has.
        if (scale.x() != 0. && scale.y() != 0. && scale.z() != 0.)
            instance->transformation.set_matrix(transform);
    }
    return true;
}

} // namespace Plyvex
