// The legacy layout's side entries (model configuration, print configuration,
// layer heights, layer ranges, SLA support points and drain holes) and the
// save that writes every entry in order.

#include "engine/format/Legacy3mf.hpp"
#include "engine/format/Legacy3mfExporter.hpp"

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/gcode/ThumbnailData.hpp"
#include "engine/model/Model.hpp"
#include "engine/utils/NumericLocaleGuard.hpp"
#include "engine/utils/TextFiles.hpp"

#include "interfaces/scrivo/KVLog.h"

#include <cmath>
#include <filesystem>
#include <locale>
#include <sstream>

namespace Plyvex {

namespace {

// Option texts may hold any character: escaped, so the entry stays XML.
void legacy_metadata(std::ostream& out, const char* indent, const char* type, const char* key,
                     const std::string& value) {
    // Only the key and the value are escaped. The indent and the type go out as given, so callers
    // must pass plain literals for those two.
    out << indent << "<metadata type=\"" << type << "\" key=\"" << escape_xml_text(key, false)
        << "\" value=\"" << escape_xml_text(value, false) << "\"/>\n";
}

// Writes one metadata line for each key the config holds, with the value in its serialized text
// form. Callers choose the type word, which the importer later uses to hand the line to the object
// or to a volume.
void legacy_config_metadata(std::ostream& out, const char* indent, const char* type,
                            const DynamicPrintConfig& config) {
    for (const std::string& key : config.keys())
        legacy_metadata(out, indent, type, key.c_str(), config.serialize_option(key));
}

// Empty text counts as success and adds no entry, so a model without layer heights, ranges,
// support points or drain holes leaves those entries out of the archive. False therefore means
// only that adding the entry failed.
bool legacy_add_text(ZipArchive& archive, const char* name, const std::string& text) {
    return text.empty() || zip_writer_add_entry(&archive, name, text);
}

// The classic locale keeps the decimal point a dot and stops integers from being grouped, so an id
// of 1000 can't come out as 1,000. Callers pass a precision of 17, enough for a double to survive
// being written and read back.
std::ostringstream legacy_number_stream(int precision) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(precision);
    return out;
}

} // namespace

// The ids and triangle spans come from the exported objects, which write_model_entry receives
// before this method runs in save. The text is collected in memory and added as one entry at the
// end, so a failure here adds nothing partial from this method.
bool Legacy3mfExporter::write_model_config_entry(ZipArchive& archive,
                                                 const LegacyExportedObjects& objects) {
    std::ostringstream out = legacy_number_stream(17);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n";
    for (const auto& [id, exported] : objects) {
        const ModelObject& object = *exported.object;
        out << " <object id=\"" << id << "\" instances_count=\"" << object.instances.size()
            << "\">\n";
        if (!object.name.empty())
            legacy_metadata(out, "  ", "object", "name", object.name);
        legacy_config_metadata(out, "  ", "object", object.config.config);
        for (const ModelVolume* volume : object.volumes) {
            // A volume without a recorded span has no triangle range to state, so its whole block
            // is skipped. The importer cuts volumes out of the object's mesh by firstid and
            // lastid, both inclusive.
            const auto span = exported.spans.find(volume);
            if (span == exported.spans.end())
                continue;
            out << "  <volume firstid=\"" << span->second.first_triangle << "\" lastid=\""
                << span->second.last_triangle << "\">\n";
            if (!volume->name.empty())
                legacy_metadata(out, "   ", "volume", "name", volume->name);
            if (volume->type() == ModelVolumeType::PARAMETER_MODIFIER)
                legacy_metadata(out, "   ", "volume", "modifier", "1");
            // Written for every exported volume, modifiers included. The importer applies metadata
            // in file order, so this more exact type is set after the modifier flag above and
            // decides the result.
            legacy_metadata(out, "   ", "volume", "volume_type",
                            std::string(model_volume_type_name(volume->type())));
            // The source transform acts first and the volume's own matrix second. A volume built
            // by the importer has an identity matrix of its own and keeps the file's matrix in its
            // source transform, so the product gives that same matrix back.
            const Transform3d matrix = volume->get_matrix() * volume->source.transform;
            std::ostringstream numbers = legacy_number_stream(17);
            // Sixteen numbers in row order, with a space before each one but the first. A shift of
            // 5 along x starts with "1 0 0 5", because the translation sits in the last column.
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    numbers << (row + column == 0 ? "" : " ") << matrix.matrix()(row, column);
            legacy_metadata(out, "   ", "volume", "matrix", numbers.str());
            const ModelVolumeSource& source = volume->source;
            if (!source.input_file.empty()) {
                // Without full_source_paths only the last path component is stored, so
                // "parts/left/clip.stl" becomes "clip.stl" and the user's folder names stay out of
                // the file.
                legacy_metadata(out, "   ", "volume", "source_file",
                                full_source_paths
                                    ? source.input_file
                                    : std::filesystem::path(source.input_file).filename().string());
                // A fresh stream for each number keeps the classic locale and the precision of 17,
                // whether the value is an integer index or a floating-point offset.
                const auto number = [&](const char* key, auto value) {
                    std::ostringstream text = legacy_number_stream(17);
                    text << value;
                    legacy_metadata(out, "   ", "volume", key, text.str());
                };
                number("source_object_id", source.object_idx);
                number("source_volume_id", source.volume_idx);
                number("source_offset_x", source.mesh_offset.x());
                number("source_offset_y", source.mesh_offset.y());
                number("source_offset_z", source.mesh_offset.z());
            }
            // At most one unit mark is written, and inches win if both flags are set. The marks
            // stand outside the source file block, so they are kept even for a volume with no
            // recorded input file.
            if (source.is_converted_from_inches)
                legacy_metadata(out, "   ", "volume", "source_in_inches", "1");
            else if (source.is_converted_from_meters)
                legacy_metadata(out, "   ", "volume", "source_in_meters", "1");
            legacy_config_metadata(out, "   ", "volume", volume->config.config);
            const MeshRepairCounts& repaired = volume->mesh().stats.repaired_errors;
            out << "   <mesh edges_fixed=\"" << repaired.edges_fixed << "\" degenerate_facets=\""
                << repaired.degenerate_facets << "\" facets_removed=\"" << repaired.facets_removed
                << "\" facets_reversed=\"" << repaired.facets_reversed << "\" backwards_edges=\""
                << repaired.backwards_edges << "\"/>\n  </volume>\n";
        }
        out << " </object>\n";
    }
    out << "</config>\n";
    if (!zip_writer_add_entry(&archive, legacy_3mf_names::model_config, out.str())) {
        add_error("Unable to add model config file to archive");
        return false;
    }
    return true;
}

// The text begins with a header line, so it is never empty and the entry is added even for a
// config without keys. Each option becomes a line of its own that starts with a semicolon.
bool Legacy3mfExporter::write_print_config_entry(ZipArchive& archive,
                                                 const DynamicPrintConfig& config) {
    std::string text = "; Revidezi_Rezid 1.9.1\n\n";
    for (const std::string& key : config.keys())
        if (key != "compatible_printers")
            text += "; " + key + " = " + config.serialize_option(key) + "\n";
    if (!legacy_add_text(archive, legacy_3mf_names::print_config, text)) {
        add_error("Unable to add print config file to archive");
        return false;
    }
    return true;
}

// Each object with a usable profile gives one line. The id is the position in the model's object
// list plus one, and skipped objects still count: profiles on the first and third objects give ids
// 1 and 3.
bool Legacy3mfExporter::write_layer_heights_entry(ZipArchive& archive, const Model& model) {
    std::string text;
    for (size_t i = 0; i < model.objects.size(); ++i) {
        const ModelObject* object = model.objects[i];
        if (!object)
            continue;
        const std::vector<double>& values = object->layer_height_profile.values;
        // The profile is a flat list whose values belong in pairs, so an odd count is malformed,
        // and fewer than two pairs is treated as no profile.
        if (values.size() < 4 || values.size() % 2 != 0)
            continue;
        text += format_to_string("object_id=%d|", int(i + 1));
        // The first value follows the bar directly and the others get a semicolon in front. The
        // values 0, 0.2, 10 and 0.2 give "object_id=1|0.000000;0.200000;10.000000;0.200000".
        for (size_t v = 0; v < values.size(); ++v)
            text += format_to_string(v == 0 ? "%f" : ";%f", values[v]);
        text += '\n';
    }
    if (!legacy_add_text(archive, legacy_3mf_names::layer_heights, text)) {
        add_error("Unable to add layer heights profile file to archive");
        return false;
    }
    return true;
}

bool Legacy3mfExporter::write_layer_ranges_entry(ZipArchive& archive, const Model& model) {
    std::ostringstream out = legacy_number_stream(17);
    bool any = false;
    for (size_t i = 0; i < model.objects.size(); ++i) {
        const ModelObject* object = model.objects[i];
        if (!object || object->layer_config_ranges.empty())
            continue;
        // The XML header and root element wait for the first object that has ranges. With none,
        // the stream stays empty and legacy_add_text skips the entry, where an early header would
        // have produced an empty document.
        if (!any)
            out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<objects>";
        any = true;
        out << "\n <object id=\"" << (i + 1) << "\">";
        // The map key is the pair of lower and upper z, and the mapped settings supply the options
        // of that range.
        for (const auto& [range, settings] : object->layer_config_ranges) {
            out << "\n  <range min_z=\"" << range.first << "\" max_z=\"" << range.second << "\">";
            for (const std::string& key : settings.config.keys())
                out << "\n   <option opt_key=\"" << escape_xml_text(key, false) << "\">"
                    << escape_xml_text(settings.config.serialize_option(key), false) << "</option>";
            out << "\n  </range>";
        }
        out << "\n </object>";
    }
    if (any)
        out << "\n</objects>";
    if (!legacy_add_text(archive, legacy_3mf_names::layer_ranges, out.str())) {
        add_error("Unable to add layer config ranges file to archive");
        return false;
    }
    return true;
}

bool Legacy3mfExporter::write_support_points_entry(ZipArchive& archive, const Model& model) {
    std::string text;
    for (size_t i = 0; i < model.objects.size(); ++i) {
        const ModelObject* object = model.objects[i];
        if (!object || object->sla_support_points.empty())
            continue;
        text += format_to_string("object_id=%d|", int(i + 1));
        for (size_t p = 0; p < object->sla_support_points.size(); ++p) {
            const SlaSupportPoint& point = object->sla_support_points[p];
            // Every point takes five numbers: position, front radius of the head, and 1 or 0 for a
            // new island. Points are parted by the same single space as the numbers, so a reader
            // has to count in fives.
            text += format_to_string(p == 0 ? "%f %f %f %f %f" : " %f %f %f %f %f",
                                     double(point.pos.x()), double(point.pos.y()),
                                     double(point.pos.z()), double(point.head_front_radius),
                                     point.is_new_island ? 1. : 0.);
        }
        text += '\n';
    }
    // The version line is added last, since putting it in first would make the text non-empty and
    // create an entry for models without any points.
    if (!text.empty())
        text = "support_points_format_version=1\n" + text;
    if (!legacy_add_text(archive, legacy_3mf_names::support_points, text)) {
        add_error("Unable to add sla support points file to archive");
        return false;
    }
    return true;
}

bool Legacy3mfExporter::write_drain_holes_entry(ZipArchive& archive, const Model& model) {
    std::string text;
    for (size_t i = 0; i < model.objects.size(); ++i) {
        const ModelObject* object = model.objects[i];
        if (!object || object->sla_drain_holes.empty())
            continue;
        text += format_to_string("object_id=%d|", int(i + 1));
        for (size_t h = 0; h < object->sla_drain_holes.size(); ++h) {
            const SlaDrainHole& hole = object->sla_drain_holes[h];
            const float length = hole.normal.norm();
            // A zero normal can't be normalized, so it is used as it is. The position then doesn't
            // move, and the division by zero is avoided.
            const Vec3f unit = length == 0.f ? hole.normal : Vec3f(hole.normal / length);
            // The start moves back by one unit against the normal and the written height grows by
            // one, so the far end stays in place. A hole at z 10 with normal (0, 0, -1) and height
            // 5 is written at z 11 with height 6, and both end at z 5.
            const Vec3f position = hole.pos - unit;
            text += format_to_string(
                h == 0 ? "%f %f %f %f %f %f %f %f" : " %f %f %f %f %f %f %f %f",
                double(position.x()), double(position.y()), double(position.z()),
                double(hole.normal.x()), double(hole.normal.y()), double(hole.normal.z()),
                double(hole.radius), double(hole.height + 1.f));
        }
        text += '\n';
    }
    if (!text.empty())
        text = "drain_holes_format_version=1\n" + text;
    if (!legacy_add_text(archive, legacy_3mf_names::drain_holes, text)) {
        add_error("Unable to add sla drain holes file to archive");
        return false;
    }
    return true;
}

// A null config or thumbnail is allowed. If the archive can't be opened, the method returns before
// the cleanup below, so nothing at the path is deleted in that case.
bool Legacy3mfExporter::save(const std::string& path, const Model& model,
                             const DynamicPrintConfig* config, const ThumbnailData* thumbnail) {
    ZipArchive archive;
    if (!zip_writer_open(&archive, path)) {
        add_error("Unable to open the file");
        return false;
    }
    const bool with_thumbnail = thumbnail && thumbnail->is_filled();
    LegacyExportedObjects objects;
    // The chain stops at the first writer that fails. The order matters: write_model_entry has to
    // run before write_model_config_entry, which needs the exported objects for its ids and spans.
    bool ok =
        write_content_types(archive) && write_thumbnail(archive, thumbnail) &&
        write_relationships(archive, with_thumbnail) &&
        write_model_entry(path, archive, model, objects) &&
        write_layer_heights_entry(archive, model) && write_layer_ranges_entry(archive, model) &&
        write_support_points_entry(archive, model) && write_drain_holes_entry(archive, model) &&
        (!config || write_print_config_entry(archive, *config)) &&
        write_model_config_entry(archive, objects);
    // The close comes first in the condition so that it runs even after a failed entry. Its own
    // error is added only when everything before it succeeded, which keeps the first cause as the
    // reported one.
    if (!zip_writer_close(&archive) && ok) {
        add_error("Unable to finalize the archive");
        ok = false;
    }
    // The partial file is removed after the archive is closed, because some platforms refuse to
    // delete an open file. The error code overload keeps a failed removal from throwing, and the
    // result is false either way.
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(path), ignored);
    }
    return ok;
}

// An empty path or a null model returns false without a log line. Other failures are logged with
// the texts the exporter gathered.
bool store_legacy_3mf(const std::string& path, const Model* model, const DynamicPrintConfig* config,
                      bool full_source_paths, const ThumbnailData* thumbnail, bool zip64) {
    // Held until the function returns, so that it covers the whole save, including the %f texts,
    // which don't go through the classic-locale streams.
    const NumericLocaleGuard locale;
    if (path.empty() || !model)
        return false;
    Legacy3mfExporter exporter;
    exporter.full_source_paths = full_source_paths;
    exporter.zip64 = zip64;
    const bool saved = exporter.save(path, *model, config, thumbnail);
    if (!saved) {
        std::string text;
        for (const std::string& error : exporter.errors)
            text += error;
        scrivo::KVLog::Instance().error("Plyvex::store_legacy_3mf: {}: {}", path, text);
    }
    return saved;
}

} // namespace Plyvex
