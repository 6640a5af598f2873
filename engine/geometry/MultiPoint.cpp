/*
 * Implements the operations shared by open and closed point chains. Edits work directly on the
 * stored points, while total_length and foot_on_chain visit segments through for_each_segment,
 * which adds the closing one where the chain has it. The two free functions take a plain point
 * list and treat it as open.
 */
#include "engine/geometry/MultiPoint.hpp"

#include "engine/geometry/SegmentDistance.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

double MultiPoint::total_length() const {
    double length = 0;
    for_each_segment([&](const Point& a, const Point& b) { length += distance(a, b); });
    return length;
}

bool MultiPoint::drop_repeated_points() {
    const size_t before = points.size();
    // Only neighbours are compared: A A B A becomes A B A, so a last point equal to the first
    // stays.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points.size() != before;
}

void MultiPoint::rotate_about(double angle, const Point& center) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (Point& p : points) {
        // Both offsets are taken before p.x is overwritten, since the new y needs the old x as
        // well.
        const double dx = double(p.x) - double(center.x);
        const double dy = double(p.y) - double(center.y);
        p.x = round_half_away(dx * c + double(center.x) - dy * s);
        p.y = round_half_away(double(center.y) + dy * c + dx * s);
    }
}

void MultiPoint::rotate_by(double c, double s) {
    for (Point& p : points)
        point_rotate_cos_sin(p, c, s);
}

void MultiPoint::scale_by(double factor) {
    for (Point& p : points)
        p = {round_toward_zero(p.x * factor), round_toward_zero(p.y * factor)};
}

void MultiPoint::shift_by(const Point& v) {
    for (Point& p : points)
        p += v;
}

int32_t MultiPoint::index_of_point(const Point& p) const {
    const auto it = std::find(points.begin(), points.end(), p);
    return it == points.end() ? -1 : int32_t(it - points.begin());
}

int32_t MultiPoint::index_of_point_within(const Point& p, double distance) const {
    // The strict comparison at the end could never accept a squared distance below 0, so an exact
    // match needs its own search.
    if (distance == 0)
        return index_of_point(p);
    int32_t best = -1;
    double best_d2 = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double d2 = squared_distance(points[i], p);
        // Strictly less keeps the earliest of equally near points; best < 0 lets the first point
        // in without a sentinel distance.
        if (best < 0 || d2 < best_d2) {
            best = int32_t(i);
            best_d2 = d2;
        }
    }
    return best >= 0 && best_d2 < distance * distance ? best : -1;
}

Point Point::foot_on_chain(const MultiPoint& chain) const {
    // Starting from the first point gives chains without segments an answer, but requires at least
    // one point.
    Point best = chain.points.front();
    double best_d2 = squared_distance(best, *this);
    chain.for_each_segment([&](const Point& a, const Point& b) {
        const Point foot = foot_on_line(Line(a, b));
        // Measured to the foot after truncation to the grid, so the choice fits the point actually
        // returned.
        const double d2 = squared_distance(foot, *this);
        if (d2 < best_d2) {
            best = foot;
            best_d2 = d2;
        }
    });
    return best;
}

std::pair<int32_t, Point> nearest_foot_on_points(const Points& points, const Point& p) {
    std::pair<int32_t, Point> best{-1, Point()};
    double best_d2 = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const Point foot = p.foot_on_line(Line(points[i - 1], points[i]));
        const double d2 = squared_distance(foot, p);
        // When the nearest place is a vertex shared by two segments, the earlier segment's index
        // is kept.
        if (best.first < 0 || d2 < best_d2) {
            best = {int32_t(i - 1), foot};
            best_d2 = d2;
        }
    }
    return best;
}

// Runs without recursion: s is the last point kept, and ends stacks the right ends still to be
// reached, with e on top. For (0,0), (5,4), (10,0) and tolerance 1, the middle point's squared
// distance 16 exceeds 1, so index 1 is pushed; then 1 and 2 are kept in turn, giving count 3.
Points reduce_points_douglas_peucker(const Points& points, double tolerance) {
    // Also protects the size() - 1 below from wrapping around on an empty list.
    if (points.size() < 2)
        return points;
    // The kept points are marked first so that the result takes exactly its own room: a
    // simplified wall lives until its layer is written, and growing the list by appending
    // left up to half of it unused.
    std::vector<bool> kept(points.size(), false);
    kept.front() = true;
    const double tolerance2 = tolerance * tolerance;
    std::vector<size_t> ends{points.size() - 1};
    size_t s = 0;
    size_t e = points.size() - 1;
    size_t count = 1;
    for (;;) {
        double max_d2 = 0;
        size_t farthest = s;
        for (size_t i = s + 1; i < e; ++i) {
            const double d2 = point_segment_sq_distance(points[i], points[s], points[e]);
            if (d2 > max_d2) {
                max_d2 = d2;
                farthest = i;
            }
        }
        // farthest lies strictly between s and e here, so each split shortens the span and the
        // loop ends.
        if (max_d2 > tolerance2) {
            ends.push_back(farthest);
            e = farthest;
            continue;
        }
        // Everything between s and e is within tolerance and stays unmarked; the next span starts
        // at e.
        kept[e] = true;
        ++count;
        ends.pop_back();
        if (ends.empty())
            break;
        s = e;
        e = ends.back();
    }
    Points out;
    out.reserve(count);
    for (size_t i = 0; i < points.size(); ++i)
        if (kept[i])
            out.push_back(points[i]);
    return out;
}

} // namespace Plyvex
