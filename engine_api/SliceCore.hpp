#pragma once
// The engine stages the slice entries hand their work to: mapping a scene
// onto the engine, processing a print and exporting its G-code, project
// files and baselines. The library's own core (SliceDriver.hpp) is installed
// from the start; tests and hosts may put another in its place.

#include <stratum/SceneRecords.h>
#include <stratum/VxScene.h>
#include <stratum/VxSlice.h>

#include "engine_api/SliceWarning.hpp"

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

// What one run of the print core leaves behind.
struct SliceOutcome {
    Plyvex::GCodeProcessorResult result;
    std::vector<std::string> validation_warnings;
    // By warning kind, e.g. "SlicingNeedSupportOn".
    std::map<std::string, SliceWarning> warnings;
};

struct SlicePrintJob {
    std::string gcode_path;
    std::string directory_prefix; // where "kv_parameter.json" goes, when not empty
    Plyvex::ThumbnailsCallback thumbnails;
    Plyvex::Calib_Params calibration;
    std::map<int32_t, PlateInfo> plates;
};

// The plate record of a slice that a baseline keeps beside the model.
struct TempParams {
    bool zkl_printer = false;
    int32_t plate_index = 0;
    Plyvex::Vec3d plate_origin = Plyvex::Vec3d::Zero();
    int32_t extruder_count = 1;
};

// A baseline run after a slice.
struct BaselineJob {
    const Plyvex::Print* print = nullptr;
    TempParams temp;
    const Plyvex::Model* model = nullptr;
    const Plyvex::DynamicPrintConfig* config = nullptr;
    Plyvex::Calib_Params calibration;
    std::vector<Plyvex::ThumbnailData> thumbnails;
    int32_t mode = 0;
    std::string name;
    std::string directory;
    std::string compare_error_directory;
};

// What a scene run may do with the scene's meshes once the engine's model
// holds its own copies.
enum class SceneMeshes : int32_t {
    Keep,    // the host slices the scene again or reads its meshes
    Release, // the host slices it once: the objects are left without meshes
};

class SliceCore {
public:
    virtual ~SliceCore() = default;
    // Maps the scene onto an engine model and runs the print; slicing
    // failures are reported to the tracer, never thrown.
    virtual void slice_scene(const std::shared_ptr<VxScene>& scene, wqglobal::Tracer& tracer,
                             Plyvex::GCodeProcessorResult& result, SceneMeshes meshes) = 0;
    // Fills the model and configuration from the scene, as slice_scene does.
    virtual void scene_to_model(const std::shared_ptr<VxScene>& scene, Plyvex::Model& model,
                                Plyvex::DynamicPrintConfig& config) = 0;
    // The project with the host's changes (FileSliceOptions).
    virtual void slice_3mf_file(const std::string& input, const std::string& gcode,
                                const FileSliceOptions& options, wqglobal::Tracer& tracer) = 0;
    // Completes the settings, applies, processes and exports; a slicing
    // failure leaves as VxSliceException with the engine id of its object.
    virtual void slice_print(Plyvex::Print& print, Plyvex::Model& model,
                             Plyvex::DynamicPrintConfig& config, const SlicePrintJob& job,
                             SliceOutcome& outcome, wqglobal::Tracer& tracer) = 0;
    virtual bool run_input_baseline(const BaselineJob& job) = 0;

    // Layer heights of a temporary object made of the meshes, with slicing
    // parameters from the settings' own entries.
    using Meshes = std::vector<std::shared_ptr<trimesh::TriMesh>>;
    virtual std::vector<double> object_layers_for_meshes(const Settings& settings,
                                                         const Meshes& meshes,
                                                         const std::vector<double>& profile) = 0;
    virtual std::vector<double>
    adaptive_profile_for_meshes(const Settings& settings, const Meshes& meshes, float quality) = 0;
    virtual std::vector<double> smooth_profile_for_meshes(const Settings& settings,
                                                          const Meshes& meshes,
                                                          const std::vector<double>& profile,
                                                          unsigned radius, bool keep_min) = 0;
    virtual std::vector<double> update_profile_for_meshes(const Settings& settings,
                                                          const Meshes& meshes,
                                                          const std::vector<double>& profile) = 0;
};

// Runs the input baseline of a slice road and tells whether it passed; the
// baseline library installs it when it is loaded. Errors are its own to report.
using InputBaselineRunner = std::function<bool(const BaselineJob&)>;
// Installs the runner (an empty one removes it); returns the previous one.
InputBaselineRunner set_input_baseline_runner(InputBaselineRunner runner);
InputBaselineRunner input_baseline_runner();

// The installed core.
std::shared_ptr<SliceCore> slice_core();
// Installs a core (null puts the library's own back); returns the previous one.
std::shared_ptr<SliceCore> set_slice_core(std::shared_ptr<SliceCore> core);

// A tracer that reports nothing and never asks to stop, for callers without one.
wqglobal::Tracer& quiet_tracer();

} // namespace stratum
