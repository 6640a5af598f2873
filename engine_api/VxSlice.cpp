#include <stratum/VxSlice.h>

#include "engine_api/HostTimeLists.hpp"
#include "engine_api/SliceCore.hpp"
#include "engine_api/SliceMessages.hpp"

#include <scrivo/KVLog.h>

#include <cctype>

namespace stratum {

void VxSlice::sliceFromScene(std::shared_ptr<VxScene> scene, wqglobal::Tracer* tracer) {
    if (!scene) {
        scrivo::KVLog::Instance().main("VxSlice::sliceFromSceneTarn empty scene.");
        return;
    }
    Plyvex::GCodeProcessorResult result;
    result.reset();
    // Only the conflict is read back: the moves would be the run's largest holder.
    result.keep_moves = false;
    result.release_written_layers = releaseWrittenLayers;
    slice_core()->slice_scene(scene, tracer ? *tracer : quiet_tracer(), result,
                              releaseSceneMeshes ? SceneMeshes::Release : SceneMeshes::Keep);
    timeLists.clear();
    if (!result.filename.empty())
        timeLists = host_time_lists(result.statistics.modes[0]);

    if (result.path_conflict) {
        const Plyvex::PathConflictReport& conflict = *result.path_conflict;
        resultMessages["Path_Conflict"] = {
            conflict_message(conflict),
            scene->getSceneObjectIdBySliceObjId(conflict.second_model_object_id)};
    }
    if (tracer && tracer->noticeCount() > 0)
        for (const auto& [key, notice] : tracer->notices())
            resultMessages[key] = {notice.message,
                                   scene->getSceneObjectIdBySliceObjId(notice.objectId)};
}

bool isProjectFile(const std::string& path) {
    static const std::string suffix = ".3mf";
    if (path.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - suffix.size() + i])) !=
            suffix[i])
            return false;
    return true;
}

void tarnSliceFromFile(const std::string& inputFile, const std::string& gcodeFile,
                       wqglobal::Tracer* tracer) {
    tarnSliceFromFile(inputFile, gcodeFile, FileSliceOptions(), tracer);
}

void tarnSliceFromFile(const std::string& inputFile, const std::string& gcodeFile,
                       const FileSliceOptions& options, wqglobal::Tracer* tracer) {
    wqglobal::Tracer& reporter = tracer ? *tracer : quiet_tracer();
    if (isProjectFile(inputFile)) {
        slice_core()->slice_3mf_file(inputFile, gcodeFile, options, reporter);
        return;
    }
    auto scene = std::make_shared<VxScene>();
    if (!scene->load(inputFile)) {
        // Slicing what is left of an unreadable file would pass for success.
        reporter.failed(("Could not read the scene file " + inputFile + "@").c_str());
        return;
    }
    scene->gcodeFileName = gcodeFile;
    for (const auto& [key, value] : options.settings)
        scene->addSceneParameter(key, value);
    Plyvex::GCodeProcessorResult result;
    result.reset();
    result.keep_moves = false;
    // The scene was read for this run alone.
    slice_core()->slice_scene(scene, reporter, result, SceneMeshes::Release);
}

} // namespace stratum
