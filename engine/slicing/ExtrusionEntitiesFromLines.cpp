#include "engine/slicing/ExtrusionEntitiesFromLines.hpp"

#include "engine/slicing/ExtrusionLoop.hpp"

namespace Plyvex {

namespace {

ExtrusionPath path_of(Polyline&& polyline, ExtrusionRole role, double mm3_per_mm, float width,
                      float height) {
    ExtrusionPath path(role);
    path.polyline = std::move(polyline);
    path.mm3_per_mm = mm3_per_mm;
    path.width = width;
    path.height = height;
    return path;
}

ExtrusionLoop* loop_of(ExtrusionPath&& path) {
    ExtrusionPaths paths;
    paths.push_back(std::move(path));
    return new ExtrusionLoop(std::move(paths), 0);
}

} // namespace

void extrusion_entities_append_polylines(ExtrusionEntitiesPtr& entities, Polylines&& polylines,
                                         ExtrusionRole role, double mm3_per_mm, float width,
                                         float height) {
    for (Polyline& polyline : polylines) {
        if (polyline.points.size() < 2)
            continue;
        const bool closed = polyline.points.front() == polyline.points.back();
        ExtrusionPath path = path_of(std::move(polyline), role, mm3_per_mm, width, height);
        if (closed)
            entities.push_back(loop_of(std::move(path)));
        else
            entities.push_back(new ExtrusionPath(std::move(path)));
    }
    polylines.clear();
}

void extrusion_entities_append_loops(ExtrusionEntitiesPtr& entities, Polygons&& polygons,
                                     ExtrusionRole role, double mm3_per_mm, float width,
                                     float height) {
    Polylines closed;
    closed.reserve(polygons.size());
    for (Polygon& polygon : polygons) {
        if (polygon.points.size() < 3)
            continue;
        closed.emplace_back(std::move(polygon.points));
        closed.back().points.push_back(closed.back().points.front());
    }
    polygons.clear();
    extrusion_entities_append_polylines(entities, std::move(closed), role, mm3_per_mm, width,
                                        height);
}

} // namespace Plyvex
