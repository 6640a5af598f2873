// Cutting, trimming and resampling of polylines. Edits that keep points of a
// fitted polyline keep its spans valid: spans past a cut go, indices shift,
// and an arc a cut passes through is clipped to the cut or made linear.

#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/utils/Exception.hpp"

#include <cmath>

namespace Plyvex {

namespace {

// a + t (b - a), truncated.
Point point_at(const Point& a, const Point& b, double t) {
    // Widening to double before subtracting keeps far-apart 32-bit coordinates from overflowing.
    // Truncation acts on the final coordinate, not on the offset: from -10 toward 0 at t = 0.25
    // the result is -7.5, stored as -7.
    return {round_toward_zero(a.x + t * (double(b.x) - double(a.x))),
            round_toward_zero(a.y + t * (double(b.y) - double(a.y)))};
}

// b t + a (1 - t), truncated: the cut of a split at a length. It can differ
// from point_at by a unit, and the cut is pinned to this form.
Point point_weighted(const Point& a, const Point& b, double t) {
    return {round_toward_zero(double(b.x) * t + double(a.x) * (1 - t)),
            round_toward_zero(double(b.y) * t + double(a.y) * (1 - t))};
}

void reset_to_point(Polyline& pl, const Point& p) {
    pl.points.assign(1, p);
    pl.fitting.clear();
}

} // namespace

// Pops vertices off the end while whole segments fit in the remaining distance, then puts one
// interpolated point on the segment where it runs out. With x at 0, 10, 20 and distance 15,
// popping 20 leaves 5, and popping 10 puts the new end at 5. A distance equal to the full length
// leaves the first point alone; a larger one empties the polyline. A positive distance needs at
// least one point.
void Polyline::shorten_end(double distance) {
    size_t k = points.size();
    while (distance > 0) {
        // Copied, not referenced, because the pop destroys the element while its position is still
        // needed.
        const Point end = points.back();
        points.pop_back();
        if (points.empty()) {
            fitting.clear();
            return;
        }
        // From here k counts the original vertices still present, so it is also the index that an
        // interpolated end point takes.
        --k;
        const Point& q = points.back();
        const double length = Plyvex::distance(q, end);
        if (distance >= length) {
            distance -= length;
            continue;
        }
        points.push_back(point_at(end, q, distance / length));
        break;
    }
    if (fitting.empty())
        return;
    // A span starting at k or later began at a removed vertex and describes nothing that is left.
    while (!fitting.empty() && fitting.back().start_index >= k)
        fitting.pop_back();
    if (fitting.empty())
        return;
    FittedSpan& last = fitting.back();
    if (last.is_arc()) {
        // On success the arc supplies the end point, and the polyline takes it over so that points
        // and arc data agree exactly.
        if (last.arc_data.clip_end_to(points.back()))
            points.back() = last.arc_data.end_point;
        else
            last.path_type = SpanPathType::Linear;
    }
    last.end_index = points.size() - 1;
}

// Works on the reversed polyline so that the index and arc handling of shorten_end serves both
// ends. With fewer than two points left there is no direction to restore.
void Polyline::shorten_start(double distance) {
    reverse_direction();
    shorten_end(distance);
    if (points.size() >= 2)
        reverse_direction();
}

// Adds a new vertex past the end instead of moving the last one, so the existing segments stay as
// they are. The offset is truncated per axis: direction (0.6, 0.8) and distance 12 give (7, 9).
void Polyline::lengthen_end(double distance) {
    if (points.size() < 2)
        return;
    const Point& last = points.back();
    Vec2d v = (last - points[points.size() - 2]).to_vec2d();
    // When the last two points coincide the vector stays zero, p equals last and nothing is
    // appended.
    const double len = v.norm();
    if (len > 0)
        v /= len;
    const Point p =
        last + Point(round_toward_zero(v.x() * distance), round_toward_zero(v.y() * distance));
    if (p != last)
        append_point(p);
}

void Polyline::lengthen_start(double distance) {
    reverse_direction();
    lengthen_end(distance);
    reverse_direction();
}

// False means there are no spans to use, either because the index is out of range or because the
// polyline has no fitting. In the second case joint has still been set to the vertex.
bool Polyline::spans_before_index(size_t index, Point& joint, FittedSpans& spans) const {
    spans.clear();
    if (index >= points.size())
        return false;
    joint = points[index];
    if (fitting.empty())
        return false;
    // Stopping at the first span that starts at or after the index relies on spans being ordered
    // by start_index.
    for (const FittedSpan& span : fitting) {
        if (span.start_index >= index)
            break;
        spans.push_back(span);
    }
    if (spans.empty())
        return true;
    FittedSpan& last = spans.back();
    // An arc that ends exactly at the index is kept whole; one that runs past it needs clipping.
    if (last.is_arc() && index < last.end_index) {
        if (last.arc_data.clip_end_to(points[index]))
            joint = last.arc_data.end_point;
        else
            last.path_type = SpanPathType::Linear;
    }
    last.end_index = index;
    return true;
}

// Counterpart of spans_before_index, with indices renumbered so that the cut vertex becomes 0. For
// spans 0-4, 4-9 and 9-12 cut at 6, the first is dropped and the others become 0-3 and 3-6.
bool Polyline::spans_after_index(size_t index, Point& joint, FittedSpans& spans) const {
    spans.clear();
    if (index >= points.size())
        return false;
    joint = points[index];
    if (fitting.empty())
        return false;
    for (const FittedSpan& span : fitting) {
        if (span.end_index <= index)
            continue;
        FittedSpan copy = span;
        copy.end_index -= index;
        if (spans.empty()) {
            // Tested before start_index is rewritten, since the original value tells whether the
            // cut passes through the arc.
            if (copy.is_arc() && copy.start_index < index) {
                if (copy.arc_data.clip_start_to(points[index]))
                    joint = copy.arc_data.start_point;
                else
                    copy.path_type = SpanPathType::Linear;
            }
            copy.start_index = 0;
        } else {
            copy.start_index -= index;
        }
        spans.push_back(copy);
    }
    return true;
}

// Both pieces contain the cut vertex. At either end of the polyline one piece is a single point
// and the other a full copy. The outputs must be objects other than this polyline, because they
// are written while its points are still being read.
bool Polyline::split_at_index(size_t index, Polyline& p1, Polyline& p2) const {
    if (index >= points.size())
        return false;
    if (index == 0) {
        reset_to_point(p1, points.front());
        p2 = *this;
        return true;
    }
    if (index == points.size() - 1) {
        reset_to_point(p2, points.back());
        p1 = *this;
        return true;
    }
    Point joint;
    p1.points.assign(points.begin(), points.begin() + index + 1);
    // An arc clipped at the cut may have moved the joint, so each piece takes the end that its own
    // spans ended up with.
    if (spans_before_index(index, joint, p1.fitting))
        p1.points.back() = joint;
    p2.points.assign(points.begin() + index, points.end());
    if (spans_after_index(index, joint, p2.fitting))
        p2.points.front() = joint;
    return true;
}

namespace {

// Splits at a place on segment j that is not a vertex; the joint is x itself.
void split_on_segment(const Polyline& pl, size_t j, const Point& x, Polyline& p1, Polyline& p2) {
    // Takes the unwanted half of each split. p1 keeps the vertices up to j and p2 those from j +
    // 1, so segment j itself is in neither piece until x is added to both.
    Polyline scratch;
    pl.split_at_index(j, p1, scratch);
    p1.append_point(x);
    pl.split_at_index(j + 1, scratch, p2);
    p2.prepend_point(x);
}

} // namespace

void Polyline::split_at_point(const Point& p, Polyline& p1, Polyline& p2) const {
    if (points.empty())
        return;
    if (const int32_t k = index_of_point(p); k >= 0) {
        split_at_index(size_t(k), p1, p2);
        if (p1.points.size() >= 2)
            p1.points.back() = p;
        else
            p2.points.front() = p;
        return;
    }
    // Starting from the first vertex, a foot has to be strictly closer to win, so the earliest of
    // equally near segments is kept.
    Point best = points.front();
    double best_d2 = squared_distance(best, p);
    size_t best_segment = 0;
    for (size_t j = 0; j + 1 < points.size(); ++j) {
        const Point foot = p.foot_on_line(Line(points[j], points[j + 1]));
        const double d2 = squared_distance(foot, p);
        if (d2 < best_d2) {
            best = foot;
            best_d2 = d2;
            best_segment = j;
        }
    }
    // The nearest place is a vertex, so the split happens there and p is then added to both
    // pieces, which makes them meet at p instead of at the vertex.
    if (const int32_t k = index_of_point(best); k >= 0) {
        split_at_index(size_t(k), p1, p2);
        p1.append_point(p);
        p2.prepend_point(p);
        return;
    }
    split_on_segment(*this, best_segment, p, p1, p2);
}

// Returns false, with both outputs untouched, for an empty polyline or a distance outside 0 to the
// total length. A cut within the epsilon of either end gives a single point and a full copy, not a
// tiny segment.
bool Polyline::split_at_length(double distance, Polyline& p1, Polyline& p2) const {
    if (points.empty() || distance < 0)
        return false;
    const double length = total_length();
    if (distance > length)
        return false;
    if (distance < scaled_geometry_epsilon) {
        reset_to_point(p1, points.front());
        p2 = *this;
        return true;
    }
    if (std::abs(distance - length) < scaled_geometry_epsilon) {
        reset_to_point(p2, points.back());
        p1 = *this;
        return true;
    }
    double walked = 0;
    for (size_t j = 0; j + 1 < points.size(); ++j) {
        const Point& a = points[j];
        const Point& b = points[j + 1];
        const double m = Plyvex::distance(a, b);
        if (distance <= walked + m) {
            // Every segment already passed ended before distance, so distance exceeds walked and m
            // cannot be zero here. For x at 10 and 30, walked 10 and distance 15, t is 0.25 and
            // the cut is 7.5 + 7.5 = 15.
            const Point cut = point_weighted(a, b, (distance - walked) / m);
            if (const int32_t k = index_of_point(cut); k >= 0)
                split_at_index(size_t(k), p1, p2);
            else
                split_on_segment(*this, j, cut, p1, p2);
            return true;
        }
        walked += m;
    }
    // Rounding kept the distance beyond the walked length: cut at the end.
    reset_to_point(p2, points.back());
    p1 = *this;
    return true;
}

Polylines Polyline::split_into_pieces(double piece_length) const {
    // Written as a negation so that NaN is rejected too.
    if (!(piece_length > 0))
        throw InvalidArgument("Polyline::split_into_pieces: the piece length must be positive");
    Polylines pieces;
    if (points.size() < 2)
        return pieces;
    Points piece{points.front()};
    // Skips a point equal to the last one, as happens when a cut falls on a vertex that is then
    // added again as the segment's end.
    auto add = [&piece](const Point& p) {
        if (p != piece.back())
            piece.push_back(p);
    };
    double walked = 0;
    size_t cuts = 1;
    double next_cut = piece_length;
    for (size_t j = 0; j + 1 < points.size(); ++j) {
        const Point& a = points[j];
        const Point& b = points[j + 1];
        const double m = Plyvex::distance(a, b);
        // One segment can hold several cuts: a single segment of 25 with piece length 10 is cut at
        // 10 and 20, leaving a tail of 5.
        while (next_cut <= walked + m) {
            const double t = next_cut - walked;
            // A cut at the full segment length takes b itself, so no rounding can move it off the
            // vertex.
            const Point cut = t == m ? b : point_at(a, b, t / m);
            add(cut);
            pieces.emplace_back(std::move(piece));
            piece.assign(1, cut);
            // Multiplying instead of adding the piece length repeatedly keeps rounding errors from
            // building up along a long polyline.
            next_cut = double(++cuts) * piece_length;
        }
        walked += m;
        add(b);
    }
    // After a cut exactly on the last vertex, piece holds only that point and no tail is added.
    if (piece.back() != piece.front())
        pieces.emplace_back(std::move(piece));
    return pieces;
}

// The first point is always sampled, the last only when a full spacing ends on it. Between
// segments walked is the length since the latest sample and stays below spacing, so a zero-length
// segment never reaches the division by c.
Points Polyline::sample_every(double spacing) const {
    if (!(spacing > 0))
        throw InvalidArgument("Polyline::sample_every: the spacing must be positive");
    Points samples;
    if (points.empty())
        return samples;
    samples.push_back(points.front());
    double walked = 0;
    for (size_t j = 0; j + 1 < points.size(); ++j) {
        const Point& a = points[j];
        const Point& b = points[j + 1];
        const double c = Plyvex::distance(a, b);
        walked += c;
        while (spacing <= walked) {
            if (spacing == walked) {
                samples.push_back(b);
                walked = 0;
                break;
            }
            // Position of the next sample along this segment. For segments of 25 and then 7 with
            // spacing 10, the first gives t = 10 and 20 and leaves walked at 5; the second raises
            // it to 12, so t = 7 - 2 = 5.
            const double t = c - (walked - spacing);
            samples.push_back(point_at(a, b, t / c));
            walked = c - t;
        }
    }
    return samples;
}

} // namespace Plyvex
