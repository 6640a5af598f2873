/*
 * Takes one slice height at a time through three steps: the volumes' slices move into one record
 * per volume region entry, the records are clipped against each other in entry order, and what
 * remains is gathered by region and written to that layer. Entry order decides the result, since
 * later entries cut or split earlier ones. The records are rebuilt for each height, so nothing but
 * the current range carries over from one height to the next.
 */
#include "engine/print/VolumeSliceDistribution.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Plyvex {
namespace {

// Closes the seams between merged pieces of one region.
constexpr float seam_closing = 100.f;

// While clipping, a record's position equals that of its entry in the range. A region_id of -1
// marks a record with no region, which merging drops.
struct SliceRecord {
    ExPolygons expolygons;
    int32_t region_id = -1;
    uint64_t volume_id = 0;
};

// An entry without a box overlaps nothing, so it neither cuts nor is cut by a part.
bool boxes_overlap_xy(const BoundingBox3f* a, const BoundingBox3f* b) {
    return a != nullptr && b != nullptr && volume_boxes_overlap_xy(*a, *b);
}

// The binary search needs ranges sorted by z_to.
size_t first_range_of(const std::vector<RangeRegions>& ranges, double z) {
    size_t r = size_t(std::lower_bound(ranges.begin(), ranges.end(), z,
                                       [](const RangeRegions& range, double value) {
                                           return range.z_to < value;
                                       }) -
                      ranges.begin());
    // A height on a shared border belongs to the upper range. With ranges 0 to 2 and 2 to 5, z = 2
    // first finds the lower one, as 2 < 2 is false, and then steps to the upper.
    if (r + 1 < ranges.size() && ranges[r].z_to == z && ranges[r + 1].z_from == z)
        ++r;
    return r;
}

// Records are handled in ascending order, so each one meets the earlier records as already clipped
// and split.
void clip_records(const RangeRegions& range, std::vector<SliceRecord>& records) {
    const std::vector<VolumeRegionEntry>& entries = range.volume_regions;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].expolygons.empty())
            continue;
        const VolumeRegionEntry& entry = entries[i];
        switch (entry.volume->type()) {
        case ModelVolumeType::PARAMETER_MODIFIER: {
            // The full slices are set aside first, so the record ends up with just the overlap
            // with its parent, or empty when the parent holds nothing here.
            ExPolygons modifier = std::move(records[i].expolygons);
            records[i].expolygons.clear();
            // The parent is an index into the same list; at() throws for a negative one, which
            // casts to a huge size_t.
            SliceRecord& parent = records.at(size_t(entry.parent));
            if (!parent.expolygons.empty()) {
                // The overlap has to be taken before the next statement removes it from the
                // parent.
                records[i].expolygons = clip_intersect_expolygons(parent.expolygons, modifier);
                parent.expolygons = clip_diff_expolygons(parent.expolygons, modifier);
            }
            // The next copy of this modifier splits its own parent by the
            // modifier's full slices.
            if (i + 1 < records.size() && entries[i + 1].volume == entry.volume)
                records[i + 1].expolygons = std::move(modifier);
            break;
        }
        case ModelVolumeType::NEGATIVE_VOLUME:
        case ModelVolumeType::MODEL_PART:
            // Earlier modifier records are cut too, not just parts, because they now hold area
            // split from their parents.
            for (size_t j = 0; j < i; ++j) {
                SliceRecord& earlier = records[j];
                if (earlier.expolygons.empty() ||
                    entries[j].volume->type() == ModelVolumeType::NEGATIVE_VOLUME ||
                    !boxes_overlap_xy(entries[j].box, entry.box))
                    continue;
                earlier.expolygons =
                    clip_diff_expolygons(earlier.expolygons, records[i].expolygons);
            }
            break;
        default:
            break;
        }
    }
}

void merge_into_regions(std::vector<SliceRecord>& records, size_t layer,
                        std::vector<std::vector<ExPolygons>>& region_slices) {
    // Records without a region or without area share the largest key, so the sort puts them at the
    // end, where they are cut off in one go.
    const auto key = [](const SliceRecord& record) {
        return record.region_id < 0 || record.expolygons.empty() ? INT32_MAX : record.region_id;
    };
    // Sorting breaks the match between records and entries, so it has to follow the clipping.
    // Being stable, it keeps the pieces of one region in entry order.
    std::stable_sort(records.begin(), records.end(),
                     [&](const SliceRecord& a, const SliceRecord& b) { return key(a) < key(b); });
    const auto last = std::find_if(records.begin(), records.end(),
                                   [&](const SliceRecord& r) { return key(r) == INT32_MAX; });
    records.erase(last, records.end());
    for (size_t i = 0; i < records.size();) {
        SliceRecord& first = records[i];
        size_t j = i + 1;
        for (; j < records.size() && records[j].region_id == first.region_id; ++j)
            std::move(records[j].expolygons.begin(), records[j].expolygons.end(),
                      std::back_inserter(first.expolygons));
        // Each side grows by 100 units before shrinking back, so gaps narrower than 200 fuse. A
        // region with a single piece skips this and keeps its outline untouched.
        if (j > i + 1)
            first.expolygons =
                offset_twice_expolygons(first.expolygons, seam_closing, -seam_closing);
        region_slices.at(size_t(first.region_id)).at(layer) = std::move(first.expolygons);
        i = j;
    }
}

} // namespace

bool volume_boxes_overlap_xy(const BoundingBox3f& a, const BoundingBox3f& b) {
    return a.min.x() <= b.max.x() && b.min.x() <= a.max.x() && a.min.y() <= b.max.y() &&
           b.min.y() <= a.max.y();
}

void distribute_volume_slices(size_t begin, size_t end, const SliceHeights& heights,
                              const std::vector<RangeRegions>& ranges,
                              RangeVolumeSlices& volume_slices,
                              std::vector<std::vector<ExPolygons>>& region_slices,
                              const std::function<void()>& cancel) {
    if (begin >= end || ranges.empty())
        return;
    // A call may start at any height, so the first range is searched for; from there the ascending
    // heights only move it forward.
    size_t r = first_range_of(ranges, double(heights[begin].second));
    std::vector<SliceRecord> records;
    for (size_t k = begin; k < end; ++k) {
        const size_t layer = heights[k].first;
        const double z = double(heights[k].second);
        // Ranges exclude their upper end. Heights past the last range stay with that range.
        while (r + 1 < ranges.size() && ranges[r].z_to <= z)
            ++r;
        const RangeRegions& range = ranges[r];
        const std::vector<VolumeSlices*>& slices = volume_slices.at(r);
        records.assign(range.volume_regions.size(), SliceRecord{});
        for (size_t e = 0; e < records.size(); ++e) {
            const VolumeRegionEntry& entry = range.volume_regions[e];
            SliceRecord& record = records[e];
            VolumeSlices* volume = slices.at(e);
            if (volume != nullptr && layer < volume->slices.size()) {
                record.expolygons = std::move(volume->slices[layer]);
                // Entries that share this volume find an empty list afterwards, which is why
                // clip_records hands a modifier's full slices on to its next copy.
                volume->slices[layer].clear();
            }
            record.region_id = entry.region == nullptr ? -1 : entry.region->object_region_id();
            record.volume_id = entry.volume->id();
        }
        clip_records(range, records);
        merge_into_regions(records, layer, region_slices);
        cancel();
    }
}

} // namespace Plyvex
