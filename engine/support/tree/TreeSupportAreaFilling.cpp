// Walls and infill of one tree support area.

#include "engine/support/tree/TreeSupportAreaFilling.hpp"

#include "engine/fill/Fill.hpp"
#include "engine/fill/InfillParams.hpp"
#include "engine/fill/PolylinePaths.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"
#include "engine/slicing/ExtrusionEntitiesFromLines.hpp"
#include "engine/slicing/Surface.hpp"
#include "engine/slicing/SurfaceType.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace Plyvex {
namespace {

// Scaled flow spacing, truncated before any factor applies.
double scaled_spacing(const Flow& flow) {
    return double(int64_t(double(flow.spacing()) / 1e-6));
}

double scaled_width(const Flow& flow) {
    return double(int64_t(double(flow.width()) / 1e-6));
}

} // namespace

InfillParams tree_support_fill_params(float density) {
    InfillParams params;
    params.density = density;
    params.anchor_length = 1000.f;
    params.anchor_length_max = 1000.f;
    params.keep_spacing = true;
    return params;
}

void make_nested_loops(ExtrusionEntitiesPtr& out, const ExPolygons& areas, ExtrusionRole role,
                       uint64_t loop_count, const Flow& flow) {
    const double s = scaled_spacing(flow);
    // Breadth first: all outlines, then all first insets, and so on.
    std::deque<std::pair<ExPolygon, uint64_t>> work;
    for (const ExPolygon& area : areas)
        work.emplace_back(area, 0);
    Polygons loops;
    while (!work.empty()) {
        auto [area, depth] = std::move(work.front());
        work.pop_front();
        loops.push_back(area.contour);
        loops.insert(loops.end(), area.holes.begin(), area.holes.end());
        // uint64_t(-1) never stops by count; an inset that vanishes stops it.
        if (depth + 1 < loop_count && s > 0) {
            const ExPolygons shrunk = offset_to_expolygons(area, float(-1.4 * s));
            for (ExPolygon& inner : offset_to_expolygons(shrunk, float(0.4 * s)))
                work.emplace_back(std::move(inner), depth + 1);
        }
    }
    extrusion_entities_append_loops(out, std::move(loops), role, flow.mm3_per_mm(), flow.width(),
                                    flow.height());
}

void make_area_walls(ExtrusionEntitiesPtr& out, const ExPolygon& area, uint64_t loop_count,
                     const Flow& flow, ExtrusionRole role) {
    make_nested_loops(
        out, offset_to_expolygons(area, float(-scaled_spacing(flow) / 2), JoinType::Square), role,
        loop_count, flow);
}

BoundingBox fill_support_area(ExtrusionEntitiesPtr& out, const ExPolygon& area, Fill& filler,
                              const InfillParams& params, ExtrusionRole role, const Flow& flow) {
    const Surface surface(SurfaceType::Internal, area);
    Polylines lines;
    try {
        lines = filler.generate_paths(surface, params);
    } catch (const InfillFailedException&) {
        // This area only gets no lines.
        lines.clear();
    }
    BoundingBox box;
    for (const Polyline& line : lines)
        for (const Point& p : line.points)
            box.include(p);
    append_polylines_as_paths(out, std::move(lines), role, flow.mm3_per_mm(), flow.width(),
                              flow.height(), true);
    return box;
}

ExPolygons polygons_to_expolygons(const Polygons& polygons) {
    ExPolygons out;
    out.reserve(polygons.size());
    for (const Polygon& polygon : polygons) {
        ExPolygon area;
        area.contour = polygon;
        out.push_back(std::move(area));
    }
    return out;
}

void fill_area_with_walls(ExtrusionEntitiesPtr& out, const ExPolygon& area, uint64_t wall_count,
                          const Flow& flow, ExtrusionRole role, Fill& filler, float density,
                          bool infill_first) {
    ExPolygons inner =
        offset_to_expolygons(area, float(-scaled_spacing(flow) / 2), JoinType::Square);
    const InfillParams params = tree_support_fill_params(density);
    BoundingBoxes boxes;
    boxes.reserve(inner.size());
    for (const ExPolygon& piece : inner)
        boxes.push_back(fill_support_area(out, piece, filler, params, role, flow));

    if (wall_count == 0) {
        // Only the pieces the lines do not reach keep an outline.
        const bool across_x = std::cos(filler.angle) >= std::sin(filler.angle);
        Polygons covered;
        for (BoundingBox box : boxes) {
            if (!box.defined)
                continue;
            if (across_x) {
                box.min.x -= 10000000;
                box.max.x += 10000000;
            } else {
                box.min.y -= 10000000;
                box.max.y += 10000000;
            }
            covered.push_back(box.to_polygon());
        }
        if (!covered.empty())
            inner =
                clip_diff_expolygons(inner, offset_to_expolygons(polygons_to_expolygons(covered),
                                                                 float(scaled_width(flow) / 2)));
        ExPolygons kept;
        for (ExPolygon& piece : inner)
            if (!shrinks_away(piece, double(float(scaled_width(flow)))))
                kept.push_back(std::move(piece));
        inner = std::move(kept);
    }

    ExtrusionEntitiesPtr walls;
    make_nested_loops(walls, inner, role, wall_count, flow);
    if (infill_first) {
        out.insert(out.end(), walls.begin(), walls.end());
        Points firsts;
        firsts.reserve(out.size());
        for (const ExtrusionEntity* entity : out)
            firsts.push_back(entity->first_point());
        ExtrusionEntitiesPtr ordered;
        ordered.reserve(out.size());
        for (size_t i : order_points_by_chaining(firsts))
            ordered.push_back(out[i]);
        out = std::move(ordered);
    } else {
        walls.insert(walls.end(), out.begin(), out.end());
        out = std::move(walls);
    }
}

bool shrinks_away(const ExPolygon& area, double distance) {
    const Point size = area.contour.extents().extent();
    // The slack keeps the offset's rounding of near-equal widths to the offset.
    if (double(std::min(size.x, size.y)) < 2 * distance * (1 - 1e-3))
        return true;
    return offset_to_expolygons(area, float(-distance)).empty();
}

void drop_short_lightning_lines(Polylines& lines) {
    std::erase_if(lines, [](const Polyline& line) { return line.total_length() < 1e6; });
}

} // namespace Plyvex
