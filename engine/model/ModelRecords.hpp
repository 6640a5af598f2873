#pragma once

// Plain records the model carries for their producers (resin supports, cutting,
// embossing) and copies with its objects and volumes.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/geometry/Vec.hpp"
#include "engine/model/ObjectBase.hpp"
#include "engine/model/SvgImage.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {

struct SlaSupportPoint {
    Vec3f pos = Vec3f::Zero();
    float head_front_radius = 0.f;
    bool is_new_island = false;

    bool operator==(const SlaSupportPoint&) const = default;
};

struct SlaDrainHole {
    Vec3f pos = Vec3f::Zero();
    Vec3f normal = Vec3f::Zero();
    float radius = 0.f;
    float height = 0.f;
    bool failed = false;

    bool operator==(const SlaDrainHole&) const = default;
};

struct ConnectorAttributes {
    int32_t type = 0;
    int32_t style = 0;
    int32_t shape = 0;

    bool operator==(const ConnectorAttributes&) const = default;
};

struct ObjectCutConnector {
    Vec3d pos = Vec3d::Zero();
    Transform3d rotation_m = Transform3d::Identity();
    float radius = 0.f;
    float height = 0.f;
    float radius_tolerance = 0.f;
    float height_tolerance = 0.f;
    float z_angle = 0.f;
    ConnectorAttributes attribs;
};

// The cut identity of an object: which pieces came from one cut. Only the cutter
// gives it an id.
class CutObjectBase : public ObjectBase {
public:
    CutObjectBase() : ObjectBase(0) {}
    // A cut identity as a project file recorded it.
    CutObjectBase(uint64_t cut_id, uint64_t sum, uint64_t connectors)
        : ObjectBase(cut_id), check_sum(sum), connectors_cnt(connectors) {}
    CutObjectBase(const CutObjectBase&) = default;
    CutObjectBase& operator=(const CutObjectBase&) = default;

    uint64_t check_sum = 1;
    uint64_t connectors_cnt = 0;
};

// Where a volume's mesh came from.
struct ModelVolumeSource {
    std::string input_file;
    int32_t object_idx = -1;
    int32_t volume_idx = -1;
    Vec3d mesh_offset = Vec3d::Zero();
    Transform3d transform = Transform3d::Identity();
    bool is_converted_from_inches = false;
    bool is_converted_from_meters = false;
    bool is_from_builtin_objects = false;
};

// What the cutter records on a volume it made.
struct CutInfo {
    bool from_upper = true;
    bool is_connector = false;
    bool is_processed = true;
    int32_t connector_type = 0;
    float radius_tolerance = 0.f;
    float height_tolerance = 0.f;
};

// The text, font and style of an embossed text volume.
struct VolumeTextConfiguration {
    struct FontProperties {
        std::optional<int32_t> char_gap;
        std::optional<int32_t> line_gap;
        std::optional<float> boldness;
        std::optional<float> skew;
        std::optional<uint32_t> collection_number;
        bool per_glyph = false;
        // Horizontal (0 left, 1 centre, 2 right), then vertical (0 top,
        // 1 middle, 2 bottom).
        std::pair<int32_t, int32_t> align{1, 1};
        float size_in_mm = 10.f;
        std::optional<std::string> family;
        std::optional<std::string> face_name;
        std::optional<std::string> weight;
        std::optional<std::string> style;
    };
    std::string style_name;
    std::string style_path;
    int32_t style_type = 0;
    FontProperties font;
    std::string text;
};

// The outline an embossed shape volume was made from.
struct VolumeEmbossShape {
    struct ShapeWithId {
        uint32_t id = 0;
        ExPolygons shapes;
        bool is_healed = true;
    };
    struct SvgFile {
        std::string path;
        std::string path_in_3mf;
        // The parsed image; absent when none was parsed.
        std::shared_ptr<const SvgImage> image;
        std::shared_ptr<const std::string> file_data;
    };
    struct FinalShape {
        ExPolygons expolygons;
        bool is_healed = true;
    };
    std::vector<ShapeWithId> shapes_with_ids;
    FinalShape final_shape;
    double scale = 1.;
    double depth = 1.;
    bool use_surface = false;
    std::optional<Transform3d> fix_3mf_tr;
    std::optional<SvgFile> svg_file;
};

} // namespace Plyvex
