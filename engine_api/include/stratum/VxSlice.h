#pragma once
// The slice entries: a scene in memory, a scene file or a project file, and a
// model built with the model API, each into a G-code file.

#include <stratum/SceneRecords.h>
#include <stratum/VxScene.h>
#include <stratum/VxSliceModel.h>

#include <wqglobal/Tracer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace stratum {

struct VxSliceNotice {
    std::string message;
    int64_t objectId = -1; // the host's id; -1 when the object is not known
};

// Threads: every entry below may run on several threads at once, each with its
// own scene or model. Their G-code exports (and the file analysis of
// GCodeUtilities.h) share process-wide writer state and so run one at a time
// under one lock; slicing itself runs in parallel.
class VxSlice {
public:
    // Slices the scene into its G-code file; failures go to the tracer (null:
    // nothing is reported). Notices of the run are kept under their keys
    // ("Path_Conflict" for a toolpath conflict), replacing earlier ones.
    void sliceFromScene(std::shared_ptr<VxScene> scene, wqglobal::Tracer* tracer);

    std::map<std::string, VxSliceNotice> resultMessages;
    // For a host that exports each slice once and keeps nothing of it: the export frees each
    // layer's data once no later layer reads it, which lowers the slice's peak memory. The
    // G-code is the same either way.
    bool releaseWrittenLayers = false;
    // For a host that slices the scene once: each object's mesh is let go as soon as the
    // engine holds its own copy, so the two are not kept through the slice. The scene's
    // objects are left without meshes; the G-code is the same either way.
    bool releaseSceneMeshes = false;
    // The time estimate the export worked out for its G-code, as process_file (see
    // GCodeUtilities.h) gives it for the file; empty when no G-code was written.
    std::vector<std::vector<std::pair<int, float>>> timeLists;
};

// What a host changes in a file's own scene before it is sliced.
struct FileSliceOptions {
    // Settings applied over the file's own, in order; the texts read as the
    // scene's settings do.
    std::vector<std::pair<std::string, std::string>> settings;
    // A project's objects are moved together so that their box stands
    // centred on the bed (the centre of "printable_area"), as slicing a
    // single mesh places it. A scene file keeps its own placement.
    bool centreOnBed = false;
};

// True for a path ending in ".3mf" in any letter case: a project file.
bool isProjectFile(const std::string& path);

// A project file (isProjectFile) is sliced as a project, any other path as a
// binary scene file.
void tarnSliceFromFile(const std::string& inputFile, const std::string& gcodeFile,
                       wqglobal::Tracer* tracer);
void tarnSliceFromFile(const std::string& inputFile, const std::string& gcodeFile,
                       const FileSliceOptions& options, wqglobal::Tracer* tracer);

struct CacheSliceParam {
    std::string sceneFile; // the input is recorded there when not empty
    std::string tempDirectory;
    std::string outputGCodeFileName;
    int32_t baselineMode = 0; // 1 generate, 2 compare, 3 update; others none
    std::string sliceBLDirectory;
    std::string blCompareErrorDirectory;
    std::string blName;
};

struct VxSliceResult {
    bool success = true; // false after a failure or with any notice
    std::map<std::string, std::pair<std::string, int64_t>> resultMessages;
    std::vector<double> color_change_volumes;
    std::map<size_t, double> model_volume_per_tool;
    std::map<size_t, double> wipe_tower_volume_per_tool;
    std::map<size_t, double> flush_volume_per_tool;
    std::map<uint8_t, std::pair<double, double>> filament_per_role; // metres, grams
    int32_t tool_change_count = 0;
};

// Slices a model built with the model API. A slicing failure is reported to
// the tracer as its text, "@" and the host id of the failing object; it never
// throws one.
VxSliceResult slice(VxSlicePrint& print, VxSliceModel& model,
                    const std::vector<ThumbnailData>& thumbnails, const CacheSliceParam& param,
                    wqglobal::Tracer* tracer);

// Marks every placement of the model as inside or outside the bed outline (mm)
// up to the height.
void update_print_volume_state(VxSliceModel& model,
                               const std::vector<trimesh::Vec<2, double>>& bedOutline,
                               double maxPrintHeight);

} // namespace stratum
