/*
 * Moves the start of a closed loop to a chosen place and shortens the loop from its end.
 * split_at_point asks closest_path_point for the nearest spot, cuts the path there, and then
 * relies on split_at_vertex to rotate the list so that the cut becomes the start. clip_end works
 * on the resulting order, taking length off the back, so the start has to be placed before
 * clipping.
 */
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionPathList.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace Plyvex {

// Returns true once a vertex is found, even if it already was an end of the only path and nothing
// changed. Without a match the loop is left untouched.
bool ExtrusionLoop::split_at_vertex(const Point& point, double tolerance) {
    for (size_t i = 0; i < paths.size(); ++i) {
        const int32_t idx = paths[i].polyline.index_of_point_within(point, tolerance);
        if (idx < 0)
            continue;
        Polyline head, tail;
        paths[i].polyline.split_at_index(size_t(idx), head, tail);
        if (paths.size() == 1) {
            if (head.points.size() >= 2 && tail.points.size() >= 2) {
                tail.append_moved(std::move(head));
                paths.front().polyline = std::move(tail);
            }
            return true;
        }
        // With paths A, B, C and the vertex inside B, the new order is tail of B, C, A, head of B.
        // A half with fewer than two points has no segment and is dropped. The moves below skip
        // paths[i], since its attributes are still needed for the head.
        ExtrusionPaths reordered;
        reordered.reserve(paths.size() + 1);
        if (tail.points.size() >= 2)
            reordered.emplace_back(std::move(tail), paths[i]);
        for (size_t j = i + 1; j < paths.size(); ++j)
            reordered.push_back(std::move(paths[j]));
        for (size_t j = 0; j < i; ++j)
            reordered.push_back(std::move(paths[j]));
        if (head.points.size() >= 2)
            reordered.emplace_back(std::move(head), paths[i]);
        paths = std::move(reordered);
        return true;
    }
    return false;
}

std::optional<ClosestPathPoint> ExtrusionLoop::closest_path_point(const Point& point,
                                                                  bool prefer_non_overhang) const {
    auto nearest = [&](bool skip_bridges) {
        std::optional<ClosestPathPoint> best;
        double best_dist = std::numeric_limits<double>::max();
        for (size_t i = 0; i < paths.size(); ++i) {
            if (skip_bridges && extrusion_role_is_bridge(paths[i].role()))
                continue;
            const auto [segment, foot] = nearest_foot_on_points(paths[i].polyline.points, point);
            if (segment < 0)
                continue;
            const double d = squared_distance(point, foot);
            // The strict comparison lets the earlier path win a tie.
            if (!best || d < best_dist) {
                best = ClosestPathPoint{i, size_t(segment), foot};
                best_dist = d;
            }
        }
        return best;
    };
    // A loop made up only of bridges gives no result in the first search, so the second one
    // considers every path.
    if (prefer_non_overhang)
        if (std::optional<ClosestPathPoint> non_bridge = nearest(true))
            return non_bridge;
    return nearest(false);
}

void ExtrusionLoop::split_at_point(const Point& point, bool prefer_non_bridge,
                                   double snap_distance) {
    const std::optional<ClosestPathPoint> best = closest_path_point(point, prefer_non_bridge);
    if (!best)
        return;

    ExtrusionPath& path = paths[best->path_idx];
    const Point& a = path.polyline.points[best->segment_idx];
    const Point& b = path.polyline.points[best->segment_idx + 1];
    const double da = squared_distance(point, a);
    const double db = squared_distance(point, b);
    const double snap2 = snap_distance * snap_distance;
    // A copy, because the path that a and b refer into is replaced or erased below. Distances are
    // measured from point, not from the foot: with snap_distance 10 and ends 6 and 20 away, 36 is
    // below both 400 and 100, so a is taken. A snap_distance of 0 never snaps.
    Point split = best->foot_pt;
    if (db > da && da < snap2)
        split = a;
    else if (db <= da && db < snap2)
        split = b;

    ExtrusionPath head(path.role());
    head.mm3_per_mm = path.mm3_per_mm;
    head.width = path.width;
    head.height = path.height;
    head.overhang_degree = path.overhang_degree;
    head.curve_degree = path.curve_degree;
    // Copied while head has no points yet, so both halves start with equal attributes and empty
    // polylines.
    ExtrusionPath tail = head;
    path.polyline.split_at_point(split, head.polyline, tail.polyline);

    if (paths.size() == 1) {
        if (head.polyline.points.size() < 2) {
            path.polyline = std::move(tail.polyline);
        } else if (tail.polyline.points.size() < 2) {
            path.polyline = std::move(head.polyline);
        } else {
            tail.polyline.append_moved(std::move(head.polyline));
            path.polyline = std::move(tail.polyline);
        }
    } else {
        const auto at = paths.erase(paths.begin() + ptrdiff_t(best->path_idx));
        // Kept as an index because an insert may invalidate iterators. Tail goes in first and head
        // then at the same place, which puts head before tail: A, B, C becomes A, head, tail, C.
        const ptrdiff_t index = at - paths.begin();
        if (tail.polyline.points.size() >= 2)
            paths.insert(paths.begin() + index, std::move(tail));
        if (head.polyline.points.size() >= 2)
            paths.insert(paths.begin() + index, std::move(head));
    }
    // Rotate the paths so that the loop starts at the split point.
    split_at_vertex(split, 1000);
}

// Passing the loop's own paths as out clips the loop in place. With distance 30 and last paths of
// 20 and 50, the 20 is removed whole and the 50 loses 10. A distance beyond the total length
// leaves out empty.
void ExtrusionLoop::clip_end(double distance, ExtrusionPaths& out) {
    if (&out != &paths)
        out = paths;
    while (distance > 0 && !out.empty()) {
        ExtrusionPath& last = out.back();
        const std::optional<double> len = length_unless_exceeding(last, 0, distance);
        if (!len) {
            last.polyline.shorten_end(distance);
            return;
        }
        distance -= *len;
        out.pop_back();
    }
}

} // namespace Plyvex
