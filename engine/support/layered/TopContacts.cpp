// Top contact layers of the classic support generator.

#include "engine/support/layered/TopContacts.hpp"

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/SurfaceType.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/support/layered/SupportRaster.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace Plyvex {
namespace {

// Turns the overhangs of each object layer into support records whose top faces carry the object.
// A first parallel pass finds overhangs per layer, then serial steps that compare neighbouring
// layers adjust them. A second parallel pass trims each layer's areas against the layer below,
// picks the heights and fills one or two records. Both passes work on the same overhang list, so
// the serial steps must finish between them. Finally the records are sorted by height and close
// ones are merged. Heights are in millimetres, while polygon offsets are in units of 1e-6 mm.
constexpr double contact_epsilon = 1e-4;

// What contact areas of one layer must stay out of, computed for one margin.
struct ContactTrimCache {
    // The margin the polygons below were computed for. The start value differs from the margin 0
    // that a zero or positive gap gives, so the first call fills the cache.
    float trim_offset = -1.f;
    // Lower-layer area with the build-plate mask already added, if there is one for the layer.
    Polygons trim_polygons;
    // Before the build-plate mask: where enforcers may still reach the object.
    Polygons trim_polygons_unmasked;
};

// Areas found for one layer before they are rasterized. The index 0 path leaves the wall width at
// 0 and the enforced area empty.
struct LayerContactAreas {
    // Narrowest outer wall among the layer's regions, in polygon units, so 0.42 mm is stored as
    // about 420000.
    double min_wall_width = 0;
    // Enforced part before trimming; the trimmed version goes into the contact area instead.
    Polygons enforced_area;
    Polygons contact_area;
};

// Mask lists may be empty or shorter than the layer list, so a missing entry counts the same as an
// empty one.
bool has_entry(const std::vector<Polygons>& masks, size_t index) {
    return index < masks.size() && !masks[index].empty();
}

// Computes the trim once per margin. Only the margin is compared, so a cache must serve a single
// layer: a different lower layer or wall width with the same margin would return stale polygons.
void update_contact_trim_cache(ContactTrimCache& cache, float offset, float wall_width,
                               const Layer& lower, const Polygons& lower_polygons, size_t index,
                               bool has_enforcer, const SupportMasks& masks) {
    if (cache.trim_offset == offset)
        return;
    cache.trim_offset = offset;
    // A zero margin takes the lower outlines as they are. Otherwise they shrink by half a wall
    // width and are then offset back, which drops slivers narrower than a wall. With a gap of -0.1
    // mm and a 0.4 mm wall the offsets are -200000 and then +100000, a net shrink of 0.1 mm.
    cache.trim_polygons =
        offset == 0.f
            ? lower_polygons
            : offset_polygons(offset_to_expolygons(lower.sliced_polygons, -wall_width / 2.f,
                                                   JoinType::Square, 0.),
                              offset + wall_width / 2.f, JoinType::Square, 0.);
    if (masks.has_buildplate_covered() && has_entry(*masks.buildplate_covered, index)) {
        // The copy must be taken before the mask is merged in on the next step, since enforcers
        // are trimmed without the mask. Layers with no enforcer skip the copy.
        if (has_enforcer)
            cache.trim_polygons_unmasked = cache.trim_polygons;
        cache.trim_polygons = clip_union(cache.trim_polygons, (*masks.buildplate_covered)[index]);
    }
}

// Clips the overhangs to each region's slices and removes what the trim covers. Enforced areas are
// also appended to the caller's overhangs, so the caller has to read that list after this call,
// not before. The filled cache is handed on to populate_contact_layer.
LayerContactAreas contact_areas_for_layer(const Layer& layer, size_t index, Polygons& overhangs,
                                          const Polygons& lower_polygons,
                                          const PrintObjectConfig& config,
                                          const SupportMasks& masks, ContactTrimCache& cache,
                                          double xy_gap) {
    LayerContactAreas out;
    // Index 0 rests on the raft, so there is no lower layer to trim against; the area only grows
    // by the raft expansion, and the cache stays untouched.
    if (index == 0) {
        out.contact_area =
            config.raft_expansion.value > 0
                ? offset_polygons(overhangs, float(config.raft_expansion.value / 1e-6))
                : overhangs;
        return out;
    }
    if (layer.layer_regions.empty() || layer.lower_layer == nullptr)
        return out;
    const Layer& lower = *layer.lower_layer;
    const bool has_enforcer = has_entry(masks.enforcer_masks, index);
    float min_width = std::numeric_limits<float>::max();
    for (const RegionLayer* region : layer.layer_regions)
        min_width = std::min(
            min_width, float(int64_t(double(region->flow(FlowRole::OuterWall).width()) / 1e-6)));
    out.min_wall_width = double(min_width);
    // A positive gap is clamped to 0 here and does not widen the trim; only a negative gap changes
    // it, by shrinking the lower outlines.
    const float margin = std::min(0.f, float(xy_gap / 1e-6));
    for (const RegionLayer* region : layer.layer_regions) {
        Polygons region_polygons;
        for (const Surface& surface : region->slices.surfaces) {
            const Polygons outline = expolygon_to_polygons(surface.expolygon);
            region_polygons.insert(region_polygons.end(), outline.begin(), outline.end());
        }
        const Polygons part = clip_intersect(overhangs, region_polygons);
        if (part.empty())
            continue;
        update_contact_trim_cache(cache, margin, min_width, lower, lower_polygons, index,
                                  has_enforcer, masks);
        const Polygons kept = clip_diff(part, cache.trim_polygons);
        // Pieces from different regions are appended without a union, so the list may hold
        // separate polygons that touch.
        out.contact_area.insert(out.contact_area.end(), kept.begin(), kept.end());
    }
    if (has_enforcer) {
        // The lower layer is grown by 5% of the wall width first, so steps up to about 0.021 mm at
        // a 0.42 mm wall yield no enforced sliver.
        const Polygons enforced =
            clip_diff(clip_intersect(layer.sliced_polygons, masks.enforcer_masks[index]),
                      offset_polygons(lower_polygons, 0.05f * min_width, JoinType::Square, 0.));
        if (!enforced.empty()) {
            out.enforced_area = enforced;
            overhangs.insert(overhangs.end(), enforced.begin(), enforced.end());
            // Needed when no overhang part reached the loop above and the cache is still unfilled;
            // otherwise the margin matches and the call returns at once.
            update_contact_trim_cache(cache, margin, min_width, lower, lower_polygons, index,
                                      has_enforcer, masks);
            // An empty unmasked copy normally means no mask was merged in, in which case the plain
            // trim is the right one.
            const Polygons kept = clip_diff(enforced, cache.trim_polygons_unmasked.empty()
                                                          ? cache.trim_polygons
                                                          : cache.trim_polygons_unmasked);
            out.contact_area.insert(out.contact_area.end(), kept.begin(), kept.end());
        }
    }
    return out;
}

// Looks at loops directly in the walls and at loops one collection deep; anything nested deeper is
// not examined.
bool has_overhang_wall_paths(const ExtrusionEntityCollection& walls) {
    const auto loop_decides = [](const ExtrusionLoop& loop, bool& found) {
        for (const ExtrusionPath& path : loop.paths) {
            if (path.role() != ExtrusionRole::OverhangWall || path.polyline.points.empty())
                continue;
            const Points& pts = path.polyline.points;
            // A closed path repeats its first point, so it needs three points to have any length,
            // as in A, B, A. An open path needs two.
            const size_t needed = pts.front() == pts.back() ? 3 : 2;
            // The first non-empty overhang path settles the answer for its loop, even when it is
            // too short; later paths of that loop are not read.
            found = pts.size() >= needed;
            return found;
        }
        return false;
    };
    for (const ExtrusionEntity* entity : walls.entities) {
        bool found = false;
        if (entity->is_collection()) {
            for (const ExtrusionEntity* inner :
                 static_cast<const ExtrusionEntityCollection*>(entity)->entities)
                if (inner->is_loop() &&
                    loop_decides(*static_cast<const ExtrusionLoop*>(inner), found))
                    return true;
        } else if (entity->is_loop() &&
                   loop_decides(*static_cast<const ExtrusionLoop*>(entity), found)) {
            return true;
        }
    }
    return false;
}

// Only entities inside a collection are tested; entries placed directly in the fills are skipped.
bool fills_have_bridges(const ExtrusionEntityCollection& fills) {
    for (const ExtrusionEntity* group : fills.entities) {
        if (!group->is_collection())
            continue;
        for (const ExtrusionEntity* entity :
             static_cast<const ExtrusionEntityCollection*>(group)->entities)
            if (entity->role() == ExtrusionRole::Bridge ||
                entity->role() == ExtrusionRole::InternalBridge)
                return true;
    }
    return false;
}

// A region counts through an overhanging wall loop, or through a bridge surface together with
// bridge fills. Both halves of the second test must hold in the same region.
bool layer_has_bridges(const Layer& layer) {
    for (const RegionLayer* region : layer.layer_regions) {
        if (has_overhang_wall_paths(region->perimeters))
            return true;
        const bool bridge_surface = std::any_of(
            region->fill_surfaces.surfaces.begin(), region->fill_surfaces.surfaces.end(),
            [](const Surface& s) { return s.surface_type == SurfaceType::BottomBridge; });
        if (bridge_surface && fills_have_bridges(region->fills))
            return true;
    }
    return false;
}

// Both pointers are null when no record was made. The second is set only alongside the first.
struct AllocatedContacts {
    SupportGenLayer* contact = nullptr;
    SupportGenLayer* bridging = nullptr;
};

// Chooses the heights first and allocates afterwards, so a layer that is turned down takes no
// storage. It runs from several threads at once, which is why the allocations take the lock.
// Indexes above 0 read the layer below, so the layer list must be complete.
AllocatedContacts allocate_contact_layers(const PrintObject& object, const SupportGenParams& params,
                                          size_t index, SupportGenLayerStorage& storage,
                                          SupportSpinLock& lock) {
    const PrintConfig& print_config = object.print()->config();
    const PrintObjectConfig& config = object.config();
    const ObjectSlicingParams& slicing = object.slicing_parameters();
    const bool independent = print_config.independent_support_layer_height.value;
    const Layer& layer = *object.layers()[index];
    const double bottom = layer.print_z - layer.height;
    double print_z = 0;
    double lower_z = 0;
    double height = 0;
    // Negative means that no separate bridging record is wanted.
    double bridging_z = -1;
    if (index == 0) {
        print_z = slicing.raft_contact_top;
        lower_z = slicing.raft_interface_top;
        height = slicing.raft_contact_layer_height;
    } else if (params.zero_top_gap) {
        print_z = bottom;
        height = object.layers()[index - 1]->height;
        // With no gap the record takes the place of the object layer directly below, so its bottom
        // is the top of the layer two down, or the object's bottom when index is 1.
        lower_z = index == 1 ? slicing.object_bottom_z : object.layers()[index - 2]->print_z;
    } else {
        print_z = bottom - slicing.support_to_object_gap;
        // With independent support heights the height stays 0 here, and the record's bottom
        // therefore equals its top.
        height = independent ? 0. : object.layers()[index - 1]->height;
        lower_z = print_z - height;
        // No room for support under this layer: with a first layer of 0.2 mm, a bottom at 0.3 and
        // a gap of 0.2 put the top at 0.1, so the caller gets null pointers and skips the layer.
        if (print_z < slicing.first_layer_height - contact_epsilon)
            return {};
        const bool raft = slicing.raft_base_layer_count + slicing.raft_interface_layer_count > 1;
        const double min_z = raft ? slicing.raft_contact_top : slicing.first_layer_height;
        bool snapped = false;
        // A top too close to the lowest usable height would leave a layer thinner than the
        // minimum, so it moves onto that height. With min_z 0.2 and a minimum of 0.08, a top at
        // 0.25 becomes 0.2.
        if (print_z < min_z + params.min_support_layer_height) {
            snapped = true;
            print_z = min_z;
            lower_z = raft ? slicing.raft_interface_top : 0.;
            height = raft ? slicing.raft_contact_layer_height : min_z;
        }
        if (config.thick_bridges.value && layer_has_bridges(layer)) {
            double bridging_height = 0;
            for (const RegionLayer* region : layer.layer_regions)
                bridging_height += region->region().average_bridging_height(print_config);
            bridging_height /= double(std::max<size_t>(layer.layer_regions.size(), 1));
            if (!independent)
                bridging_height =
                    std::ceil(bridging_height / config.layer_height.value - contact_epsilon) *
                    config.layer_height.value;
            // A thick bridge is measured down from the layer's top. For a top at 5.0, a bridge of
            // 0.4 and a gap of 0.2 this gives 4.4, while a 0.2 mm layer puts the ordinary contact
            // at 4.6.
            double z = layer.print_z - bridging_height - slicing.support_to_object_gap;
            if (z >= min_z) {
                // A snapped contact already sits at min_z, so this makes both heights equal and
                // the next test then yields no second record.
                if (snapped)
                    z = min_z;
                if (z < print_z - contact_epsilon)
                    bridging_z = z;
            }
        }
    }
    AllocatedContacts out;
    if (bridging_z >= 0) {
        SupportGenLayer& bridging = storage.allocate(lock, SupportGenLayerType::TopContact);
        bridging.supported_layer_index = index;
        bridging.print_z = bridging_z;
        // A record ending at the first layer height reaches down to the bed. Others get the
        // configured layer height, or 0 when support heights are independent.
        if (bridging_z == slicing.first_layer_height) {
            bridging.lower_z = 0;
            bridging.height = slicing.first_layer_height;
        } else {
            bridging.height = independent ? 0. : config.layer_height.value;
            bridging.lower_z = bridging_z - bridging.height;
        }
        out.bridging = &bridging;
    }
    SupportGenLayer& contact = storage.allocate(lock, SupportGenLayerType::TopContact);
    contact.print_z = print_z;
    contact.lower_z = lower_z;
    contact.height = height;
    contact.supported_layer_index = index;
    out.contact = &contact;
    return out;
}

// Fills the areas of a record whose heights are already set. The overhangs must already include
// the enforced part, and the cache must be the one used for the same layer, because its trims
// bound the rasters.
void populate_contact_layer(SupportGenLayer& layer, size_t index, const SupportGenParams& params,
                            const PrintObjectConfig& config, const ContactTrimCache& cache,
                            const Polygons& overhangs, const Polygons& contact_polygons,
                            const Polygons& enforcer_polygons, const Polygons& lower_polygons,
                            float wall_width) {
    const SupportRasterParams raster = contact_raster_params(config, params.base_flow);
    // Reduction applies only when there is a gap, a layer below and a style other than snug.
    // Otherwise the full rasterized contact area becomes the printed polygons.
    const bool reduce = raster.style != smsSnug && index > 0 && !params.zero_top_gap;
    // Built on first use and shared by the overhang and enforcer reductions, so layers that are
    // not reduced avoid the offsets.
    std::optional<Polygons> dense_lower;
    const auto dense_lower_polygons = [&]() -> const Polygons& {
        if (!dense_lower)
            dense_lower = shrink_then_grow(lower_polygons, 0.5f * wall_width, 1.1f * wall_width,
                                           JoinType::Square, 0.);
        return *dense_lower;
    };
    // The reduced area: what the dense lower layer leaves, grown a little,
    // inside the contact area, snapped without closing gaps.
    const auto reduced = [&](const Polygons& source, const Polygons& trim, const Polygons& within) {
        Polygons d = clip_diff(source, dense_lower_polygons());
        if (d.empty())
            return Polygons();
        d = clip_intersect(clip_diff(offset_polygons(d, 0.1f * wall_width), trim), within);
        return SupportRaster(d, trim, raster).extract(raster.slice_expansion, false);
    };

    const SupportRaster contact_raster(contact_polygons, cache.trim_polygons, raster);
    // Must be set before the printed polygons, since the reduced form is clipped to it. The same
    // raster is read twice with different expansions, one for this area and one for the polygons.
    layer.contact_area =
        std::make_unique<Polygons>(contact_raster.extract(raster.propagate_expansion, true));
    layer.polygons = reduce ? reduced(overhangs, cache.trim_polygons, *layer.contact_area)
                            : contact_raster.extract(raster.slice_expansion, true);

    // The raster above used the masked trim and may have lost enforced parts over the object. They
    // are rasterized again with the unmasked trim and added; without an unmasked copy, this step
    // is skipped.
    if (!enforcer_polygons.empty() && !cache.trim_polygons_unmasked.empty() && index > 0) {
        const SupportRaster enforcer_raster(enforcer_polygons, cache.trim_polygons_unmasked,
                                            raster);
        layer.enforced_area =
            std::make_unique<Polygons>(enforcer_raster.extract(raster.propagate_expansion, true));
        const Polygons extra =
            reduce ? reduced(enforcer_polygons, cache.trim_polygons_unmasked, *layer.enforced_area)
                   : enforcer_raster.extract(raster.slice_expansion, true);
        const bool had_area = !layer.polygons.empty();
        layer.polygons.insert(layer.polygons.end(), extra.begin(), extra.end());
        // The two sets can overlap, so they are united. If there was nothing before, the added
        // polygons stand as they are.
        if (had_area)
            layer.polygons = clip_union(layer.polygons);
    }
    layer.overhang_area = std::make_unique<Polygons>(overhangs);
    // Replaces the rasterized area stored above, which in the reduced case has by then served as
    // the clip. The record ends up with the enforced outlines as they were passed in.
    if (!enforcer_polygons.empty())
        layer.enforced_area = std::make_unique<Polygons>(enforcer_polygons);
}

double object_line_width_units(const PrintObject& object) {
    const PrintObjectConfig& config = object.config();
    const ConfigOptionFloatOrPercent& width = config.line_width;
    const double nozzle = entry_of_filament(object.print()->config().nozzle_diameter,
                                            config.support_interface_filament.value);
    // A percentage refers to the nozzle of the support interface filament: 105% of 0.4 mm gives
    // 0.42 mm, or 420000 units.
    return (width.percent ? width.value * nozzle / 100. : width.value) / 1e-6;
}

} // namespace

// The result keeps a pointer to buildplate_covered, so that vector must outlive the masks.
SupportMasks make_support_masks(const PrintObject& object,
                                const std::vector<Polygons>& buildplate_covered) {
    SupportMasks masks;
    masks.buildplate_covered = &buildplate_covered;
    const auto collect = [&](ModelVolumeType type, PaintState state) {
        std::vector<Polygons> mask = object.slice_volumes_of_type(type);
        // Painted facets are added to the same per-layer list as the modifier volumes, so later
        // steps don't distinguish the two sources.
        object.project_painted_facets(state, mask);
        // A list with nothing in it is dropped whole, so has_entry fails on its size check.
        if (std::all_of(mask.begin(), mask.end(), [](const Polygons& p) { return p.empty(); }))
            mask.clear();
        return mask;
    };
    masks.enforcer_masks = collect(ModelVolumeType::SUPPORT_ENFORCER, PaintState::Enforcer);
    masks.blocker_masks = collect(ModelVolumeType::SUPPORT_BLOCKER, PaintState::Blocker);
    return masks;
}

// Reduces the list to records far enough apart to print. Absorbed records leave the list, but the
// storage that allocated them is not touched here.
void merge_close_contact_layers(const ObjectSlicingParams& slicing, double min_support_layer_height,
                                SupportGenLayerPtrs& top_contacts) {
    std::sort(
        top_contacts.begin(), top_contacts.end(),
        [](const SupportGenLayer* a, const SupportGenLayer* b) { return a->print_z < b->print_z; });
    if (top_contacts.empty())
        return;
    SupportGenLayerPtrs kept;
    size_t n = 0;
    // Counts the records too close to the first layer to stand alone. With a first layer of 0.2 mm
    // and a minimum of 0.08 mm, a top at 0.27 is counted and one at 0.28 is not.
    while (n < top_contacts.size() && top_contacts[n]->print_z < slicing.first_layer_height +
                                                                     min_support_layer_height -
                                                                     contact_epsilon)
        ++n;
    if (n >= 1) {
        SupportGenLayer& first = *top_contacts[0];
        for (size_t k = 1; k < n; ++k)
            first.absorb(*top_contacts[k]);
        // The merged record becomes a full first layer from the bed up, whatever heights its
        // members had.
        first.print_z = first.height = slicing.first_layer_height;
        first.lower_z = 0;
        kept.push_back(&first);
    }
    for (size_t i = n; i < top_contacts.size();) {
        SupportGenLayer& current = *top_contacts[i];
        // The limit is fixed by the lowest record of the group and does not move as others join.
        // With a minimum of 0.08, tops at 1.00, 1.05 and 1.10 give two groups, because 1.10 lies
        // past 1.0801.
        const double limit = current.print_z + min_support_layer_height + contact_epsilon;
        size_t j = i + 1;
        for (; j < top_contacts.size() && top_contacts[j]->print_z < limit; ++j)
            current.absorb(*top_contacts[j]);
        kept.push_back(&current);
        i = j;
    }
    top_contacts = std::move(kept);
}

// Returns pointers to records allocated in the given storage, in order of rising height. The list
// is empty for tree supports and after a cancellation.
SupportGenLayerPtrs top_contact_layers(PrintObject& object, const SupportGenParams& params,
                                       const std::vector<Polygons>& buildplate_covered,
                                       SupportGenLayerStorage& storage) {
    const PrintObjectConfig& config = object.config();
    const PrintConfig& print_config = object.print()->config();
    const Print& print = *object.print();
    if (config.enable_support.value && support_type_is_tree(config.support_type.value))
        return {};
    const SupportMasks masks = make_support_masks(object, buildplate_covered);
    SupportSpinLock lock;
    scrivo::KVLog::Instance().debug(
        "PrintObjectSupportMaterial::top_contact_layers() in parallel - start");

    const LayerPtrs& layers = object.layers();
    // With support off and no enforced layers, only index 0 is considered, which can still produce
    // the raft contact.
    const size_t count = config.enable_support.value || config.enforce_support_layers.value != 0
                             ? layers.size()
                             : std::min<size_t>(1, layers.size());
    // Index 0 has no object layer below it, so it takes part only when a raft carries it.
    const size_t first = object.slicing_parameters().has_raft() ? 0 : 1;
    const auto lower_polygons_of = [&](size_t i) {
        return i == 0 ? Polygons() : expolygons_to_polygons(layers[i - 1]->sliced_polygons);
    };
    std::vector<ExPolygons> overhangs(count);
    // The upper bound is raised to at least first, because count can be smaller than first and the
    // range must not end before it begins.
    tbb::parallel_for(tbb::blocked_range<size_t>(first, std::max(first, count)),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t i = range.begin(); i < range.end(); ++i) {
                              overhangs[i] = detect_layer_overhangs(
                                  *layers[i], i, lower_polygons_of(i), print_config, config, masks);
                              if (print.canceled())
                                  return;
                          }
                      });
    // A cancelled body leaves only its own chunk, so the flag is read again here before the
    // half-filled list is used.
    if (print.canceled())
        return {};
    const double line_width = object_line_width_units(object);
    if (is_auto_support_type(config.support_type.value))
        propagate_sharp_tails(object, first, line_width, overhangs);
    if (print.canceled())
        return {};
    if (config.support_remove_small_overhang.value)
        remove_small_overhangs(object, first, line_width, overhangs);
    if (print.canceled())
        return {};

    // Each layer writes its own two slots, so the records keep layer order
    // whatever order the lock hands out their storage in.
    SupportGenLayerPtrs slots(2 * count, nullptr);
    tbb::parallel_for(
        tbb::blocked_range<size_t>(first, std::max(first, count)),
        [&](const tbb::blocked_range<size_t>& range) {
            for (size_t i = range.begin(); i < range.end(); ++i) {
                if (print.canceled())
                    return;
                Polygons overhang = expolygons_to_polygons(overhangs[i]);
                const Polygons lower = lower_polygons_of(i);
                // One cache per layer, and so per thread. The area step fills it, and the populate
                // step reuses its trims.
                ContactTrimCache cache;
                const LayerContactAreas areas = contact_areas_for_layer(
                    *layers[i], i, overhang, lower, config, masks, cache, params.xy_gap);
                // Tested after the enforced parts were appended. A layer whose contact area was
                // trimmed away entirely still gets a record as long as it has overhangs.
                if (areas.contact_area.empty() && overhang.empty())
                    continue;
                const AllocatedContacts made =
                    allocate_contact_layers(object, params, i, storage, lock);
                if (made.contact == nullptr)
                    continue;
                populate_contact_layer(*made.contact, i, params, config, cache, overhang,
                                       areas.contact_area, areas.enforced_area, lower,
                                       float(areas.min_wall_width));
                slots[2 * i] = made.contact;
                if (made.bridging != nullptr) {
                    SupportGenLayer& bridging = *made.bridging;
                    // The areas are copied rather than shared: each record owns its own, and the
                    // merge may fold the two into different neighbours. The contact and overhang
                    // areas are set by now; the enforced one can be null.
                    bridging.polygons = made.contact->polygons;
                    bridging.contact_area = std::make_unique<Polygons>(*made.contact->contact_area);
                    bridging.overhang_area =
                        std::make_unique<Polygons>(*made.contact->overhang_area);
                    if (made.contact->enforced_area)
                        bridging.enforced_area =
                            std::make_unique<Polygons>(*made.contact->enforced_area);
                    slots[2 * i + 1] = &bridging;
                }
            }
        });
    if (print.canceled())
        return {};
    // Skipped layers leave null slots, which must go first because the sort in the merge
    // dereferences each pointer.
    std::erase(slots, nullptr);
    merge_close_contact_layers(object.slicing_parameters(), params.min_support_layer_height, slots);
    scrivo::KVLog::Instance().debug(
        "PrintObjectSupportMaterial::top_contact_layers() in parallel - end");
    return slots;
}

} // namespace Plyvex
