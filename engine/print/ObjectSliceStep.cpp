/*
 * Turns a print object's model volumes into layers of region slices. slice() is the driver: it
 * settles the height profile, builds the layer stack, has slice_volumes() fill and compensate it,
 * converts holes, then groups the first layer's parts and computes the island boxes. The layer
 * list of the object is the shared state: create_layers() sets the heights that give
 * slice_volumes() its cutting heights, and the per-volume slices it returns feed the first-layer
 * groups. slice_volumes_of_type() stands apart and cuts volumes of one type at the heights of the
 * layers that already exist.
 */
#include "engine/print/ObjectSliceStep.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/print/FirstLayerGroups.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LayerSliceFinishing.hpp"
#include "engine/print/ObjectStageWatch.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/OverhangPrintable.hpp"
#include "engine/print/PaintedColorRegions.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/VolumeSlicing.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/FreeHeapRelease.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/TranslateText.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Plyvex {
namespace {

// Hands the text over as an argument, not as the format, so a percent sign in it is printed as it
// stands.
void say(const char* text) {
    log_line_printf("%s", text);
}

// Contours, then holes, of every region.
Polygons flatten(const ExPolygons& regions) {
    Polygons out;
    for (const ExPolygon& region : regions) {
        // Each contour is followed directly by its own holes: a region with one hole and then one
        // without give contour, hole, contour.
        out.push_back(region.contour);
        out.insert(out.end(), region.holes.begin(), region.holes.end());
    }
    return out;
}

// Turns a missing print into an exception, so callers can use the reference without a test of
// their own.
Print& print_of(const PrintObject& object) {
    if (object.print() == nullptr)
        throw RuntimeError("The print object belongs to no print");
    return *object.print();
}

const char* const no_layers_message = "No layers were detected. You might want to repair your STL "
                                      "file(s) or check their size or thickness and retry.##2";

} // namespace

// A profile is a flat list of pairs, z then layer height, so even indices hold z and size() - 2 is
// the last z. A profile that ends at the wrong height is first shifted and extended downwards;
// whatever then still fails the checks on length, top or first height is replaced by one built
// from the layer ranges.
bool refresh_layer_height_profile(const ModelObject& model_object,
                                  const ObjectSlicingParams& params, HeightProfile& profile) {
    bool changed = false;
    if (profile.empty()) {
        profile = model_object.layer_height_profile.values;
        changed = true;
    }
    const double top = params.object_top_z;
    // With a profile from z 0 to 10 and an object top of 12, d is 2: the pairs move up to run from
    // 2 to 12, and the layer ranges supply the stretch below 2 that goes in front. The distance
    // carries no sign, so a profile that was too tall moves further up, fails the top test below
    // and is rebuilt.
    if (profile.size() >= 3) {
        const double d = std::abs(profile[profile.size() - 2] - top);
        if (d > 0.001) {
            for (size_t i = 0; i < profile.size(); i += 2)
                profile[i] += d;
            ObjectSlicingParams below = params;
            below.object_top_z = profile.front();
            HeightProfile front =
                height_profile_from_layer_ranges(below, model_object.layer_config_ranges);
            profile.insert(profile.begin(), front.begin(), front.end());
        }
    }
    if (!profile.empty()) {
        // The test for an odd length comes first: for a single value, size() - 2 would wrap
        // around.
        if (profile.size() % 2 != 0 ||
            std::abs(profile[profile.size() - 2] - (top - params.object_bottom_z)) > 0.001)
            profile.clear();
        else if (profile[1] == params.object_first_layer_height)
            return changed;
    }
    // Reached with an empty or rejected profile, and also with one whose first height differs from
    // the first layer height, for example 0.25 against 0.2.
    profile = height_profile_from_layer_ranges(params, model_object.layer_config_ranges);
    return true;
}

// The centre offset is in scaled units of 1e-6 mm, so an offset of 5000000 moves the mesh by 5 mm.
// It is taken from the translation part directly, so the rotation and scale of the transformation
// do not act on it. Both slicing paths use this same placement, which keeps support volumes
// aligned with the parts.
Transform3d PrintObject::centred_transformation() const {
    const PrintObject& object = *this;
    Transform3d t = object.trafo();
    t.translation().x() -= double(object.center_offset().x) * 1e-6;
    t.translation().y() -= double(object.center_offset().y) * 1e-6;
    return t;
}

// Takes bottom and top pairs and appends one layer for each, from the bottom up. An unpaired last
// value is ignored.
void PrintObject::create_layers(const std::vector<double>& intervals) {
    PrintObject& object = *this;
    const ObjectSlicingParams& params = object.slicing_parameters();
    const size_t raft_layers = params.raft_base_layer_count + params.raft_interface_layer_count;
    Layer* previous = nullptr;
    for (size_t i = 0; i + 1 < intervals.size(); i += 2) {
        const double bottom = intervals[i];
        const double top = intervals[i + 1];
        // Ids continue after the raft: with 3 raft layers the pair at i = 4 becomes layer 5. An
        // interval from 0.2 to 0.4 has height 0.2 and is cut at 0.3; only its print z is raised by
        // the object's bottom, so with a bottom at 1 it prints at 1.4.
        Layer* layer = object.create_layer(int32_t(raft_layers + i / 2), top - bottom,
                                           top + params.object_bottom_z, (bottom + top) * 0.5);
        layer->lower_layer = previous;
        if (previous != nullptr)
            previous->upper_layer = layer;
        previous = layer;
    }
}

// Groups the parts that touch on the given layer, takes the negative volumes out of the groups,
// then assigns the layer's islands to them. It needs the islands in their final form, so slice()
// calls it after the polyhole conversion.
void PrintObject::build_first_layer_groups(const std::vector<VolumeSlices>& volume_slices,
                                           const LayerPtrs& layers, size_t layer_index) {
    PrintObject& object = *this;
    // The setting is in mm and the geometry in scaled units: 0.01 mm becomes 10000.
    const double resolution = print_of(object).config().resolution.value / 1e-6;
    const ModelVolumePtrs& volumes = object.model_object()->volumes;
    std::vector<const VolumeSlices*> part_records;
    for (const VolumeSlices& record : volume_slices) {
        const auto it = std::find_if(volumes.begin(), volumes.end(), [&](const ModelVolume* v) {
            return v->id() == record.volume_id;
        });
        // Only model parts form groups. Records of other volume types are left out here, but the
        // full list still goes to the removal of negative volumes below.
        if (it != volumes.end() && (*it)->type() == ModelVolumeType::MODEL_PART)
            part_records.push_back(&record);
    }
    // A lone part touches nothing but itself: the groups read only its layer
    // `layer_index`, so only that layer is copied, reduced and grown.
    std::vector<VolumeSlices> parts;
    size_t group_layer = layer_index;
    if (part_records.size() == 1) {
        const VolumeSlices& record = *part_records.front();
        parts.push_back({record.volume_id, {}});
        if (layer_index < record.slices.size())
            parts.front().slices.push_back(record.slices[layer_index]);
        // The copy holds that one layer alone, so its index is now 0 whatever layer was asked for.
        group_layer = 0;
    } else {
        for (const VolumeSlices* record : part_records)
            parts.push_back(*record);
    }
    std::vector<FirstLayerGroup>& groups = object.first_layer_groups();
    group_volumes_by_contact(parts, groups, resolution, group_layer);
    remove_negative_volumes_from_groups(volumes, volume_slices, groups, resolution);
    // slice_volumes() drops empty layers from the top, so an object that yields no slices at all
    // arrives here with an empty list. The test has to precede the indexing below.
    if (layer_index >= layers.size())
        throw SlicingError(translate_text(no_layers_message));
    assign_first_layer_islands(groups, layers[layer_index]->sliced_polygons, resolution);
}

// Runs the whole step. When mark_step_started() declines, nothing is touched; when a cancel or an
// error throws on the way, the step is not marked done.
void PrintObject::slice() {
    PrintObject& object = *this;
    Print& print = print_of(object);
    if (object.model_object() == nullptr)
        throw RuntimeError("The print object was made from no model object");
    if (!object.mark_step_started(PrintObjectStep::Slice))
        return;
    print.report_status(5, translate_text("Slicing mesh"), 2, -1);
    // Starts empty, so the profile is always taken from the model object first. A rebuilt one
    // stays local to this run and is not written back.
    HeightProfile profile;
    refresh_layer_height_profile(*object.model_object(), object.slicing_parameters(), profile);
    print.raise_if_canceled();
    object.set_typed_slices(false);
    object.delete_layers();
    // The seam model comes first, before the layers exist, so that its scratch never adds
    // to theirs: beside the slicing, the decimation of a large mesh took the peak of the
    // elephant_x16 on eight threads from 200 to 258 MB. Both run in parallel on their own.
    object.set_prepared_seam_model(nullptr);
    if (const auto& make = object_step_stages().seam_model) {
        object.set_prepared_seam_model(make(object, [&print] { print.raise_if_canceled(); }));
        // On several threads its scratch lies free in every worker's heap, where the slicing's
        // large arrays, mapped afresh, cannot reuse it: elephant100 on eight threads held
        // 10 MB of it through the slicing (its stage's high 33.4 MB, up to 35.6).
        if (object.prepared_seam_model() && tbb::this_task_arena::max_concurrency() > 1)
            release_free_heap();
    }
    std::vector<VolumeSlices> volume_slices;
    object.create_layers(layer_intervals_from_height_profile(object.slicing_parameters(), profile));
    object.slice_volumes(volume_slices);
    // What later steps and the cached data read of the volumes.
    std::vector<FirstLayerVolumeSlices>& first_layer = object.first_layer_volume_slices();
    first_layer.clear();
    // One entry per record, in the same order. A volume without slices gets an empty entry, so
    // none goes missing.
    for (const VolumeSlices& record : volume_slices)
        first_layer.push_back(
            {record.volume_id, record.slices.empty() ? ExPolygons() : record.slices.front()});
    print.raise_if_canceled();
    notify_object_stage(object, ObjectStage::BeforeHoleToPolyhole);
    object.convert_holes_to_polyholes();
    notify_object_stage(object, ObjectStage::AfterHoleToPolyhole);
    LayerPtrs& layers = object.layers();
    object.build_first_layer_groups(volume_slices, layers, 0);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, layers.size()), [&](const auto& range) {
        compute_island_boxes(object, range.begin(), range.end());
    });
    notify_object_stage(object, ObjectStage::Sliced);
    object.mark_step_done(PrintObjectStep::Slice);
}

// Fills the regions of existing layers and hands the raw slices back per volume. The order
// matters: raw slices go to the regions, empty top layers go, painted colours split the regions,
// overhangs are altered, and only then are the outlines compensated in size.
void PrintObject::slice_volumes(std::vector<VolumeSlices>& volume_slices) {
    PrintObject& object = *this;
    say("Slicing volumes...");
    Print& print = print_of(object);
    const PrintConfig& print_config = print.config();
    const PrintObjectConfig& config = object.config();
    const ModelObject& model_object = *object.model_object();
    const ObjectRegionSetRef& region_set = object.region_set();
    LayerPtrs& layers = object.layers();
    const PrintRegionPtrs regions = object.region_list();
    // Region layers are rebuilt in the order of the region list, because the slices are handed out
    // below by the same index r.
    for (Layer* layer : layers) {
        for (RegionLayer* region_layer : layer->layer_regions)
            delete region_layer;
        layer->layer_regions.clear();
        for (const PrintRegion* region : regions)
            layer->add_region(region);
    }
    const auto cancel = [&print]() { print.raise_if_canceled(); };
    // One cutting height per layer, so an index into the slices is also a layer index. This holds
    // for the volume slices even after top layers are dropped, though they may then reach beyond
    // the last layer.
    const std::vector<float> zs = slice_zs_of_layers(layers);
    volume_slices.clear();
    if (!zs.empty() && region_set)
        volume_slices = slice_object_volumes(print_config, config, object.centred_transformation(),
                                             model_object.volumes, region_set->ranges, zs, cancel);
    notify_volume_slices(object, volume_slices);
    if (region_set) {
        // The regions take their slices from a copy: the volume slices stay.
        std::vector<VolumeSlices> taken = volume_slices;
        std::vector<std::vector<ExPolygons>> region_slices =
            assign_volume_slices_to_regions(print_config, *region_set, zs, taken, cancel);
        // The slices are moved, not copied, out of the temporary result; the bounds tests skip
        // slices that have no matching layer or region.
        for (size_t r = 0; r < region_slices.size(); ++r)
            for (size_t l = 0; l < region_slices[r].size() && l < layers.size(); ++l)
                if (r < layers[l]->layer_regions.size())
                    surfaces_append_moved(layers[l]->layer_regions[r]->slices.surfaces,
                                          std::move(region_slices[r][l]), SurfaceType::Internal);
    }

    say("Slicing volumes - removing top empty layers");
    // Only the top is trimmed: if layers 1, 3 and 4 of five are empty, 3 and 4 go and 1 stays,
    // which keeps the heights of the layers above it. The link of the new top layer is cleared
    // because it would point at a deleted layer.
    while (!layers.empty() && layers.back()->has_no_slices()) {
        delete layers.back();
        layers.pop_back();
        if (!layers.empty())
            layers.back()->upper_layer = nullptr;
    }
    print.raise_if_canceled();
    notify_object_stage(object, ObjectStage::RawSlices);

    const bool painted =
        print_config.filament_diameter.values.size() > 1 && model_object.has_color_painting();
    if (painted) {
        if (config.xy_hole_compensation.value != 0 || config.xy_contour_compensation.value != 0) {
            const std::string message =
                translate_text("An object's XY size compensation will not be used because it is "
                               "also color-painted.\nXY Size compensation can not be combined "
                               "with color-painting.");
            // The object prints, only without the compensation: an ordinary
            // warning, since a critical one stops the slice.
            if (object.record_warning(0, message, 0).second)
                print.status_update_warnings(int32_t(PrintObjectStep::Slice), 0, message, &object,
                                             0);
            log_line_printf("xy compensation will not work for object %s for multi filament.",
                            model_object.name.c_str());
        }
        say("Slicing volumes - MMU segmentation");
        apply_painted_color_segmentation(object, print);
    }
    notify_object_stage(object, ObjectStage::BeforeConicalOverhang);
    make_overhang_printable(object);
    notify_object_stage(object, ObjectStage::AfterConicalOverhang);
    print.raise_if_canceled();
    say("Slicing volumes - make_slices in parallel - begin");

    // Painted objects lose the hole and contour compensation announced in the warning, but keep
    // the elephant-foot one. Settings in mm become scaled units, so 0.1 mm is 100000.
    const float hole = painted ? 0.f : float(config.xy_hole_compensation.value / 1e-6);
    const float contour = painted ? 0.f : float(config.xy_contour_compensation.value / 1e-6);
    // With a raft the object's first layer does not lie on the bed, so there is no elephant foot
    // to correct.
    const float elephant =
        config.raft_layers.value != 0 ? 0.f : float(config.elefant_foot_compensation.value / 1e-6);
    // The clamp keeps a negative setting at 0 and a large one within the stack: 5 compensated
    // layers on a 3-layer object give 3. The loop further down indexes the layers by this count.
    const size_t elephant_layers =
        elephant > 0 ? size_t(std::clamp<int64_t>(config.elefant_foot_compensation_layers.value, 0,
                                                  int64_t(layers.size())))
                     : 0;
    std::vector<ExPolygons> first_layer_slices(elephant_layers);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, layers.size()), [&](const auto& range) {
        compensate_layer_size(object, hole, contour, elephant, first_layer_slices, range.begin(),
                              range.end());
    });
    // The islands of the elephant-foot layers keep the uncompensated outlines.
    for (size_t i = 0; i < first_layer_slices.size(); ++i) {
        ExPolygons& outlines = first_layer_slices[i];
        // One start point per outline, so the indices line up. An empty contour gets a default
        // point instead of being skipped, which would shift every later index.
        Points starts;
        starts.reserve(outlines.size());
        for (const ExPolygon& outline : outlines)
            starts.push_back(outline.contour.points.empty() ? Point()
                                                            : outline.contour.points.front());
        ExPolygons ordered;
        ordered.reserve(outlines.size());
        // The outlines are moved out by index, so the chaining order has to name each index just
        // once.
        for (size_t k : order_points_by_chaining(starts))
            ordered.push_back(std::move(outlines[k]));
        layers[i]->sliced_polygons = std::move(ordered);
    }
    print.raise_if_canceled();
    say("Slicing volumes - make_slices in parallel - end");
}

// Returns one polygon list per layer for all volumes of the type together, or an empty vector when
// there is no model object or no such volume. Needs the layers to exist, since their heights are
// the cutting heights.
std::vector<Polygons> PrintObject::slice_volumes_of_type(ModelVolumeType type) const {
    const PrintObject& object = *this;
    std::vector<Polygons> out;
    if (object.model_object() == nullptr)
        return out;
    const ModelVolumePtrs& volumes = object.model_object()->volumes;
    const auto first = std::find_if(volumes.begin(), volumes.end(),
                                    [type](const ModelVolume* v) { return v->type() == type; });
    if (first == volumes.end())
        return out;
    const Print& print = print_of(object);
    const auto cancel = [&print]() { print.raise_if_canceled(); };
    const std::vector<float> zs = slice_zs_of_layers(object.layers());
    MeshSliceExOptions options;
    options.transform = object.centred_transformation();
    std::vector<uint8_t> marks;
    bool merge = false;
    for (auto it = first; it != volumes.end(); ++it) {
        if ((*it)->type() != type)
            continue;
        std::vector<ExPolygons> slices = slice_model_volume(**it, zs, options, cancel);
        // The first volume that yields slices sets up the result; later ones are merged into it
        // layer by layer.
        if (out.empty()) {
            out.reserve(slices.size());
            for (const ExPolygons& layer : slices)
                out.push_back(flatten(layer));
        } else if (!slices.empty()) {
            if (marks.empty())
                marks.assign(zs.size(), 0);
            for (size_t i = 0; i < out.size() && i < slices.size(); ++i) {
                // A layer with nothing in it yet just takes the new polygons. Only a layer where
                // two volumes both have polygons is marked for a union: with one volume on layers
                // 0 to 4 and another on 3 to 8, just 3 and 4 are marked.
                if (out[i].empty()) {
                    out[i] = flatten(slices[i]);
                } else if (!slices[i].empty()) {
                    Polygons more = flatten(slices[i]);
                    out[i].insert(out[i].end(), more.begin(), more.end());
                    marks[i] = 1;
                    merge = true;
                }
            }
        }
    }
    // The unions wait until all volumes are in, so a layer shared by several volumes is united
    // once. The marked indices are distinct, so the parallel tasks write to different elements.
    if (merge) {
        std::vector<size_t> marked;
        for (size_t i = 0; i < marks.size(); ++i)
            if (marks[i] != 0)
                marked.push_back(i);
        tbb::parallel_for(tbb::blocked_range<size_t>(0, marked.size()), [&](const auto& range) {
            for (size_t k = range.begin(); k < range.end(); ++k)
                out[marked[k]] = clip_union(out[marked[k]]);
        });
    }
    return out;
}

} // namespace Plyvex
