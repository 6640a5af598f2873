#pragma once

// Comparison of the engine model with the "model" object of a baseline: the
// materials and objects, each object's members, instances and volumes, and
// each volume's meshes, paint, text and emboss data down to polygons and
// points. Lists are matched by position, maps by position in key order;
// every member is compared and each difference reported once.

#include "baseline/CompareContext.hpp"

#include "engine/config/ConfigBase.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/model/Model.hpp"
#include "engine/model/ModelConfig.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/TriangleMesh.hpp"

namespace kvbaseline {

bool compare_model(const Json& baseline, const Plyvex::Model& entity, CompareContext& context);
bool compare_model_object(const Json& baseline, const Plyvex::ModelObject& entity,
                          CompareContext& context);
bool compare_model_instance(const Json& baseline, const Plyvex::ModelInstance& entity,
                            CompareContext& context);
bool compare_model_volume(const Json& baseline, const Plyvex::ModelVolume& entity,
                          CompareContext& context);
bool compare_triangle_mesh(const Json& baseline, const Plyvex::TriangleMesh& entity,
                           CompareContext& context);
bool compare_model_config_object(const Json& baseline, const Plyvex::ModelConfigObject& entity,
                                 CompareContext& context);
bool compare_model_config(const Json& baseline, const Plyvex::ModelConfig& entity,
                          CompareContext& context);
// Every option but "software_version", matched by position in key order and
// compared by its serialised text.
bool compare_config(const Json& baseline, const Plyvex::ConfigBase& entity,
                    CompareContext& context);
bool compare_emboss_shape(const Json& baseline, const Plyvex::VolumeEmbossShape& entity,
                          CompareContext& context);
bool compare_svg_file(const Json& baseline, const Plyvex::VolumeEmbossShape::SvgFile& entity,
                      CompareContext& context);
bool compare_text_configuration(const Json& baseline, const Plyvex::VolumeTextConfiguration& entity,
                                CompareContext& context);
bool compare_expolygon(const Json& baseline, const Plyvex::ExPolygon& entity,
                       CompareContext& context);
bool compare_polygon(const Json& baseline, const Plyvex::Polygon& entity, CompareContext& context);

} // namespace kvbaseline
