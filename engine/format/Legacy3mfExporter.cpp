// The legacy layout's package entries and its model entry: content types,
// thumbnail, package relationships and the streamed "3D/3dmodel.model" with one
// `object` per instance (the first holding the mesh, the others a component
// pointing to it) and the build items.

#include "engine/format/Legacy3mfExporter.hpp"

#include "engine/format/ProjectNames.hpp"
#include "engine/format/ProjectXmlText.hpp"
#include "engine/gcode/ThumbnailData.hpp"
#include "engine/model/Model.hpp"
#include "engine/utils/PngEncoder.hpp"
#include "engine/utils/TextFiles.hpp"
#include "engine/utils/TimeStamp.hpp"

#include <filesystem>

namespace Plyvex {

namespace {

// The mesh text goes to the entry whenever it holds more than this.
constexpr size_t legacy_mesh_flush_threshold = 1048575;

// Bound to the plyvexpe prefix on the model element; the version metadata and the paint attributes
// use that prefix, so it must be declared there.
constexpr char legacy_own_namespace[] = "http://schemas.plyvex.org/3mf/2017/06";
constexpr char legacy_thumbnail_type[] =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";
constexpr char legacy_content_types_namespace[] =
    "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr char legacy_xml_declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Empty text counts as written and leaves the archive alone. The caller still has to clear its
// stream, or the same text would be sent again.
bool legacy_hand_over(ZipArchive& archive, const std::string& text) {
    return text.empty() || zip_writer_entry_append(&archive, text.data(), text.size());
}

// Drops the folder and the last extension only: "/tmp/part.v2.3mf" gives "part.v2". The result is
// escaped because it goes straight into the metadata text.
std::string legacy_title(const std::string& target_path) {
    return escape_xml_text(std::filesystem::path(target_path).stem().string(), false);
}

} // namespace

// A buffer of 1048575 bytes waits and one of 1048576 is sent, unless forced. True therefore means
// "nothing failed", not "something was written". When the entry refuses the text, the buffer keeps
// it.
bool StagedTextSink::flush(bool force) {
    if (buffer.empty() || (!force && buffer.size() < legacy_mesh_flush_threshold + 1))
        return true;
    if (!zip_writer_entry_append(&archive, buffer.data(), buffer.size()))
        return false;
    buffer.clear();
    return true;
}

// Gives a package reader the content type of a part by its extension. The png line stays even when
// no thumbnail is written, so the text is the same for every save.
bool Legacy3mfExporter::write_content_types(ZipArchive& archive) {
    std::string text = legacy_xml_declaration;
    text += "<Types xmlns=\"";
    text += legacy_content_types_namespace;
    text += "\">\n"
            " <Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
            " <Default Extension=\"model\" "
            "ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>\n"
            " <Default Extension=\"png\" ContentType=\"image/png\"/>\n"
            "</Types>";
    if (!zip_writer_add_entry(&archive, legacy_3mf_names::content_types, text)) {
        add_error("Unable to add content types file to archive");
        return false;
    }
    return true;
}

// Returns true both when the entry was written and when there was nothing to write, so the result
// alone does not tell write_relationships() whether a thumbnail exists. An empty encoder result
// counts as a failure.
bool Legacy3mfExporter::write_thumbnail(ZipArchive& archive, const ThumbnailData* thumbnail) {
    if (!thumbnail || !thumbnail->is_filled())
        return true;
    const std::vector<uint8_t> png =
        encode_png_rgba(thumbnail->pixels.data(), thumbnail->width, thumbnail->height, true, 6);
    if (png.empty() ||
        !zip_writer_add_entry(
            &archive, legacy_3mf_names::thumbnail,
            std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
        add_error("Unable to add thumbnail file to archive");
        return false;
    }
    return true;
}

// Relationship targets are absolute within the package, while archive entry names have no leading
// slash. The slash is therefore added here: "3D/3dmodel.model" becomes Target="/3D/3dmodel.model".
bool Legacy3mfExporter::write_relationships(ZipArchive& archive, bool with_thumbnail) {
    std::string text = legacy_xml_declaration;
    text += "<Relationships xmlns=\"";
    text += project_names::relationships_namespace;
    text += "\">\n <Relationship Target=\"/";
    text += legacy_3mf_names::model;
    text += "\" Id=\"rel-1\" Type=\"";
    text += project_names::start_part_type;
    text += "\"/>\n";
    if (with_thumbnail) {
        text += " <Relationship Target=\"/";
        text += legacy_3mf_names::thumbnail;
        text += "\" Id=\"rel-2\" Type=\"";
        text += legacy_thumbnail_type;
        text += "\"/>\n";
    }
    text += "</Relationships>";
    if (!zip_writer_add_entry(&archive, legacy_3mf_names::relationships, text)) {
        add_error("Unable to add relationships file to archive");
        return false;
    }
    return true;
}

// Streams the model entry in reading order: header and metadata, then each object, then the build
// items gathered while the objects were written. It also fills `objects` with each object's first
// id and volume spans, which the model configuration entry needs, so this has to run before that
// one.
bool Legacy3mfExporter::write_model_entry(const std::string& target_path, ZipArchive& archive,
                                          const Model& model, LegacyExportedObjects& objects) {
    // The size must be announced before the streamed text is known. The hint is 16 GiB with zip64,
    // otherwise 4 GiB less one byte, the largest size that 32 bits can hold.
    const uint64_t size_hint = zip64 ? uint64_t(0x400000000) : uint64_t(0xFFFFFFFF);
    if (!zip_writer_entry_open(&archive, legacy_3mf_names::model, size_hint, -1)) {
        add_error("Unable to add model file to archive");
        return false;
    }
    std::ostringstream stream;
    // The classic locale keeps a decimal point in fractions and keeps group separators out of
    // integers; under another locale an id of 1234 could come out as "1,234".
    stream.imbue(std::locale::classic());
    stream.precision(9);
    stream << legacy_xml_declaration << "<model unit=\"millimeter\" xml:lang=\"en-US\" xmlns=\""
           << project_names::core_namespace << "\" xmlns:plyvexpe=\"" << legacy_own_namespace
           << "\">\n";
    stream << " <metadata name=\"plyvexpe:Version3mf\">1</metadata>\n";
    // A paint version is written only when the model has that kind of painting, so an unpainted
    // model gives a reader no paint version to check.
    if (model.has_support_painting())
        stream << " <metadata name=\"plyvexpe:FdmSupportsPaintingVersion\">1</metadata>\n";
    if (model.has_seam_painting())
        stream << " <metadata name=\"plyvexpe:SeamPaintingVersion\">1</metadata>\n";
    if (model.has_color_painting())
        stream << " <metadata name=\"plyvexpe:MmPaintingVersion\">1</metadata>\n";
    const std::string title = legacy_title(target_path);
    // Both dates are the day of saving in UTC; the first ten characters drop the time of day.
    const std::string date =
        format_time_stamp(seconds_since_epoch_now(), time_zone_utc, time_stamp_readable)
            .substr(0, 10);
    stream << " <metadata name=\"Title\">" << title << "</metadata>\n"
           << " <metadata name=\"Designer\"></metadata>\n"
           << " <metadata name=\"Description\">" << title << "</metadata>\n"
           << " <metadata name=\"Copyright\"></metadata>\n"
           << " <metadata name=\"LicenseTerms\"></metadata>\n"
           << " <metadata name=\"Rating\"></metadata>\n"
           << " <metadata name=\"CreationDate\">" << date << "</metadata>\n"
           << " <metadata name=\"ModificationDate\">" << date << "</metadata>\n"
           << " <metadata name=\"Application\">" << legacy_3mf_names::own_application
           << "</metadata>\n"
           << " <resources>\n";
    if (!legacy_hand_over(archive, stream.str())) {
        add_error("Unable to add model file to archive");
        return false;
    }
    stream.str({});
    std::vector<LegacyBuildItem> build_items;
    uint32_t object_id = 1;
    for (const ModelObject* object : model.objects) {
        // An object without instances would use up no id, so the next object would land on the
        // same key in `objects`. Skipping it keeps the keys unique.
        if (!object || object->instances.empty())
            continue;
        // The key is read before write_object() moves object_id past all instances of this object.
        // The reference stays valid because a std::map does not move its elements.
        LegacyExportedObject& exported = objects[object_id];
        exported.object = object;
        if (!write_object(archive, stream, object_id, *object, build_items, exported.spans)) {
            add_error("Unable to add object to archive");
            zip_writer_entry_finish(&archive);
            return false;
        }
    }
    stream.str({});
    stream.precision(9);
    stream << " </resources>\n";
    write_build(stream, build_items);
    stream << "</model>\n";
    if (!legacy_hand_over(archive, stream.str()) || !zip_writer_entry_finish(&archive)) {
        add_error("Unable to add model file to archive");
        return false;
    }
    return true;
}

// Writes one object element per instance with consecutive ids. With object_id 5 and three
// instances, 5 holds the mesh, 6 and 7 are components pointing to 5, and object_id leaves as 8.
// Errors pile up from the inside out: a volume without vertices adds its own text, then the one
// from here, then the caller's.
bool Legacy3mfExporter::write_object(ZipArchive& archive, std::ostringstream& stream,
                                     uint32_t& object_id, const ModelObject& object,
                                     std::vector<LegacyBuildItem>& build_items,
                                     VolumeSpans& spans) {
    const auto fail = [this] {
        add_error("Unable to add mesh to archive");
        return false;
    };
    for (size_t k = 0; k < object.instances.size(); ++k) {
        const uint32_t id = object_id + uint32_t(k);
        stream << "  <object id=\"" << id << "\" type=\"model\">\n";
        if (k == 0) {
            // The mesh goes directly to the archive and bypasses the stream, so the opening tag
            // has to be sent first. Clearing the stream afterwards keeps that tag from being
            // written twice.
            if (!legacy_hand_over(archive, stream.str()))
                return fail();
            stream.str({});
            if (!write_mesh(archive, object, spans))
                return fail();
        } else {
            stream << "   <components>\n    <component objectid=\"" << object_id
                   << "\"/>\n   </components>\n";
        }
        const ModelInstance& instance = *object.instances[k];
        build_items.push_back({id, instance.get_matrix(), instance.printable});
        stream << "  </object>\n";
    }
    object_id += uint32_t(object.instances.size());
    // Sends what followed the mesh: the closing tag of the first element and the component
    // elements. The stream is then left empty for the next object.
    if (!legacy_hand_over(archive, stream.str()))
        return fail();
    stream.str({});
    return true;
}

// Joins all volumes of the object into one mesh: first every vertex, then every triangle, as the
// format wants them in two separate lists. The first pass notes where each volume's vertices start
// and the second uses that to shift its indices. Both passes must skip the same volumes, or the
// offsets would no longer fit.
bool Legacy3mfExporter::write_mesh(ZipArchive& archive, const ModelObject& object,
                                   VolumeSpans& spans) {
    StagedTextSink sink{*this, archive, {}};
    std::string& out = sink.buffer;
    // The extra room takes the line that crosses the flush threshold, so the buffer seldom has to
    // grow; a long paint attribute can still make it.
    out.reserve(legacy_mesh_flush_threshold + 4096);
    const auto fail_writing = [this] {
        add_error("Error during writing or compression");
        return false;
    };
    out += "   <mesh>\n    <vertices>\n";
    int vertices = 0;
    for (const ModelVolume* volume : object.volumes) {
        if (!volume)
            continue;
        const IndexedMesh& its = volume->mesh().its;
        // One volume without vertices fails the whole mesh, whereas a null volume is merely
        // skipped.
        if (its.vertices.empty()) {
            add_error("Found invalid mesh");
            return false;
        }
        spans[volume] = VolumeSpan{vertices, -1, -1};
        const Transform3d& matrix = volume->get_matrix();
        for (const Vec3f& vertex : its.vertices) {
            // The volume's matrix is worked into the vertices here, in double precision before
            // rounding to float. The instance matrix is left out, since it goes into the build
            // item.
            const Vec3f placed = (matrix * vertex.cast<double>()).cast<float>();
            out += "     <vertex x=\"";
            append_xml_float9(out, placed.x());
            out += "\" y=\"";
            append_xml_float9(out, placed.y());
            out += "\" z=\"";
            append_xml_float9(out, placed.z());
            out += "\"/>\n";
            if (!sink.flush(false))
                return fail_writing();
        }
        vertices += int(its.vertices.size());
    }
    out += "    </vertices>\n    <triangles>\n";
    int triangles = 0;
    for (const ModelVolume* volume : object.volumes) {
        if (!volume)
            continue;
        VolumeSpan& span = spans[volume];
        const IndexedMesh& its = volume->mesh().its;
        // The range is inclusive and counts through the whole object: volumes of 12 and 4
        // triangles get 0 to 11 and 12 to 15.
        span.first_triangle = triangles;
        span.last_triangle = triangles + int(its.indices.size()) - 1;
        // A negative determinant means that the matrix mirrors the volume, which turns its
        // triangles inside out once the vertices are placed. Swapping the first and third corner
        // turns them back: with first_vertex 8, face 0, 1, 2 is written as 10, 9, 8 instead of 8,
        // 9, 10.
        const bool mirrored = volume->get_matrix().linear().determinant() < 0.;
        for (size_t t = 0; t < its.indices.size(); ++t) {
            const Vec3i32& face = its.indices[t];
            out += "     <triangle v1=\"";
            append_xml_int(out, int64_t(span.first_vertex) + face[mirrored ? 2 : 0]);
            out += "\" v2=\"";
            append_xml_int(out, int64_t(span.first_vertex) + face[1]);
            out += "\" v3=\"";
            append_xml_int(out, int64_t(span.first_vertex) + face[mirrored ? 0 : 2]);
            out += '"';
            append_paint_attribute(out, "plyvexpe:custom_supports", volume->supported_facets,
                                   int(t));
            append_paint_attribute(out, "plyvexpe:custom_seam", volume->seam_facets, int(t));
            append_paint_attribute(out, "plyvexpe:mmu_segmentation",
                                   volume->mmu_segmentation_facets, int(t));
            out += "/>\n";
            if (!sink.flush(false))
                return fail_writing();
        }
        triangles += int(its.indices.size());
    }
    out += "    </triangles>\n   </mesh>\n";
    // The tail is usually below the threshold, so it has to be forced out before write_object()
    // sends the closing object tag through its own stream.
    return sink.flush(true) || fail_writing();
}

bool Legacy3mfExporter::write_build(std::ostringstream& stream,
                                    const std::vector<LegacyBuildItem>& build_items) {
    if (build_items.empty()) {
        add_error("No build item found");
        return true;
    }
    stream << " <build>\n";
    // Each item points to the object element of its own instance, so every copy keeps its own
    // placement and printable flag although the mesh is stored once.
    for (const LegacyBuildItem& item : build_items) {
        stream << "  <item objectid=\"" << item.id << "\" transform=\"";
        write_3mf_transform(stream, item.transform);
        stream << "\" printable=\"" << (item.printable ? "1" : "0") << "\"/>\n";
    }
    stream << " </build>\n";
    return true;
}

} // namespace Plyvex
