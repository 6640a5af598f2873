/*
 * Holds a layer's region layers and derives from their slices the ordered islands, the merged
 * outline and the walls. Raw slices can be saved and put back, so that a pass which changes the
 * slices can start again from the same areas. For the walls, build_perimeters groups regions with
 * equal wall settings: a lone region is walled from its own slices, while a group is merged,
 * walled by one member and its infill area shared out again.
 */
#include "engine/print/Layer.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "engine/utils/LogLine.hpp"

#include <cstdio>
#include <map>

namespace Plyvex {

namespace {

// The wall settings in which two regions must agree to be walled together.
// The two wall widths compare by their text, so a width in mm never equals
// one given as a percentage; the overlap compares its value.
bool same_wall_settings(const PrintRegionConfig& a, const PrintRegionConfig& b) {
    // A group is walled by a single member, so a wall setting missing from this list would
    // silently follow that member's value for the whole group. Infill density is not compared;
    // make_group_perimeters uses it to choose the member.
    return a.wall_filament == b.wall_filament && a.wall_loops == b.wall_loops &&
           a.inner_wall_speed == b.inner_wall_speed && a.outer_wall_speed == b.outer_wall_speed &&
           a.small_perimeter_speed == b.small_perimeter_speed &&
           a.gap_infill_speed == b.gap_infill_speed &&
           a.filter_out_gap_fill == b.filter_out_gap_fill &&
           a.detect_overhang_wall == b.detect_overhang_wall &&
           a.overhang_reverse == b.overhang_reverse &&
           a.overhang_reverse_threshold == b.overhang_reverse_threshold &&
           a.wall_direction == b.wall_direction &&
           a.inner_wall_line_width.serialize() == b.inner_wall_line_width.serialize() &&
           a.outer_wall_line_width.serialize() == b.outer_wall_line_width.serialize() &&
           a.detect_thin_wall == b.detect_thin_wall &&
           a.infill_wall_overlap.value == b.infill_wall_overlap.value &&
           a.fuzzy_skin == b.fuzzy_skin && a.fuzzy_skin_thickness == b.fuzzy_skin_thickness &&
           a.fuzzy_skin_point_distance == b.fuzzy_skin_point_distance &&
           a.fuzzy_skin_first_layer == b.fuzzy_skin_first_layer &&
           a.seam_slope_type == b.seam_slope_type &&
           a.seam_slope_conditional == b.seam_slope_conditional &&
           a.scarf_angle_threshold == b.scarf_angle_threshold &&
           a.scarf_overhang_threshold == b.scarf_overhang_threshold &&
           a.scarf_joint_speed == b.scarf_joint_speed &&
           a.scarf_joint_flow_ratio == b.scarf_joint_flow_ratio &&
           a.seam_slope_start_height == b.seam_slope_start_height &&
           a.seam_slope_entire_loop == b.seam_slope_entire_loop &&
           a.seam_slope_min_length == b.seam_slope_min_length &&
           a.seam_slope_steps == b.seam_slope_steps &&
           a.seam_slope_inner_walls == b.seam_slope_inner_walls;
}

// Removes only the extrusions; slices and fill surfaces stay as they are.
void clear_extrusions(RegionLayer& region_layer) {
    region_layer.perimeters.clear();
    region_layer.fills.clear();
    region_layer.thin_fills.clear();
}

// A region prints nothing without shells, infill and walls.
bool prints_nothing(const PrintRegionConfig& config) {
    // All four must be absent: a region with a single wall loop and nothing else still counts as
    // printing.
    return config.bottom_shell_layers.value <= 0 && config.top_shell_layers.value <= 0 &&
           !(config.sparse_infill_density.value > 0) && config.wall_loops.value <= 0;
}

// Walls a group of region layers with equal wall settings from their merged
// slices; each member receives its own share of the infill area.
void make_group_perimeters(const RegionLayerPtrs& group) {
    // Slices merged per extra wall count, each set with the attributes of
    // the first surface gathered for it.
    std::map<uint16_t, std::vector<const Surface*>> by_extra_walls;
    for (const RegionLayer* member : group)
        for (const Surface& s : member->slices.surfaces)
            by_extra_walls[s.extra_perimeters].push_back(&s);
    // A merged surface carries one extra wall count, so only slices with equal counts are joined.
    // Growing them by 10 units closes the seams between touching regions.
    SurfaceSet merged;
    for (const auto& [extra, surfaces] : by_extra_walls)
        merged.append_expolygons(offset_to_expolygons(surfaces, 10.f), *surfaces.front());

    // The densest infill decides, and the earlier member wins a tie: with densities 15, 40 and 40
    // the second one makes the walls. The other members end up without walls of their own.
    RegionLayer* walling = group.front();
    for (RegionLayer* member : group)
        if (member->region().config().sparse_infill_density.value >
            walling->region().config().sparse_infill_density.value)
            walling = member;
    SurfaceSet fill_surfaces;
    ExPolygons fill_no_overlap;
    walling->make_perimeters(merged, fill_surfaces, fill_no_overlap);

    // The attributes of the first fill surface are copied to every member below, so there must be
    // at least one.
    if (fill_surfaces.surfaces.empty())
        return;
    for (RegionLayer* member : group) {
        // The area inside the shared walls is cut back to each member's own slices, so each region
        // fills its part with its own infill settings. fill_surfaces takes a copy because
        // fill_expolygons keeps the same areas.
        member->fill_expolygons =
            clip_intersect_expolygons(fill_surfaces.surfaces, member->slices.surfaces);
        member->fill_surfaces.surfaces.clear();
        member->fill_surfaces.append_expolygons(ExPolygons(member->fill_expolygons),
                                                fill_surfaces.surfaces.front());
        member->fill_no_overlap_expolygons =
            clip_intersect_expolygons(member->slices.surfaces, fill_no_overlap);
    }
}

} // namespace

// The layer owns the region layers that add_region allocates; the print regions they refer to are
// not deleted here.
Layer::~Layer() {
    for (RegionLayer* region_layer : layer_regions)
        delete region_layer;
}

// Looks at walls and fills only; thin_fills alone do not count.
bool Layer::has_extrusions() const {
    for (const RegionLayer* region_layer : layer_regions)
        if (!region_layer->perimeters.entities.empty() || !region_layer->fills.entities.empty())
            return true;
    return false;
}

// Other passes find a region's layer by its index in layer_regions, so regions must be added in
// index order. The returned pointer stays owned by the layer.
RegionLayer* Layer::add_region(const PrintRegion* region) {
    layer_regions.push_back(new RegionLayer(this, region));
    return layer_regions.back();
}

// Saves areas only. Surface types and other attributes are lost, and restore_raw_region_slices
// brings everything back as Internal.
void Layer::keep_raw_region_slices() {
    for (RegionLayer* region_layer : layer_regions)
        region_layer->raw_slices = region_layer->slices.to_expolygons();
}

// Needs an earlier keep_raw_region_slices: with no raw slices stored, the region ends up with no
// slices at all.
void Layer::restore_raw_region_slices() {
    for (RegionLayer* region_layer : layer_regions) {
        region_layer->slices.surfaces.clear();
        surfaces_append(region_layer->slices.surfaces, region_layer->raw_slices,
                        SurfaceType::Internal);
    }
}

bool Layer::has_no_slices() const {
    for (const RegionLayer* region_layer : layer_regions)
        if (region_layer && !region_layer->slices.surfaces.empty())
            return false;
    return true;
}

// The slices of a single region are taken as they are. With several regions, all outlines are
// grown by 10 units so that slices touching across a region border become one island.
void Layer::build_islands() {
    ExPolygons islands;
    if (layer_regions.size() == 1) {
        islands = layer_regions.front()->slices.to_expolygons();
    } else {
        Polygons outlines;
        for (const RegionLayer* region_layer : layer_regions)
            for (const Surface& s : region_layer->slices.surfaces) {
                outlines.push_back(s.expolygon.contour);
                outlines.insert(outlines.end(), s.expolygon.holes.begin(), s.expolygon.holes.end());
            }
        islands = offset_to_expolygons(outlines, 10.f);
    }
    Points starts;
    starts.reserve(islands.size());
    // An island without contour points still adds a point, so that the indices from the chaining
    // match `islands`.
    for (const ExPolygon& island : islands)
        starts.push_back(island.contour.points.empty() ? Point() : island.contour.points.front());
    ExPolygons ordered;
    ordered.reserve(islands.size());
    // Each island is moved out, which relies on the chaining naming every index once.
    for (size_t i : order_points_by_chaining(starts))
        ordered.push_back(std::move(islands[i]));
    sliced_polygons = std::move(ordered);
}

ExPolygons Layer::union_of_region_slices(float offset) const {
    // A zero offset still grows a hair so that touching slices merge.
    const bool exact = offset == 0;
    // The exact case shrinks the union by the same 1e-4 afterwards, so its outline returns to its
    // place while the closed seams stay closed. A real offset is left in the result.
    const float delta = exact ? 1e-4f : offset;
    Polygons grown;
    for (const RegionLayer* region_layer : layer_regions) {
        if (prints_nothing(region_layer->region().config()))
            continue;
        Polygons more = offset_polygons(region_layer->slices.surfaces, delta);
        grown.insert(grown.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    ExPolygons out = clip_union_expolygons(grown, ops::FillRule::NonZero);
    if (exact)
        out = offset_to_expolygons(out, -1e-4f);
    return out;
}

// Walls every region layer with slices exactly once. If regions 0 and 2 have equal wall settings
// and region 1 differs, the first pass walls 0 and 2 together, the second walls 1 alone and the
// third finds 2 done. Comparing with the first member is enough, because equal settings are equal
// for all.
void Layer::build_perimeters() {
    log_line_printf("Generating perimeters for layer %zu", layer_id);
    std::vector<bool> done(layer_regions.size(), false);
    for (size_t i = 0; i < layer_regions.size(); ++i) {
        RegionLayer& first = *layer_regions[i];
        // Walls and fills of an earlier run would otherwise remain on a region that no longer has
        // slices here.
        if (first.slices.surfaces.empty()) {
            clear_extrusions(first);
            continue;
        }
        if (done[i])
            continue;
        log_line_printf("Generating perimeters for layer %zu, region %zu", layer_id, i);
        done[i] = true;
        RegionLayerPtrs group{&first};
        for (size_t j = i + 1; j < layer_regions.size(); ++j) {
            RegionLayer& other = *layer_regions[j];
            if (done[j] || other.slices.surfaces.empty() ||
                !same_wall_settings(first.region().config(), other.region().config()))
                continue;
            // Only one member receives the group's walls, so old ones must go from all the others
            // as well.
            clear_extrusions(other);
            group.push_back(&other);
            done[j] = true;
        }
        // A lone region needs no merging or sharing out: its slices go in directly, and
        // fill_expolygons is taken from the fill surfaces that come back, so both describe the
        // same area.
        if (group.size() == 1) {
            first.fill_surfaces.surfaces.clear();
            first.make_perimeters(first.slices, first.fill_surfaces,
                                  first.fill_no_overlap_expolygons);
            first.fill_expolygons = first.fill_surfaces.to_expolygons();
        } else {
            // The first member may not be the one that walls the group: its
            // walls of an earlier run must not stay beside the new ones.
            clear_extrusions(first);
            make_group_perimeters(group);
        }
    }
    log_line_printf("Generating perimeters for layer %zu - Done", layer_id);
}

// Covers the slices only, not extrusions; without region layers the box stays as constructed.
BoundingBox region_layers_bounding_box(const RegionLayerPtrs& region_layers) {
    BoundingBox box;
    for (const RegionLayer* region_layer : region_layers)
        box.include(extents_of_surfaces(region_layer->slices.surfaces));
    return box;
}

} // namespace Plyvex
