#pragma once
// The host's scene as the engine slices it: one model object per group, one
// volume per object of the group, and the print configuration from the scene
// settings.

#include <stratum/VxScene.h>

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/gcode/ThumbnailsParams.hpp"
#include "engine/model/Model.hpp"
#include "engine/print/CalibParams.hpp"

#include <map>
#include <memory>
#include <vector>

namespace stratum {

// What a scene hands to the print besides the model and the configuration.
struct SceneExtras {
    Plyvex::Calib_Params calibration; // zero unless the scene asks for a pattern
    std::vector<Plyvex::ThumbnailData> thumbnails;
    std::map<int32_t, PlateInfo> plates;
};

// Fills the (empty) model and configuration from the scene and records each
// group's host id against its new object in the scene. Settings objects are
// read for their own entries only; a value that does not read keeps the
// option's default. Every option the scene leaves unset takes its default.
// A mesh with a fault (trimesh_fault) throws VxSliceException with the fault
// and the engine id of its object.
void build_model_from_scene(VxScene& scene, Plyvex::Model& model,
                            Plyvex::DynamicPrintConfig& config, SceneExtras& extras);

// Lets go of every object's mesh, for a host that slices the scene once: the
// model built from it holds its own copies, and keeping both would double the
// meshes' share of the slice's memory.
void release_scene_meshes(VxScene& scene);

// Every option of the print option table that `config` lacks, at its default.
void add_missing_print_options(Plyvex::DynamicPrintConfig& config);

} // namespace stratum
