#pragma once

// A watcher that an object's steps call at their stage boundaries, so that a
// debug tool can look at what each stage left; unset, it costs one test.

#include <cstdint>
#include <functional>
#include <vector>

namespace Plyvex {

class PrintObject;
struct VolumeSlices;

enum class ObjectStage : int32_t {
    RawSlices,             // regions took their slices from the volumes
    BeforeConicalOverhang, // before overhangs are made printable
    AfterConicalOverhang,  // after overhangs are made printable
    BeforeHoleToPolyhole,  // islands before round holes become polyholes
    AfterHoleToPolyhole,   // islands after the polyholes
    Sliced,                // the slice step is done
    Walls,                 // walls, gap fill and fill areas built
    InfillRaw,             // surfaces typed top, bottom and internal
    InfillExternal,        // external surfaces expanded and bridges found
    InfillClip,            // sparse infill trimmed
    InfillBridge,          // bridges over sparse infill placed
    InfillCombine,         // infill combined over layers
    Infill,                // infill toolpaths built
    CurledExtrusions,      // curled extrusions estimated
};

struct ObjectStageWatch {
    // Called on the step's thread after each stage; the object is read only.
    std::function<void(const PrintObject&, ObjectStage)> on_stage;
    // Called once the volumes are sliced, with one record per volume.
    std::function<void(const PrintObject&, const std::vector<VolumeSlices>&)> on_volume_slices;
};

// Runs the print's watcher of `object` for `stage`, when one is set.
void notify_object_stage(const PrintObject& object, ObjectStage stage);
// Runs the print's volume-slice watcher of `object`, when one is set.
void notify_volume_slices(const PrintObject& object, const std::vector<VolumeSlices>& slices);

} // namespace Plyvex
