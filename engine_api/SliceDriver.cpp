/*
 * Runs the engine for the library's own core from a host scene, a project file or a caller's
 * print. The first two build a model and configuration and meet in slice_impl, which owns its
 * Print; slice_print takes similar stages over the print it is given. In both the order is flags,
 * range check, apply, validation, processing, conflict check and export, with a StatusBridge
 * between print and tracer. Failures up to the conflict check travel as VxSliceException, while an
 * export failure is told to the tracer. The profile methods build a temporary model and export
 * nothing.
 */
#include "engine_api/SliceDriver.hpp"

#include <stratum/VxSliceException.h>

#include "engine_api/CancelWatch.hpp"
#include "engine_api/HostRecords.hpp"
#include "engine_api/MeshConversion.hpp"
#include "engine_api/ParameterFile.hpp"
#include "engine_api/PrintStages.hpp"
#include "engine_api/ProjectPlacement.hpp"
#include "engine_api/SceneModel.hpp"
#include "engine_api/SliceMessages.hpp"
#include "engine_api/SliceWarning.hpp"
#include "engine_api/StatusBridge.hpp"

#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/format/ProjectLoadDriver.hpp"
#include "engine/gcode/EngineStages.hpp"
#include "engine/gcode/ProcessorAnalyser.hpp"
#include "engine/geometry/clipper/ClipperException.hpp"
#include "engine/model/FilamentTable.hpp"
#include "engine/model/ModelInstance.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/RecordedPrintValues.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SlicingParameters.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/TranslateText.hpp"

#include <scrivo/KVLog.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace stratum {

namespace {

const char* const parameter_file_name = "kv_parameter.json";

// The printer and the model everything was sliced with.
struct PrintRunFlags {
    bool multi_color = false;
    bool maker_series = false;
};

PrintRunFlags set_print_flags(Plyvex::Print& print, const Plyvex::DynamicPrintConfig& config,
                              const std::map<int32_t, PlateInfo>& plates,
                              wqglobal::Tracer* tracer) {
    PrintRunFlags flags;
    flags.multi_color = detect_multi_color(config, plates);
    // Must come before notify_flow_temperature_off, which asks the print, not the flags, whether
    // it is multi-colour.
    print.set_multi_colour(flags.multi_color);
    notify_flow_temperature_off(config, print, tracer);
    flags.maker_series = is_maker_series_printer(config);
    print.set_vendor_printer(flags.maker_series);
    return flags;
}

// Export, validation and processing of one print; `on_export_failure` sees
// the failure's text after the tracer has. True when the G-code was written.
bool export_print(Plyvex::Print& print, const std::string& path,
                  Plyvex::GCodeProcessorResult& result,
                  const Plyvex::Print::ThumbnailsFunction& thumbnails, wqglobal::Tracer* tracer,
                  const std::function<void()>& on_export_failure) {
    try {
        Plyvex::ProcessorAnalyser analyser(&result);
        // Into a folder, the file gets its name after the export.
        result.filename =
            print.generate_gcode_file(path, &analyser, &result.path_conflict, thumbnails);
        return true;
    } catch (const Plyvex::CanceledException&) {
        // A cancel is reported with the fixed text for it, not with the exception's own.
        if (tracer)
            tracer->failed((std::string(user_cancelled_text) + "@").c_str());
        // The callback is optional: slice_impl passes none, and calling an empty std::function
        // would throw.
        if (on_export_failure)
            on_export_failure();
    } catch (const std::exception& failure) {
        if (tracer)
            tracer->failed((std::string(failure.what()) + "@").c_str());
        if (on_export_failure)
            on_export_failure();
    }
    return false;
}

// Toolpaths of two objects, or of an object and the tower, that cross would
// print through each other: the run fails before anything is written, and
// the result still holds the conflict for hosts that show it.
void refuse_path_conflict(const Plyvex::Print& print, Plyvex::GCodeProcessorResult* result) {
    const std::optional<Plyvex::PathConflictReport>& conflict = print.conflict_report();
    if (!conflict)
        return;
    if (result)
        result->path_conflict = conflict;
    throw VxSliceException(conflict_failure_message(*conflict), conflict->second_model_object_id);
}

// The last report of a run that wrote its G-code: the host's bar ends full.
void report_finished(StatusBridge& bridge) {
    Plyvex::PrintBase::SlicingStatus status;
    status.percent = 100;
    status.text = Plyvex::translate_text("Slicing finished");
    bridge.report(status);
}

// Validation's warnings reach the host as every other warning of the run does.
void report_validation_warnings(StatusBridge& bridge, const std::vector<std::string>& warnings) {
    for (const std::string& text : warnings) {
        Plyvex::PrintBase::SlicingStatus status;
        // A percent of -1 lies outside 0 to 100, so the report carries a text and no progress.
        status.percent = -1;
        status.text = text;
        bridge.report(status);
    }
}

// Slicing parameters from the settings' own entries only.
Plyvex::ObjectSlicingParams settings_slicing_params(const Settings& settings,
                                                    const Plyvex::ModelObject& object) {
    // Neither parent layers nor table defaults are added here, so the configuration holds just the
    // keys the caller's settings contain.
    Plyvex::DynamicPrintConfig config;
    for (const auto& [key, value] : settings.entries())
        Plyvex::config_set_option_text(&config, key, value);
    return Plyvex::PrintObject::slicing_parameters(config, object, 0);
}

// The bridge is the print's status callback only while the guard lives: the
// caller's print never reports into a finished run, whichever way it ended.
class BridgeInstallation {
public:
    // The callback refers to the bridge by reference, so the bridge must be declared before the
    // guard and outlive it.
    BridgeInstallation(Plyvex::Print& print, StatusBridge& bridge) : print_(print) {
        print_.set_status_callback(
            [&bridge](const Plyvex::PrintBase::SlicingStatus& status) { bridge.report(status); });
    }
    // Clears the callback instead of restoring an earlier one; a callback the caller had set on
    // the print is gone after the run.
    ~BridgeInstallation() { print_.set_status_callback(nullptr); }
    // A copy would clear the callback when it is destroyed, while the original guard still needs
    // it.
    BridgeInstallation(const BridgeInstallation&) = delete;
    BridgeInstallation& operator=(const BridgeInstallation&) = delete;

private:
    Plyvex::Print& print_;
};

StatusBridge::ModelObjectLookup model_objects_of(const Plyvex::Print& print) {
    // The print is searched at each call, not when the lookup is made. It can therefore be created
    // before print.apply and still find the objects that exist later.
    return [&print](uint64_t object_id) { return model_object_id_of(print, object_id); };
}

} // namespace

// Engine errors name the print's own object, but the scene recorded the ids of model objects, so
// ids are translated here before they reach the host. 0 means that no object matched or that the
// match has no model object.
uint64_t model_object_id_of(const Plyvex::Print& print, uint64_t object_id) {
    for (const Plyvex::PrintObject* object : print.objects())
        if (object->id() == object_id)
            return object->model_object() ? object->model_object()->id() : 0;
    return 0;
}

// Colours are asked first, and the plates decide only when fewer than two colours are filled in.
// Colours "#FF0000", "" count as one, so the answer then comes from the plates; without plates it
// is false.
bool detect_multi_color(const Plyvex::DynamicPrintConfig& config,
                        const std::map<int32_t, PlateInfo>& plates) {
    if (const auto* colours =
            config.option<Plyvex::ConfigOptionStrings>("default_filament_colour")) {
        const auto filled =
            std::count_if(colours->values.begin(), colours->values.end(),
                          [](const std::string& colour) { return !colour.empty(); });
        if (filled > 1)
            return true;
    }
    if (plates.empty())
        return false;
    // The map is ordered by key, so this is the plate with the lowest key; the others are not
    // looked at.
    const PlateInfo& first = plates.begin()->second;
    return std::any_of(first.objects.begin(), first.objects.end(), [](const PlateObjectInfo& info) {
        return info.first == 0 || info.first == 2;
    });
}

bool is_maker_series_printer(const Plyvex::DynamicPrintConfig& config) {
    static constexpr std::array<std::string_view, 4> series = {"Plyvex Forge S", "Plyvex Forge M",
                                                               "Plyvex Forge L", "Plyvex Forge XL"};
    const auto* model = config.option<Plyvex::ConfigOptionString>("printer_model");
    // The model name must match an entry exactly, and a configuration without the option gives
    // false.
    return model && std::find(series.begin(), series.end(), model->value) != series.end();
}

bool notify_flow_temperature_off(const Plyvex::DynamicPrintConfig& config,
                                 const Plyvex::Print& print, wqglobal::Tracer* tracer) {
    const auto* flow_temperature =
        config.option<Plyvex::ConfigOptionBool>("material_flow_dependent_temperature");
    // The tracer may be null and the option may be absent; either way no message is sent.
    if (tracer && flow_temperature && flow_temperature->value && print.is_multi_colour())
        tracer->message("@@Multi color slicing has turned off automatic temperature.");
    return false;
}

// Turns the engine's failures into VxSliceException, so that callers handle one type with a model
// object's id. Id 0 stands for a failure not tied to an object, such as a cancel or a coordinate
// overflow. Exceptions without a handler here pass through unchanged, as do clipper errors with
// another text.
void process_reporting_failures(Plyvex::Print& print, const std::function<void()>& process) {
    try {
        process();
    } catch (const Plyvex::SlicingError& error) {
        throw VxSliceException(error.what(), model_object_id_of(print, error.object_id()));
    } catch (const Plyvex::SlicingErrors& errors) {
        // front() on an empty list is undefined, so the collection's own text is used then.
        if (errors.errors().empty())
            throw VxSliceException(errors.what(), 0);
        // An exception has room for one object, so only the first error of several is passed on.
        const Plyvex::SlicingError& first = errors.errors().front();
        throw VxSliceException(first.what(), model_object_id_of(print, first.object_id()));
    } catch (const Plyvex::CanceledException&) {
        // The host's stop request, seen between two status reports.
        throw VxSliceException(user_cancelled_text, 0);
    } catch (const Plyvex::ClipperLib::clipperException& error) {
        // Each setting alone keeps within the plane, but positions and growths together
        // can still leave it; the clipper's own text would tell the user nothing.
        if (std::string_view(error.what()) != "Coordinate outside allowed range")
            throw;
        throw VxSliceException(
            Plyvex::translate_text(
                "The print reaches beyond the 1073 mm from the bed's origin that the engine's "
                "coordinates span: bring the objects and the prime tower (wipe_tower_x, "
                "wipe_tower_y) nearer to the origin, or lower the settings that grow them "
                "(xy_contour_compensation, brim_width, skirt_distance, raft_expansion, "
                "support_expansion, prime_tower_width, prime_tower_brim_width)."),
            0);
    }
}

// Expects a configuration already completed with defaults. Range errors, processing failures and
// path conflicts leave as VxSliceException; a failed export has been told to the tracer and
// returns normally. With a null result the print is processed but not exported.
void slice_impl(Plyvex::Model& model, const Plyvex::DynamicPrintConfig& config,
                const SliceTempParam& param, const Plyvex::Calib_Params& calibration,
                const std::vector<Plyvex::ThumbnailData>& thumbnails,
                const std::map<int32_t, PlateInfo>& plates, wqglobal::Tracer* tracer,
                Plyvex::GCodeProcessorResult* result) {
    Plyvex::install_engine_stages();
    // The name is appended without a separator, so the directory must end with one: "out/" gives
    // "out/kv_parameter.json", "out" gives "outkv_parameter.json".
    if (!param.temp_directory.empty())
        write_parameter_file(param.temp_directory + parameter_file_name, model, config);

    Plyvex::Print print;
    // The order of these locals matters, as they are destroyed in reverse: the watch goes first,
    // then the status callback, then the bridge both refer to, and the print last.
    StatusBridge bridge(tracer, model_objects_of(print));
    BridgeInstallation installation(print, bridge);
    const CancelWatch watch(print, [&bridge] { return bridge.stop_requested(); });
    const PrintRunFlags flags = set_print_flags(print, config, plates, tracer);
    print.set_calib_params(calibration);
    // Layers may be let go of only when the result asks for it; without a result the print is not
    // marked.
    print.set_processed_once(result && result->release_written_layers);
    // Comes before apply, so that a refused value ends the run before the print takes the settings
    // over.
    refuse_settings_out_of_range(config);
    print.apply(model, config);
    Plyvex::collect_filament_temperatures(config, param.extruder_count);
    // Reads print.config(), which apply has just filled, so it cannot move above that call.
    Plyvex::record_max_print_speed(config, print.config());
    print.set_model_family(flags.multi_color);
    print.set_plate_origin(param.plate_origin);
    print.set_plate_index(param.plate_index);
    // Validation looks at the print as it will be processed, so it follows apply and the setting
    // of plate origin and index.
    report_validation_warnings(bridge, validate_print(print));

    scrivo::KVLog::Instance().info("slice_impl: will start slicing");
    process_reporting_failures(print, [&print] { process_print(print); });
    // The conflict is known once processing is done, and throwing here keeps the export from
    // running.
    refuse_path_conflict(print, result);
    scrivo::KVLog::Instance().info("slice_impl: after processing, exporting");
    // The thumbnails were made by the host beforehand, so the sizes the engine asks for are
    // ignored and the same list is returned. The finishing report is sent only if the export
    // succeeded.
    if (result &&
        export_print(
            print, param.gcode_path, *result,
            [&thumbnails](const Plyvex::ThumbnailsParams&) { return thumbnails; }, tracer, nullptr))
        report_finished(bridge);
    scrivo::KVLog::Instance().info("slice_impl: export gcode finished");
}

// The returned object belongs to the model, so the model must outlive the reference.
Plyvex::ModelObject& add_meshes_as_object(Plyvex::Model& model, const SliceCore::Meshes& meshes) {
    Plyvex::ModelObject& object = *model.add_object();
    // instance_min_z(0) below reads the first instance, so one has to exist.
    object.add_instance();
    for (const auto& mesh : meshes) {
        Plyvex::TriangleMesh converted;
        trimesh_to_triangle_mesh(mesh.get(), converted);
        object.add_volume_from_mesh(converted);
    }
    if (!object.volumes.empty()) {
        const double lowest = object.instance_min_z(0);
        // Sets the object on the bed unless it reaches below it by 0.001 or more. A lowest point
        // of 5 moves it down by 5, and -0.0005 lifts it by 0.0005, while at -2 it stays sunk as
        // the host placed it.
        if (lowest > double(-0.001f))
            object.translate(0, 0, -lowest);
    }
    return object;
}

EngineSliceCore::EngineSliceCore() = default;

// Builds the model, slices it and then runs the input baseline on the same model and
// configuration. A null scene returns without a word to the tracer.
void EngineSliceCore::slice_scene(const std::shared_ptr<VxScene>& scene, wqglobal::Tracer& tracer,
                                  Plyvex::GCodeProcessorResult& result, SceneMeshes meshes) {
    if (!scene)
        return;
    Plyvex::Model model;
    Plyvex::DynamicPrintConfig config;
    SceneExtras extras;
    SliceTempParam param;
    param.zkl_printer = scene->zklPrinter;
    param.plate_index = scene->plateIndex;
    param.gcode_path = scene->gcodeFileName;
    param.temp_directory = scene->tempDirectory;
    param.extruder_count = int32_t(scene->extruderSettings.size());
    try {
        // Turning the scene into the engine's model is the run's first stage.
        tracer.progress(0.f);
        tracer.message(Plyvex::translate_text("Preparing the model").c_str());
        build_model_from_scene(*scene, model, config, extras);
        // The engine's model has its own meshes by now, so the scene's can go before the stages of
        // slice_impl begin. A build that throws skips this and leaves the scene's meshes in place.
        if (meshes == SceneMeshes::Release)
            release_scene_meshes(*scene);
        slice_impl(model, config, param, extras.calibration, extras.thumbnails, extras.plates,
                   &tracer, &result);
    } catch (const VxSliceException& failure) {
        // Gives the text both ids: the engine's from the exception and the host's from what
        // build_model_from_scene recorded.
        tracer.failed(failure_text(failure.what(), failure.objectId(),
                                   scene->getSceneObjectIdBySliceObjId(failure.objectId()))
                          .c_str());
        return;
    }

    // Also reached when just the export failed, since slice_impl does not throw for that. The
    // job's print stays null because slice_impl's Print ended with the call.
    BaselineJob baseline;
    baseline.temp.zkl_printer = param.zkl_printer;
    baseline.temp.plate_index = param.plate_index;
    baseline.temp.plate_origin = param.plate_origin;
    baseline.temp.extruder_count = param.extruder_count;
    baseline.model = &model;
    baseline.config = &config;
    baseline.calibration = extras.calibration;
    baseline.thumbnails = extras.thumbnails;
    // Modes outside 1 to 3 become 0, the value run_input_baseline takes as no baseline asked for:
    // 2 stays 2, while 4 and -1 give 0.
    baseline.mode = scene->baselineMode >= 1 && scene->baselineMode <= 3 ? scene->baselineMode : 0;
    baseline.name = scene->blName;
    baseline.directory = scene->sliceBLDirectory;
    baseline.compare_error_directory = scene->blCompareErrorDirectory;
    run_input_baseline(baseline);
}

void EngineSliceCore::scene_to_model(const std::shared_ptr<VxScene>& scene, Plyvex::Model& model,
                                     Plyvex::DynamicPrintConfig& config) {
    if (!scene)
        return;
    SceneExtras extras;
    // The extras are dropped, as the caller wants the model and configuration alone. There is no
    // tracer here, so a mesh fault reaches the caller as VxSliceException.
    build_model_from_scene(*scene, model, config, extras);
}

void EngineSliceCore::slice_3mf_file(const std::string& input, const std::string& gcode,
                                     const FileSliceOptions& options, wqglobal::Tracer& tracer) {
    Plyvex::install_project_files();
    Plyvex::DynamicPrintConfig config;
    Plyvex::SubstitutionLog substitutions;
    int32_t file_type = Plyvex::ProjectFileRecognised;
    Plyvex::PlateDataList plates;
    Plyvex::ProjectPresets presets;
    Plyvex::SemverRecord version;
    std::unique_ptr<Plyvex::Model> model;
    tracer.progress(0.f);
    tracer.message(Plyvex::translate_text("Preparing the model").c_str());
    try {
        model = Plyvex::read_model_from_archive(input, config, substitutions, file_type,
                                                Plyvex::LoadAddDefaultInstances, plates, presets,
                                                version, nullptr, nullptr);
    } catch (const std::exception& error) {
        // The plate and preset lists need an explicit release, so it is done on this path as well
        // as after a successful read.
        Plyvex::release_project_lists(plates, presets);
        // A project that cannot be read must never pass for an empty slice.
        tracer.failed(("Could not read the project " + input + ": " + error.what() + "@").c_str());
        return;
    }
    Plyvex::release_project_lists(plates, presets);
    // What the project does not set prints with the engine's defaults; what the
    // host sets replaces the project's own.
    add_missing_print_options(config);
    for (const auto& [key, value] : options.settings)
        Plyvex::config_set_option_text(&config, key, value);
    // Is given the finished configuration, so it has to follow the host's settings, which may
    // replace the project's.
    if (options.centreOnBed)
        centre_model_on_bed(*model, config);
    SliceTempParam param;
    param.gcode_path = gcode;
    // Four filament ids give 4 extruders and an empty list gives 1; without the option the count
    // keeps the default of SliceTempParam.
    if (const auto* ids = config.option<Plyvex::ConfigOptionStrings>("filament_settings_id"))
        param.extruder_count = std::max<int32_t>(1, int32_t(ids->values.size()));
    Plyvex::GCodeProcessorResult result;
    result.reset();
    // Set after reset(), so that the reset cannot undo it.
    result.keep_moves = false;
    try {
        // Calibration, thumbnails and plates are left empty, so multi-colour detection rests on
        // the filament colours alone.
        slice_impl(*model, config, param, {}, {}, {}, &tracer, &result);
    } catch (const VxSliceException& failure) {
        // There is no scene to look a host id up in, so 0 is passed for it.
        tracer.failed(failure_text(failure.what(), failure.objectId(), 0).c_str());
    }
}

// Works on the caller's print and completes the caller's configuration in place. Unlike
// slice_scene it lets VxSliceException out, so the outcome may be partly filled when the call ends
// that way.
void EngineSliceCore::slice_print(Plyvex::Print& print, Plyvex::Model& model,
                                  Plyvex::DynamicPrintConfig& config, const SlicePrintJob& job,
                                  SliceOutcome& outcome, wqglobal::Tracer& tracer) {
    Plyvex::install_engine_stages();
    // Precedes the parameter file, so that the file is written from the completed settings.
    add_missing_print_options(config);
    if (!job.directory_prefix.empty())
        write_parameter_file(job.directory_prefix + parameter_file_name, model, config);

    // Given the outcome's warnings map, the bridge works on the caller's record, which outlives a
    // run that throws.
    StatusBridge bridge(&tracer, model_objects_of(print), outcome.warnings);
    BridgeInstallation installation(print, bridge);
    const CancelWatch watch(print, [&bridge] { return bridge.stop_requested(); });
    const PrintRunFlags flags = set_print_flags(print, config, job.plates, &tracer);
    print.set_calib_params(job.calibration);
    refuse_settings_out_of_range(config);
    print.apply(model, config);
    // The extruders are counted on the print itself, which knows them only after apply.
    Plyvex::collect_filament_temperatures(config, int32_t(print.collect_extruders(true).size()));
    Plyvex::record_max_print_speed(config, print.config());
    bool family = flags.multi_color;
    // When the printer model is set, it decides alone: a multi-colour print on a model without
    // this prefix gets false, and a single-colour one with it gets true. The multi-colour flag
    // counts only if the option is absent.
    if (const auto* printer = config.option<Plyvex::ConfigOptionString>("printer_model"))
        family = printer->value.starts_with("Mirel");
    print.set_model_family(family);
    print.set_plate_origin(Plyvex::Vec3d::Zero());
    print.set_plate_index(0);
    // Stored before processing starts, so the caller still has the warnings if a later stage
    // throws.
    outcome.validation_warnings = validate_print(print);
    report_validation_warnings(bridge, outcome.validation_warnings);

    process_reporting_failures(print, [&print] { process_print(print); });
    refuse_path_conflict(print, &outcome.result);
    // A failed export does not throw: the caller learns of it from the tracer and from the entry
    // in outcome.warnings.
    if (export_print(print, job.gcode_path, outcome.result, job.thumbnails, &tracer, [&outcome] {
            // The first failure of the run is the one the host hears of.
            outcome.warnings.try_emplace(export_failed_warning_key, SliceWarning{"export", -1});
        }))
        report_finished(bridge);
}

bool EngineSliceCore::run_input_baseline(const BaselineJob& job) {
    // The getter returns a copy and gives up the lock, so the runner works outside it and may
    // itself install another runner. An installed runner gets every job, including those of mode
    // 0.
    if (const InputBaselineRunner runner = input_baseline_runner())
        return runner(job);
    // Without the baseline library a run that asked for a baseline fails
    // instead of passing silently.
    if (job.mode == 0)
        return true;
    scrivo::KVLog::Instance().warn("Input baseline \"{}\" (mode {}) not run: slice-result "
                                   "baselines are not built into this library.",
                                   job.name, job.mode);
    return false;
}

std::vector<double> EngineSliceCore::object_layers_for_meshes(const Settings& settings,
                                                              const Meshes& meshes,
                                                              const std::vector<double>& profile) {
    Plyvex::Model model;
    const Plyvex::ModelObject& object = add_meshes_as_object(model, meshes);
    // An object without usable meshes is not refused here; the intervals then follow from the
    // settings, the empty object and the profile.
    return Plyvex::layer_intervals_from_height_profile(settings_slicing_params(settings, object),
                                                       profile);
}

std::vector<double> EngineSliceCore::adaptive_profile_for_meshes(const Settings& settings,
                                                                 const Meshes& meshes,
                                                                 float quality) {
    // Without meshes there is no shape to adapt to, so the answer is an empty profile and no model
    // is built.
    if (meshes.empty())
        return {};
    Plyvex::Model model;
    const Plyvex::ModelObject& object = add_meshes_as_object(model, meshes);
    return Plyvex::adaptive_layer_height_profile(settings_slicing_params(settings, object), object,
                                                 quality);
}

std::vector<double> EngineSliceCore::smooth_profile_for_meshes(const Settings& settings,
                                                               const Meshes& meshes,
                                                               const std::vector<double>& profile,
                                                               unsigned radius, bool keep_min) {
    Plyvex::Model model;
    const Plyvex::ModelObject& object = add_meshes_as_object(model, meshes);
    Plyvex::HeightProfileSmoothingParams smoothing;
    // Both smoothing values are handed on as the caller gave them, with no range check at this
    // point.
    smoothing.radius = radius;
    smoothing.keep_min = keep_min;
    return Plyvex::gaussian_smooth_height_profile(
        profile, settings_slicing_params(settings, object), smoothing);
}

std::vector<double> EngineSliceCore::update_profile_for_meshes(const Settings& settings,
                                                               const Meshes& meshes,
                                                               const std::vector<double>& profile) {
    Plyvex::Model model;
    const Plyvex::ModelObject& object = add_meshes_as_object(model, meshes);
    // The refresh edits its argument in place, so it works on a copy and the caller's profile
    // stays as it was.
    std::vector<double> updated = profile;
    Plyvex::PrintObject::refresh_layer_height_profile(
        object, settings_slicing_params(settings, object), updated);
    return updated;
}

} // namespace stratum
