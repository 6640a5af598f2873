// Travel routes inside the islands of a layer, or around the objects between them.

#include "engine/gcode/IslandRouter.hpp"

#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/VariableIslandShrink.hpp"
#include "engine/geometry/BoundingBox2d.hpp"
#include "engine/geometry/SegmentBoxClip.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/ops/SegmentCrossingVisitor.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/RegionLayer.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/SurfaceType.hpp"
#include "engine/utils/SaturatedCast.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// The mean nozzle diameter (units) over the extruders the object uses; an object that uses
// none takes the first nozzle.
float router_mean_nozzle(const PrintObject* object) {
    std::vector<double> nozzles;
    if (object && object->print())
        nozzles = object->print()->config().nozzle_diameter.values;
    if (nozzles.empty())
        return float(0.4 / 1e-6);
    std::vector<unsigned> used = object->used_extruders();
    if (used.empty())
        used.push_back(0);
    double sum = 0;
    for (unsigned id : used)
        sum += (id < nozzles.size() ? nozzles[id] : nozzles.front()) / 1e-6;
    return float(sum / double(used.size()));
}

// The mean width (or spacing) of a flow role over the regions with slices.
float router_mean_flow(const Layer& layer, LineRole role, bool spacing) {
    double sum = 0;
    size_t count = 0;
    for (const RegionLayer* region : layer.layer_regions) {
        if (!region || region->slices.surfaces.empty())
            continue;
        const Flow flow = region->flow(role);
        sum += double(saturated_cast<int32_t>((spacing ? flow.spacing() : flow.width()) / 1e-6));
        ++count;
    }
    return count > 0 ? float(sum / double(count)) : router_mean_nozzle(layer.object);
}

// On a support layer: the object's layer at or below it.
const Layer* router_layer_below(const Layer& layer) {
    if (!dynamic_cast<const SupportLayer*>(&layer) || !layer.object)
        return nullptr;
    return layer.object->last_layer_below(layer.print_z, 1e-4);
}

bool router_point_in_box(const BoundingBox& box, const Point& p) {
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
}

} // namespace

float IslandRouter::wall_spacing(const Layer& layer) {
    return router_mean_flow(layer, LineRole::InnerWall, true);
}

void IslandRouter::prepare_layer(const Layer& layer) {
    m_island_boundary.clear();
    m_external_boundary.clear();
    m_shrunk_island_boxes.clear();
    const float width = router_mean_flow(layer, LineRole::OuterWall, false);
    m_shrunk_islands =
        offset_to_expolygons(layer.sliced_polygons, -width / 2, JoinType::Miter, 3.0);
    for (const ExPolygon& island : m_shrunk_islands)
        m_shrunk_island_boxes.push_back(island.contour.extents());
    m_shrunk_island_grid = SegmentGrid();
    if (m_shrunk_islands.empty())
        return;
    BoundingBox box;
    for (const ExPolygon& island : layer.sliced_polygons)
        box.include_points(island.contour.points);
    box.inflate(100);
    m_shrunk_island_grid.set_box(box);
    m_shrunk_island_grid.build_from_expolygons(m_shrunk_islands, capped_grid_cell(box, 1000000));
}

bool IslandRouter::island_holds(const Points& points, const Point& first) const {
    for (size_t i = 0; i < m_shrunk_islands.size(); ++i) {
        const BoundingBox& box = m_shrunk_island_boxes[i];
        if (std::all_of(points.begin(), points.end(),
                        [&](const Point& p) { return router_point_in_box(box, p); }) &&
            m_shrunk_islands[i].contains_point(first, true))
            return true;
    }
    return false;
}

bool IslandRouter::islands_contain(const Point& a, const Point& b) const {
    const BoundingBox& box = m_shrunk_island_grid.box();
    if (m_shrunk_island_grid.rows() == 0 || !router_point_in_box(box, a) ||
        !router_point_in_box(box, b))
        return false;
    SegmentCrossingVisitor visitor{m_shrunk_island_grid, a, b};
    m_shrunk_island_grid.visit_cells_along_segment(a, b, visitor);
    return !visitor.crossed && island_holds({a, b}, a);
}

bool IslandRouter::islands_contain(const Polyline& polyline) const {
    const BoundingBox& box = m_shrunk_island_grid.box();
    if (m_shrunk_island_grid.rows() == 0 || polyline.points.empty())
        return false;
    for (const Point& p : polyline.points)
        if (!router_point_in_box(box, p))
            return false;
    for (size_t i = 1; i < polyline.points.size(); ++i) {
        SegmentCrossingVisitor visitor{m_shrunk_island_grid, polyline.points[i - 1],
                                       polyline.points[i]};
        m_shrunk_island_grid.visit_cells_along_segment(visitor.a, visitor.b, visitor);
        if (visitor.crossed)
            return false;
    }
    return island_holds(polyline.points, polyline.points.front());
}

Polygons IslandRouter::island_boundary_shapes(const Layer& layer) {
    const float spacing = wall_spacing(layer);
    ExPolygons shapes =
        clip_union_expolygons(shrink_islands_variably(layer.sliced_polygons, 1.5 * spacing));
    if (const Layer* below = router_layer_below(layer)) {
        ExPolygons more = shrink_islands_variably(below->sliced_polygons, 1.5 * spacing);
        append_expolygons_moving(shapes, more);
        shapes = clip_union_expolygons(shapes);
    }
    ExPolygons tops;
    for (const RegionLayer* region : layer.layer_regions)
        if (region)
            for (const Surface& surface : region->fill_surfaces.surfaces)
                if (surface.surface_type == SurfaceType::Top)
                    tops.push_back(surface.expolygon);
    if (!tops.empty())
        shapes =
            clip_diff_expolygons(shapes, offset_to_expolygons(clip_union_expolygons(tops),
                                                              -spacing / 2, JoinType::Miter, 3.0));
    Polygons loops;
    for (ExPolygon& shape : shapes) {
        loops.push_back(std::move(shape.contour));
        for (Polygon& hole : shape.holes)
            loops.push_back(std::move(hole));
    }
    return loops;
}

Polygons IslandRouter::external_boundary_shapes(const Layer& layer) {
    const double z = layer.print_z;
    const Print* print = layer.object ? layer.object->print() : nullptr;
    double sum = 0;
    size_t count = 0;
    std::vector<const Layer*> at_z;
    if (print)
        for (const PrintObject* object : print->objects()) {
            const Layer* other = object->find_layer_at_print_z(z, 1e-4);
            at_z.push_back(other);
            if (!other)
                continue;
            for (const RegionLayer* region : other->layer_regions)
                if (region && !region->slices.surfaces.empty()) {
                    sum += double(saturated_cast<int32_t>(
                        region->flow(LineRole::InnerWall).spacing() / 1e-6));
                    ++count;
                }
        }
    const float spacing = count > 0 ? float(sum / double(count)) : router_mean_nozzle(layer.object);
    Polygons holes;
    if (print)
        for (size_t i = 0; i < print->objects().size(); ++i) {
            const PrintObject* object = print->objects()[i];
            Polygons object_holes;
            const auto take = [&](const Layer* source) {
                if (source)
                    for (const ExPolygon& island : source->sliced_polygons)
                        for (Polygon hole : island.holes) {
                            std::reverse(hole.points.begin(), hole.points.end());
                            object_holes.push_back(std::move(hole));
                        }
            };
            take(at_z[i]);
            if (dynamic_cast<const SupportLayer*>(&layer))
                take(object->last_layer_below(z, 1e-4));
            for (const PrintInstance& instance : object->instances())
                for (Polygon hole : object_holes) {
                    hole.shift_by(instance.shift);
                    holes.push_back(std::move(hole));
                }
        }
    Polygons grown = offset_polygons(holes, spacing / 2, JoinType::Miter, 3.0);
    for (Polygon& polygon : grown)
        std::reverse(polygon.points.begin(), polygon.points.end());
    return grown;
}

bool IslandRouter::route_needs_wipe(const GCodeComposer& composer, const Point& start,
                                    const Point& end, const Polyline& route,
                                    size_t crossings) const {
    if (crossings == 0)
        return false;
    const unsigned id =
        composer.writer.current_extruder() ? composer.writer.current_extruder()->id() : 0;
    if (!(composer.config.z_hop.get_at(id) > 0))
        return !islands_contain(route);
    if (!islands_contain(start, end))
        return true;
    if (route.points.size() > 2 && route.points.front() == start && route.points.back() == end)
        return false;
    return !islands_contain(route);
}

Polyline IslandRouter::route(GCodeComposer& composer, const Point& target,
                             bool& wipe_may_be_skipped) {
    const bool external = external_route || external_route_once;
    const Point origin = external ? Point(saturated_cast<int32_t>(composer.origin.x() / 1e-6),
                                          saturated_cast<int32_t>(composer.origin.y() / 1e-6))
                                  : Point(0, 0);
    const Point start = composer.last_pos + origin;
    const Point end = target + origin;
    const Layer* layer = composer.current_layer;

    const RoutingBoundary* boundary = nullptr;
    if (layer && external) {
        if (m_external_boundary.empty())
            m_external_boundary.reset(external_boundary_shapes(*layer));
        boundary = &m_external_boundary;
    } else if (layer && (dynamic_cast<const SupportLayer*>(layer) ||
                         (!m_shrunk_islands.empty() && !islands_contain(start, end)))) {
        if (m_island_boundary.empty())
            m_island_boundary.reset(island_boundary_shapes(*layer));
        boundary = &m_island_boundary;
    }

    Polyline result{start, end};
    size_t crossings = 0;
    if (boundary && !boundary->empty() && boundary->box_defined) {
        Vec2d a(start.x, start.y), b(end.x, end.y);
        const BoundingBox2d box(Vec2d(boundary->box_min_x, boundary->box_min_y),
                                Vec2d(boundary->box_max_x, boundary->box_max_y));
        if (clip_vec2d_segment_to_box(a, b, box)) {
            const Point from(saturated_cast<int32_t>(a.x()), saturated_cast<int32_t>(a.y()));
            const Point to(saturated_cast<int32_t>(b.x()), saturated_cast<int32_t>(b.y()));
            crossings =
                route_around_boundary(*boundary, from, to, 2 * wall_spacing(*layer), result);
            if (result.points.size() < 2)
                result.points = {start, end};
            result.points.front() = start;
            result.points.back() = end;
        }
    }

    bool exceeded = false;
    const ConfigOptionFloatOrPercent& limit_option = composer.config.max_travel_detour_distance;
    if (limit_option.value > 0) {
        const double direct = std::hypot(double(end.x) - start.x, double(end.y) - start.y);
        const double detour = result.total_length() - direct;
        const double limit =
            limit_option.percent ? direct * 0.01 * limit_option.value : limit_option.value / 1e-6;
        if (detour > limit) {
            result.points = {start, end};
            exceeded = true;
        }
    }

    if (external) {
        result.shift_by(Point(0, 0) - origin);
        wipe_may_be_skipped = false;
    } else if (exceeded) {
        wipe_may_be_skipped = false;
    } else {
        wipe_may_be_skipped = !route_needs_wipe(composer, start, end, result, crossings);
    }
    return result;
}

} // namespace Plyvex
