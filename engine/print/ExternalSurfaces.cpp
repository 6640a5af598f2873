/*
 * Empties a region layer's fill surfaces into solid and sparse infill, lets the bridges, then the
 * bottoms, then the tops grow into that infill, and refills the list with the results. Each growth
 * is cut out of the infill before the next kind starts, so the order decides who gets contested
 * ground. Bridges go through grow_and_merge_surfaces() when the configuration fixes their angle
 * and through grow_bridges_with_direction() when it has to be found. Lengths are in scaled units
 * of 1e-6 mm, the angles of surfaces in radians.
 */
#include "engine/print/ExternalSurfaces.hpp"

#include "engine/geometry/BridgeDirection.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/utils/LogLine.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace Plyvex {

namespace {

constexpr float growth_step = 100000.f;
constexpr uint64_t max_growth_steps = 5;
// About 0.375: a solid infill spacing of 0.4 mm gives a closing radius of 0.15 mm, which fills
// gaps up to about 0.3 mm wide.
constexpr float closing_factor = 0.55f * 0.65f * 1.05f;

Surface plain_surface(SurfaceType type, double thickness, double bridge_angle) {
    Surface s(type, ExPolygon());
    s.thickness = thickness;
    s.bridge_angle = bridge_angle;
    return s;
}

// Closing by +r, -r with miter joins.
ExPolygons closed(const Polygons& polygons, float radius) {
    return grow_then_shrink_expolygons(polygons, radius, radius, JoinType::Miter, 3.0);
}

BoundingBox box_of(const ExPolygon& e) {
    return BoundingBox(e.contour.points);
}

// Records are numbered as the bridges were, so the `src_id` of a wave or growth finds its record.
// `group` links to a lower index of the same group, or to the record itself at the root, so
// root_of() comes to an end. `first_growth` equals the growth count when the bridge did not grow.
struct BridgeRecord {
    ExPolygon expolygon;
    uint32_t group;
    size_t first_growth;
    double angle = -1;
};

uint32_t root_of(const std::vector<BridgeRecord>& bridges, uint32_t i) {
    while (bridges[i].group != i)
        i = bridges[i].group;
    return i;
}

Polylines closed_outlines(const ExPolygon& region) {
    Polylines out;
    for (const Polygon& ring : expolygon_to_polygons(region)) {
        if (ring.points.empty())
            continue;
        Polyline line;
        line.points = ring.points;
        // Repeats the first point so that the edge back to it is part of the line and is not lost
        // in the later clipping.
        line.points.push_back(ring.points.front());
        out.push_back(std::move(line));
    }
    return out;
}

} // namespace

ExPolygons extract_expolygons_of_types(Surfaces& surfaces, std::initializer_list<SurfaceType> types,
                                       double& thickness) {
    ExPolygons out;
    for (Surface& s : surfaces) {
        if (std::find(types.begin(), types.end(), s.surface_type) == types.end())
            continue;
        out.push_back(std::move(s.expolygon));
        s.expolygon = ExPolygon();
        thickness = s.thickness;
    }
    return out;
}

void append_surfaces_moved(Surfaces& destination, Surfaces&& source) {
    if (destination.empty()) {
        destination = std::move(source);
    } else {
        destination.insert(destination.end(), std::make_move_iterator(source.begin()),
                           std::make_move_iterator(source.end()));
    }
    source.clear();
}

Surfaces grow_and_merge_surfaces(Surfaces& surfaces, SurfaceType type, ExPolygons& solid,
                                 const GrowthParams& solid_plan, ExPolygons& sparse,
                                 const GrowthParams& sparse_plan, float closing_radius,
                                 double bridge_angle) {
    double ignored = 0;
    ExPolygons sources = extract_expolygons_of_types(surfaces, {type}, ignored);
    if (sources.empty())
        return {};
    std::vector<RegionGrowth> growth = grow_regions(sources, solid, solid_plan);
    const bool grew_in_solid = !growth.empty();
    std::vector<RegionGrowth> sparse_growth = grow_regions(sources, sparse, sparse_plan);
    const bool grew_in_sparse = !sparse_growth.empty();
    for (RegionGrowth& g : sparse_growth) {
        // Puts the regions of both infills into one numbering: with 3 solid regions, sparse region
        // 0 becomes 3. `solid` must still have its original length here.
        g.boundary_id += uint32_t(solid.size());
        growth.push_back(std::move(g));
    }
    const ExPolygons merged =
        closed(expolygons_to_polygons(merge_growth_into_sources(sources, growth)), closing_radius);
    // Cuts with the closed areas, so gaps filled by the closing leave the infill too. An infill
    // that nothing grew into is left as it was.
    if (grew_in_solid)
        solid = clip_diff_expolygons(solid, merged);
    if (grew_in_sparse)
        sparse = clip_diff_expolygons(sparse, merged);
    Surfaces out;
    out.reserve(merged.size());
    const Surface model = plain_surface(type, -1, bridge_angle);
    for (const ExPolygon& e : merged)
        out.emplace_back(model, e);
    return out;
}

Surfaces grow_bridges_with_direction(Surfaces& surfaces, ExPolygons& solid,
                                     const GrowthParams& solid_plan, ExPolygons& sparse,
                                     const GrowthParams& sparse_plan, float closing_radius) {
    double ignored = 0;
    ExPolygons bridges =
        extract_expolygons_of_types(surfaces, {SurfaceType::BottomBridge}, ignored);
    if (bridges.empty())
        return {};
    // The waves are kept after the growth, since they tell which infill regions each bridge
    // touches; those regions are its anchors.
    std::vector<WavePath> waves =
        solid_plan.empty() ? std::vector<WavePath>()
                           : trace_wave_paths(bridges, solid, solid_plan.seed_offset, true);
    std::vector<RegionGrowthEx> growth = grow_regions_ex(waves, solid, solid_plan);
    const bool grew_in_solid = !growth.empty();
    std::vector<WavePath> sparse_waves =
        sparse_plan.empty() ? std::vector<WavePath>()
                            : trace_wave_paths(bridges, sparse, sparse_plan.seed_offset, true);
    std::vector<RegionGrowthEx> sparse_growth = grow_regions_ex(sparse_waves, sparse, sparse_plan);
    const bool grew_in_sparse = !sparse_growth.empty();
    if (grew_in_sparse) {
        const uint32_t offset = uint32_t(solid.size());
        for (WavePath& w : sparse_waves) {
            w.boundary_id += offset;
            waves.push_back(std::move(w));
        }
        for (RegionGrowthEx& g : sparse_growth) {
            g.boundary_id += offset;
            growth.push_back(std::move(g));
        }
    }
    // Works on the joint numbering, so both infills must stay unchanged until the anchors have
    // been collected.
    auto boundary_of = [&](uint32_t id) -> const ExPolygon& {
        return id < solid.size() ? solid[id] : sparse[id - solid.size()];
    };

    std::vector<BridgeRecord> records;
    records.reserve(bridges.size());
    for (size_t j = 0; j < bridges.size(); ++j)
        records.push_back({std::move(bridges[j]), uint32_t(j), growth.size(), -1});

    // Bridges whose growth overlaps within one infill region form a group.
    for (size_t begin = 0; begin < growth.size();) {
        size_t end = begin + 1;
        while (end < growth.size() && growth[end].boundary_id == growth[begin].boundary_id)
            ++end;
        std::vector<BoundingBox> boxes;
        for (size_t i = begin; i < end; ++i)
            boxes.push_back(box_of(growth[i].expolygon));
        for (size_t a = begin; a < end; ++a) {
            for (size_t b = a + 1; b < end; ++b) {
                if (growth[a].src_id == growth[b].src_id ||
                    !boxes_overlap(boxes[a - begin], boxes[b - begin]))
                    continue;
                if (clip_intersect(growth[a].expolygon.contour, growth[b].expolygon.contour)
                        .empty())
                    continue;
                const uint32_t ra = root_of(records, growth[a].src_id);
                const uint32_t rb = root_of(records, growth[b].src_id);
                // The lower root wins, so a root has the lowest index of its group and the
                // gathering below can start from it. If 2 meets 1 and later 1 meets 0, the links
                // are 2 to 1 and 1 to 0, and the root of 2 is 0.
                if (ra != rb)
                    records[std::max(ra, rb)].group = std::min(ra, rb);
            }
        }
        begin = end;
    }

    // Each bridge spans along the direction that crosses its unanchored edges least.
    std::stable_sort(waves.begin(), waves.end(), [](const WavePath& x, const WavePath& y) {
        return std::tie(x.src_id, x.boundary_id) < std::tie(y.src_id, y.boundary_id);
    });
    // Runs through the sorted waves once for all bridges; each bridge takes the entries with its
    // own index and leaves `w` at the next one's.
    size_t w = 0;
    for (uint32_t j = 0; j < records.size(); ++j) {
        Polygons anchors;
        // Several waves may enter the same region: ids 2, 2 and 5 add the rings of regions 2 and 5
        // once each. `last` is wider than the ids, so -1 equals none of them.
        for (int64_t last = -1; w < waves.size() && waves[w].src_id == j; ++w) {
            if (int64_t(waves[w].boundary_id) == last)
                continue;
            last = waves[w].boundary_id;
            const Polygons rings = expolygon_to_polygons(boundary_of(waves[w].boundary_id));
            anchors.insert(anchors.end(), rings.begin(), rings.end());
        }
        // Grown by 0.0001 mm so that bridge edges lying exactly on an anchor's border fall inside
        // and are clipped away.
        const Polygons grown = offset_polygons(anchors, 100.f, JoinType::Miter, 3.0);
        Lines edges;
        for (const Polyline& free :
             clip_diff_polylines(closed_outlines(records[j].expolygon), grown)) {
            const Lines lines = free.to_lines();
            edges.insert(edges.end(), lines.begin(), lines.end());
        }
        const Vec2d direction =
            bridge_direction_from_floating_edges(edges, expolygon_to_polygons(records[j].expolygon))
                .second;
        // atan2() gives -pi to pi, so the sum lies between 0 and 2 pi and cannot be taken for the
        // -1 of an unset angle. The added half turn leaves the line of the span as it was.
        records[j].angle = std::atan2(direction.y(), direction.x()) + std::numbers::pi;
    }

    // Sorted by bridge only now, as the grouping pass above needs the growth by infill region.
    std::stable_sort(
        growth.begin(), growth.end(), [](const RegionGrowthEx& x, const RegionGrowthEx& y) {
            return std::tie(x.src_id, x.boundary_id) < std::tie(y.src_id, y.boundary_id);
        });
    // Counts down so that the lowest index is written last: for source ids 0, 0, 2 record 0 ends
    // at 0 and record 2 at 2, while record 1 keeps the 3 that means no growth.
    for (size_t i = growth.size(); i-- > 0;)
        records[growth[i].src_id].first_growth = i;

    Surfaces out;
    for (uint32_t root = 0; root < records.size(); ++root) {
        if (root_of(records, root) != root)
            continue;
        Polygons gathered;
        for (uint32_t i = root; i < records.size(); ++i) {
            if (root_of(records, i) != root)
                continue;
            const Polygons own = expolygon_to_polygons(records[i].expolygon);
            gathered.insert(gathered.end(), own.begin(), own.end());
            for (size_t g = records[i].first_growth; g < growth.size() && growth[g].src_id == i;
                 ++g) {
                const Polygons rings = expolygon_to_polygons(growth[g].expolygon);
                gathered.insert(gathered.end(), rings.begin(), rings.end());
            }
        }
        // The whole group takes the angle found for its root bridge. If the closing does not join
        // all members, several surfaces come out with that same angle.
        const Surface model = plain_surface(SurfaceType::BottomBridge, -1, records[root].angle);
        for (ExPolygon& e : closed(gathered, closing_radius))
            out.emplace_back(model, std::move(e));
    }
    ExPolygons emitted;
    emitted.reserve(out.size());
    for (const Surface& s : out)
        emitted.push_back(s.expolygon);
    if (grew_in_solid)
        solid = clip_diff_expolygons(solid, emitted);
    if (grew_in_sparse)
        sparse = clip_diff_expolygons(sparse, emitted);
    return out;
}

void RegionLayer::classify_external_surfaces() {
    const PrintRegionConfig& config = m_region->config();
    float shell_width = 100.f;
    float min_growth = 100.f;
    if (config.wall_loops.value >= 1) {
        const Flow outer = flow(FlowRole::OuterWall);
        const Flow inner = flow(FlowRole::InnerWall);
        const int32_t outer_width = int32_t(double(outer.width()) / 1e-6);
        const int32_t outer_spacing = int32_t(double(outer.spacing()) / 1e-6);
        const int32_t inner_spacing = int32_t(double(inner.spacing()) / 1e-6);
        // For 3 loops, an outer width of 0.45 mm and spacings of 0.4 mm: 0.225 + 0.4 + 0.8 = 1.425
        // mm, which the square root of 2 turns into a growth of 2.015 mm for solid infill. Sparse
        // infill gets one inner spacing, 0.4 mm.
        shell_width = float(outer_width) * 0.5f + float(outer_spacing) +
                      float((config.wall_loops.value - 1) * inner_spacing);
        min_growth = float(inner_spacing);
    }
    const float shell_growth = float(std::numbers::sqrt2 * double(shell_width));
    const float closing_radius =
        float(int32_t(double(flow(FlowRole::InternalSolidInfill).spacing()) / 1e-6)) *
        closing_factor;

    // Both calls write it and the sparse one comes last, so its thickness wins when both kinds
    // exist; both are later put back with this one value.
    double thickness = -1;
    ExPolygons solid = clip_union_expolygons(extract_expolygons_of_types(
        fill_surfaces.surfaces, {SurfaceType::InternalSolid}, thickness));
    ExPolygons sparse = clip_union_expolygons(
        extract_expolygons_of_types(fill_surfaces.surfaces, {SurfaceType::Internal}, thickness));
    const GrowthParams sparse_plan = GrowthParams::make(min_growth, growth_step, max_growth_steps);
    LogLine() << "Processing external surface, detecting bridges. layer" << m_layer->print_z;
    const GrowthParams solid_plan = GrowthParams::make(shell_growth, growth_step, max_growth_steps);
    Surfaces& surfaces = fill_surfaces.surfaces;
    // A positive angle, in degrees, holds for all bridges of the region; with zero or less it is
    // found for each group.
    Surfaces bridges =
        config.bridge_angle.value > 0
            ? grow_and_merge_surfaces(surfaces, SurfaceType::BottomBridge, solid, solid_plan,
                                      sparse, sparse_plan, closing_radius,
                                      config.bridge_angle.value * std::numbers::pi / 180.)
            : grow_bridges_with_direction(surfaces, solid, solid_plan, sparse, sparse_plan,
                                          closing_radius);
    LogLine() << "Processing external surface, detecting bridges - done";
    Surfaces bottoms =
        grow_and_merge_surfaces(surfaces, SurfaceType::Bottom, solid,
                                GrowthParams::make(shell_growth, growth_step, max_growth_steps),
                                sparse, sparse_plan, closing_radius, -1);
    Surfaces tops =
        grow_and_merge_surfaces(surfaces, SurfaceType::Top, solid,
                                GrowthParams::make(shell_growth, growth_step, max_growth_steps),
                                sparse, sparse_plan, closing_radius, -1);

    const Layer* layer = m_layer;
    const bool spiral = layer->object && layer->object->print() &&
                        layer->object->print()->config().spiral_mode.value;
    if (!spiral && config.sparse_infill_density.value > 0) {
        // Square millimetres into square units: 15 becomes 1.5e13, and an area exactly at the
        // limit counts as small. This comes after the growth, so an area is judged by what the
        // growth left of it.
        const double threshold = config.minimum_sparse_infill_area.value / 1e-6 / 1e-6;
        ExPolygons small;
        ExPolygons kept;
        kept.reserve(sparse.size());
        for (ExPolygon& e : sparse)
            (e.net_area() <= threshold ? small : kept).push_back(std::move(e));
        sparse = std::move(kept);
        if (!small.empty()) {
            solid.insert(solid.end(), std::make_move_iterator(small.begin()),
                         std::make_move_iterator(small.end()));
            solid = clip_union_expolygons(solid);
        }
    }

    // The areas were moved out earlier, so the entries of the types handled above are empty
    // shells; a surface of another type does not survive this.
    surfaces.clear();
    surfaces.reserve(solid.size() + sparse.size() + bridges.size() + bottoms.size() + tops.size());
    fill_surfaces.append_expolygons(std::move(solid),
                                    plain_surface(SurfaceType::InternalSolid, thickness, -1));
    fill_surfaces.append_expolygons(std::move(sparse),
                                    plain_surface(SurfaceType::Internal, thickness, -1));
    append_surfaces_moved(surfaces, std::move(bridges));
    append_surfaces_moved(surfaces, std::move(bottoms));
    append_surfaces_moved(surfaces, std::move(tops));
}

} // namespace Plyvex
