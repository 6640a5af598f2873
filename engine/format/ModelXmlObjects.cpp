// The elements inside a project model part's `resources` and `build`: one mesh
// object per volume streamed in bounded pieces, the composite object of each
// model object, and the build items.

#include "engine/format/ProjectExporter.hpp"
#include "engine/format/ProjectNames.hpp"
#include "engine/format/ProjectXmlText.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/TriangleMesh.hpp"
#include "engine/utils/TextFiles.hpp"

#include "interfaces/scrivo/KVLog.h"

#include <charconv>
#include <map>

namespace Plyvex {

namespace {

// The mesh text goes to the entry whenever it holds more than this.
constexpr size_t mesh_flush_threshold = 1048575;

// The id of the volume's mesh object; 0 when it has none.
int32_t volume_id_of(const ExportObjectData& data, const ModelVolume* volume) {
    // A lookup that finds nothing gives 0, which callers treat as having no mesh object of its
    // own.
    const auto id = data.volume_ids.find(volume);
    return id == data.volume_ids.end() ? 0 : id->second;
}

} // namespace

// Supplies the writer that moves mesh text into the archive's currently open entry. The text is
// produced and written in pieces, so a large mesh never has to be held in memory as one string.
bool _ZNS_3MF_Exporter::_add_object_to_model_stream(ZipArchive& archive,
                                                    const ExportObjectData& data) {
    const MeshTextFlush flush = [this, &archive](std::string& buffer, bool force) {
        // An unforced call does nothing until the buffer passes the threshold: 1048575 bytes wait,
        // 1048576 are written. A forced call writes whatever is left, and an empty buffer counts
        // as success.
        if ((!force && buffer.size() <= mesh_flush_threshold) || (force && buffer.empty()))
            return true;
        if (!zip_writer_entry_append(&archive, buffer.data(), buffer.size())) {
            fail("Error during writing or compression");
            return false;
        }
        buffer.clear();
        return true;
    };
    if (!_add_mesh_to_object_stream(flush, data)) {
        fail("Unable to add mesh to archive");
        return false;
    }
    return true;
}

bool _ZNS_3MF_Exporter::_add_mesh_to_object_stream(const MeshTextFlush& flush,
                                                   const ExportObjectData& data) {
    std::string out;
    // The size is checked only after an element has been appended, so the buffer can pass the
    // threshold by one element. The extra space usually absorbs that without a reallocation.
    out.reserve(mesh_flush_threshold + 4096);
    const ModelObject& object = *data.object;
    for (size_t index = 0; index < object.volumes.size(); ++index) {
        const ModelVolume* volume = object.volumes[index];
        if (!volume)
            continue;
        const int32_t volume_id = volume_id_of(data, volume);
        // When meshes are shared, a volume without an id gets no mesh object here. The composite
        // object can still refer to a mesh through volume_ref_map.
        if (share_meshes && volume_id == 0)
            continue;
        const IndexedMesh& its = volume->mesh().its;
        // An empty mesh ends the export of the object, even though text of earlier volumes may
        // already be in the archive.
        if (its.vertices.empty()) {
            fail("Found invalid mesh");
            return false;
        }
        out += "  <object id=\"";
        append_xml_int(out, volume_id);
        out += '"';
        if (production_ext) {
            out += " p:UUID=\"";
            // The backup id fills the upper 16 bits and the volume index the lower: 3 and 2 give
            // 0x00030002. The numbers stay distinct as long as both values fit in 16 bits. The
            // shift is done unsigned to avoid signed overflow.
            out += hex8(int32_t((uint32_t(data.backup_id) << 16) + uint32_t(index)));
            out += project_names::volume_uuid_tail;
            out += '"';
        }
        if (volume->is_model_part()) {
            out += " type=\"model\">\n";
        } else {
            // "other" only says the volume is not printed; the type itself
            // lets a model file without its settings keep modifiers apart.
            out += " type=\"other\" plyvexpe:volume_type=\"";
            out += model_volume_type_name(volume->type());
            out += "\">\n";
        }
        out += "   <mesh>\n    <vertices>\n";
        for (const Vec3f& vertex : its.vertices) {
            out += "     <vertex x=\"";
            append_xml_float9(out, vertex.x());
            out += "\" y=\"";
            append_xml_float9(out, vertex.y());
            out += "\" z=\"";
            append_xml_float9(out, vertex.z());
            out += "\"/>\n";
            if (!flush(out, false))
                return false;
        }
        out += "    </vertices>\n    <triangles>\n";
        // Properties are used only if there is exactly one for each triangle, since they are
        // looked up by triangle index.
        const bool has_properties = its.properties.size() == its.indices.size();
        for (size_t t = 0; t < its.indices.size(); ++t) {
            const Vec3i32& face = its.indices[t];
            out += "     <triangle v1=\"";
            append_xml_int(out, face[0]);
            out += "\" v2=\"";
            append_xml_int(out, face[1]);
            out += "\" v3=\"";
            append_xml_int(out, face[2]);
            out += '"';
            // The paint attributes are looked up by the triangle's index within this volume, the
            // same numbering build_volumes uses when it fills annotations.
            append_paint_attribute(out, "paint_supports", volume->supported_facets, int(t));
            append_paint_attribute(out, "paint_seam", volume->seam_facets, int(t));
            append_paint_attribute(out, "paint_color", volume->mmu_segmentation_facets, int(t));
            if (has_properties) {
                const std::string property = face_property_text(its.properties[t]);
                if (!property.empty()) {
                    out += " face_property=\"";
                    out += property;
                    out += '"';
                }
            }
            out += "/>\n";
            if (!flush(out, false))
                return false;
        }
        out += "    </triangles>\n   </mesh>\n  </object>\n";
    }
    // The forced call writes the tail that never reached the threshold. Without it a small mesh
    // would be lost entirely.
    return flush(out, true);
}

void _ZNS_3MF_Exporter::_emit_components_object(std::ostream& out,
                                                const ExportObjectData& data) const {
    out << "  <object id=\"" << data.object_id << '"';
    if (production_ext) {
        // A reused mesh takes a different UUID tail, so the composite object doesn't share a UUID
        // with one that has the same backup id but its own mesh.
        out << " p:UUID=\"" << hex8(data.backup_id)
            << (data.mesh_reused ? project_names::reused_object_uuid_tail
                                 : project_names::object_uuid_tail)
            << '"';
    }
    out << " type=\"model\">\n   <components>\n";
    const ModelObject& object = *data.object;
    for (size_t index = 0; index < object.volumes.size(); ++index) {
        const ModelVolume* volume = object.volumes[index];
        if (!volume)
            continue;
        int32_t referenced_id = volume_id_of(data, volume);
        std::string path = data.sub_path;
        // An entry in the map replaces the path and the id together, because an id has meaning
        // only within the model part that holds the object.
        if (const auto ref = volume_ref_map.find(volume); ref != volume_ref_map.end()) {
            path = ref->second.first;
            referenced_id = ref->second.second;
        }
        out << "    <component";
        // Without a path the id refers to an object in the same model part.
        if (!path.empty())
            out << " p:path=\"" << escape_xml_text(path, false) << '"';
        out << " objectid=\"" << referenced_id << '"';
        // The number is built as for the mesh object, from an index that also counts null volumes,
        // so both methods agree on it. The different tail keeps the two UUIDs apart.
        if (production_ext)
            out << " p:UUID=\"" << hex8(int32_t((uint32_t(data.backup_id) << 16) + uint32_t(index)))
                << project_names::component_uuid_tail << '"';
        out << " transform=\"";
        write_3mf_transform(out, volume->get_matrix());
        out << "\"/>\n";
    }
    out << "   </components>\n  </object>\n";
}

bool _ZNS_3MF_Exporter::_emit_build_element(std::ostream& out,
                                            const std::vector<BuildItemEntry>& items) const {
    // The production extension requires a build UUID, also on an empty build.
    if (items.empty()) {
        if (production_ext)
            out << " <build p:UUID=\"" << project_names::build_uuid << "\"/>\n";
        else
            out << " <build/>\n";
        return true;
    }
    out << " <build";
    if (production_ext)
        out << " p:UUID=\"" << project_names::build_uuid << '"';
    out << ">\n";
    // UUIDs must be unique in a package: the first placement of an object keeps
    // the plain item UUID, each further one numbers its last group.
    std::map<int32_t, int32_t> placements;
    for (const BuildItemEntry& item : items) {
        out << "  <item objectid=\"" << item.object_id << '"';
        if (production_ext) {
            // The map starts each object at 0 and the increment takes effect after the read. Three
            // placements of one object therefore get the plain tail, then the stem with 1, then
            // the stem with 2.
            const int32_t placement = placements[item.object_id]++;
            out << " p:UUID=\"" << hex8(item.object_id);
            if (placement == 0)
                out << project_names::item_uuid_tail;
            else
                out << project_names::item_uuid_tail_stem << hex8(placement);
            out << '"';
        }
        if (!item.path.empty())
            out << " p:path=\"" << escape_xml_text(item.path, false) << '"';
        out << " transform=\"";
        write_3mf_transform(out, item.transform);
        // Items that aren't printable are still written and only carry the flag, so their
        // placement is kept in the file.
        out << "\" printable=\"" << (item.printable ? "1" : "0") << "\"/>\n";
    }
    out << " </build>\n";
    return true;
}

} // namespace Plyvex
