/*
 * Slices the model that the host has built up in memory and gathers the outcome into one result.
 * slice() first records its input if a scene file is named, then runs the shared slice core, then
 * the baseline check if asked for, and last copies statistics and messages out of the outcome. The
 * print and the model live in the host's blocks and outlast the call, while the job and the
 * outcome belong to one run. update_print_volume_state() works on the same model block.
 */
#include <stratum/VxSlice.h>
#include <stratum/VxSliceException.h>

#include "engine_api/HostRecords.hpp"
#include "engine_api/ModelSnapshot.hpp"
#include "engine_api/SceneRecording.hpp"
#include "engine_api/SliceCore.hpp"
#include "engine_api/SliceMessages.hpp"
#include "engine_api/SliceModelBlocks.hpp"
#include "engine_api/SliceWarning.hpp"

#include "engine/model/BuildVolume.hpp"

namespace stratum {

// A VxSliceException doesn't leave this function: it is reported to the tracer and clears the
// success flag, and the result is still filled from what the outcome holds. The flag is only ever
// cleared here, never set.
VxSliceResult slice(VxSlicePrint& print, VxSliceModel& model,
                    const std::vector<ThumbnailData>& thumbnails, const CacheSliceParam& param,
                    wqglobal::Tracer* tracer) {
    wqglobal::Tracer& reporter = tracer ? *tracer : quiet_tracer();
    SliceModelBlock& block = *model.block();
    if (!param.sceneFile.empty()) {
        // The snapshot goes beside the recorded scene, never over it: cached
        // slicing replays the scene file.
        record_scene(block.model, block.config, param.sceneFile);
        writeModelSnapshot(block.model, block.config, modelSnapshotPath(param.sceneFile));
    }

    VxSliceResult result;
    SliceOutcome outcome;
    SlicePrintJob job;
    job.gcode_path = param.outputGCodeFileName;
    job.directory_prefix = param.tempDirectory;
    // Whatever sizes the export asks for, it gets the host's images.
    job.thumbnails = [images = engine_thumbnails(thumbnails)](const Plyvex::ThumbnailsParams&) {
        return images;
    };
    job.plates = block.plates;
    const std::shared_ptr<SliceCore> core = slice_core();
    try {
        core->slice_print(print.block()->print, block.model, block.config, job, outcome, reporter);
        // Modes 1 to 3 run the check, mode 4 and above only report success, and 0 or less skips
        // the block. It comes after slice_print() because it reads the plate origin and the
        // extruders of the sliced print.
        if (param.baselineMode > 0) {
            BaselineJob baseline;
            const Plyvex::Print& engine_print = print.block()->print;
            // The job only points at the print, the model and the config, which the host's blocks
            // keep alive for the call.
            baseline.print = &engine_print;
            baseline.temp.plate_origin = engine_print.plate_origin();
            baseline.temp.extruder_count = int32_t(engine_print.collect_extruders(true).size());
            baseline.model = &block.model;
            baseline.config = &block.config;
            baseline.calibration = job.calibration;
            baseline.thumbnails = engine_thumbnails(thumbnails);
            baseline.mode = param.baselineMode;
            baseline.name = param.blName;
            baseline.directory = param.sliceBLDirectory;
            baseline.compare_error_directory = param.blCompareErrorDirectory;
            // Modes beyond update have nothing to run and count as passed.
            const bool passed = param.baselineMode > 3 || core->run_input_baseline(baseline);
            // The verdict goes to the tracer alone and leaves result.success as it is.
            reporter.message(passed ? "${UnitTest}BaseLine Test Success"
                                    : "${UnitTest}BaseLine Test Failed");
        }
    } catch (const VxSliceException& failure) {
        // The block translates the engine's object id into the host's, as it does for the messages
        // below.
        reporter.failed(
            failure_text(failure.what(), failure.objectId(), block.host_id_of(failure.objectId()))
                .c_str());
        result.success = false;
    }

    // The outcome is declared outside the try block so that it can be read here after a failure
    // too.
    const Plyvex::EstimateStatistics& statistics = outcome.result.statistics;
    result.color_change_volumes = statistics.color_change_volumes;
    result.model_volume_per_tool = statistics.model_volume_per_tool;
    result.wipe_tower_volume_per_tool = statistics.wipe_tower_volume_per_tool;
    result.flush_volume_per_tool = statistics.flush_volume_per_tool;
    for (const auto& [role, use] : statistics.filament_per_role)
        result.filament_per_role[role] = {use.metres, use.grams};
    result.tool_change_count = statistics.tool_change_count;

    if (outcome.result.path_conflict) {
        const Plyvex::PathConflictReport& conflict = *outcome.result.path_conflict;
        // A conflict involves two objects: the text names the first, and the id is that of the
        // second.
        result.resultMessages["Path_Conflict"] = {
            conflict_message(conflict), block.host_id_of(conflict.second_model_object_id)};
    }
    // Warnings without an object (id -1) are left out of the messages. Those kept are stored by
    // kind, and each one makes the result a failure below: a warning on object 7 clears the flag,
    // one on -1 doesn't unless it is the failed export.
    for (const auto& [kind, warning] : outcome.warnings)
        if (warning.object_id != -1)
            result.resultMessages[kind] = {warning.message,
                                           block.host_id_of(uint64_t(warning.object_id))};
    // An export that failed was told to the tracer; it is no success either.
    if (!result.resultMessages.empty() || outcome.warnings.count(export_failed_warning_key))
        result.success = false;
    return result;
}

// Copies the outline point by point into the engine's vector type, then lets the model update its
// objects' state against that bed and height.
void update_print_volume_state(VxSliceModel& model,
                               const std::vector<trimesh::Vec<2, double>>& bedOutline,
                               double maxPrintHeight) {
    Plyvex::Vec2ds outline;
    outline.reserve(bedOutline.size());
    for (const auto& point : bedOutline)
        outline.emplace_back(point[0], point[1]);
    model.block()->model.update_print_volume_state(Plyvex::BuildVolume(outline, maxPrintHeight));
}

} // namespace stratum
