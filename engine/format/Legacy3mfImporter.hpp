#pragma once

// The reader of the legacy 3MF layout: the model entries ("3D/*.model") into
// objects, per-object geometry and instances reached through component trees,
// the model configuration entry into per-object records, and the volumes built
// from both. One importer serves one load; every failure appends one text to
// `errors`.

#include "engine/format/ExpatParser.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/model/IndexedMeshStats.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/Semver.hpp"
#include "engine/utils/ZipArchive.hpp"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A file of a newer format or paint version than this build reads.
class version_error : public Plyvex::FileIOError {
public:
    using Plyvex::FileIOError::FileIOError;
};

namespace Plyvex {

class Model;
class ModelInstance;
class ModelObject;
class SubstitutionLog;

struct ParsedGeometry {
    std::vector<Vec3f> vertices;
    std::vector<Vec3i32> triangles;
    // One text per `triangle` element read since the mesh began (a second
    // `triangles` element does not restart them); a list stays short until a
    // triangle carries that paint, so texts past its end are empty.
    std::vector<std::string> paint_supports;
    std::vector<std::string> paint_seam;
    std::vector<std::string> paint_color;
    size_t paint_rows = 0;

    void clear();
    // Records the triangle's paint texts (null or empty: none).
    void add_paint(const char* supports, const char* seam, const char* color);
};

struct ComponentRef {
    int32_t object_id = 0;
    Transform3d transform = Transform3d::Identity();
};

struct PendingInstance {
    ModelInstance* instance = nullptr;
    Transform3d transform = Transform3d::Identity();
};

using LegacyMetadata = std::vector<std::pair<std::string, std::string>>;

struct VolumeConfigRecord {
    int32_t first_triangle = 0;
    int32_t last_triangle = 0;
    LegacyMetadata metadata;
    MeshRepairCounts repaired;
};

struct ObjectConfigRecord {
    LegacyMetadata metadata;
    std::vector<VolumeConfigRecord> volumes;
};

// A semantic version that owns its texts.
struct OwnedSemver {
    SemverRecord record;

    OwnedSemver() = default;
    OwnedSemver(const OwnedSemver&) = delete;
    OwnedSemver& operator=(const OwnedSemver&) = delete;
    ~OwnedSemver() { semver_release(record); }
};

// The version of "<text>", or none when it does not parse.
std::unique_ptr<OwnedSemver> parse_generator_version(const std::string& text);

// Legacy volume type names: "1" and "ParameterModifier" modifier,
// "NegativeVolume", "SupportEnforcer", "SupportBlocker"; anything else a part.
int32_t volume_type_from_legacy_name(const std::string& name);

// Limits that keep a hostile archive from exhausting the reader.
struct Legacy3mfLimits {
    ExpatLimits model_xml{32, uint64_t(1) << 26};
    ExpatLimits config_xml{32, uint64_t(1) << 24};
    uint64_t model_entry_bytes = uint64_t(4) << 30;
    // Mesh instances all build items of one load may make.
    uint64_t instantiations = 1000000;
    // A mesh object must be reached through at most this many levels.
    int32_t component_depth = 10;
};

class Legacy3mfImporter : public ExpatHandler {
public:
    std::vector<std::string> errors;
    Legacy3mfLimits limits;

    // Reads the archive at `path`; false with texts in `errors`. Throws
    // FileIOError (version_error for newer versions) for malformed entries.
    bool load(const std::string& path, Model& model, SubstitutionLog& substitutions,
              bool check_version);
    unsigned version() const { return m_version; }

    // Parts of a load, public for the tests that drive them one by one.
    bool load_archive(const std::string& path, Model& model, SubstitutionLog& substitutions);
    bool read_model_entry(ZipArchive& archive, const ZipEntryInfo& entry);
    bool read_model_config_entry(ZipArchive& archive, const ZipEntryInfo& entry);
    bool build_volumes(ModelObject& object, const ParsedGeometry& geometry,
                       const std::vector<VolumeConfigRecord>& volumes,
                       SubstitutionLog& substitutions);
    bool instantiate(int32_t object_id, const Transform3d& transform, bool printable,
                     int32_t depth);
    std::string parse_error_text() const;

    bool on_start(const char* name, const char** attributes) override;
    bool on_end(const char* name) override;
    void on_text(const char* text, int length) override;

private:
    bool start_model_element(const char* name, const char** attributes);
    bool start_config_element(const char* name, const char** attributes);
    // Marks the parse as stopped by a rule; always false.
    bool stop_on_rule();
    bool start_object(const char** attributes);
    bool end_object();
    bool end_model();
    // Mesh instances a build item of the object makes, at most the limit + 1.
    uint64_t leaf_instances(int32_t object_id, int32_t depth);
    void end_metadata();
    unsigned metadata_number() const;

    // Which entry the handlers serve.
    enum class Reading { model, config };
    Reading m_reading = Reading::model;
    std::unique_ptr<ExpatParser> m_parser;
    bool m_parse_error = false;
    std::string m_parse_error_message;
    std::exception_ptr m_pending_exception;

    unsigned m_version = 0;
    bool m_check_version = false;
    std::unique_ptr<OwnedSemver> m_generator_version;
    unsigned m_support_painting_version = 0;
    unsigned m_seam_painting_version = 0;
    unsigned m_color_painting_version = 0;

    Model* m_model = nullptr;
    float m_unit_factor = 1.f;
    std::string m_name;

    struct CurrentObject {
        int32_t id = -1;
        int32_t position = 0;
        ParsedGeometry geometry;
        ModelObject* object = nullptr;
        std::vector<ComponentRef> components;
    };
    CurrentObject m_object;
    std::map<int32_t, int32_t> m_objects;
    std::map<int32_t, std::vector<ComponentRef>> m_components;
    std::vector<PendingInstance> m_instances;
    std::map<int32_t, ParsedGeometry> m_geometries;
    uint64_t m_instantiations = 0;
    std::map<std::pair<int32_t, int32_t>, uint64_t> m_leaf_counts;
    std::string m_metadata_name;
    std::string m_characters;
    bool m_in_metadata = false;

    std::map<int32_t, ObjectConfigRecord> m_config_records;
    int32_t m_config_object_id = -1;
    int32_t m_config_volume_index = 0;
};

} // namespace Plyvex
