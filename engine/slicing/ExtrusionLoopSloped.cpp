/*
 * Turns the start of a loop into a rising ramp and a second pass with falling flow over the same
 * track. The constructor walks the original paths until slope_length is used up and hands each
 * covered piece to add_slope_piece, which fills starts and ends together. Whatever lies beyond the
 * slope goes unsloped into the inherited paths, and all_paths lists the three groups in printing
 * order.
 */
#include "engine/slicing/ExtrusionLoopSloped.hpp"

#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/Tolerances.hpp"

#include <cmath>

namespace Plyvex {

namespace {

// Appends b after bisecting a-b at integer midpoints until every piece is at
// most max_length long. A piece whose midpoint falls on an end cannot get
// shorter and is kept as it is.
void append_densified(Points& out, const Point& a, const Point& b, double max_length) {
    // With max_length 300, a line of 1000 is halved to 500 and then to 250, giving four pieces.
    if (distance(a, b) > max_length) {
        const Point mid{integer_halving(a.x, b.x), integer_halving(a.y, b.y)};
        if (mid != a && mid != b) {
            append_densified(out, a, mid, max_length);
            append_densified(out, mid, b, max_length);
            return;
        }
    }
    // Only b is added, so the caller must already have put a into out.
    out.push_back(b);
}

} // namespace

ExtrusionLoopSloped::ExtrusionLoopSloped(const ExtrusionPaths& original_paths, double seam_gap,
                                         double slope_length, double max_segment_length,
                                         double start_ratio, uint8_t loop_role_)
    : ExtrusionLoop(ExtrusionPaths(), loop_role_) {
    double remaining = slope_length;
    double ratio = start_ratio;
    size_t i = 0;
    for (; i < original_paths.size() && remaining > 0; ++i) {
        const ExtrusionPath& path = original_paths[i];
        const double len = path.length() * mm_per_unit;
        const double after = remaining - len;
        // The ratio grows linearly with length: with slope_length 10, start_ratio 0.2 and a first
        // path of 4 mm, 6 mm remain, so end_ratio is 0.6 * 0.2 + 0.4 = 0.52, where the next path
        // begins.
        const double end_ratio = (after / slope_length) * start_ratio + (1 - after / slope_length);
        if (remaining < len) {
            Polyline head, tail;
            path.polyline.split_at_length(remaining / mm_per_unit, head, tail);
            add_slope_piece(path, head, ratio, 1.0, seam_gap, max_segment_length);
            paths.emplace_back(std::move(tail), path);
            remaining = 0;
            ratio = 1;
        } else {
            add_slope_piece(path, path.polyline, ratio, end_ratio, seam_gap, max_segment_length);
            remaining = after;
            ratio = end_ratio;
        }
    }
    for (; i < original_paths.size(); ++i)
        paths.push_back(original_paths[i]);
}

void ExtrusionLoopSloped::add_slope_piece(const ExtrusionPath& source, const Polyline& polyline,
                                          double from, double to, double seam_gap,
                                          double max_segment_length) {
    if (polyline.points.empty())
        return;
    Polyline dense;
    dense.points.push_back(polyline.points.front());
    for (size_t k = 1; k < polyline.points.size(); ++k)
        append_densified(dense.points, polyline.points[k - 1], polyline.points[k],
                         max_segment_length);
    // Must come before the trim below, so that the rising piece keeps its full length.
    starts.emplace_back(dense, source, std::make_pair(from, from), std::make_pair(to, to));

    if (std::abs(to - 1) < 1e-4 && seam_gap > 0) {
        // Leave the seam gap open at the end of the finishing pass.
        const double d = dense.total_length();
        if (d > seam_gap) {
            Polyline kept, rest;
            dense.split_at_length(d - seam_gap, kept, rest);
            dense = std::move(kept);
            // Shortening the piece ends the ramp early at the same steepness: from 0.5 to 1 over
            // 1000 with a gap of 100, m is 0.9 and to becomes 0.95.
            const double m = (d - seam_gap) / d;
            to = (1 - m) * from + m * to;
        } else {
            dense.points.clear();
        }
    }
    // The two flows add up to 1 at each point of the track: 0.52 on the rise leaves 0.48 here.
    if (!dense.points.empty())
        ends.emplace_back(dense, source, std::make_pair(1.0, 1 - from),
                          std::make_pair(1.0, 1 - to));
}

// The pointers aim into the three member lists and are valid only while those lists and the loop
// stay unchanged.
std::vector<const ExtrusionPath*> ExtrusionLoopSloped::all_paths() const {
    std::vector<const ExtrusionPath*> out;
    out.reserve(starts.size() + paths.size() + ends.size());
    for (const ExtrusionPathSloped& p : starts)
        out.push_back(&p);
    for (const ExtrusionPath& p : paths)
        out.push_back(&p);
    for (const ExtrusionPathSloped& p : ends)
        out.push_back(&p);
    return out;
}

} // namespace Plyvex
