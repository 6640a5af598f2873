#pragma once
// Slices a mesh through the engine API's slice entry with a baseline step, in
// the middle of the default bed, and returns the tracer's messages.

#include <stratum/VxSlice.h>

#include "engine_api/MeshConversion.hpp"
#include "engine_api/tests/CentredScene.hpp"

#include "engine/model/IndexedMesh.hpp"

#include "testing/RecordingTracer.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace baseline_test {

struct BaselineSliceRun {
    std::vector<std::string> messages;
    std::vector<std::string> failures;
};

// Asks the slice to stop once the baseline has reported: the baseline looks at
// the inputs only, so a large model need not be printed to test it.
class StopAfterBaselineTracer : public testing_support::RecordingTracer {
public:
    bool interrupt() override {
        RecordingTracer::interrupt();
        for (const std::string& text : messages)
            if (text.find("BaseLine Test") != std::string::npos)
                return true;
        return false;
    }
};

inline BaselineSliceRun slice_with_baseline(const Plyvex::IndexedMesh& mesh,
                                            const std::string& gcode, int mode,
                                            const std::string& name, const std::string& directory,
                                            const std::string& errors,
                                            const testing_support::SceneSettings& settings = {},
                                            bool stop_after_baseline = false) {
    stratum::VxSliceModel model;
    for (const auto& [key, value] : settings)
        model.setParameter(key, value);
    stratum::VxSliceObject* object = model.add_object();
    object->setName("part");
    const auto [low, high] = testing_support::mesh_bounds(mesh);
    const auto [centre_x, centre_y] = testing_support::bed_centre();
    trimesh::XForm<double> placement;
    placement.m[12] = centre_x - (double(low.x()) + high.x()) / 2;
    placement.m[13] = centre_y - (double(low.y()) + high.y()) / 2;
    placement.m[14] = -double(low.z());
    object->setMatrix(placement);
    stratum::VxSliceVolume* volume = object->add_volume();
    volume->setMeshData(std::shared_ptr<trimesh::TriMesh>(stratum::indexed_mesh_to_trimesh(mesh)));

    stratum::CacheSliceParam param;
    param.outputGCodeFileName = gcode;
    param.baselineMode = mode;
    param.blName = name;
    param.sliceBLDirectory = directory;
    param.blCompareErrorDirectory = errors;
    stratum::VxSlicePrint print;
    StopAfterBaselineTracer stopping;
    testing_support::RecordingTracer printing;
    testing_support::RecordingTracer& tracer =
        stop_after_baseline ? static_cast<testing_support::RecordingTracer&>(stopping) : printing;
    stratum::slice(print, model, {}, param, &tracer);
    return {tracer.messages, tracer.failures};
}

} // namespace baseline_test
