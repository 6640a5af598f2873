#pragma once

// Bringing a print's own copy of the model in line with a new model, matched
// by object ids: which model objects were kept, added, moved or removed, what
// changed in each, and which print objects can be kept for the placements
// that are left. The print's state mutex is held throughout.

#include "engine/geometry/Transform3d.hpp"
#include "engine/model/CustomGCode.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolumeType.hpp"
#include "engine/print/ApplyStatus.hpp"
#include "engine/print/ObjectRegionSet.hpp"
#include "engine/print/PrintInstance.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Plyvex {

class Model;
class Print;
class PrintObject;

// The placements of a model object that share one transform (without their
// XY placement), and so one print object.
struct InstanceGroup {
    Transform3d transform;
    PrintInstances instances;
};

enum class RegionSetStatus : int32_t {
    // Generate from scratch.
    RegionsInvalid = 0,
    // Check against the settings, keep when they still fit.
    RegionsValid = 1,
    // Generate again, keeping the extents of the volumes that did not move.
    RegionsKeepExtents = 2,
};

struct ModelObjectMatch {
    enum Status : int32_t { Kept = 1, Added = 2, Moved = 3, Removed = 4 };
    uint64_t id = 0;
    Status status = Kept;
    std::vector<InstanceGroup> instance_groups;
    ObjectRegionSetRef region_set;
    RegionSetStatus region_set_status = RegionSetStatus::RegionsInvalid;
};
// By model object id; adding an id again keeps the first entry.
using ModelObjectMatches = std::map<uint64_t, ModelObjectMatch>;

// What the configuration phases hand to the synchronisation.
struct ModelSyncInputs {
    // Keys in which the new settings differ from the print's object defaults.
    const std::vector<std::string>& object_diff;
    size_t extruder_count = 0;
    bool extruders_changed = false;
};

// Writes "Plyvex::Print::apply" and the message to standard output.
void print_apply_log(const std::string& message);

// Matches `model` against the print's model copy, updates the copy, resets
// the steps each change makes stale and rebuilds the print object list.
// `regions_reshuffled` is set when the regions must be numbered again.
void synchronize_model_and_objects(Print& print, const Model& model, const ModelSyncInputs& inputs,
                                   ApplyStatusTracker& status, ModelObjectMatches& matches,
                                   bool& regions_reshuffled);

// Printable placements inside the build volume grouped by their transform
// with the XY translation zeroed; the shift is that translation truncated to
// scaled units. Groups in transform_less order.
std::vector<InstanceGroup> group_instances_by_transform(const ModelObject& object);

// Lexicographic over the 16 entries in storage order; NaN decides nothing.
bool transform_less(const Transform3d& a, const Transform3d& b);
// Every entry equal; NaN is never equal.
bool transforms_equal(const Transform3d& a, const Transform3d& b);

// Equal heights (NaN never), type, extruder, colour and extra text.
bool custom_gcode_items_equal(const CustomGCodeItem& a, const CustomGCodeItem& b);

// Same count, every range with a "layer_height", starts and ends within
// 1e-4 mm and, when asked, layer heights within 1e-4 mm.
bool layer_config_ranges_equal(const LayerConfigRanges& old_ranges,
                               const LayerConfigRanges& new_ranges, bool check_layer_height);
// The settings of each source range into the destination range at the same
// position.
void copy_layer_config_range_settings(LayerConfigRanges& destination,
                                      const LayerConfigRanges& source);
// Names, changed settings and paintings of the volumes of one type, paired in
// order.
void copy_volume_settings(ModelObject& destination, const ModelObject& source,
                          ModelVolumeType type);
// The destination's volumes in the source's order: kept by id (support
// volumes take the source's type and placement), copied when new, destroyed
// when gone.
void sync_support_volumes(ModelObject& destination, const ModelObject& source);

} // namespace Plyvex
