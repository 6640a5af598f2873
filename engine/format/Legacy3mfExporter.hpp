#pragma once

// The writer of the legacy 3MF layout: the package entries, the streamed model
// entry with objects, meshes, components and build items, and the side entries
// (model configuration, print configuration, layer heights, layer ranges, SLA
// points and holes). One exporter serves one save; every failure appends one
// text to `errors` and makes the operation return false.

#include "engine/geometry/Transform3d.hpp"
#include "engine/utils/ZipArchive.hpp"

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Plyvex {

class DynamicPrintConfig;
class Model;
class ModelObject;
class ModelVolume;
struct ThumbnailData;

// Archive entries of the legacy layout.
namespace legacy_3mf_names {
inline constexpr const char* content_types = "[Content_Types].xml";
inline constexpr const char* thumbnail = "Metadata/thumbnail.png";
inline constexpr const char* relationships = "_rels/.rels";
inline constexpr const char* model = "3D/3dmodel.model";
inline constexpr const char* layer_heights = "Metadata/Plyvex_PE_layer_heights_profile.txt";
inline constexpr const char* layer_ranges = "Metadata/Dravo_Slicer_layer_config_ranges.xml";
inline constexpr const char* support_points = "Metadata/Plyvex_PE_sla_support_points.txt";
inline constexpr const char* drain_holes = "Metadata/Plyvex_PE_sla_drain_holes.txt";
inline constexpr const char* print_config = "Metadata/Plyvex_PE.config";
inline constexpr const char* model_config = "Metadata/Plyvex_PE_model.config";
inline constexpr const char* model_relationships = "3D/_rels/3dmodel.model.rels";
// The "Application" value this writer gives its files; the layout probe
// routes them to the legacy reader by it.
inline constexpr const char* own_application = "TarnSlicer-01.08.02.56";
} // namespace legacy_3mf_names

// One written object instance, in writing order.
struct LegacyBuildItem {
    uint32_t id = 0;
    Transform3d transform = Transform3d::Identity();
    bool printable = true;
};

// Where a volume's vertices and triangles lie inside its object's mesh.
struct VolumeSpan {
    int first_vertex = 0;
    int first_triangle = -1;
    int last_triangle = -1;
};

using VolumeSpans = std::map<const ModelVolume*, VolumeSpan>;

struct LegacyExportedObject {
    const ModelObject* object = nullptr;
    VolumeSpans spans;
};

// Keyed by the id of the object's first `object` element.
using LegacyExportedObjects = std::map<uint32_t, LegacyExportedObject>;

class Legacy3mfExporter;

// Text bound for a streamed entry: handed over in pieces of about 1 MiB.
struct StagedTextSink {
    Legacy3mfExporter& exporter;
    ZipArchive& archive;
    std::string buffer;

    // Hands the buffer to the entry when forced (and not empty) or when it
    // holds 1 MiB or more; false when the entry refuses it.
    bool flush(bool force);
};

class Legacy3mfExporter {
public:
    std::vector<std::string> errors;
    bool full_source_paths = true;
    bool zip64 = true;

    bool save(const std::string& path, const Model& model, const DynamicPrintConfig* config,
              const ThumbnailData* thumbnail);

    bool write_content_types(ZipArchive& archive);
    // Skipped (true) without a filled thumbnail.
    bool write_thumbnail(ZipArchive& archive, const ThumbnailData* thumbnail);
    // The thumbnail relationship only when the thumbnail entry was written:
    // a reader refuses a relationship to a missing part.
    bool write_relationships(ZipArchive& archive, bool with_thumbnail);
    bool write_model_entry(const std::string& target_path, ZipArchive& archive, const Model& model,
                           LegacyExportedObjects& objects);
    bool write_object(ZipArchive& archive, std::ostringstream& stream, uint32_t& object_id,
                      const ModelObject& object, std::vector<LegacyBuildItem>& build_items,
                      VolumeSpans& spans);
    bool write_mesh(ZipArchive& archive, const ModelObject& object, VolumeSpans& spans);
    bool write_build(std::ostringstream& stream, const std::vector<LegacyBuildItem>& build_items);

    bool write_model_config_entry(ZipArchive& archive, const LegacyExportedObjects& objects);
    bool write_print_config_entry(ZipArchive& archive, const DynamicPrintConfig& config);
    bool write_layer_heights_entry(ZipArchive& archive, const Model& model);
    bool write_layer_ranges_entry(ZipArchive& archive, const Model& model);
    bool write_support_points_entry(ZipArchive& archive, const Model& model);
    bool write_drain_holes_entry(ZipArchive& archive, const Model& model);

    void add_error(std::string text) { errors.push_back(std::move(text)); }
};

} // namespace Plyvex
