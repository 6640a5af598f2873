#include "engine/geometry/order/OrderingOperations.hpp"

#include "engine/geometry/order/FlipAwareChaining.hpp"
#include "engine/geometry/order/NearestEndChaining.hpp"
#include "engine/geometry/order/OrderImprovement.hpp"

#include <utility>

namespace Plyvex {

std::vector<size_t> order_points_by_chaining(const Points& points,
                                             const std::optional<Point>& start) {
    const ChainSteps steps = chain_nearest_ends(
        points.size(), [&](size_t i, bool) { return points[i]; }, [](size_t) { return true; },
        start);
    std::vector<size_t> out;
    out.reserve(steps.size());
    for (const ChainStep& s : steps)
        out.push_back(s.index);
    return out;
}

std::vector<size_t> order_expolygons_by_box_centers(const ExPolygons& regions) {
    Points centers;
    centers.reserve(regions.size());
    for (const ExPolygon& r : regions)
        centers.push_back(extents_of_expolygon(r).midpoint());
    return order_points_by_chaining(centers);
}

ChainSteps order_of_extrusion_entities(const ExtrusionEntitiesPtr& entities,
                                       const std::optional<Point>& start) {
    ChainSteps steps = chain_nearest_ends(
        entities.size(),
        [&](size_t i, bool first) {
            return first ? entities[i]->first_point() : entities[i]->last_point();
        },
        [&](size_t i) { return entities[i]->is_loop() || entities[i]->can_reverse(); }, start);
    for (ChainStep& s : steps)
        if (entities[s.index]->is_loop())
            s.reversed = false;
    return steps;
}

void reorder_extrusion_entities_by_chaining(ExtrusionEntitiesPtr& entities,
                                            const std::optional<Point>& start) {
    const ChainSteps steps = order_of_extrusion_entities(entities, start);
    ExtrusionEntitiesPtr out;
    out.reserve(entities.size());
    for (const ChainStep& s : steps) {
        out.push_back(entities[s.index]);
        if (s.reversed)
            out.back()->reverse();
    }
    entities = std::move(out);
}

void reorder_extrusion_paths_by_chaining(ExtrusionPaths& paths, const std::optional<Point>& start) {
    const ChainSteps steps = chain_nearest_ends(
        paths.size(),
        [&](size_t i, bool first) {
            return first ? paths[i].first_point() : paths[i].last_point();
        },
        [](size_t) { return true; }, start);
    apply_path_order(paths, steps);
}

void apply_path_order(ExtrusionPaths& paths, const ChainSteps& steps) {
    for (const ChainStep& s : steps)
        if (s.index >= paths.size())
            throw InvalidArgument("apply_path_order: a step names no path");
    ExtrusionPaths out;
    out.reserve(steps.size());
    for (const ChainStep& s : steps) {
        out.push_back(std::move(paths[s.index]));
        if (s.reversed)
            out.back().reverse();
    }
    paths = std::move(out);
}

Polylines order_polylines_by_chaining(Polylines&& polylines, const std::optional<Point>& start) {
    Polylines out;
    if (polylines.empty())
        return out;
    const ChainSteps steps = flip_aware_chain(polylines, start);
    out.reserve(polylines.size());
    for (const ChainStep& s : steps) {
        out.push_back(std::move(polylines[s.index]));
        if (s.reversed)
            out.back().reverse_direction();
    }
    if (!start && out.size() > 1)
        improve_polyline_order(out);
    return out;
}

std::vector<const PrintInstance*> order_object_instances(const PrintObjectPtrs& objects,
                                                         const std::optional<Point>& start) {
    Points points;
    std::vector<const PrintInstance*> instances;
    for (const PrintObject* object : objects)
        for (const PrintInstance& instance : object->instances()) {
            points.push_back(instance.shift);
            instances.push_back(&instance);
        }
    std::vector<const PrintInstance*> out;
    out.reserve(instances.size());
    for (size_t i : order_points_by_chaining(points, start))
        out.push_back(instances[i]);
    return out;
}

std::vector<const PrintInstance*> order_print_instances(const Print& print) {
    return order_object_instances(print.objects());
}

} // namespace Plyvex
