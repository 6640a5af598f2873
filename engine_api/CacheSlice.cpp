/*
 * Slices a scene file again and, given a directory, dumps what the stages produce on the way.
 * initialize() notes a directory and tries to load slice heights from it; slice() turns the scene
 * into a model and a config and runs the shared slice core on a print of its own. The stage watch
 * links the slicing to the dumps: the engine calls it with an object and a stage, and it passes
 * the object's index to the matching dump function. A slicing failure reaches the host through the
 * tracer and a false return.
 */
#include <stratum/CacheSlice.h>
#include <stratum/VxSliceException.h>

#include "engine_api/SliceCore.hpp"
#include "engine_api/SliceMessages.hpp"
#include "engine_api/StageDumps.hpp"

#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/VolumeSlices.hpp"

#include <scrivo/KVLog.h>

#include <algorithm>

namespace stratum {

CacheSlice::CacheSlice() : impl_(std::make_shared<CacheSliceImpl>()) {}

// Tries one file per entry that layerHeights already has, so the number of entries sets how many
// objects are looked up. An entry whose file is missing or unreadable keeps its heights.
void CacheSlice::initialize(const std::string& directory) {
    impl_->dumpDirectory = directory;
    for (size_t i = 0; i < impl_->layerHeights.size(); ++i)
        loadSliceHeights(int(i), impl_->layerHeights[i], directory);
}

namespace {

// The object's position in its print, used to tell the objects' dumps apart; -1 if the print
// doesn't list it.
int object_index(const Plyvex::PrintObject& object) {
    const Plyvex::PrintObjectPtrs& objects = object.print()->objects();
    const auto found = std::find(objects.begin(), objects.end(), &object);
    return found == objects.end() ? -1 : int(found - objects.begin());
}

// Dumps what each step of an object left into `directory`, as the steps
// pass their stage boundaries.
Plyvex::ObjectStageWatch dump_watch(const std::string& directory) {
    using Plyvex::ObjectStage;
    Plyvex::ObjectStageWatch watch;
    // The callbacks run long after dump_watch() has returned, so each keeps its own copy of the
    // directory.
    watch.on_volume_slices = [directory](const Plyvex::PrintObject& object,
                                         const std::vector<Plyvex::VolumeSlices>& slices) {
        dumpVolumeSlices(object_index(object), slices, directory);
    };
    watch.on_stage = [directory](const Plyvex::PrintObject& object, ObjectStage stage) {
        const int index = object_index(object);
        // Capturing by reference is fine here, as this helper is used only within the one callback
        // call.
        const auto surfaces = [&](const char* name, bool fill_stage) {
            dumpRegionSurfaces(index, name, object, directory, fill_stage);
        };
        switch (stage) {
        case ObjectStage::RawSlices:
            surfaces("raw", false);
            break;
        case ObjectStage::BeforeConicalOverhang:
            surfaces("before_concial_overhang", false);
            break;
        case ObjectStage::AfterConicalOverhang:
            surfaces("after_concial_overhang", false);
            break;
        case ObjectStage::BeforeHoleToPolyhole:
            dumpLayerIslands(index, "before_hole_to_polyhole", object, directory);
            break;
        case ObjectStage::AfterHoleToPolyhole:
            dumpLayerIslands(index, "after_hole_to_polyhole", object, directory);
            break;
        case ObjectStage::Sliced:
            surfaces("all", false);
            // Writes the file that loadSliceHeights() reads, slices_zs_0 for the first object, so
            // a later initialize() on this directory can pick the heights up.
            dumpSliceHeights(index, Plyvex::slice_zs_of_layers(object.layers()), directory);
            break;
        case ObjectStage::Walls:
            dumpRegionWalls(index, "raw", object, directory);
            break;
        case ObjectStage::InfillRaw:
            surfaces("infill_raw", true);
            break;
        case ObjectStage::InfillExternal:
            surfaces("infill_external", true);
            break;
        case ObjectStage::InfillClip:
            surfaces("infill_clip", true);
            break;
        case ObjectStage::InfillBridge:
            surfaces("infill_bridge", true);
            break;
        case ObjectStage::InfillCombine:
            surfaces("infill_combine", true);
            break;
        case ObjectStage::Infill:
            dumpRegionInfills(index, "infills", object, directory);
            break;
        case ObjectStage::CurledExtrusions:
            dumpCurledExtrusions(index, object, directory);
            break;
        }
    };
    return watch;
}

} // namespace

// Returns true once slice_print() comes back without a VxSliceException; exceptions of other types
// pass on to the caller.
bool CacheSlice::slice(const CacheSliceParam& param, wqglobal::Tracer* tracer) {
    auto scene = std::make_shared<VxScene>();
    scene->load(param.sceneFile);
    // A scene without groups ends here, before the tracer is told anything and before the dump
    // directory changes.
    if (scene->groups.empty())
        return false;
    // Replaces the directory given to initialize(); from here on it decides whether and where this
    // run dumps.
    impl_->dumpDirectory = param.tempDirectory;

    wqglobal::Tracer& reporter = tracer ? *tracer : quiet_tracer();
    const std::shared_ptr<SliceCore> core = slice_core();
    Plyvex::Print print;
    Plyvex::Model model;
    Plyvex::DynamicPrintConfig config;
    SliceOutcome outcome;
    SlicePrintJob job;
    job.gcode_path = param.outputGCodeFileName;
    job.directory_prefix = "./";
    // No images are at hand in a replay, so the export gets an empty list whatever sizes it asks
    // for.
    job.thumbnails = [](const Plyvex::ThumbnailsParams&) {
        return std::vector<Plyvex::ThumbnailData>();
    };
    // Must be set before slice_print(), which runs the stages. With an empty directory no watch is
    // set and nothing is dumped.
    if (!impl_->dumpDirectory.empty())
        print.set_stage_watch(dump_watch(impl_->dumpDirectory));
    try {
        // Fills the model and the config that the next call slices.
        core->scene_to_model(scene, model, config);
        core->slice_print(print, model, config, job, outcome, reporter);
    } catch (const VxSliceException& failure) {
        // The failure carries the engine's object id; the scene maps it to the host's id, and the
        // text gets both.
        reporter.failed(failure_text(failure.what(), failure.objectId(),
                                     scene->getSceneObjectIdBySliceObjId(failure.objectId()))
                            .c_str());
        return false;
    }
    return true;
}

} // namespace stratum
