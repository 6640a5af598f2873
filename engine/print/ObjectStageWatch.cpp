// Calls the print's stage watcher from an object's steps.
#include "engine/print/ObjectStageWatch.hpp"

#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"

namespace Plyvex {

// The object must belong to a print, which slice() has checked through print_of() before it calls
// this.
void notify_object_stage(const PrintObject& object, ObjectStage stage) {
    const ObjectStageWatch& watch = object.print()->stage_watch();
    if (watch.on_stage)
        watch.on_stage(object, stage);
}

// Runs in slice_volumes() before the regions take their copy, so the watcher sees the slices
// unassigned, and an empty list when nothing was cut.
void notify_volume_slices(const PrintObject& object, const std::vector<VolumeSlices>& slices) {
    const ObjectStageWatch& watch = object.print()->stage_watch();
    if (watch.on_volume_slices)
        watch.on_volume_slices(object, slices);
}

} // namespace Plyvex
