#pragma once

// Comparisons of the records near the leaves of a baseline document: mesh
// statistics and indexed meshes, thumbnails, materials, cut records, drain
// holes, volume sources, text styles, embossed-shape projections and final
// shapes, the plate and calibration records and the keys of height ranges.
// Every field is compared, in a fixed order, also after a difference.

#include "baseline/CompareContext.hpp"

#include "engine_api/SliceCore.hpp"

#include "engine/gcode/ThumbnailData.hpp"
#include "engine/model/IndexedMesh.hpp"
#include "engine/model/IndexedMeshStats.hpp"
#include "engine/model/ModelMaterial.hpp"
#include "engine/model/ModelRecords.hpp"
#include "engine/print/CalibParams.hpp"

#include <utility>

namespace kvbaseline {

bool compare_thumbnail(const Json& baseline, const Plyvex::ThumbnailData& entity,
                       CompareContext& context);
bool compare_mesh_stats(const Json& baseline, const Plyvex::IndexedMeshStats& entity,
                        CompareContext& context);
bool compare_repaired_errors(const Json& baseline, const Plyvex::MeshRepairCounts& entity,
                             CompareContext& context);
bool compare_indexed_mesh(const Json& baseline, const Plyvex::IndexedMesh& entity,
                          CompareContext& context);
bool compare_model_material(const Json& baseline, const Plyvex::ModelMaterial& entity,
                            CompareContext& context);
bool compare_cut_id(const Json& baseline, const Plyvex::CutObjectBase& entity,
                    CompareContext& context);
bool compare_cut_connector(const Json& baseline, const Plyvex::ObjectCutConnector& entity,
                           CompareContext& context);
bool compare_connector_attributes(const Json& baseline, const Plyvex::ConnectorAttributes& entity,
                                  CompareContext& context);
bool compare_cut_info(const Json& baseline, const Plyvex::CutInfo& entity, CompareContext& context);
bool compare_drain_hole(const Json& baseline, const Plyvex::SlaDrainHole& entity,
                        CompareContext& context);
bool compare_volume_source(const Json& baseline, const Plyvex::ModelVolumeSource& entity,
                           CompareContext& context);
bool compare_text_style(const Json& baseline, const Plyvex::VolumeTextConfiguration& entity,
                        CompareContext& context);
bool compare_text_style_properties(const Json& baseline,
                                   const Plyvex::VolumeTextConfiguration::FontProperties& entity,
                                   CompareContext& context);
// "depth" and "use_surface" of an embossed shape.
bool compare_emboss_projection(const Json& baseline, const Plyvex::VolumeEmbossShape& entity,
                               CompareContext& context);
bool compare_healed_shape(const Json& baseline, const Plyvex::VolumeEmbossShape::FinalShape& entity,
                          CompareContext& context);
bool compare_temp_params(const Json& baseline, const stratum::TempParams& entity,
                         CompareContext& context);
bool compare_calib_params(const Json& baseline, const Plyvex::Calib_Params& entity,
                          CompareContext& context);
// A [min z, max z] key of a height range.
bool compare_double_pair(const Json& baseline, const std::pair<double, double>& entity,
                         CompareContext& context);

} // namespace kvbaseline
