#pragma once
// The engine side of the slice entries: a scene or a caller's print runs
// through apply, validation, processing and export into a G-code file.
// Everything runs on the caller's thread; the process-wide filament and speed
// tables are refilled on every run, so two slices must not overlap.

#include <stratum/SceneRecords.h>
#include <stratum/VxScene.h>

#include "engine_api/SliceCore.hpp"

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/gcode/GCodeProcessorResult.hpp"
#include "engine/gcode/ThumbnailsParams.hpp"
#include "engine/model/Model.hpp"
#include "engine/print/CalibParams.hpp"
#include "engine/print/Print.hpp"

#include <wqglobal/Tracer.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace stratum {

// The plate and output of one scene slice.
struct SliceTempParam {
    bool zkl_printer = false; // carried for baselines only
    int32_t plate_index = 0;
    Plyvex::Vec3d plate_origin = Plyvex::Vec3d::Zero();
    std::string gcode_path;
    // Prefix of "kv_parameter.json" (glued on, no separator); empty: no file.
    std::string temp_directory;
    // Extruders whose filament temperatures are collected.
    int32_t extruder_count = 1;
};

// The engine id of the model object of the print object with `object_id`, 0
// when the print holds no such object or it has no model object.
uint64_t model_object_id_of(const Plyvex::Print& print, uint64_t object_id);

// More than one non-empty "default_filament_colour", else an object of the
// first plate printing in colour (kind 0 or 2).
bool detect_multi_color(const Plyvex::DynamicPrintConfig& config,
                        const std::map<int32_t, PlateInfo>& plates);
// "printer_model" names one of the maker's own series.
bool is_maker_series_printer(const Plyvex::DynamicPrintConfig& config);
// Tells the host that multi-colour slicing turns the flow-dependent
// temperature off; always false.
bool notify_flow_temperature_off(const Plyvex::DynamicPrintConfig& config,
                                 const Plyvex::Print& print, wqglobal::Tracer* tracer);

// Runs `process`; a slicing failure of one object (or the first of several)
// leaves as VxSliceException with the engine id of that object's model object
// (0 when the print holds no such object). Other exceptions pass unchanged.
void process_reporting_failures(Plyvex::Print& print, const std::function<void()>& process);

// The scene road's core: builds a print for the model and configuration and
// exports to `param.gcode_path` when `result` is given. Slicing failures leave
// as VxSliceException; an export failure goes to the tracer as its text and
// "@".
void slice_impl(Plyvex::Model& model, const Plyvex::DynamicPrintConfig& config,
                const SliceTempParam& param, const Plyvex::Calib_Params& calibration,
                const std::vector<Plyvex::ThumbnailData>& thumbnails,
                const std::map<int32_t, PlateInfo>& plates, wqglobal::Tracer* tracer,
                Plyvex::GCodeProcessorResult* result);

// The temporary object of the layer-height services: one instance, one volume
// per mesh (an unusable mesh gives an empty one), set on the bed unless it is
// sunk deeper than a micron.
Plyvex::ModelObject& add_meshes_as_object(Plyvex::Model& model, const SliceCore::Meshes& meshes);

// The print core of this library, installed unless a caller replaced it.
class EngineSliceCore final : public SliceCore {
public:
    EngineSliceCore();

    void slice_scene(const std::shared_ptr<VxScene>& scene, wqglobal::Tracer& tracer,
                     Plyvex::GCodeProcessorResult& result, SceneMeshes meshes) override;
    void scene_to_model(const std::shared_ptr<VxScene>& scene, Plyvex::Model& model,
                        Plyvex::DynamicPrintConfig& config) override;
    void slice_3mf_file(const std::string& input, const std::string& gcode,
                        const FileSliceOptions& options, wqglobal::Tracer& tracer) override;
    void slice_print(Plyvex::Print& print, Plyvex::Model& model, Plyvex::DynamicPrintConfig& config,
                     const SlicePrintJob& job, SliceOutcome& outcome,
                     wqglobal::Tracer& tracer) override;
    bool run_input_baseline(const BaselineJob& job) override;

    std::vector<double> object_layers_for_meshes(const Settings& settings, const Meshes& meshes,
                                                 const std::vector<double>& profile) override;
    std::vector<double> adaptive_profile_for_meshes(const Settings& settings, const Meshes& meshes,
                                                    float quality) override;
    std::vector<double> smooth_profile_for_meshes(const Settings& settings, const Meshes& meshes,
                                                  const std::vector<double>& profile,
                                                  unsigned radius, bool keep_min) override;
    std::vector<double> update_profile_for_meshes(const Settings& settings, const Meshes& meshes,
                                                  const std::vector<double>& profile) override;
};

} // namespace stratum
