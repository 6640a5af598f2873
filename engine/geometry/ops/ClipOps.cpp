/*
 * Shared steps that set up an offset builder, round and hand over points, and unite paths or
 * polygons in one pass. The unions run against an empty clip, so the subjects are merged only
 * among themselves.
 */
#include "engine/geometry/ops/ClipOps.hpp"

#include "engine/geometry/AppendMoving.hpp"

#include <utility>

namespace Plyvex::ops {

void append_paths_moving(Paths& destination, Paths& source) {
    append_moving(destination, source);
}

void configure_offset_builder(ClipperLib::OffsetBuilder& builder, double delta, JoinType join,
                              double companion) {
    if (join == JoinType::Round)
        builder.arc_tolerance = companion;
    else
        builder.miter_limit = companion;
    // The sign is dropped: a delta of 1000 or -1000 gives 5 either way.
    builder.shortest_edge_length = std::abs(delta * 0.005);
}

void append_rounded_point(Points& points, const Vec2d& p) {
    // The cast truncates toward zero: -2.4 becomes -2.9, then -2.
    auto round = [](double v) { return int32_t(v >= 0 ? v + 0.5 : v - 0.5); };
    points.emplace_back(round(p.x()), round(p.y()));
}

Polygons paths_to_polygons(Paths&& paths) {
    Polygons out;
    out.reserve(paths.size());
    for (Path& p : paths)
        out.emplace_back(std::move(p));
    return out;
}

Paths union_paths(const Paths& paths, FillRule fill) {
    return clip_to_paths_direct(ClipType::Union, path_source(paths), EmptySource{}, fill);
}

Paths union_polygons_to_paths(const Polygons& polygons, FillRule fill) {
    return clip_to_paths_direct(ClipType::Union, path_source(polygons), EmptySource{}, fill);
}

} // namespace Plyvex::ops
