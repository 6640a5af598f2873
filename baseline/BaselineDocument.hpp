#pragma once

// The baseline document: how the inputs of one slice (model, full print
// configuration, plate and calibration records, thumbnails) become one JSON
// tree. Keys of every object are kept sorted by the JSON library; absent
// records are null, absent optional values {}, values the baseline does not
// record the text "TODO". Pure functions of their inputs; no shared state.

#include <stratum/SceneRecords.h>

#include "engine_api/SliceCore.hpp"

#include "baseline/CompareContext.hpp"

#include "engine/config/ConfigBase.hpp"
#include "engine/gcode/ThumbnailData.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/SvgImage.hpp"
#include "engine/print/CalibParams.hpp"

#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace kvbaseline {

// The inputs a baseline records; every pointer but the model must be set.
struct BaselineInputs {
    const Plyvex::Model* model = nullptr;
    const Plyvex::ConfigBase* config = nullptr;
    const stratum::TempParams* temp_param = nullptr;
    const Plyvex::Calib_Params* calib_param = nullptr;
    const std::vector<Plyvex::ThumbnailData>* thumbnails = nullptr;
};

// {"slicer": {"model", "dynamic_print_config", "temp_param", "calib_param",
// "thumbnail"}}.
void build_baseline_document(Json& document, const BaselineInputs& inputs);

// One {"key", "value": option text} per key but "software_version", in key order.
void encode_configuration(Json& target, const Plyvex::ConfigBase& config);
void encode_materials(Json& target, const Plyvex::Model& model);
void encode_model_object(Json& target, const Plyvex::ModelObject& object);
void encode_model_instance(Json& target, const Plyvex::ModelInstance& instance);
void encode_model_volume(Json& target, const Plyvex::ModelVolume& volume);
void encode_triangle_mesh(Json& target, const Plyvex::TriangleMesh& mesh);
// One [triangle, offset, bit i] record per entry i of the triangle map.
void encode_facets(Json& target, const Plyvex::FacetsAnnotation& facets);
void encode_text_configuration(Json& target, const Plyvex::VolumeTextConfiguration& text);
void encode_emboss_shape(Json& target, const Plyvex::VolumeEmbossShape& shape);
// The parsed image of an SVG source file, its shapes and paths in list order;
// the shape and path encoders return the next record of their list.
void encode_svg_image(Json& target, const Plyvex::SvgImage& image);
const Plyvex::SvgShape* encode_svg_shape(Json& target, const Plyvex::SvgShape& shape);
const Plyvex::SvgPath* encode_svg_path(Json& target, const Plyvex::SvgPath& path);
// "type", then "color" (type 1) or "gradient" (types 2 and 3) alone.
void encode_svg_paint(Json& target, const Plyvex::SvgPaint& paint);
void encode_expolygon(Json& target, const Plyvex::ExPolygon& expolygon);
void encode_polygon(Json& target, const Plyvex::Polygon& polygon);
void encode_cut_connector(Json& target, const Plyvex::ObjectCutConnector& connector);
void encode_temp_params(Json& target, const stratum::TempParams& params);
void encode_calib_params(Json& target, const Plyvex::Calib_Params& params);
void encode_thumbnails(Json& target, const std::vector<Plyvex::ThumbnailData>& thumbnails);
void encode_layer_config_ranges(Json& target, const Plyvex::LayerConfigRanges& ranges);
// The linear part of the transform, nine numbers row by row.
void encode_transform(Json& target, const Plyvex::Transform3d& transform);
void encode_vec3d(Json& target, const Plyvex::Vec3d& v);
void encode_vec3f(Json& target, const Plyvex::Vec3f& v);
void encode_file_name(Json& target, const std::string& path);

// {} when absent, else the value.
template <class T>
void encode_optional(Json& target, const std::optional<T>& value) {
    target = value ? Json(*value) : Json::object();
}

// The horizontal and vertical alignment of a text; a model that keeps one
// alignment has the vertical at its default, middle.
template <class Align>
std::vector<int32_t> text_alignment(const Align& align) {
    if constexpr (std::is_arithmetic_v<Align> || std::is_enum_v<Align>)
        return {int32_t(align), 1};
    else
        return {int32_t(align.first), int32_t(align.second)};
}

} // namespace kvbaseline
