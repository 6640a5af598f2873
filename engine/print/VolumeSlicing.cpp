/*
 * Slices an object's volumes at the layer heights and shares the outlines out to the print
 * regions. slice_object_volumes yields one record per volume with slices, sorted by volume id, and
 * assign_volume_slices_to_regions looks them up by that id. Heights where a single part stands
 * alone move straight to its region, while the others are collected and clipped in parallel by
 * distribute_volume_slices. Layers are identified throughout by their position in zs, which must
 * ascend. Assigning moves the outlines out, so the volume records can serve once.
 */
#include "engine/print/VolumeSlicing.hpp"

#include "engine/model/IndexedMeshEditing.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/VolumeSliceDistribution.hpp"
#include "engine/slicing/MeshSlicer.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace Plyvex {
namespace {

LoopMode loop_mode_of(SlicingMode mode) {
    switch (mode) {
    case smEvenOdd:
        return LoopMode::EvenOdd;
    case smCloseHoles:
        return LoopMode::AllOuter;
    default:
        return LoopMode::AsSliced;
    }
}

std::vector<ExPolygons> slice_volume_at(const ModelVolume& volume, const std::vector<float>& zs,
                                        MeshSliceExOptions options,
                                        const std::function<void()>& cancel) {
    const IndexedMesh& mesh = volume.mesh().its;
    // An empty list, unlike a list of empty layers, tells the callers that the volume has no
    // slices at all.
    if (mesh.indices.empty())
        return {};
    // The volume's own matrix acts on the mesh first, then the object's transformation. The
    // options were passed by value, so the caller's copy keeps its transform for the next volume.
    options.transform = options.transform * volume.get_matrix();
    // A mirroring transform turns the faces inside out: they are sliced from a
    // flipped copy. Otherwise the volume's own mesh is sliced, not a copy of it.
    std::vector<ExPolygons> slices;
    // Mirroring in X alone, for example, scales by -1, 1, 1 and gives a determinant of -1.
    if (options.transform.linear().determinant() < 0.) {
        IndexedMesh flipped = mesh;
        indexed_mesh_flip_triangles(flipped);
        slices = slice_mesh_to_expolygons(flipped, zs, options, cancel);
    } else {
        slices = slice_mesh_to_expolygons(mesh, zs, options, cancel);
    }
    cancel();
    return slices;
}

// The binary search relies on the extents being sorted by volume id.
bool lists_volume(const RangeRegions& range, uint64_t volume_id) {
    const auto it = std::lower_bound(
        range.extents.begin(), range.extents.end(), volume_id,
        [](const VolumeExtent& extent, uint64_t id) { return extent.volume_id < id; });
    return it != range.extents.end() && it->volume_id == volume_id;
}

// Relies on the id order made by slice_object_volumes. Returns null for a volume that left no
// slices. The pointer leads into the vector, so it holds as long as the vector is not resized.
VolumeSlices* slices_of(std::vector<VolumeSlices>& volume_slices, uint64_t volume_id) {
    const auto it = std::lower_bound(
        volume_slices.begin(), volume_slices.end(), volume_id,
        [](const VolumeSlices& slices, uint64_t id) { return slices.volume_id < id; });
    return it != volume_slices.end() && it->volume_id == volume_id ? &*it : nullptr;
}

// Whether the volumes present at z need clipping against each other; else
// the one model part present (if any) in `single`.
bool is_complex_layer(const RangeRegions& range, float z, const VolumeRegionEntry*& single) {
    // Stays null when the layer is complex or when no part is present at z.
    single = nullptr;
    std::vector<const VolumeRegionEntry*> considered;
    for (const VolumeRegionEntry& entry : range.volume_regions) {
        if (entry.box == nullptr || !(entry.box->min.z() <= z && z <= entry.box->max.z()))
            continue;
        // Modifiers and negative volumes listed before the first part present have nothing to act
        // on. Skipping them also guarantees that the first entry considered is a model part.
        if (considered.empty() && entry.volume->type() != ModelVolumeType::MODEL_PART)
            continue;
        for (const VolumeRegionEntry* earlier : considered)
            if (volume_boxes_overlap_xy(*earlier->box, *entry.box))
                return true;
        considered.push_back(&entry);
    }
    // Parts side by side still each need their own region: the clipping
    // path gives every part its slices.
    for (size_t i = 1; i < considered.size(); ++i)
        if (considered[i]->volume->type() == ModelVolumeType::MODEL_PART)
            return true;
    // Whatever else was considered is no part and overlaps nothing, so the first part's slices can
    // be used as they are.
    if (!considered.empty())
        single = considered.front();
    return false;
}

} // namespace

std::vector<ExPolygons> slice_model_volume(const ModelVolume& volume, const std::vector<float>& zs,
                                           const MeshSliceExOptions& options,
                                           const std::function<void()>& cancel) {
    if (zs.empty())
        return {};
    return slice_volume_at(volume, zs, options, cancel);
}

std::vector<ExPolygons>
slice_model_volume_in_ranges(const ModelVolume& volume, const std::vector<float>& zs,
                             const std::vector<std::pair<double, double>>& ranges,
                             const MeshSliceExOptions& options,
                             const std::function<void()>& cancel) {
    // The heights inside the ranges are gathered into one list, sliced in a single call and then
    // put back at their positions in zs; layers outside the ranges stay empty.
    if (zs.empty() || ranges.empty())
        return {};
    // One range that covers every height needs no gathering.
    if (ranges.size() == 1 && ranges.front().first <= zs.front() &&
        ranges.front().second > zs.back())
        return slice_model_volume(volume, zs, options, cancel);
    const size_t n = zs.size();
    std::vector<float> selected;
    std::vector<std::pair<size_t, size_t>> spans;
    size_t i = 0;
    for (const auto& [lo, hi] : ranges) {
        // A range includes its lower end and excludes its upper one. The index never goes back, so
        // the ranges must ascend without overlapping.
        while (i < n && lo > zs[i])
            ++i;
        const size_t first = i;
        while (i < n && hi > zs[i])
            selected.push_back(zs[i++]);
        // With heights 0.25, 0.5, 0.75 and 1 and ranges 0 to 0.5 and 0.75 to 1.5, the selected
        // heights are 0.25, 0.75 and 1 and the spans are (0, 1) and (2, 4).
        if (i > first)
            spans.emplace_back(first, i);
    }
    if (spans.empty())
        return {};
    std::vector<ExPolygons> partial = slice_volume_at(volume, selected, options, cancel);
    // A volume without triangles has no slices anywhere.
    if (partial.empty())
        return {};
    std::vector<ExPolygons> result(n);
    // The slices come in the order of the selected heights, so one running index matches them to
    // the spans. In the example above, slices 0, 1 and 2 go to layers 0, 2 and 3.
    size_t next = 0;
    for (const auto& [first, end] : spans)
        for (size_t k = first; k < end; ++k)
            result[k] = std::move(partial[next++]);
    return result;
}

size_t spiral_bottom_layer_count(const PrintRegionConfig& region, const std::vector<float>& zs) {
    // The layer setting is the minimum and the thickness can raise it. With 3 layers, a thickness
    // of 1.2 and heights 0.25, 0.5, 0.75, 1 and 1.25, the count goes to 4, as 1.1999 > 1 but not >
    // 1.25. The 0.0001 keeps a height equal to the thickness, give or take rounding, from adding a
    // layer.
    size_t count = size_t(std::max(0, region.bottom_shell_layers.value));
    while (count < zs.size() && region.bottom_shell_thickness.value - 0.0001 > zs[count])
        ++count;
    return count;
}

MeshSliceExOptions volume_slice_options(const PrintConfig& print_config,
                                        const PrintObjectConfig& object_config,
                                        const Transform3d& transformation) {
    MeshSliceExOptions options;
    options.loop_mode = loop_mode_of(object_config.slicing_mode.value);
    // Both modes start out equal; for spiral printing slice_object_volumes replaces loop_mode
    // alone, so this one keeps the configured mode.
    options.lower_loop_mode = options.loop_mode;
    options.transform = transformation;
    options.gap_closing_radius = float(object_config.slice_closing_radius.value);
    options.grow_offset = 0;
    options.simplify_tolerance = print_config.resolution.value > 0.001 ? 0.0025 : 0.;
    return options;
}

std::vector<VolumeSlices>
slice_object_volumes(const PrintConfig& print_config, const PrintObjectConfig& object_config,
                     const Transform3d& transformation, ModelVolumePtrs volumes,
                     const std::vector<RangeRegions>& ranges, const std::vector<float>& zs,
                     const std::function<void()>& cancel) {
    // The order of ids carries over to the result, where slices_of searches by it. The list was
    // passed by value, so the caller's order is not disturbed.
    std::sort(volumes.begin(), volumes.end(),
              [](const ModelVolume* a, const ModelVolume* b) { return a->id() < b->id(); });
    const MeshSliceExOptions base =
        volume_slice_options(print_config, object_config, transformation);
    std::vector<VolumeSlices> out;
    for (const ModelVolume* volume : volumes) {
        const ModelVolumeType type = volume->type();
        if (type != ModelVolumeType::MODEL_PART && type != ModelVolumeType::NEGATIVE_VOLUME &&
            type != ModelVolumeType::PARAMETER_MODIFIER)
            continue;
        // With a single range every height is sliced and the range's z limits are not applied
        // here; they take effect when the slices are assigned.
        if (ranges.size() == 1) {
            const RangeRegions& range = ranges.front();
            if (!lists_volume(range, volume->id()))
                continue;
            MeshSliceExOptions options = base;
            if (type == ModelVolumeType::MODEL_PART && print_config.spiral_mode.value) {
                // The first entry of the volume supplies the region settings. If it has no region,
                // the volume is sliced with the base options.
                const auto entry =
                    std::find_if(range.volume_regions.begin(), range.volume_regions.end(),
                                 [&](const VolumeRegionEntry& e) { return e.volume == volume; });
                if (entry != range.volume_regions.end() && entry->region != nullptr) {
                    const PrintRegionConfig& region = entry->region->config();
                    options.loop_mode = LoopMode::LargestOuter;
                    options.lower_layer_count = spiral_bottom_layer_count(region, zs);
                }
            }
            out.push_back({volume->id(), slice_model_volume(*volume, zs, options, cancel)});
        } else {
            std::vector<std::pair<double, double>> z_ranges;
            // A volume may appear in several ranges; it is sliced once for all of them, giving one
            // record.
            for (const RangeRegions& range : ranges)
                if (lists_volume(range, volume->id()))
                    z_ranges.emplace_back(range.z_from, range.z_to);
            if (z_ranges.empty())
                continue;
            out.push_back(
                {volume->id(), slice_model_volume_in_ranges(*volume, zs, z_ranges, base, cancel)});
        }
        // Volumes without slices leave no record, so a later lookup by id gives null.
        if (out.back().slices.empty())
            out.pop_back();
    }
    return out;
}

std::vector<std::vector<ExPolygons>> assign_volume_slices_to_regions(
    const PrintConfig& print_config, const ObjectRegionSet& layout, const std::vector<float>& zs,
    std::vector<VolumeSlices>& volume_slices, const std::function<void()>& cancel) {
    const size_t n = zs.size();
    // Indexed by object region id, then by layer. Layers that receive nothing stay empty, so every
    // region has n entries.
    std::vector<std::vector<ExPolygons>> result(layout.regions.size(), std::vector<ExPolygons>(n));
    SliceHeights complex;
    size_t i = 0;
    for (const RangeRegions& range : layout.ranges) {
        // Heights below the range belong to no range and stay empty. The index is shared by all
        // ranges, so they must ascend.
        while (i < n && range.z_from > zs[i])
            ++i;
        const std::vector<VolumeRegionEntry>& entries = range.volume_regions;
        if (entries.size() == 1) {
            const VolumeRegionEntry& entry = entries.front();
            // A lone entry has nothing to be clipped against. If it is a modifier or a negative
            // volume, its heights stay empty.
            VolumeSlices* slices = entry.volume->type() == ModelVolumeType::MODEL_PART
                                       ? slices_of(volume_slices, entry.volume->id())
                                       : nullptr;
            for (; i < n && zs[i] < range.z_to; ++i)
                if (slices != nullptr && entry.region != nullptr && i < slices->slices.size())
                    result[size_t(entry.region->object_region_id())][i] =
                        std::move(slices->slices[i]);
        } else if (entries.size() > 1) {
            for (; i < n && zs[i] < range.z_to; ++i) {
                const VolumeRegionEntry* single = nullptr;
                if (is_complex_layer(range, zs[i], single)) {
                    // The slices are left in place here, to be clipped once all ranges are
                    // scanned. Heights are added in ascending order, as distribute_volume_slices
                    // requires.
                    complex.emplace_back(i, zs[i]);
                    continue;
                }
                if (single == nullptr || single->region == nullptr)
                    continue;
                VolumeSlices* slices = slices_of(volume_slices, single->volume->id());
                if (slices != nullptr && i < slices->slices.size())
                    result[size_t(single->region->object_region_id())][i] =
                        std::move(slices->slices[i]);
            }
        }
        cancel();
    }
    if (!complex.empty()) {
        // Mirrors the ranges and their entries position by position, with null for a volume
        // without slices, because the distribution reads both by the same indices.
        RangeVolumeSlices per_range;
        per_range.reserve(layout.ranges.size());
        for (const RangeRegions& range : layout.ranges) {
            std::vector<VolumeSlices*>& list = per_range.emplace_back();
            for (const VolumeRegionEntry& entry : range.volume_regions)
                list.push_back(slices_of(volume_slices, entry.volume->id()));
        }
        // Each collected height is a different layer, so the tasks move and write separate list
        // elements and need no lock.
        tbb::parallel_for(tbb::blocked_range<size_t>(0, complex.size()), [&](const auto& r) {
            distribute_volume_slices(r.begin(), r.end(), complex, layout.ranges, per_range, result,
                                     cancel);
        });
    }
    for (const auto& region : layout.regions) {
        const int wall_filament = region->config().wall_filament.value;
        const std::vector<double>& shrink = print_config.filament_shrink.values;
        if (shrink.empty())
            continue;
        // Filaments count from 1, so filament 2 reads the second value; a number outside the list
        // falls back to the first. The values are percentages: 98 gives 0.98, and the outlines are
        // scaled by 1 / 0.98, about 1.0204.
        const double f = shrink[wall_filament >= 1 && size_t(wall_filament) <= shrink.size()
                                    ? size_t(wall_filament - 1)
                                    : 0] *
                         0.01;
        // A shrink of 0 or less would scale by infinity or mirror the part.
        if (f == 1. || !(f > 0.))
            continue;
        for (ExPolygons& layer : result[size_t(region->object_region_id())])
            for (ExPolygon& expolygon : layer)
                expolygon.scale_by(1. / f);
    }
    return result;
}

} // namespace Plyvex
