// One offsetting run over every path of a list.

#include "engine/geometry/ops/OffsetInOnePass.hpp"

#include "engine/geometry/ops/OffsetFamilies.hpp"

namespace Plyvex {
namespace {

// The builder reverses every path when the one holding the lowest point (the
// greatest y, then the least x) runs clockwise: holes would then grow.
bool lowest_path_runs_clockwise(const Polygons& polygons) {
    const Polygon* lowest = nullptr;
    Point at;
    for (const Polygon& polygon : polygons)
        for (const Point& p : polygon.points)
            if (lowest == nullptr || p.y > at.y || (p.y == at.y && p.x < at.x)) {
                lowest = &polygon;
                at = p;
            }
    return lowest != nullptr && !(ClipperLib::path_signed_area(lowest->points) > 0);
}

} // namespace

Polygons grow_polygons_in_one_pass(const Polygons& polygons, float delta, ops::JoinType join,
                                   double companion) {
    if (!(delta > 0) || lowest_path_runs_clockwise(polygons))
        return offset_polygons(polygons, delta, join, companion);
    ClipperLib::OffsetBuilder builder;
    ops::configure_offset_builder(builder, double(delta), join, companion);
    for (const Polygon& polygon : polygons)
        builder.add_path(polygon.points, join, ops::EndType::ClosedPolygon);
    ops::Paths out;
    ops::run_checked(builder, out, double(delta));
    return ops::paths_to_polygons(std::move(out));
}

} // namespace Plyvex
