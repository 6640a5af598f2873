#include <stratum/CacheSlice.h>
#include <stratum/VxSliceException.h>

#include "engine_api/SliceCore.hpp"
#include "engine_api/SliceMessages.hpp"
#include "engine_api/StageDumps.hpp"

#include "engine/print/PrintObject.hpp"

#include <scrivo/KVLog.h>

namespace stratum {

CacheSlice::CacheSlice() : impl_(std::make_shared<CacheSliceImpl>()) {}

void CacheSlice::initialize(const std::string& directory) {
    impl_->dumpDirectory = directory;
    for (size_t i = 0; i < impl_->layerHeights.size(); ++i)
        loadSliceHeights(int(i), impl_->layerHeights[i], directory);
}

namespace {

// What each object's steps left, for the stage viewers: the final surfaces,
// islands, walls, infill, curled extrusions and slice heights.
void dump_print_stages(const Plyvex::Print& print, const std::string& directory) {
    for (size_t i = 0; i < print.objects().size(); ++i) {
        const Plyvex::PrintObject& object = *print.objects()[i];
        const int index = int(i);
        dumpRegionSurfaces(index, "all", object, directory, false);
        dumpLayerIslands(index, "after_hole_to_polyhole", object, directory);
        dumpRegionWalls(index, "raw", object, directory);
        dumpRegionInfills(index, "infills", object, directory);
        dumpCurledExtrusions(index, object, directory);
        dumpSliceHeights(index, Plyvex::slice_zs_of_layers(object.layers()), directory);
    }
}

} // namespace

bool CacheSlice::slice(const CacheSliceParam& param, wqglobal::Tracer* tracer) {
    auto scene = std::make_shared<VxScene>();
    scene->load(param.sceneFile);
    if (scene->groups.empty())
        return false;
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
    job.thumbnails = [](const Plyvex::ThumbnailsParams&) {
        return std::vector<Plyvex::ThumbnailData>();
    };
    try {
        core->scene_to_model(scene, model, config);
        core->slice_print(print, model, config, job, outcome, reporter);
    } catch (const VxSliceException& failure) {
        reporter.failed(failure_text(failure.what(), failure.objectId(),
                                     scene->getSceneObjectIdBySliceObjId(failure.objectId()))
                            .c_str());
        return false;
    }
    if (!impl_->dumpDirectory.empty())
        dump_print_stages(print, impl_->dumpDirectory);
    return true;
}

} // namespace stratum
