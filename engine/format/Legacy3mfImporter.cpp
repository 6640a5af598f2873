// Reading the model entries of a legacy archive: objects with their meshes and
// paint, component trees, build items turned into instances, the end-of-model
// rules and the format and paint version checks.

#include "engine/format/Legacy3mfImporter.hpp"

#include "engine/format/ProjectXmlText.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/Transformation.hpp"
#include "engine/utils/TranslateText.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

namespace Plyvex {

namespace {

// Turns the XML of a model entry into objects, geometry and placed instances. read_model_entry
// streams the entry into an Expat parser, which calls back on_start, on_end and on_text; they
// gather one object at a time in m_object, and end_object files it by id in the member maps. Build
// items walk those maps in instantiate, so an object must have ended before an item or component
// can name it. Transforms wait in m_instances until end_model, which also drops unused objects.
// Broken rules and caught exceptions both surface in read_model_entry after the parser has
// returned.
constexpr char legacy_paint_supports[] = "plyvexpe:custom_supports";
constexpr char legacy_paint_seam[] = "plyvexpe:custom_seam";
constexpr char legacy_paint_color[] = "plyvexpe:mmu_segmentation";

// The kind is inserted before translation, so the text looked up is the finished sentence, a
// different one for each kind.
std::string legacy_paint_newer(const char* kind) {
    return translate_text(std::string("The selected 3MF contains ") + kind +
                          " painted object using a newer version of DravoSlicer and is not "
                          "compatible.");
}

} // namespace

void ParsedGeometry::clear() {
    vertices.clear();
    triangles.clear();
    paint_supports.clear();
    paint_seam.clear();
    paint_color.clear();
    // Must restart together with the lists: add_paint pads them up to this count, so a leftover
    // value would shift the next mesh's paint to later triangles.
    paint_rows = 0;
}

void ParsedGeometry::add_paint(const char* supports, const char* seam, const char* color) {
    const char* texts[3] = {supports, seam, color};
    std::vector<std::string>* lists[3] = {&paint_supports, &paint_seam, &paint_color};
    for (int k = 0; k < 3; ++k)
        if (texts[k] && *texts[k]) {
            // Pads with empty texts for the unpainted triangles before this one, so the index in
            // the list equals the triangle's row. If rows 0 and 1 had no seam and row 2 has one,
            // paint_seam grows from 0 to 2 entries and the text lands at index 2. A list is never
            // longer than paint_rows here, so the resize cannot cut texts off.
            lists[k]->resize(paint_rows);
            lists[k]->emplace_back(texts[k]);
        }
    // Counted for unpainted triangles too, otherwise later paint would move to a lower row.
    ++paint_rows;
}

// Parses straight into the owning object, because OwnedSemver cannot be copied and releases the
// record in its destructor.
std::unique_ptr<OwnedSemver> parse_generator_version(const std::string& text) {
    auto version = std::make_unique<OwnedSemver>();
    if (semantic_version_parse(text.c_str(), &version->record) != 0)
        return nullptr;
    return version;
}

// A parse stopped by one of the importer's own rules takes precedence over the parser's text,
// which would only describe the stop and not its cause.
std::string Legacy3mfImporter::parse_error_text() const {
    if (!m_parse_error)
        return m_parser ? m_parser->error_text() : std::string();
    return m_parse_error_message.empty() ? "Invalid 3MF format" : m_parse_error_message;
}

bool Legacy3mfImporter::read_model_entry(ZipArchive& archive, const ZipEntryInfo& entry) {
    if (entry.uncompressed_size == 0) {
        errors.emplace_back("Found invalid size");
        return false;
    }
    // Each entry gets a new parser and fresh stop flags, while the object maps carry on, so
    // several model entries of one archive share their ids.
    m_parser.reset();
    m_reading = Reading::model;
    m_in_metadata = false;
    m_parse_error = false;
    m_parse_error_message.clear();
    try {
        m_parser = std::make_unique<ExpatParser>(*this, limits.model_xml);
    } catch (const FileIOError&) {
        errors.emplace_back("Unable to create parser");
        return false;
    }
    const uint64_t size = entry.uncompressed_size;
    const bool extracted = zip_extract_streamed(
        &archive, entry.index,
        [&](uint64_t offset, const char* data, size_t count, bool) {
            // The parser must be told which block is the last. That follows from the declared
            // size: for an entry of 100 bytes, a block at offset 60 with 40 bytes ends it.
            const bool fed = m_parser->feed(data, count, offset + count == size);
            // Tested before the parse result, so that a version_error thrown in a handler keeps
            // its type instead of turning into a general parse error. The exchange empties the
            // slot, so the same exception is not thrown twice.
            if (m_pending_exception)
                std::rethrow_exception(std::exchange(m_pending_exception, nullptr));
            if (!fed || m_parse_error) {
                throw FileIOError(format_to_string("Error (%s) while parsing '%s' at line %lu",
                                                   parse_error_text().c_str(), entry.name.c_str(),
                                                   m_parser->line()));
            }
            return true;
        },
        limits.model_entry_bytes);
    if (!extracted) {
        errors.emplace_back("Error while extracting model data from zip archive");
        return false;
    }
    return true;
}

// Expat calls this through C code, so exceptions are stored here as in on_end. A false result
// stops the parser, and feed then reports the failure to read_model_entry.
bool Legacy3mfImporter::on_start(const char* name, const char** attributes) {
    try {
        const bool ok = m_reading == Reading::model ? start_model_element(name, attributes)
                                                    : start_config_element(name, attributes);
        return ok || stop_on_rule();
    } catch (...) {
        m_pending_exception = std::current_exception();
        return false;
    }
}

bool Legacy3mfImporter::stop_on_rule() {
    m_parse_error = true;
    // With an empty message parse_error_text answers "Invalid 3MF format"; the exact reason was
    // already appended to `errors` by the rule that failed.
    m_parse_error_message.clear();
    return false;
}

// Exceptions must not unwind through the C parser: kept and thrown again once
// it returned.
bool Legacy3mfImporter::on_end(const char* name) {
    // Configuration elements are handled wholly at their start tag, so their end needs no work.
    if (m_reading != Reading::model)
        return true;
    try {
        if (std::strcmp(name, "model") == 0)
            return end_model() || stop_on_rule();
        if (std::strcmp(name, "object") == 0)
            return end_object() || stop_on_rule();
        if (std::strcmp(name, "metadata") == 0) {
            m_in_metadata = false;
            end_metadata();
        }
    } catch (...) {
        m_pending_exception = std::current_exception();
        return false;
    }
    return true;
}

// Only a metadata element's text is ever used: the whitespace between the
// mesh's elements is not kept.
void Legacy3mfImporter::on_text(const char* text, int length) {
    // Expat may deliver one text in several pieces, and they are not null-terminated, hence
    // appending by length.
    if (m_reading == Reading::model && m_in_metadata)
        m_characters.append(text, size_t(length));
}

bool Legacy3mfImporter::start_model_element(const char* name, const char** attributes) {
    const auto text = [attributes](const char* key) {
        return xml_attribute_text(attributes, -1, key);
    };
    const auto integer = [attributes](const char* key) {
        return xml_attribute_int(attributes, -1, key);
    };
    ParsedGeometry& geometry = m_object.geometry;
    // The mesh's own elements first: they are nearly all of a model entry.
    if (std::strcmp(name, "vertex") == 0) {
        // Coordinates are scaled while they are read, so stored geometry is already in
        // millimetres. This relies on the enclosing `model` element having set m_unit_factor
        // before its first vertex.
        geometry.vertices.emplace_back(xml_attribute_float(attributes, -1, "x") * m_unit_factor,
                                       xml_attribute_float(attributes, -1, "y") * m_unit_factor,
                                       xml_attribute_float(attributes, -1, "z") * m_unit_factor);
    } else if (std::strcmp(name, "triangle") == 0) {
        geometry.triangles.emplace_back(integer("v1"), integer("v2"), integer("v3"));
        // Called for each triangle, painted or not, to keep the paint rows in step with the
        // triangles.
        geometry.add_paint(xml_attribute_value(attributes, -1, legacy_paint_supports),
                           xml_attribute_value(attributes, -1, legacy_paint_seam),
                           xml_attribute_value(attributes, -1, legacy_paint_color));
    } else if (std::strcmp(name, "model") == 0) {
        m_unit_factor = unit_scale_to_mm(text("unit"));
    } else if (std::strcmp(name, "object") == 0) {
        return start_object(attributes);
    } else if (std::strcmp(name, "mesh") == 0) {
        geometry.clear();
    } else if (std::strcmp(name, "vertices") == 0) {
        geometry.vertices.clear();
    } else if (std::strcmp(name, "triangles") == 0) {
        geometry.triangles.clear();
    } else if (std::strcmp(name, "components") == 0) {
        m_object.components.clear();
    } else if (std::strcmp(name, "component") == 0) {
        const int32_t id = integer("objectid");
        // Ids enter these maps when an object ends, so a component can only name an object that
        // ended earlier; a forward reference stops the parse.
        if (m_objects.count(id) == 0 && m_components.count(id) == 0) {
            errors.emplace_back("Found component with invalid object id");
            return false;
        }
        const Transform3d transform = transform3d_from_3mf_attribute(text("transform"));
        if (const std::string fault = transform3d_fault(transform); !fault.empty()) {
            errors.emplace_back("The component transform of object " + std::to_string(m_object.id) +
                                " is refused: " + fault);
            return false;
        }
        m_object.components.push_back({id, transform});
    } else if (std::strcmp(name, "item") == 0) {
        const char* printable = xml_attribute_value(attributes, -1, "printable");
        const Transform3d transform = transform3d_from_3mf_attribute(text("transform"));
        if (const std::string fault = transform3d_fault(transform); !fault.empty()) {
            errors.emplace_back("The placement of object " + std::to_string(integer("objectid")) +
                                " is refused: " + fault);
            return false;
        }
        // An item without the attribute is printable, and "0" makes it unprintable. The item's own
        // object counts as level 1 of the component tree.
        return instantiate(integer("objectid"), transform,
                           printable == nullptr || std::atoi(printable) != 0, 1);
    } else if (std::strcmp(name, "metadata") == 0) {
        // Text left from an earlier metadata element must go before on_text starts appending this
        // one's.
        m_characters.clear();
        m_in_metadata = true;
        if (const char* metadata = xml_attribute_value(attributes, -1, "name");
            metadata && *metadata)
            m_metadata_name = metadata;
    }
    return true;
}

bool Legacy3mfImporter::start_object(const char** attributes) {
    // The reset comes before the type test: for an object of another type the null pointer stays,
    // and end_object takes it as the sign to file nothing.
    m_object.id = -1;
    m_object.geometry.clear();
    m_object.object = nullptr;
    m_object.components.clear();
    const char* type = xml_attribute_value(attributes, -1, "type");
    if (type && std::strcmp(type, "model") != 0)
        return true;
    // Taken before add_object appends, so it is the index the new object is about to get.
    m_object.position = int32_t(m_model->objects.size());
    m_object.object = m_model->add_object();
    if (!m_object.object) {
        errors.emplace_back("Unable to create object");
        return false;
    }
    std::string name = xml_attribute_text(attributes, -1, "name");
    // The size already includes the new object, so numbering starts at 1: the first object of
    // part.3mf, if unnamed, becomes "part_1".
    if (name.empty())
        name = m_name + "_" + std::to_string(m_model->objects.size());
    m_object.object->name = std::move(name);
    m_object.id = xml_attribute_int(attributes, -1, "id");
    return true;
}

bool Legacy3mfImporter::end_object() {
    if (!m_object.object)
        return true;
    const ParsedGeometry& geometry = m_object.geometry;
    // Without a usable mesh the object is either a pure component tree or empty. Its model object
    // goes in both cases; it was appended last, so the positions recorded for other objects stay
    // valid. A component tree lives on in m_components alone, with no entry in m_objects.
    if (geometry.vertices.empty() || geometry.triangles.empty()) {
        m_model->delete_object(m_object.object);
        m_object.object = nullptr;
        if (m_object.components.empty()) {
            m_objects.erase(m_object.id);
            m_components.erase(m_object.id);
        } else {
            m_components.emplace(m_object.id, m_object.components);
        }
        return true;
    }
    m_geometries.emplace(m_object.id, std::move(m_object.geometry));
    // Moving leaves the lists in an unspecified state and does not reset paint_rows, so the
    // geometry is cleared before further use.
    m_object.geometry.clear();
    if (m_objects.count(m_object.id) != 0) {
        errors.emplace_back("Found object with duplicate id");
        return false;
    }
    m_objects[m_object.id] = m_object.position;
    // A mesh object is recorded as a single component naming itself. instantiate and
    // leaf_instances recognise a leaf by exactly this form and would otherwise recurse into it.
    m_components[m_object.id] = {ComponentRef{m_object.id, Transform3d::Identity()}};
    return true;
}

// Walks the component tree depth first and adds one instance for each mesh it reaches, combining
// transforms on the way down. An item with transform T on an object made of components 1 (A) and 2
// (B) gives object 1 the product of T and A, and object 2 the product of T and B.
bool Legacy3mfImporter::instantiate(int32_t object_id, const Transform3d& transform, bool printable,
                                    int32_t depth) {
    // With the default limit of 10, a mesh at level 10 is still placed and a step to level 11
    // fails. The limit also ends a tree that leads back to itself.
    if (depth > limits.component_depth) {
        errors.emplace_back("Too many recursions");
        return false;
    }
    // A few nested components can fan out to billions of instances: the
    // item's instances are counted before any is made.
    if (depth == 1 && (m_instantiations += leaf_instances(object_id, 1)) > limits.instantiations) {
        errors.emplace_back("Build items reach more than " + std::to_string(limits.instantiations) +
                            " instances at object " + std::to_string(object_id));
        return false;
    }
    const auto components = m_components.find(object_id);
    if (components == m_components.end()) {
        errors.emplace_back("Found item with invalid object id");
        return false;
    }
    const std::vector<ComponentRef>& references = components->second;
    if (references.size() != 1 || references.front().object_id != object_id) {
        for (const ComponentRef& reference : references)
            if (!instantiate(reference.object_id,
                             transform3d_multiply(transform, reference.transform), printable,
                             depth + 1))
                return false;
        return true;
    }
    const auto position = m_objects.find(object_id);
    if (position == m_objects.end() || size_t(position->second) >= m_model->objects.size()) {
        errors.emplace_back("Found invalid object");
        return false;
    }
    ModelInstance* instance = m_model->objects[size_t(position->second)]->add_instance();
    if (!instance) {
        errors.emplace_back("Unable to add object instance");
        return false;
    }
    instance->printable = printable;
    // The transform is only noted here; end_model checks its scale and applies it.
    m_instances.push_back({instance, transform});
    return true;
}

// Follows the same tree as instantiate without creating anything. If object 3 names object 2 three
// times and object 2 names a mesh 100 times, the answer is 300, and object 2 is walked just once
// thanks to m_leaf_counts.
uint64_t Legacy3mfImporter::leaf_instances(int32_t object_id, int32_t depth) {
    // Deeper trees fail in instantiate; counting stops with them.
    if (depth > limits.component_depth)
        return 0;
    // Keyed by depth too: a count cut short deep down is not reused higher up.
    const std::pair<int32_t, int32_t> key{object_id, depth};
    if (const auto known = m_leaf_counts.find(key); known != m_leaf_counts.end())
        return known->second;
    const auto components = m_components.find(object_id);
    // An unknown id counts as nothing here; instantiate reports it as an error.
    if (components == m_components.end())
        return 0;
    const std::vector<ComponentRef>& references = components->second;
    if (references.size() == 1 && references.front().object_id == object_id)
        return 1;
    uint64_t total = 0;
    // Capped after every addition, so both operands stay at or below the limit + 1 and the sum
    // cannot wrap around.
    for (const ComponentRef& reference : references)
        total = std::min(limits.instantiations + 1,
                         total + leaf_instances(reference.object_id, depth + 1));
    m_leaf_counts[key] = total;
    return total;
}

bool Legacy3mfImporter::end_model() {
    // Objects no build item reaches are dropped; the positions recorded for
    // the objects after them move down with them.
    std::vector<int32_t> unused;
    for (const auto& [id, position] : m_objects) {
        if (size_t(position) >= m_model->objects.size()) {
            errors.emplace_back("Unable to find object");
            return false;
        }
        if (m_model->objects[size_t(position)]->instances.empty())
            unused.push_back(id);
    }
    // Ids were collected first because erasing inside the loop over m_objects would invalidate its
    // iterator. With objects at positions 0, 1 and 2 and the middle one unused, deleting it moves
    // the last from 2 to 1, and its recorded position follows. Deleted objects have no instances,
    // so no entry of m_instances points into them.
    for (const int32_t id : unused) {
        const int32_t position = m_objects.at(id);
        m_model->delete_object(size_t(position));
        m_objects.erase(id);
        for (auto& [other, at] : m_objects)
            if (at > position)
                --at;
    }
    // A version of 0 means no Version3mf metadata with a number above zero was read; a lone object
    // then takes the file's name, even if it had one of its own.
    if (m_version == 0 && m_model->objects.size() == 1)
        m_model->objects.front()->name = m_name;
    for (const PendingInstance& pending : m_instances) {
        if (!pending.instance->get_object())
            continue;
        // A transform that flattens an axis to zero is not applied, and the instance keeps the
        // transformation it was created with.
        const Vec3d scale = Transformation(pending.transform).get_scaling_factor();
        if (scale.x() != 0. && scale.y() != 0. && scale.z() != 0.)
            pending.instance->transformation.set_matrix(pending.transform);
    }
    return true;
}

unsigned Legacy3mfImporter::metadata_number() const {
    // Empty or non-numeric text gives 0. A negative number wraps to a huge unsigned value, so "-1"
    // is refused as too new by the version checks.
    return unsigned(std::atoi(m_characters.c_str()));
}

void Legacy3mfImporter::end_metadata() {
    if (m_metadata_name == "plyvexpe:Version3mf") {
        m_version = metadata_number();
        // Only the format version obeys m_check_version; the paint versions below are checked on
        // every load. A throw here is caught in on_end and raised again by read_model_entry.
        if (m_check_version && m_version > 2) {
            std::string text = translate_text("The selected 3mf file has been saved with a newer "
                                              "version of %1% and is not compatible.");
            if (const size_t at = text.find("%1%"); at != std::string::npos)
                text.replace(at, 3, "Revidezi_Rezid");
            throw version_error(text);
        }
    } else if (m_metadata_name == "Application") {
        constexpr std::string_view prefix = "DravoSlicer-";
        // "DravoSlicer-2.1.0" passes "2.1.0" to the parser. Any other application leaves
        // m_generator_version as it was, and a version that does not parse sets it to null.
        if (m_characters.compare(0, prefix.size(), prefix) == 0)
            m_generator_version = parse_generator_version(m_characters.substr(prefix.size()));
    } else if (m_metadata_name == "plyvexpe:FdmSupportsPaintingVersion") {
        m_support_painting_version = metadata_number();
        if (m_support_painting_version > 1)
            throw version_error(legacy_paint_newer("FDM supports"));
    } else if (m_metadata_name == "plyvexpe:SeamPaintingVersion") {
        m_seam_painting_version = metadata_number();
        if (m_seam_painting_version > 1)
            throw version_error(legacy_paint_newer("seam"));
    } else if (m_metadata_name == "plyvexpe:MmPaintingVersion") {
        m_color_painting_version = metadata_number();
        if (m_color_painting_version > 1)
            throw version_error(legacy_paint_newer("multi-material"));
    }
}

} // namespace Plyvex
