#pragma once

// The print regions of one model object: every distinct set of region
// settings its parts, modifiers, layer ranges and colour painting give rise
// to, per z range the volumes that reach into it (with their boxes) and which
// region each of them slices into. The print objects made from one model
// object share one set; the print builds, checks and keeps it under its state
// lock, so nothing in here locks.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/geometry/BoundingBox3.hpp"
#include "engine/geometry/Transform3d.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/print/PrintRegion.hpp"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Plyvex {

// A z range of an object with the settings that override the object's in it;
// null settings for the ranges that only fill the gaps between the model's.
struct LayerRange {
    double z_from = 0;
    double z_to = 0;
    const DynamicPrintConfig* config = nullptr;
};
using LayerRanges = std::vector<LayerRange>;

// Covers [0, largest double) without overlaps: a range overlapping an
// earlier one starts where that one ends, a range starting below 0 starts
// at 0, pieces thinner than 1e-4 mm are dropped.
LayerRanges build_layer_ranges(const LayerConfigRanges& ranges);

// The box of a volume in a range, in the frame of the set's extents transform
// without its XY translation; widened by the xy offset and 1e-4 mm in z.
struct VolumeExtent {
    uint64_t volume_id = 0;
    BoundingBox3f box;
};

struct VolumeRegionEntry {
    const ModelVolume* volume = nullptr;
    // Index in the range's volume regions of the entry this modifier
    // modifies; -1 for model parts and negative volumes.
    int32_t parent = -1;
    // Null for negative volumes.
    PrintRegion* region = nullptr;
    // Into the same range's extents.
    const BoundingBox3f* box = nullptr;
};

// The region of a part or modifier entry where it is painted with an extruder.
struct PaintedRegionEntry {
    // Counted from 1.
    uint32_t extruder_id = 0;
    // Index of the painted entry in the range's volume regions.
    int32_t parent = -1;
    PrintRegion* region = nullptr;
};

struct RangeRegions {
    double z_from = 0;
    double z_to = 0;
    const DynamicPrintConfig* config = nullptr;
    // Ascending by volume id.
    std::vector<VolumeExtent> extents;
    // In generation order.
    std::vector<VolumeRegionEntry> volume_regions;
    // By the object region id of the parent entry's region, then extruder.
    std::vector<PaintedRegionEntry> painted_regions;
};

class ObjectRegionSet {
public:
    // Every region of the object in creation order: its object region id is
    // its index here.
    std::vector<std::unique_ptr<PrintRegion>> regions;
    // Ascending; the last ends at the largest double.
    std::vector<RangeRegions> ranges;
    // The instance transform the extents were computed for. A new set's
    // transform is all zero (but its last entry), so it never passes
    // same_up_to_z_rotation and is generated before use.
    Transform3d extents_transform;
    // Ascending: the solid and modifier volumes whose extents are current.
    std::vector<uint64_t> extent_volume_ids;
    // Holders of the set; the last one to let go destroys it.
    uint64_t ref_count = 0;

    ObjectRegionSet();
    ObjectRegionSet(const ObjectRegionSet&) = delete;
    ObjectRegionSet& operator=(const ObjectRegionSet&) = delete;

    // Destroys the regions and empties the ranges and extent volume ids; the
    // transform and the holders stay.
    void clear();
    // Destroys the regions and forgets the range entries that point to them;
    // ranges and their extents stay.
    void clear_regions();
};

inline void intrusive_ptr_add_ref(ObjectRegionSet* set) {
    ++set->ref_count;
}
inline void intrusive_ptr_release(ObjectRegionSet* set) {
    if (--set->ref_count == 0)
        delete set;
}
// A counted hold on a set.
using ObjectRegionSetRef = boost::intrusive_ptr<ObjectRegionSet>;

// Regenerates the regions and range entries of `set` for the object's
// volumes (in model order). Kept range entries (the same ranges as before)
// keep their extents: volumes whose ids stay in the extent volume ids are not
// mapped again. `transform` is the object's instance transform, used when the
// set has no ranges yet; painting extruders are 1-based, empty without
// colour painting.
ObjectRegionSet& build_object_region_set(ObjectRegionSet& set, const ModelVolumePtrs& volumes,
                                         const LayerRanges& layer_ranges,
                                         const PrintRegionConfig& default_region_config,
                                         const Transform3d& transform, size_t extruder_count,
                                         float xy_offset,
                                         const std::vector<uint32_t>& painting_extruders);

// Destroys the regions and keeps in the extent volume ids only the volumes
// present in both lists with an unchanged transform, so that the next
// generation maps just the others.
void keep_unchanged_volume_extents(ObjectRegionSet& set, const ModelVolumePtrs& old_volumes,
                                   const ModelVolumePtrs& new_volumes);

// Whether extents computed under `a` still hold under `b`: the two differ
// only by a rotation about Z, a mirroring in XY and an XY translation.
bool same_up_to_z_rotation(const Transform3d& a, const Transform3d& b);

// Told the old and the wanted settings and the differing keys before a
// region's settings are changed in place.
using RegionChangeCallback =
    std::function<void(const PrintRegionConfig& old_config, const PrintRegionConfig& new_config,
                       const std::vector<std::string>& keys)>;

// True when the set still fits the volumes' settings, regions whose settings
// changed (and which no other entry shares) being updated in place; false
// when the set must be generated again (a region shared by entries that now
// differ, a new overlap of a modifier that changes settings, two regions
// become equal, or a volume that is gone). Updates made before a false stay.
bool verify_object_region_set(const ModelVolumePtrs& volumes,
                              const PrintRegionConfig& default_region_config, size_t extruder_count,
                              ObjectRegionSet& set, const RegionChangeCallback& region_changed);

// The volume's box in the range, or null.
const BoundingBox3f* find_volume_extent(const RangeRegions& range, const ModelVolume& volume);
// The box of the entry's volume grown by the boxes of its parent chain up to
// the model part it modifies.
BoundingBox3f modifier_extent(const RangeRegions& range, size_t entry_index);

} // namespace Plyvex
