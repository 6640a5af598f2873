// Reading a legacy archive's model configuration entry into per-object records
// and building each object's volumes from its geometry and those records.

#include "engine/format/Legacy3mfImporter.hpp"

#include "engine/format/ProjectXmlText.hpp"
#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/Transformation.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/utils/TextFiles.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Plyvex {

namespace {

constexpr std::array<const char*, 11> legacy_accepted_keys = {"name",
                                                              "volume_type",
                                                              "matrix",
                                                              "source_file",
                                                              "source_object_id",
                                                              "source_volume_id",
                                                              "source_offset_x",
                                                              "source_offset_y",
                                                              "source_offset_z",
                                                              "extruder",
                                                              "modifier"};

// The match is exact and case-sensitive. A key off the list, such as "source_in_inches", is
// dropped by start_config_element without an error.
bool legacy_key_accepted(const std::string& key) {
    return std::any_of(legacy_accepted_keys.begin(), legacy_accepted_keys.end(),
                       [&key](const char* accepted) { return key == accepted; });
}

// Versions whose files carry vertices no triangle uses.
bool legacy_needs_compaction(const OwnedSemver* generator) {
    // With no known generator version the mesh is left as it was read.
    if (!generator)
        return false;
    const auto first = parse_generator_version("2.4.0-alpha1");
    const auto fixed = parse_generator_version("2.4.0-alpha3");
    // The range is half open: 2.4.0-alpha1 and 2.4.0-alpha2 need compaction, while 2.4.0-alpha3
    // and later don't.
    return semver_ordering(generator->record, first->record) >= 0 &&
           semver_ordering(generator->record, fixed->record) < 0;
}

} // namespace

// Four exact spellings are tested first, and "1" counts as a parameter modifier. Any other text
// goes to model_volume_type_from_name.
int32_t volume_type_from_legacy_name(const std::string& name) {
    if (name == "1" || name == "ParameterModifier")
        return int32_t(ModelVolumeType::PARAMETER_MODIFIER);
    if (name == "NegativeVolume")
        return int32_t(ModelVolumeType::NEGATIVE_VOLUME);
    if (name == "SupportEnforcer")
        return int32_t(ModelVolumeType::SUPPORT_ENFORCER);
    if (name == "SupportBlocker")
        return int32_t(ModelVolumeType::SUPPORT_BLOCKER);
    // The names the legacy writer itself gives, so that a modifier survives
    // the repair round trip.
    return int32_t(model_volume_type_from_name(name));
}

// Fills m_config_records through the parser's callbacks, which start_config_element serves for
// opening elements. Each failure path adds a text to the errors before it returns false, but an
// exception held back during parsing is thrown on to the caller.
bool Legacy3mfImporter::read_model_config_entry(ZipArchive& archive, const ZipEntryInfo& entry) {
    if (entry.uncompressed_size == 0) {
        errors.emplace_back("Found invalid size");
        return false;
    }
    // The earlier parser is dropped and the error state cleared before the new one is made, so
    // nothing left from a previously read entry can fail this one.
    m_parser.reset();
    m_reading = Reading::config;
    m_parse_error = false;
    m_parse_error_message.clear();
    try {
        m_parser = std::make_unique<ExpatParser>(*this, limits.config_xml);
    } catch (const FileIOError&) {
        errors.emplace_back("Unable to create parser");
        return false;
    }
    // The zip layer caps the size and fails a short or damaged entry.
    std::string bytes;
    try {
        bytes = zip_extract_to_memory(&archive, entry.index);
    } catch (const FileIOError& error) {
        errors.emplace_back(std::string("Error while reading config data to buffer: ") +
                            error.what());
        return false;
    }
    // The whole entry goes in as a single, final piece, so the parser also reports a document that
    // ends too early.
    const bool parsed = m_parser->feed(bytes.data(), bytes.size(), true);
    // Exceptions must not unwind through Expat's C frames, so one raised in a callback is stored
    // and thrown again here. This comes before the result check, which would otherwise turn it
    // into an ordinary XML error. The exchange empties the member first, so the same exception
    // isn't thrown twice.
    if (m_pending_exception)
        std::rethrow_exception(std::exchange(m_pending_exception, nullptr));
    if (!parsed || m_parse_error) {
        errors.push_back(format_to_string("Error (%s) while parsing xml file at line %lu",
                                          parse_error_text().c_str(), m_parser->line()));
        return false;
    }
    return true;
}

// Handles one opening element. The object opened last is found again through m_config_object_id,
// and volume, mesh and metadata elements attach to it. Unknown element names are accepted and
// ignored, while false reports broken content.
bool Legacy3mfImporter::start_config_element(const char* name, const char** attributes) {
    const auto found = m_config_records.find(m_config_object_id);
    ObjectConfigRecord* record = found == m_config_records.end() ? nullptr : &found->second;
    if (std::strcmp(name, "object") == 0) {
        const int32_t id = xml_attribute_int(attributes, -1, "id");
        // A repeated id is refused, because the volumes and metadata of both elements would
        // otherwise run together in one record.
        if (m_config_records.count(id) != 0) {
            errors.emplace_back("Found duplicated object id");
            return false;
        }
        // The subscript alone creates an empty record, so the elements nested in this object can
        // find it, and an object without any metadata still has an entry.
        m_config_records[id];
        m_config_object_id = id;
    } else if (std::strcmp(name, "volume") == 0) {
        if (!record) {
            errors.emplace_back("Cannot assign volume to a valid object");
            return false;
        }
        // The size is taken before the push, so it equals the position of the new record: the
        // third volume of an object gets index 2. Volume metadata that follows uses this index.
        m_config_volume_index = int32_t(record->volumes.size());
        record->volumes.push_back({xml_attribute_int(attributes, -1, "firstid"),
                                   xml_attribute_int(attributes, -1, "lastid"),
                                   {},
                                   {}});
    } else if (std::strcmp(name, "mesh") == 0) {
        if (!record) {
            errors.emplace_back("Cannot assign volume mesh to a valid object");
            return false;
        }
        if (record->volumes.empty()) {
            errors.emplace_back("Cannot assign mesh to a valid olume");
            return false;
        }
        // The counts belong to the volume opened last. They travel with its record and are handed
        // to the mesh in build_volumes.
        MeshRepairCounts& repaired = record->volumes.back().repaired;
        repaired.edges_fixed = xml_attribute_int(attributes, -1, "edges_fixed");
        repaired.degenerate_facets = xml_attribute_int(attributes, -1, "degenerate_facets");
        repaired.facets_removed = xml_attribute_int(attributes, -1, "facets_removed");
        repaired.facets_reversed = xml_attribute_int(attributes, -1, "facets_reversed");
        repaired.backwards_edges = xml_attribute_int(attributes, -1, "backwards_edges");
    } else if (std::strcmp(name, "metadata") == 0) {
        if (!record) {
            errors.emplace_back("Cannot assign metadata to valid object id");
            return false;
        }
        const std::string type = xml_attribute_text(attributes, -1, "type");
        std::string key = xml_attribute_text(attributes, -1, "key");
        // The key is checked before the type, so a line with an unlisted key is skipped even if
        // its type is invalid.
        if (!legacy_key_accepted(key))
            return true;
        std::string value = xml_attribute_text(attributes, -1, "value");
        // Entries are appended in file order and repeats are kept, which matters in build_volumes:
        // the first matrix wins there, while for a name the last value does.
        if (type == "object") {
            record->metadata.emplace_back(std::move(key), std::move(value));
        } else if (type == "volume") {
            if (m_config_volume_index >= 0 &&
                size_t(m_config_volume_index) < record->volumes.size())
                record->volumes[size_t(m_config_volume_index)].metadata.emplace_back(
                    std::move(key), std::move(value));
        } else {
            errors.emplace_back("Found invalid metadata type");
            return false;
        }
    }
    return true;
}

// The object must have no volumes yet, but its name and instances must already be set, since
// unnamed volumes borrow the name and a single instance may be baked into the meshes. On failure,
// volumes made from earlier records stay in the object.
bool Legacy3mfImporter::build_volumes(ModelObject& object, const ParsedGeometry& geometry,
                                      const std::vector<VolumeConfigRecord>& volumes,
                                      SubstitutionLog& substitutions) {
    if (!object.volumes.empty()) {
        errors.emplace_back("Found invalid volumes count");
        return false;
    }
    const size_t triangles = geometry.triangles.size();
    const bool compact = legacy_needs_compaction(m_generator_version.get());
    // Files without a format version hold one placement in the mesh itself.
    const bool bake_instance = m_version == 0 && object.instances.size() == 1;
    const Transform3d baked =
        bake_instance ? object.instances.front()->get_matrix() : Transform3d::Identity();
    int unnamed = 0;
    for (const VolumeConfigRecord& record : volumes) {
        // The conversion turns a negative id into a huge number, -1 into 4294967295, so the one
        // comparison against the triangle count rejects both negative and too large ids. An object
        // without triangles fails for any record.
        const uint32_t first = uint32_t(record.first_triangle);
        const uint32_t last = uint32_t(record.last_triangle);
        if (first >= triangles || last >= triangles || last < first) {
            errors.emplace_back("Found invalid triangle id");
            return false;
        }
        // The matrix is needed before the volume exists, so it gets a search of its own that stops
        // at the first match. Without one the identity stands.
        Transform3d matrix = Transform3d::Identity();
        for (const auto& [key, value] : record.metadata)
            if (key == "matrix") {
                matrix = transform3d_from_3mf_string(value);
                break;
            }
        const double difference =
            (matrix.matrix() - Transform3d::Identity().matrix()).squaredNorm();
        // A relative test, so rounding noise doesn't count as a transform. The identity's squared
        // norm is 4, which puts the limit near 4e-20: a shift of 1e-9 squares to 1e-18 and counts,
        // while one of 1e-10 squares to 1e-20 and doesn't.
        const bool has_transform =
            difference > 1e-20 * std::min(matrix.matrix().squaredNorm(),
                                          Transform3d::Identity().matrix().squaredNorm());

        IndexedMesh its;
        // Both ends belong to the volume, hence the added one: ids 12 to 23 give twelve triangles.
        its.indices.assign(geometry.triangles.begin() + first,
                           geometry.triangles.begin() + last + 1);
        int32_t lowest = std::numeric_limits<int32_t>::max();
        int32_t highest = std::numeric_limits<int32_t>::min();
        const int64_t vertex_count = int64_t(geometry.vertices.size());
        for (const Vec3i32& face : its.indices)
            for (int k = 0; k < 3; ++k) {
                // Each index is checked against the object's vertex list before the lowest and
                // highest are used to slice it below. The range holds at least one triangle, so
                // both bounds are set once the loop ends.
                if (face[k] < 0 || face[k] >= vertex_count) {
                    errors.emplace_back("Found invalid vertex id");
                    return false;
                }
                lowest = std::min(lowest, face[k]);
                highest = std::max(highest, face[k]);
            }
        its.vertices.assign(geometry.vertices.begin() + lowest,
                            geometry.vertices.begin() + highest + 1);
        // The indices are shifted to the sliced vertex list. With a lowest index of 8, the face 8,
        // 9, 10 becomes 0, 1, 2.
        for (Vec3i32& face : its.indices)
            face -= Vec3i32::Constant(lowest);
        // The slice is one contiguous run, so it can hold vertices that none of this volume's
        // triangles use.
        if (compact)
            indexed_mesh_compact_vertices(its, true);

        auto mesh = std::make_shared<TriangleMesh>(std::move(its), record.repaired);
        if (bake_instance)
            mesh->transform(baked, false);
        // A negative signed volume means the faces point inwards. The test comes after the baking,
        // since a mirrored placement changes the sign.
        if (mesh->volume() < 0.f)
            mesh->reverse_winding();
        // Added empty and given the mesh afterwards: the mesh keeps the file's
        // coordinates and the volume's transformation stays the identity.
        ModelVolume* volume = object.add_volume(TriangleMesh(), ModelVolumeType::MODEL_PART);
        volume->set_mesh(std::move(mesh));
        volume->update_convex_hull();
        // The matrix is only remembered here and isn't applied to the mesh.
        // write_model_config_entry multiplies it back in when the volume is saved again.
        if (has_transform)
            volume->source.transform = matrix;

        FacetsAnnotation* targets[3] = {&volume->supported_facets, &volume->seam_facets,
                                        &volume->mmu_segmentation_facets};
        // The order must match the targets above, since the loop pairs the two arrays by position.
        const std::vector<std::string>* sources[3] = {&geometry.paint_supports,
                                                      &geometry.paint_seam, &geometry.paint_color};
        const size_t count = size_t(last - first) + 1;
        for (int k = 0; k < 3; ++k) {
            // A list that ends before this volume's first triangle holds no paint for it.
            if (sources[k]->size() <= first)
                continue;
            targets[k]->reserve(count);
            for (size_t i = 0; i < count; ++i) {
                // Texts past a list's end are unpainted triangles.
                const size_t at = first + i;
                // The texts are indexed over the whole object, the annotation over this volume.
                // With a first triangle of 12, text 15 goes to triangle 3.
                if (at < sources[k]->size() && !(*sources[k])[at].empty())
                    targets[k]->triangle_from_hex(int(i), (*sources[k])[at]);
            }
            targets[k]->shrink_to_fit();
        }

        // Applied in file order, so a later entry overrides an earlier one with the same key. For
        // the source fields, atoi and atof give 0 for text without a number instead of failing.
        for (const auto& [key, value] : record.metadata) {
            if (key == "name")
                volume->name = value;
            else if (key == "modifier" && value == "1")
                volume->set_type(ModelVolumeType::PARAMETER_MODIFIER);
            else if (key == "volume_type")
                volume->set_type(ModelVolumeType(volume_type_from_legacy_name(value)));
            else if (key == "source_file")
                volume->source.input_file = value;
            else if (key == "source_object_id")
                volume->source.object_idx = std::atoi(value.c_str());
            else if (key == "source_volume_id")
                volume->source.volume_idx = std::atoi(value.c_str());
            else if (key == "source_offset_x")
                volume->source.mesh_offset.x() = std::atof(value.c_str());
            else if (key == "source_offset_y")
                volume->source.mesh_offset.y() = std::atof(value.c_str());
            else if (key == "source_offset_z")
                volume->source.mesh_offset.z() = std::atof(value.c_str());
            else
                volume->config.set_from_text(key, value, substitutions);
        }
        // Only unnamed volumes are counted. In an object named "cube" they become "cube", "cube_2"
        // and "cube_3", even with named volumes between them.
        if (volume->name.empty()) {
            volume->name = object.name;
            if (unnamed > 0)
                volume->name += "_" + std::to_string(unnamed + 1);
            ++unnamed;
        }
    }
    // The placement is now part of every mesh, so leaving it on the instance would apply it twice.
    // The reset waits until all records have succeeded, since each mesh needed the same matrix.
    if (bake_instance)
        object.instances.front()->transformation.set_matrix(Transform3d::Identity());
    return true;
}

} // namespace Plyvex
