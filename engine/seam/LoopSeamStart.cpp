/*
 * Turns a stored seam into the start of an extrusion loop. The loop's vertices are first looked up
 * in the candidate tree to find the prepared loop, whose seam or nearest candidate gives a
 * position in mm. Inner walls then project that position onto themselves, may shift it into a
 * corner and may walk on along the loop, before the loop is split there. Positions of candidates
 * are in mm while loop points are integers of 1e-6 mm, so each crossing between the two needs a
 * conversion.
 */
#include "engine/seam/LoopSeamStart.hpp"

#include "engine/seam/CandidateComparator.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

constexpr double concave_corner_angle = -1e-4;
constexpr double corner_overshoot = 1.4142;
constexpr double existing_vertex_snap = 1500;
// Below this cos(angle / 2) the corner is a reversal: its move would run off
// by 1 / cos.
constexpr float reversal_cosine = 1e-3f;

// A place on a loop: a vertex of one of its paths, or a point on the segment
// starting there.
struct LoopPlace {
    size_t path;
    size_t vertex;
    Point point;
};

// The next vertex, wrapping from a path's last vertex to the next path's first
// (paths without points are passed over; the loop has some point).
void step_forward(const ExtrusionLoop& loop, LoopPlace& place) {
    if (place.vertex + 1 < loop.paths[place.path].polyline.points.size()) {
        ++place.vertex;
    } else {
        // With a single path this wraps to the same path. It ends only because some path has
        // points, which start_loop_at_seam makes sure of by returning early for a loop without
        // vertices.
        do
            place.path = (place.path + 1) % loop.paths.size();
        while (loop.paths[place.path].polyline.points.empty());
        place.vertex = 0;
    }
    place.point = loop.paths[place.path].polyline.points[place.vertex];
}

void step_back(const ExtrusionLoop& loop, LoopPlace& place) {
    if (place.vertex > 0) {
        --place.vertex;
    } else {
        do
            place.path = place.path == 0 ? loop.paths.size() - 1 : place.path - 1;
        while (loop.paths[place.path].polyline.points.empty());
        place.vertex = loop.paths[place.path].polyline.points.size() - 1;
    }
    place.point = loop.paths[place.path].polyline.points[place.vertex];
}

Point scaled_point(double x_mm, double y_mm) {
    // The cast cuts towards zero instead of rounding, and int32_t holds coordinates up to about
    // 2147 mm either way.
    return {int32_t(x_mm / 1e-6), int32_t(y_mm / 1e-6)};
}

Vec2f unit_or_zero_2d(const Vec2f& v) {
    const float n = v.norm();
    // A zero vector stays zero instead of becoming NaN, so a neighbour at the candidate's own
    // place adds nothing to the corner direction.
    return n > 0 ? Vec2f(v / n) : v;
}

// Walks `remaining` mm along the loop from `place` (after `first` for the
// first step, `next` for every later one), the last step shortened to end
// exactly there; at most `max_steps` steps. Returns where it ends.
template <class First, class Next>
Point walk_along(LoopPlace place, float remaining, size_t max_steps, const First& first,
                 const Next& next) {
    Point current = place.point;
    // Repeated points give steps of length zero that use up no distance, so the step limit bounds
    // the walk as well as the distance does.
    for (size_t step = 0; remaining > 0 && step < max_steps; ++step) {
        if (step == 0)
            first(place);
        else
            next(place);
        const Vec2d delta = (place.point - current).to_vec2d();
        const auto length = float(delta.norm() * 1e-6);
        if (length > remaining) {
            // For 0.5 mm over segments of 0.3 and 0.4 mm, the second step has 0.2 left and takes
            // half of its segment. The length is above a positive remainder here, so it cannot be
            // zero, and the subtraction below turns the remainder negative and ends the walk.
            const double share = double(remaining) / double(length);
            current = current + Point(int32_t(delta.x() * share), int32_t(delta.y() * share));
        } else {
            current = place.point;
        }
        remaining -= length;
    }
    return current;
}

} // namespace

bool start_loop_at_seam(const LayerCandidates& layer, const PrintObjectConfig& config,
                        float slice_z, ExtrusionLoop& loop, const Point& last_position,
                        float& seam_overhang, float distance, bool backwards) {
    size_t vertices = 0;
    for (const ExtrusionPath& path : loop.paths)
        vertices += path.polyline.points.size();
    if (vertices == 0) {
        seam_overhang = 0;
        return true;
    }
    const std::vector<CandidatePoint>& candidates = layer.candidates;

    // Which prepared loop: stop once two consecutive vertices agree, so that a
    // vertex nearer to a neighbouring perimeter does not decide alone.
    LoopPlace walk{0, 0, {}};
    while (loop.paths[walk.path].polyline.points.empty())
        ++walk.path;
    walk.point = loop.paths[walk.path].polyline.points.front();
    const PerimeterLoop* prepared = nullptr;
    for (size_t pass = 0; pass < vertices; ++pass) {
        const size_t index = closest_point_index(
            layer.candidate_tree,
            Vec3f(float(double(walk.point.x) * 1e-6), float(double(walk.point.y) * 1e-6), slice_z));
        // Vertices that fall to prepared loops A, B, B settle on B at the third lookup. If no two
        // in a row agree, the last one found stands; a lookup without a result keeps the loop
        // found before it.
        if (index == CandidateTree::npos || &layer.loop_of(candidates[index]) == prepared)
            break;
        prepared = &layer.loop_of(candidates[index]);
        step_forward(loop, walk);
    }
    if (prepared == nullptr) {
        seam_overhang = 0;
        loop.split_at_point(last_position, false, loop_seam_split_distance);
        return false;
    }

    bool fixed = true;
    size_t index = prepared->seam_index;
    Vec3f position = candidates[index].position;
    if (prepared->has_final_position) {
        // Only the position is replaced: the index stays at the stored seam candidate, which still
        // supplies the overhang, the corner angle and the neighbours below.
        position = prepared->final_position;
    } else if (config.seam_position.value == spNearest) {
        fixed = false;
        const CandidateComparator nearest{spNearest, 1.0f};
        const Vec2f preferred(float(double(last_position.x) * 1e-6),
                              float(double(last_position.y) * 1e-6));
        index = prepared->begin_index;
        // The comparison is strict, so of equal candidates the one with the lowest index wins. The
        // range must hold at least one candidate.
        for (size_t k = prepared->begin_index; k < prepared->end_index; ++k)
            if (nearest.first_is_better(candidates[k], candidates[index], preferred))
                index = k;
        position = candidates[index].position;
    }
    Point seam = scaled_point(double(position.x()), double(position.y()));
    seam_overhang = candidates[index].unsupported_distance;

    if (loop.role() == ExtrusionRole::InnerWall) {
        if (std::optional<ClosestPathPoint> projected = loop.closest_path_point(seam, false)) {
            const CandidatePoint& c = candidates[index];
            // How far this wall lies from the seam, in mm. It sets the size of the corner move and
            // later the forward stagger.
            auto depth = float((seam - projected->foot_pt).to_vec2d().norm() * 1e-6);
            const float b = std::cos(c.corner_angle * 0.5f);
            // The prepared loop is closed, so neighbours wrap within its range: for indices 10 to
            // 13 the one before 10 is 13 and the one after 13 is 10.
            const CandidatePoint& prev =
                candidates[index == prepared->begin_index ? prepared->end_index - 1 : index - 1];
            const CandidatePoint& next =
                candidates[index + 1 == prepared->end_index ? prepared->begin_index : index + 1];
            if (depth > (position - c.position).squaredNorm() &&
                double(c.corner_angle) < concave_corner_angle && b > reversal_cosine) {
                // Points away from both neighbours, and shrinks towards zero as they come to lie
                // on one straight line through the candidate.
                const Vec2f dir =
                    (unit_or_zero_2d(c.position.head<2>() - prev.position.head<2>()) +
                     unit_or_zero_2d(c.position.head<2>() - next.position.head<2>())) *
                    0.5f;
                // At a right-angled concave corner b is 0.707, so a depth of 0.4 becomes 0.8; the
                // direction is 0.707 long there, which puts the target 0.57 mm from the corner,
                // the diagonal of a 0.4 mm square.
                depth = float(corner_overshoot * double(depth) / double(b));
                const Vec2f target = c.position.head<2>() + dir * depth;
                // When no closest point is found for the target, the first projection stays in
                // use.
                if (std::optional<ClosestPathPoint> moved = loop.closest_path_point(
                        scaled_point(double(target.x()), double(target.y())), false))
                    projected = moved;
            } else {
                // No corner move, only a shorter stagger: on a straight run b is 1 and a depth of
                // 0.4 becomes 0.28.
                depth = float(double(depth) * double(b) / corner_overshoot);
            }
            seam = projected->foot_pt;
            const double loop_length = loop.length();
            if (config.staggered_inner_seams.value && loop_length > 0) {
                const LoopPlace from{projected->path_idx, projected->segment_idx,
                                     projected->foot_pt};
                // Two laps at most, and no walk at all for a NaN.
                const auto two_laps = float(2 * loop_length * 1e-6);
                const size_t max_steps = 2 * (vertices + 1) + 1;
                const auto forward = [&](LoopPlace& p) { step_forward(loop, p); };
                const auto back = [&](LoopPlace& p) { step_back(loop, p); };
                if (!backwards) {
                    const float width = loop.paths[from.path].width;
                    // The stagger is at least one line width: a depth of 0.28 with a width of 0.45
                    // walks 0.45 mm. A NaN depth passes through both max and min as their first
                    // argument, so the check below still sees it.
                    const float remaining = std::min(std::max(depth, width), two_laps);
                    if (!std::isnan(remaining))
                        seam = walk_along(from, remaining, max_steps, forward, forward);
                } else if (distance > 0 && !std::isnan(distance)) {
                    // The first step goes to the start of the seam's segment.
                    const auto to_segment_start = [&](LoopPlace& p) {
                        p.point = loop.paths[p.path].polyline.points[p.vertex];
                    };
                    // Stepping back at once would skip the segment's start vertex and cut across
                    // the corner there, hence the separate first step. A distance of zero or less
                    // leaves the seam at its projection.
                    seam = walk_along(from, std::min(distance, two_laps), max_steps,
                                      to_segment_start, back);
                }
            }
        }
    }

    // An existing vertex is tried first; the split at a point runs only when that reports failure.
    if (!loop.split_at_vertex(seam, existing_vertex_snap))
        loop.split_at_point(seam, true, loop_seam_split_distance);
    return fixed;
}

} // namespace Plyvex
