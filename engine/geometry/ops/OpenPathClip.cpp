/*
 * Clips closed outlines as open lines and stitches the pieces together. Each polygon becomes a
 * chain repeating its first point, the chains go through clip_open_paths, and rejoin_polylines
 * then merges, in place, pieces with equal end points.
 */
#include "engine/geometry/ops/OpenPathClip.hpp"

namespace Plyvex::ops {

Polylines clip_polygons_as_outlines(ClipType type, const Polygons& subject, const Polygons& clip) {
    Paths outlines;
    outlines.reserve(subject.size());
    for (const Polygon& polygon : subject) {
        if (polygon.points.empty())
            continue;
        Path& p = outlines.emplace_back();
        p.reserve(polygon.points.size() + 1);
        p = polygon.points;
        // An open chain has no implied closing edge: without the repeat, A B C would lose the edge
        // from C to A.
        p.push_back(polygon.points.front());
    }
    Polylines out = clip_open_paths(type, path_source(outlines), path_source(clip));
    rejoin_polylines(out);
    return out;
}

void rejoin_polylines(Polylines& polylines) {
    for (size_t i = 0; i < polylines.size(); ++i) {
        for (size_t j = i + 1; j < polylines.size();) {
            Points& a = polylines[i].points;
            Polyline& b = polylines[j];
            if (a.empty() || b.points.empty()) {
                ++j;
                continue;
            }
            if (a.back() == b.points.front()) {
                a.insert(a.end(), b.points.begin() + 1, b.points.end());
            } else if (a.front() == b.points.back()) {
                a.insert(a.begin(), b.points.begin(), b.points.end() - 1);
            } else if (a.front() == b.points.front()) {
                // Both pieces start at the same point: with P Q and P R, b becomes R P and goes in
                // front without its last point, giving R P Q.
                b.reverse_direction();
                a.insert(a.begin(), b.points.begin(), b.points.end() - 1);
            } else if (a.back() == b.points.back()) {
                b.reverse_direction();
                a.insert(a.end(), b.points.begin() + 1, b.points.end());
            } else {
                ++j;
                continue;
            }
            // The next piece slides into slot j, so j is not advanced after a merge.
            polylines.erase(polylines.begin() + std::ptrdiff_t(j));
        }
    }
}

} // namespace Plyvex::ops
