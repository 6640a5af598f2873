/*
 * Gathers the fill surfaces of a layer into groups that can be filled with one set of parameters.
 * Each surface first gets a key built from its type and its region's settings; equal keys then
 * fall into one group, later groups are trimmed to give way to earlier ones, and narrow internal
 * solid areas are split off last. FillGroupParams::operator< ties this together: it decides which
 * keys are equal, where a surface finds its group and which group claims shared ground first.
 * Keyed surfaces point into the layer, so its surface lists must stay unchanged until grouping is
 * done.
 */
#include "engine/fill/FillGroups.hpp"

#include "engine/fill/Fill.hpp"
#include "engine/fill/NarrowSolidFill.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"

#include <algorithm>
#include <numbers>
#include <optional>
#include <tuple>

namespace Plyvex {

namespace {

constexpr double degrees_to_radians = std::numbers::pi / 180.;

// Bottom and bridge surfaces take the internal solid flow; only top surfaces have a role of their
// own. In key_of the result picks both the extruder and the flow.
LineRole flow_role_of(SurfaceType type) {
    switch (type) {
    case SurfaceType::Top:
        return LineRole::TopSurface;
    case SurfaceType::Bottom:
    case SurfaceType::BottomBridge:
    case SurfaceType::InternalSolid:
    case SurfaceType::InternalBridge:
        return LineRole::InternalSolidInfill;
    default:
        return LineRole::SparseInfill;
    }
}

// The value in mm, or its percentage of base.
double mm_or_percent_of(const ConfigOptionFloatOrPercent& option, double base) {
    return option.percent ? option.value * 0.01 * base : option.value;
}

// The key of one fill surface, or none when it is not filled at all.
std::optional<FillGroupParams> key_of(const Layer& layer, const RegionLayer& region_layer,
                                      const Surface& surface) {
    const SurfaceType type = surface.surface_type;
    if (type == SurfaceType::InternalVoid)
        return std::nullopt;
    const PrintRegion& region = region_layer.region();
    const PrintRegionConfig& config = region.config();
    const PrintObject& object = *layer.object;
    const LineRole flow_role = flow_role_of(type);
    const bool solid = surface_type_is_solid(type);
    // On layer 0 nothing counts as a bridge, so a BottomBridge surface there gets the bottom
    // surface pattern and role.
    const bool is_bridge = layer.layer_id > 0 && surface.is_bridge();

    FillGroupParams key;
    key.extruder = region.extruder(flow_role);
    // These sparse values hold unless the surface is solid, which overrides both below.
    key.pattern = config.sparse_infill_pattern.value;
    key.density = float(config.sparse_infill_density.value);
    if (solid) {
        key.density = 100.f;
        // The order of these tests matters: a bridging surface must be caught before its plain
        // type is, so that its pattern is derived from the top one, monotonic for either monotonic
        // choice and zigzag otherwise.
        const InfillPattern top = config.top_surface_pattern.value;
        if (type == SurfaceType::InternalSolid)
            key.pattern = config.internal_solid_infill_pattern.value;
        else if (type == SurfaceType::InternalBridge || is_bridge)
            key.pattern = top == ipMonotonic || top == ipMonotonicLine ? ipMonotonic : ipZigZag;
        else if (type == SurfaceType::Top)
            key.pattern = top;
        else
            key.pattern = config.bottom_surface_pattern.value;
    } else if (key.density <= 0) {
        // Only sparse surfaces can be dropped for zero density; solid ones were set to 100 above.
        return std::nullopt;
    }

    if (is_bridge)
        key.role = type == SurfaceType::BottomBridge ? ExtrusionRole::Bridge
                                                     : ExtrusionRole::InternalBridge;
    else if (type == SurfaceType::Top)
        key.role = ExtrusionRole::TopSurface;
    else if (type == SurfaceType::Bottom || type == SurfaceType::BottomBridge)
        key.role = ExtrusionRole::BottomSurface;
    else if (type == SurfaceType::InternalSolid || type == SurfaceType::InternalBridge)
        key.role = ExtrusionRole::InternalSolidInfill;
    else
        key.role = ExtrusionRole::SparseInfill;

    key.bridge_angle = float(surface.bridge_angle);
    key.angle = float(config.infill_direction.value * degrees_to_radians);
    // The pattern must be settled by now, since it may ask for bridge flow even on a surface that
    // is no bridge.
    key.bridge = is_bridge || Fill::pattern_uses_bridge_flow(key.pattern);
    if (key.bridge) {
        const bool thick = type == SurfaceType::BottomBridge ? object.config().thick_bridges.value
                           : type == SurfaceType::InternalBridge
                               ? object.config().thick_internal_bridges.value
                               : false;
        key.flow = region_layer.flow_for_bridge(flow_role, thick);
    } else {
        // A thickness of -1 means the surface has none of its own and takes the layer's height.
        key.flow = region_layer.flow(flow_role,
                                     surface.thickness == -1 ? layer.height : surface.thickness);
    }

    if (solid || key.bridge) {
        // Solid and bridging keys keep the default anchor lengths of 1000 mm; only the sparse
        // branch reads them from the settings.
        key.spacing = key.flow.spacing();
    } else {
        // Sparse infill keeps one spacing on every layer, whatever its height.
        key.spacing =
            region.flow(object, LineRole::SparseInfill, object.config().layer_height.value, false)
                .spacing();
        key.anchor_length = float(mm_or_percent_of(config.infill_anchor, key.spacing));
        key.anchor_length_max = float(mm_or_percent_of(config.infill_anchor_max, key.spacing));
        // The maximum wins: with a spacing of 0.45, an anchor of 400 percent is 1.8 mm, and a
        // maximum of 1 mm cuts it to 1.
        key.anchor_length = std::min(key.anchor_length, key.anchor_length_max);
    }
    return key;
}

// Groups are trimmed in key order: bridges claim their area first. The safety
// offset grows each outline on its own, so what the earlier groups claimed is
// kept grown, and only the outlines claimed since the last trim are grown.
void trim_groups(std::vector<FillGroup>& groups) {
    // Holds outlines already grown, while newly_claimed holds those waiting until a later group
    // has to be trimmed.
    ops::Paths claimed;
    Polygons newly_claimed;
    bool any_claimed = false;
    for (size_t g = 0; g < groups.size(); ++g) {
        FillGroup& group = groups[g];
        if (group.areas.empty())
            continue;
        // A single area with nothing claimed before it has nothing to merge with or give way to,
        // so it is at most recorded in the other branch.
        if (group.areas.size() > 1 || any_claimed) {
            Polygons polygons = expolygons_to_polygons(group.areas);
            if (!any_claimed) {
                // With nothing claimed yet, the small growth lets the group's own touching areas
                // merge into one.
                group.areas = offset_to_expolygons(polygons, ops::safety_offset_delta);
            } else {
                ops::Paths grown = ops::safety_offset(ops::path_source(newly_claimed));
                ops::append_paths_moving(claimed, grown);
                newly_claimed.clear();
                // Clipping may leave nothing. The group then stays in the list without areas,
                // which keeps params.index equal to its position.
                group.areas = clip_diff_expolygons(polygons, claimed);
            }
            any_claimed = any_claimed || !polygons.empty();
            // The outlines are recorded as they were before trimming; the part cut off was claimed
            // already, so the claimed total is the same.
            newly_claimed.insert(newly_claimed.end(), std::make_move_iterator(polygons.begin()),
                                 std::make_move_iterator(polygons.end()));
        } else if (g + 1 < groups.size()) {
            // Recorded only if another group follows, because nothing else reads it.
            Polygons polygons = expolygons_to_polygons(group.areas);
            any_claimed = any_claimed || !polygons.empty();
            newly_claimed.insert(newly_claimed.end(), std::make_move_iterator(polygons.begin()),
                                 std::make_move_iterator(polygons.end()));
        }
    }
}

// Narrow internal solid areas go to a concentric group of their own.
void split_narrow_groups(uint64_t layer_id, std::vector<FillGroup>& groups) {
    // Groups appended below are already concentric and must not be split again, so the count is
    // taken up front.
    const size_t count = groups.size();
    for (size_t g = 0; g < count; ++g) {
        if (groups[g].surface.surface_type != SurfaceType::InternalSolid)
            continue;
        ExPolygons normal, narrow;
        split_narrow_solid_fill(layer_id, groups[g], normal, narrow);
        if (narrow.empty())
            continue;
        // A group that is narrow throughout just changes its pattern; no second group is needed.
        if (normal.empty()) {
            groups[g].params.pattern = ipConcentricInternal;
            continue;
        }
        FillGroup added;
        added.params = groups[g].params;
        added.params.pattern = ipConcentricInternal;
        added.region_id = groups[g].region_id;
        // Only type and thickness are carried over from the source surface; the other attributes
        // stay as a new FillGroup has them.
        added.surface.surface_type = SurfaceType::InternalSolid;
        added.surface.thickness = groups[g].surface.thickness;
        added.region_ids = groups[g].region_ids;
        added.no_overlap_areas = groups[g].no_overlap_areas;
        added.areas = std::move(narrow);
        groups[g].areas = std::move(normal);
        groups.push_back(std::move(added));
    }
}

} // namespace

bool surface_type_is_solid(SurfaceType type) {
    switch (type) {
    case SurfaceType::Top:
    case SurfaceType::Bottom:
    case SurfaceType::BottomBridge:
    case SurfaceType::InternalSolid:
    case SurfaceType::InternalBridge:
        return true;
    default:
        return false;
    }
}

// Floats are compared exactly, so surfaces share a group only when their values are equal without
// tolerance. Bridge angles of 1.5, 0 and -1 sort in that order, which puts surfaces without an
// angle last. A new field that affects filling has to be added to both tuples, or surfaces that
// differ in it would be merged.
bool FillGroupParams::operator<(const FillGroupParams& rhs) const {
    if (bridge_angle != rhs.bridge_angle)
        return bridge_angle > rhs.bridge_angle;
    return std::make_tuple(extruder, uint32_t(pattern), spacing, overlap, angle, density,
                           anchor_length, anchor_length_max, flow.width(), flow.height(),
                           flow.nozzle_diameter(), bridge, uint8_t(role)) <
           std::make_tuple(rhs.extruder, uint32_t(rhs.pattern), rhs.spacing, rhs.overlap, rhs.angle,
                           rhs.density, rhs.anchor_length, rhs.anchor_length_max, rhs.flow.width(),
                           rhs.flow.height(), rhs.flow.nozzle_diameter(), rhs.bridge,
                           uint8_t(rhs.role));
}

std::vector<KeyedSurface> keyed_fill_surfaces(const Layer& layer) {
    std::vector<KeyedSurface> keyed;
    for (size_t r = 0; r < layer.layer_regions.size(); ++r) {
        const RegionLayer& region_layer = *layer.layer_regions[r];
        // Surfaces without a key, which are voids and sparse areas of zero density, are left out
        // here and never reach a group.
        for (const Surface& surface : region_layer.fill_surfaces.surfaces)
            if (std::optional<FillGroupParams> key = key_of(layer, region_layer, surface))
                keyed.push_back({r, &surface, *key});
    }
    return keyed;
}

std::vector<FillGroup> group_fill_surfaces(const Layer& layer,
                                           const std::vector<KeyedSurface>& keyed) {
    std::vector<FillGroupParams> keys;
    keys.reserve(keyed.size());
    for (const KeyedSurface& k : keyed)
        keys.push_back(k.params);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const FillGroupParams& a, const FillGroupParams& b) {
                               // Equality is defined through operator< so that it agrees with the
                               // sort above and the binary search below; index plays no part.
                               return !(a < b) && !(b < a);
                           }),
               keys.end());

    std::vector<FillGroup> groups(keys.size());
    for (size_t g = 0; g < keys.size(); ++g) {
        groups[g].params = keys[g];
        groups[g].params.index = g;
    }
    for (const KeyedSurface& k : keyed) {
        // Each surface's key is in the sorted list, so the search lands on its exact match, and
        // keys and groups share positions.
        FillGroup& group =
            groups[size_t(std::lower_bound(keys.begin(), keys.end(), k.params) - keys.begin())];
        const ExPolygons& no_overlap = layer.layer_regions[k.region]->fill_no_overlap_expolygons;
        group.areas.push_back(k.surface->expolygon);
        if (group.region_id == FillGroup::no_region) {
            group.region_id = k.region;
            // The attributes come from the first surface in the order given; the outline is left
            // empty because areas holds it.
            group.surface = Surface(*k.surface, ExPolygon());
            group.region_ids.push_back(k.region);
            group.no_overlap_areas = no_overlap;
        } else if (std::find(group.region_ids.begin(), group.region_ids.end(), k.region) ==
                   group.region_ids.end()) {
            // A region's no-overlap areas are merged once, at its first surface; its later
            // surfaces in the group add only their outline.
            group.region_ids.push_back(k.region);
            group.no_overlap_areas = clip_union_expolygons(group.no_overlap_areas, no_overlap);
        }
    }

    // Trimming needs the areas of all groups complete, since a group is cut by those before it.
    trim_groups(groups);
    return groups;
}

void split_narrow_solid_groups(const Layer& layer, std::vector<FillGroup>& groups) {
    if (layer.object->config().detect_narrow_internal_solid_infill.value)
        split_narrow_groups(layer.layer_id, groups);
}

std::vector<FillGroup> collect_fill_groups(const Layer& layer) {
    std::vector<FillGroup> groups = group_fill_surfaces(layer, keyed_fill_surfaces(layer));
    // Splitting comes after trimming, so that narrowness is judged on the area a group really
    // keeps.
    split_narrow_solid_groups(layer, groups);
    return groups;
}

} // namespace Plyvex
