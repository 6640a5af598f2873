#include <stratum/CacheSlice.h>
#include <stratum/VxSliceException.h>

#include "engine_api/BinaryStream.hpp"
#include "engine_api/SliceCore.hpp"
#include "engine_api/SliceMessages.hpp"

#include <scrivo/KVLog.h>

#include <fstream>

namespace stratum {

CacheSlice::CacheSlice() : impl_(std::make_shared<CacheSliceImpl>()) {}

void CacheSlice::initialize(const std::string& directory) {
    impl_->dumpDirectory = directory;
    for (size_t i = 0; i < impl_->layerHeights.size(); ++i) {
        const std::string path = directory + "/slices_zs_" + std::to_string(i);
        std::ifstream in(path, std::ios::binary);
        if (!in.is_open()) {
            scrivo::KVLog::Instance().error("kvndSave error. [{}]", path);
            continue;
        }
        BinaryReader reader(in);
        int32_t version = 0;
        int32_t count = 0;
        // A count beyond the file's bytes reads nothing.
        if (!reader.read_i32(version) || !reader.read_count(count, sizeof(float)) || count <= 0)
            continue;
        std::vector<float> heights(static_cast<size_t>(count));
        bool complete = true;
        for (float& height : heights)
            complete = complete && reader.read_f32(height);
        if (complete)
            impl_->layerHeights[i] = std::move(heights);
    }
}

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
    return true;
}

} // namespace stratum
