/*
 * Walks a tree of wall loops recursively and emits at most one loop entity per loop, placing
 * nested children before a contour and after a hole. A level first builds its own entities,
 * cutting outlines against offsets of the layer below where overhang detection applies, then
 * chains them from the origin and recurses in that order. The reverse flags are shared by the
 * whole tree, so a steep overhang found on one loop spares later loops of the same kind the test.
 * Thin walls join the top level only.
 */
#include "engine/walls/WallLoopTraversal.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionOrdering.hpp"
#include "engine/slicing/ThickPolylineExtrusion.hpp"
#include "engine/walls/FuzzySkin.hpp"
#include "engine/walls/OverhangDegrees.hpp"

#include <algorithm>
#include <memory>

namespace Plyvex {

// Looks at direct children only: a contour without children, or with nothing but holes below it,
// counts as internal.
bool WallLoop::is_internal_contour() const {
    return is_contour && std::none_of(children.begin(), children.end(),
                                      [](const WallLoop& c) { return c.is_contour; });
}

// Keys 0 to 3 take offsets spaced between minus half the width and half the nozzle: width and
// nozzle of 0.4 mm give -0.16, -0.08, 0 and 0.08 mm. Key 4 has its own offset, a tenth of the
// nozzle, and is the entry split_loop uses alone when it does not grade.
OverhangSeries PerimeterGenerator::build_overhang_series(float width) const {
    OverhangSeries series;
    // With an empty series split_loop finds nothing supported and turns the whole outline into
    // overhang wall.
    if (lower_layer_islands == nullptr)
        return series;
    const float nozzle = float(wall_nozzle_diameter());
    const float start = -0.5f * width, end = 0.5f * nozzle;
    for (int32_t i = 0; i < 5; ++i) {
        const float offset = i < 4 ? start + (float(i) + 0.5f) * (end - start) / 5 : 0.1f * nozzle;
        series.emplace(
            i, offset_polygons(*lower_layer_islands, float(int32_t(double(offset) / mm_per_unit))));
    }
    return series;
}

namespace {

// What a loop is printed with.
struct LoopKind {
    ExtrusionRole role;
    const OverhangSeries* series;
    const Flow* flow;
    double mm3_per_mm;
};

// Depth is tested first, so the narrow flag matters only for loops of depth 0.
LoopKind kind_of(const PerimeterGenerator& g, const WallLoop& loop) {
    if (loop.depth > 0)
        return {ExtrusionRole::InnerWall, &g.inner_overhang_series, &g.inner_wall_flow,
                g.inner_wall_mm3_per_mm};
    if (!loop.is_narrow)
        return {ExtrusionRole::OuterWall, &g.outer_overhang_series, &g.outer_wall_flow,
                g.outer_wall_mm3_per_mm};
    return {ExtrusionRole::OuterWall, &g.narrow_overhang_series, &g.narrow_outer_wall_flow,
            g.narrow_outer_wall_mm3_per_mm};
}

// The loop's outline split into supported paths graded by the series and
// overhang paths; empty when nothing is left.
ExtrusionPaths split_loop(const PerimeterGenerator& g, const WallLoop& loop, const Polygon& outline,
                          const LoopKind& kind, bool reverse_on_odd, ReverseFlags& flags) {
    const PrintRegionConfig& config = *g.region_config;
    const FuzzySkinType fuzzy = config.fuzzy_skin.value;
    const float height = float(g.layer_height);
    const float width = kind.flow->width();
    BoundingBox box(outline.points);
    // The margin keeps the edges made by cropping the lower islands away from the outline, so they
    // do not cut it.
    box.inflate(100);
    Polylines remaining{outline.open_at(0)};
    if (reverse_on_odd) {
        // Fuzzy skin sets the flag without a test, for contours with any setting but for holes
        // only when it is not limited to external walls.
        if (fuzzy != fstNone && (loop.is_contour || fuzzy != fstExternal))
            flags.of(loop.is_contour) = true;
        if (!flags.of(loop.is_contour))
            find_steep_overhang(config, loop.is_contour, box, width, remaining,
                                g.lower_layer_islands, flags);
    }
    ExtrusionPaths paths;
    if (config.overhang_speed_classic.value && config.enable_overhang_speed.value &&
        fuzzy == fstNone) {
        // Keys rise and every pass removes what it matched, so a piece gets the lowest degree
        // whose region holds it.
        for (const auto& [key, polygons] : *kind.series) {
            const Polygons cropped = crop_polygons_to_box(polygons, box);
            Polylines inside = clip_intersect_polylines(remaining, cropped);
            append_paths_from_polylines(paths, inside, kind.role, kind.mm3_per_mm, width, height,
                                        key, 0);
            remaining = clip_diff_polylines(remaining, cropped);
            if (remaining.empty())
                break;
        }
    } else if (!kind.series->empty()) {
        const Polygons cropped = crop_polygons_to_box(kind.series->rbegin()->second, box);
        Polylines inside = clip_intersect_polylines(remaining, cropped);
        append_paths_from_polylines(paths, inside, kind.role, kind.mm3_per_mm, width, height);
        remaining = clip_diff_polylines(remaining, cropped);
    }
    // What no region held is printed with the overhang flow and degree 5.
    append_paths_from_polylines(paths, remaining, ExtrusionRole::OverhangWall,
                                g.overhang_mm3_per_mm, g.overhang_wall_flow.width(),
                                g.overhang_wall_flow.height(), 5, 0);
    if (paths.empty())
        return paths;
    // Clipping yields the pieces grouped by region, not by their place along the outline, so they
    // are put back in travel order before their degrees are smoothed.
    reorder_extrusion_paths_by_chaining(paths, paths.front().first_point());
    smooth_loop_overhang_degrees(paths);
    return paths;
}

// The loop's entity, or null when its split left no path.
std::unique_ptr<ExtrusionLoop> loop_entity(const PerimeterGenerator& g, const WallLoop& loop,
                                           bool reverse_on_odd, ReverseFlags& flags) {
    const PrintRegionConfig& config = *g.region_config;
    const LoopKind kind = kind_of(g, loop);
    Polygon fuzzed;
    if (loop.fuzzify) {
        // The loop is const, so the roughening works on a copy.
        fuzzed = loop.polygon;
        fuzzify_wall_polygon(fuzzed, float(config.fuzzy_skin_thickness.value / mm_per_unit),
                             float(config.fuzzy_skin_point_distance.value / mm_per_unit));
    }
    const Polygon& outline = loop.fuzzify ? fuzzed : loop.polygon;
    ExtrusionPaths paths;
    // Without a raft, layer 0 fails this test and is printed as one whole path; layer 1 is the
    // first to be split.
    if (config.detect_overhang_wall.value && g.object_config->raft_layers.value < g.layer_id) {
        paths = split_loop(g, loop, outline, kind, reverse_on_odd, flags);
        if (paths.empty())
            return nullptr;
    } else {
        ExtrusionPath& path = paths.emplace_back(kind.role);
        path.polyline = outline.open_at(0);
        path.mm3_per_mm = kind.mm3_per_mm;
        path.width = kind.flow->width();
        path.height = float(g.layer_height);
    }
    // Role 1 marks holes, 2 a contour with no contour inside it, 0 the remaining contours.
    const uint8_t loop_role = !loop.is_contour ? 1 : loop.is_internal_contour() ? 2 : 0;
    return std::make_unique<ExtrusionLoop>(std::move(paths), loop_role);
}

void traverse(const PerimeterGenerator& g, const WallLoops& loops, ThickPolylines& thin_walls,
              ReverseFlags& flags, bool reverse_on_odd, ExtrusionEntityCollection& out) {
    // One slot per loop (null when it made no entity), then the thin walls.
    std::vector<std::unique_ptr<ExtrusionEntity>> slots;
    slots.reserve(loops.size() + thin_walls.size());
    for (const WallLoop& loop : loops)
        slots.push_back(loop_entity(g, loop, reverse_on_odd, flags));
    if (!thin_walls.empty()) {
        ExtrusionEntitiesPtr thin;
        thick_polylines_to_extrusions(thin_walls, ExtrusionRole::OuterWall, g.outer_wall_flow,
                                      thin);
        for (ExtrusionEntity* e : thin)
            slots.emplace_back(e);
        // Emptied before the recursion below, which passes the same list on and would otherwise
        // emit the thin walls again.
        thin_walls.clear();
    }
    ExtrusionEntitiesPtr chained;
    // Maps the compact list back to slots: with slots A, null, B the chain sees indices 0 and 1,
    // and slot_of turns them into 0 and 2.
    std::vector<size_t> slot_of;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i]) {
            chained.push_back(slots[i].get());
            slot_of.push_back(i);
        }
    // Loops without an entity still have their children walled: after the rest.
    ChainSteps steps = order_of_extrusion_entities(chained, Point(0, 0));
    for (ChainStep& step : steps)
        step.index = slot_of[step.index];
    for (size_t i = 0; i < loops.size(); ++i)
        if (!slots[i])
            steps.push_back({i, false});

    for (const ChainStep& step : steps) {
        const size_t i = size_t(step.index);
        // Slots past the loops hold thin walls. Only these follow the chain's reversed flag; loops
        // get their direction from make_counter_clockwise.
        if (i >= loops.size()) {
            ExtrusionEntity* thin = slots[i].release();
            if (step.reversed)
                thin->reverse();
            out.entities.push_back(thin);
            continue;
        }
        const WallLoop& loop = loops[i];
        ExtrusionEntityCollection children;
        traverse(g, loop.children, thin_walls, flags, reverse_on_odd, children);
        auto take_children = [&out, &children] {
            out.entities.insert(out.entities.end(), children.entities.begin(),
                                children.entities.end());
            // The pointers now belong to out, so the local collection must not keep them when it
            // goes out of scope.
            children.entities.clear();
        };
        ExtrusionEntity* entity = nullptr;
        if (slots[i]) {
            auto* extrusion_loop = static_cast<ExtrusionLoop*>(slots[i].release());
            extrusion_loop->make_counter_clockwise();
            extrusion_loop->wall_index = loop.depth;
            entity = extrusion_loop;
        }
        // A contour waits for its children, so contours nested three deep come out innermost
        // first; a hole goes before its children.
        if (loop.is_contour)
            take_children();
        if (entity)
            out.entities.push_back(entity);
        if (!loop.is_contour)
            take_children();
    }
}

} // namespace

ExtrusionEntityCollection traverse_wall_loops(const PerimeterGenerator& generator,
                                              const WallLoops& loops, ThickPolylines& thin_walls,
                                              ReverseFlags& flags) {
    const bool reverse_on_odd =
        generator.region_config->overhang_reverse.value && generator.layer_id % 2 == 1;
    ExtrusionEntityCollection out;
    traverse(generator, loops, thin_walls, flags, reverse_on_odd, out);
    return out;
}

} // namespace Plyvex
