/*
 * Moves painted parts of region slices to the regions that print them with the painted filament.
 * An installed segmentation function yields areas per layer and filament; parallel tasks then take
 * batches of layers, and each layer collects its pieces per target region before its slices are
 * rewritten. The installed function is shared state behind a mutex and has to be set before a
 * painted object is processed. The area lists are moved out as they are used, so they serve for
 * one assignment.
 */
#include "engine/print/PaintedColorRegions.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/ObjectRegionSet.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "engine/utils/Exception.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace Plyvex {
namespace {

// Slivers of the unpainted rest thinner than this go; pieces from several
// sources are fused by closing with the larger distance.
constexpr float rest_opening = 500.f;
constexpr float merge_closing = 1000.f;

std::mutex segmentation_mutex;
ColorSegmentation installed_segmentation;

// The box lets regions that the paint does not reach be passed over without clipping. It is filled
// in together with `defined`, so that flag is tested first.
struct PaintedArea {
    ExPolygons areas;
    BoundingBox box;
    bool defined = false;
};

struct RegionIntake {
    ExPolygons areas;
    bool appended = false;

    // `appended` records that a second source arrived. Such a collection is closed afterwards to
    // fuse its pieces, while one from a single source keeps its outline.
    void take(ExPolygons&& more) {
        if (areas.empty()) {
            areas = std::move(more);
        } else {
            append_expolygons_moving(areas, more);
            appended = true;
        }
    }
};

// The first range whose top lies above z, past the ranges ending at z.
size_t range_of(const std::vector<RangeRegions>& ranges, double z, size_t from, bool first) {
    if (first) {
        const auto it =
            std::lower_bound(ranges.begin(), ranges.end(), z,
                             [](const RangeRegions& r, double value) { return r.z_to < value; });
        from = size_t(it - ranges.begin());
    }
    // A height equal to a range's top belongs to the next range: with tops at 5 and 10, z = 5 ends
    // the search at the first range and this loop steps on to the second.
    while (from + 1 < ranges.size() && ranges[from].z_to <= z)
        ++from;
    return from;
}

// -1 stands for no usable parent. It is lower than any region index, so the first cursor loop in
// assign_layer steps over such entries.
int32_t parent_region_id(const RangeRegions& range, const PaintedRegionEntry& entry) {
    if (entry.parent < 0 || size_t(entry.parent) >= range.volume_regions.size())
        return -1;
    const PrintRegion* region = range.volume_regions[size_t(entry.parent)].region;
    return region == nullptr ? -1 : region->object_region_id();
}

void assign_layer(Layer& layer, const RangeRegions& range, std::vector<PaintedArea>& painted) {
    const std::vector<PaintedRegionEntry>& entries = range.painted_regions;
    std::vector<RegionIntake> intake(layer.layer_regions.size());
    // Moves forward only, over all regions of the layer, so the painted entries must be ordered by
    // parent region and then by filament.
    size_t cursor = 0;
    for (size_t j = 0; j < layer.layer_regions.size(); ++j) {
        RegionLayer& region = *layer.layer_regions[j];
        if (region.slices.surfaces.empty())
            continue;
        const BoundingBox box = extents_of_surfaces(region.slices.surfaces);
        while (cursor < entries.size() && parent_region_id(range, entries[cursor]) < int32_t(j))
            ++cursor;
        // Filaments whose paint stays in this region: its own, and any the
        // region set gives no region for (moving nowhere would lose it).
        std::vector<bool> stays(painted.size() + 1, false);
        for (size_t k = 1; k <= painted.size(); ++k) {
            const PaintedArea& area = painted[k - 1];
            if (!area.defined || !boxes_overlap(area.box, box))
                continue;
            while (cursor < entries.size() && entries[cursor].extruder_id < k)
                ++cursor;
            if (cursor >= entries.size() || entries[cursor].extruder_id != k ||
                parent_region_id(range, entries[cursor]) != int32_t(j) ||
                entries[cursor].region == nullptr ||
                entries[cursor].region->object_region_id() < 0 ||
                size_t(entries[cursor].region->object_region_id()) >= intake.size()) {
                stays[k] = true;
                continue;
            }
            const PrintRegion* target = entries[cursor].region;
            if (target == &region.region()) {
                stays[k] = true;
                continue;
            }
            // Say region 0 has an entry sending filament 2 to region 3: the overlap goes to
            // intake[3] and is cut from the rest, which goes to intake[0]. No slices are written
            // yet, so later regions are still clipped with their original areas.
            ExPolygons moved = clip_intersect_expolygons(region.slices.surfaces, area.areas);
            if (!moved.empty())
                intake[size_t(target->object_region_id())].take(std::move(moved));
        }
        Polygons rest = surfaces_to_polygons(region.slices.surfaces);
        for (size_t k = 1; k <= painted.size() && !rest.empty(); ++k) {
            const PaintedArea& area = painted[k - 1];
            if (!stays[k] && area.defined && boxes_overlap(area.box, box))
                rest = clip_diff(rest, area.areas);
        }
        if (rest.empty())
            continue;
        rest = shrink_then_grow(clip_union(rest), rest_opening, rest_opening);
        if (!rest.empty())
            intake[j].take(clip_union_expolygons(rest, ops::FillRule::NonZero));
    }
    for (size_t j = 0; j < intake.size(); ++j) {
        ExPolygons areas = std::move(intake[j].areas);
        if (intake[j].appended)
            areas = offset_twice_expolygons(areas, merge_closing, -merge_closing);
        // A region is replaced by what it collected, so one that received nothing ends up empty.
        Surfaces& slices = layer.layer_regions[j]->slices.surfaces;
        slices.clear();
        surfaces_append_moved(slices, std::move(areas), SurfaceType::Internal);
    }
}

} // namespace

void set_color_segmentation(ColorSegmentation segmentation) {
    std::scoped_lock lock(segmentation_mutex);
    installed_segmentation = std::move(segmentation);
}

void apply_painted_color_segmentation(PrintObject& object, const Print& print) {
    ColorSegmentation segmentation;
    {
        // Copied under the lock and called without it, so installing another function does not
        // wait for a running segmentation.
        std::scoped_lock lock(segmentation_mutex);
        segmentation = installed_segmentation;
    }
    if (!segmentation)
        throw RuntimeError("Colour painting of an object printed with several filaments cannot be "
                           "sliced: the painted multi-material segmentation is not implemented");
    ColorSegmentsByLayer segments = segmentation(object, [&print]() { print.raise_if_canceled(); });
    const size_t layers = std::min(segments.size(), object.layers().size());
    // 1000 layers give a grain of 7; 50 layers would give 0, which is raised to 1.
    const size_t grain = std::max<size_t>(1, layers / 128);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, layers, grain), [&](const auto& range) {
        assign_color_segments(object, segments, print, range.begin(), range.end());
    });
}

void assign_color_segments(PrintObject& object, ColorSegmentsByLayer& segments, const Print& print,
                           size_t begin, size_t end) {
    if (!object.region_set())
        return;
    const std::vector<RangeRegions>& ranges = object.region_set()->ranges;
    const size_t filaments = print.config().filament_diameter.values.size();
    size_t range = 0;
    for (size_t i = begin; i < end; ++i) {
        print.raise_if_canceled();
        Layer& layer = *object.layers()[i];
        if (ranges.empty() || i >= segments.size())
            continue;
        // The first layer of a batch looks its range up afresh; later ones go on from the range
        // before, which needs layers in rising slice_z.
        range = range_of(ranges, layer.slice_z, range, i == begin);
        // Sized by the filament count: segment lists beyond it are ignored, and filaments without
        // a list stay undefined.
        std::vector<PaintedArea> painted(filaments);
        bool any = false;
        for (size_t k = 0; k < filaments && k < segments[i].size(); ++k) {
            painted[k].areas = std::move(segments[i][k]);
            if (!painted[k].areas.empty()) {
                painted[k].box = extents_of_expolygons(painted[k].areas);
                painted[k].defined = any = true;
            }
        }
        if (any)
            assign_layer(layer, ranges[range], painted);
    }
}

} // namespace Plyvex
