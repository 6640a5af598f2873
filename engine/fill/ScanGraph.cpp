/*
 * Turns the crossings of scan lines into zig-zag polylines in two passes: linking gives crossings
 * their neighbours along the contour, then tracing follows those links and uses up the spans. In
 * both, "next" leaves a line to the right and "prev" to the left, whichever way the contour runs.
 * Edge e ends at vertex e, and the length and vertex helpers count on that. The trace keeps its
 * state in the crossings themselves: used_up on crossing i means the stretch from i to i + 1 is
 * taken, used_right that the link to the right is spent.
 */
#include "engine/fill/ScanGraph.hpp"

#include <algorithm>
#include <limits>
#include <span>

namespace Plyvex {

namespace {

constexpr int64_t no_distance = std::numeric_limits<int32_t>::max();

// Edge distance along a contour of m points, wrapped to be non-negative.
int64_t wrapped(int64_t d, size_t m) {
    // One addition is enough, as d lies strictly between -m and m: from edge 8 to edge 1 of a
    // 10-point contour, d = -7 gives 3.
    return d < 0 ? d + int64_t(m) : d;
}

// Best link found so far in one direction; index stays -1 when the contour offers none.
struct Candidate {
    int64_t distance = no_distance;
    int32_t index = -1;
    bool same_line = false;
};

// Whether the stretch of line strictly between crossings a and b holds an
// inner crossing.
bool inner_between(const std::vector<ScanCrossing>& cs, int32_t a, int32_t b) {
    // Takes a and b in either order and leaves out both ends: for 2 and 5 it looks at 3 and 4.
    for (int32_t i = std::min(a, b) + 1; i < std::max(a, b); ++i)
        if (cs[size_t(i)].is_inner())
            return true;
    return false;
}

// A line's crossing indices ordered by contour, then by index: the crossings
// of one contour are found without scanning the whole line, which on a region
// with many holes would make linking quadratic in the holes.
class CrossingsByContour {
public:
    void assign(const std::vector<ScanCrossing>& cs) {
        order_.resize(cs.size());
        for (size_t i = 0; i < cs.size(); ++i)
            order_[i] = uint32_t(i);
        std::sort(order_.begin(), order_.end(), [&cs](uint32_t a, uint32_t b) {
            return cs[a].contour != cs[b].contour ? cs[a].contour < cs[b].contour : a < b;
        });
        // Only a pointer is kept, so the vector must stay in place with its contours unchanged
        // while of() is in use.
        cs_ = &cs;
    }

    // The indices of the crossings of the contour, in increasing order.
    std::span<const uint32_t> of(size_t contour) const {
        const auto below = [this](uint32_t i, size_t c) { return (*cs_)[i].contour < c; };
        const auto above = [this](size_t c, uint32_t i) { return c < (*cs_)[i].contour; };
        // Sorting made each contour's indices one block, which two binary searches bound; a
        // contour without crossings gives an empty span. Before the first assign nothing is
        // compared, so the null cs_ is not read.
        const auto first = std::lower_bound(order_.begin(), order_.end(), contour, below);
        const auto last = std::upper_bound(first, order_.end(), contour, above);
        return {first, last};
    }

private:
    std::vector<uint32_t> order_;
    const std::vector<ScanCrossing>* cs_ = nullptr;
};

// The crossings of the line before, this line and the line after, by contour.
struct LinkNeighbourhood {
    CrossingsByContour left;
    CrossingsByContour self;
    CrossingsByContour right;
};

// Picks the nearest crossing on each side, counted in edges along the contour. Candidates are
// crossings of the same kind on the neighbouring lines, where the contour carries on, and of the
// opposite kind on this line, where it turns back.
void link_crossing(const OffsetSweepRegion& region, ScanLines& lines, size_t l, size_t k,
                   const LinkNeighbourhood& near, const InfillParams& params,
                   int32_t max_link_length) {
    std::vector<ScanCrossing>& cs = lines[l].crossings;
    ScanCrossing& c = cs[k];
    const size_t m = region.contour(c.contour).points.size();
    // At a low crossing the contour runs right, so the next link lies forward in the edge numbers;
    // at a high one it runs left and the next link lies backward.
    const bool forward = c.is_low();
    const int64_t edge = int64_t(c.edge);
    auto backward_distance = [&](const ScanCrossing& o) {
        return wrapped(forward ? edge - int64_t(o.edge) : int64_t(o.edge) - edge, m);
    };
    auto forward_distance = [&](const ScanCrossing& o) {
        return wrapped(forward ? int64_t(o.edge) - edge : edge - int64_t(o.edge), m);
    };
    Candidate prev;
    Candidate next;
    auto consider = [](Candidate& best, int64_t d, size_t index, bool same_line) {
        // Strictly less, so at equal distance the first offer stays; the neighbouring lines are
        // offered before this line.
        if (d < best.distance) {
            best = {d, int32_t(index), same_line};
        }
    };
    if (l > 0) {
        const std::vector<ScanCrossing>& left = lines[l - 1].crossings;
        for (const uint32_t i : near.left.of(c.contour))
            if (left[i].kind == c.kind)
                consider(prev, backward_distance(left[i]), i, false);
    }
    if (l + 1 < lines.size()) {
        const std::vector<ScanCrossing>& right = lines[l + 1].crossings;
        for (const uint32_t i : near.right.of(c.contour))
            if (right[i].kind == c.kind)
                consider(next, forward_distance(right[i]), i, false);
    }
    for (const uint32_t i : near.self.of(c.contour)) {
        if (i == k || cs[i].kind == c.kind)
            continue;
        consider(prev, backward_distance(cs[i]), i, true);
        consider(next, forward_distance(cs[i]), i, true);
    }

    auto kind_of = [k](const Candidate& link) {
        // A missing link also ends up Horizontal, with index -1, so the index has to be tested
        // before the kind is used.
        if (!link.same_line)
            return LinkKind::Horizontal;
        return size_t(link.index) < k ? LinkKind::Down : LinkKind::Up;
    };
    // Stored before limit runs, because crossing_link_length reads the link and its kind back from
    // the crossing.
    c.prev_link = prev.index;
    c.next_link = next.index;
    c.prev_link_kind = kind_of(prev);
    c.next_link_kind = kind_of(next);
    c.prev_link_quality = LinkQuality::Valid;
    c.next_link_quality = LinkQuality::Valid;
    const int32_t self = int32_t(k);
    if (prev.same_line && inner_between(cs, self, prev.index))
        c.prev_link_quality = LinkQuality::Invalid;
    if (next.same_line && inner_between(cs, self, next.index))
        c.next_link_quality = LinkQuality::Invalid;
    // Both ways round the contour arrive on the same side of this crossing, above or below, and
    // then neither is followed.
    if (prev.same_line && next.same_line && (prev.index < self) == (next.index < self)) {
        c.prev_link_quality = LinkQuality::Invalid;
        c.next_link_quality = LinkQuality::Invalid;
    }

    // Leaves Invalid alone: the tracer ends the path at an Invalid vertical link, but at a TooLong
    // one it goes on from the linked crossing with a new path.
    auto limit = [&](LinkQuality& quality, int32_t index, bool is_next) {
        if (quality != LinkQuality::Valid || index < 0)
            return;
        if (params.joins_disabled())
            quality = LinkQuality::TooLong;
        else if (max_link_length > 0 &&
                 crossing_link_length(region, lines, l, k, is_next) > max_link_length)
            quality = LinkQuality::TooLong;
    };
    limit(c.prev_link_quality, c.prev_link, false);
    limit(c.next_link_quality, c.next_link, true);
}

// A vertical link that must never be followed is closed from its other end too.
void spread_invalid_links(std::vector<ScanCrossing>& cs) {
    auto vertical = [](LinkKind kind) { return kind == LinkKind::Up || kind == LinkKind::Down; };
    for (ScanCrossing& c : cs) {
        // The ends of a vertical link are of opposite kinds, so the stretch of contour between
        // them leaves both on the same side of the line: prev pairs with prev, next with next.
        if (vertical(c.prev_link_kind) && c.prev_link_quality == LinkQuality::Invalid &&
            c.prev_link >= 0)
            cs[size_t(c.prev_link)].prev_link_quality = LinkQuality::Invalid;
        if (vertical(c.next_link_kind) && c.next_link_quality == LinkQuality::Invalid &&
            c.next_link >= 0)
            cs[size_t(c.next_link)].next_link_quality = LinkQuality::Invalid;
    }
}

bool close_enough(const Point& a, const Point& b) {
    // A box test per axis, limits included; the differences are taken in 64 bits so that they
    // cannot overflow.
    return std::abs(int64_t(a.x) - b.x) <= 100 && std::abs(int64_t(a.y) - b.y) <= 100;
}

// Walks one path through the graph from a start crossing until it ends.
class Tracer {
public:
    Tracer(const OffsetSweepRegion& region, ScanLines& lines, Polylines& out)
        : region_(region), lines_(lines), out_(out) {}

    // Each round traces one interval from outer crossing to outer crossing, upwards from a low
    // crossing and downwards from a high one, and connect then moves l and c on. With OuterLow 0,
    // InnerLow 1, InnerHigh 2, OuterHigh 3 and c = 1, it steps back to 0, marks 0, 1 and 2 and
    // leaves from t = 2. The walks to the closing outer crossing check no bounds and rely on the
    // pattern enforced by validate_line.
    void run(size_t l, size_t c) {
        for (;;) {
            std::vector<ScanCrossing>& cs = lines_[l].crossings;
            size_t t = 0;
            if (cs[c].is_low()) {
                size_t i = c;
                if (cs[i].kind == CrossingKind::InnerLow)
                    --i;
                for (;; ++i) {
                    cs[i].used_up = true;
                    if (cs[i + 1].kind == CrossingKind::OuterHigh)
                        break;
                }
                if (!cs[i].is_inner())
                    return finish(l, i + 1);
                t = i;
            } else {
                size_t i = c;
                // A stretch is marked on its lower end, so the inner high crossing stands for the
                // gap above it.
                if (cs[i].kind == CrossingKind::InnerHigh)
                    cs[i].used_up = true;
                do {
                    --i;
                    cs[i].used_up = true;
                } while (cs[i].kind != CrossingKind::OuterLow);
                if (!cs[i + 1].is_inner())
                    return finish(l, i);
                t = i + 1;
            }
            if (!connect(l, t, c))
                return;
        }
    }

    // Appends the crossing's point and closes the open path; degenerate
    // paths are dropped.
    void finish(size_t l, size_t o) {
        out_.back().append(crossing_point(lines_[l], lines_[l].crossings[o]));
        close_open_path();
    }

    void close_open_path() {
        Polyline& path = out_.back();
        path.drop_repeated_points();
        const size_t n = path.points.size();
        // Removing the polyline leaves path dangling, so it must not be touched after this.
        if (n < 2 || (n == 2 && close_enough(path.points[0], path.points[1])))
            out_.pop_back();
    }

private:
    // Whether the link from t to a neighbouring line may be walked. A horizontal link is
    // remembered as spent on its left end, so going left it is the partner's used_right that
    // counts.
    bool usable(size_t l, size_t t, bool next) const {
        const ScanCrossing& ct = lines_[l].crossings[t];
        const int32_t index = next ? ct.right_horizontal() : ct.left_horizontal();
        if (index < 0)
            return false;
        const std::vector<ScanCrossing>& other = lines_[next ? l + 1 : l - 1].crossings;
        const auto o = size_t(index);
        const ScanCrossing& partner = other[o];
        // The partner must sit next to an outer crossing, because run steps back just one crossing
        // from an inner low one and expects to be at the start of the interval.
        if (partner.is_low() ? (o == 0 || other[o - 1].is_inner())
                             : (o + 1 >= other.size() || other[o + 1].is_inner()))
            return false;
        if ((next ? ct.next_link_quality : ct.prev_link_quality) != LinkQuality::Valid)
            return false;
        if (next ? ct.used_right : partner.used_right)
            return false;
        // A low partner is left upwards, so its own mark counts; a high one is left downwards,
        // over the stretch marked on o - 1.
        return !(partner.is_low() ? partner.used_up : other[o - 1].used_up);
    }

    // Goes on from the inner end t of a run, along the contour to the next
    // run; false when the path ended here. c receives the crossing to go on from.
    bool connect(size_t& l, size_t t, size_t& c) {
        std::vector<ScanCrossing>& cs = lines_[l].crossings;
        // Both sides are tested before the marks below are set, since usable reads the same
        // used_right flags.
        const bool prev_ok = usable(l, t, false);
        const bool next_ok = usable(l, t, true);
        // Both horizontal links are spent here even when one or neither is walked, so no later run
        // joins back to t along them.
        if (const int32_t left = cs[t].left_horizontal(); left >= 0)
            lines_[l - 1].crossings[size_t(left)].used_right = true;
        if (cs[t].right_horizontal() >= 0)
            cs[t].used_right = true;
        Polyline& path = out_.back();
        const ScanCrossing& ct = cs[t];
        const Polygon& contour = region_.contour(ct.contour);
        if (prev_ok || next_ok) {
            // With both sides open the shorter way wins, and on equal lengths the left one.
            const bool take_next =
                next_ok && (!prev_ok || crossing_link_length(region_, lines_, l, t, true) <
                                            crossing_link_length(region_, lines_, l, t, false));
            const size_t pl = take_next ? l + 1 : l - 1;
            const auto pi = size_t(take_next ? ct.next_link : ct.prev_link);
            const ScanCrossing& partner = lines_[pl].crossings[pi];
            path.append(crossing_point(lines_[l], ct));
            // Low going right and high going left both follow the contour's own direction.
            if (ct.is_low() == take_next)
                append_contour_forward(path.points, contour, ct.edge, partner.edge);
            else
                append_contour_backward(path.points, contour, ct.edge, partner.edge);
            path.append(crossing_point(lines_[pl], partner));
            l = pl;
            c = pi;
            return true;
        }
        // With no neighbouring line to go to, the next interval on this line is tried: above an
        // inner high end, below an inner low one.
        const bool up = ct.kind == CrossingKind::InnerHigh;
        const int32_t v = up ? ct.up_link() : ct.down_link();
        const LinkQuality quality = up ? ct.up_link_quality() : ct.down_link_quality();
        // The stretch beyond the target must still be free. Upwards its mark is on v, downwards on
        // v - 1, which is why v = 0 is ruled out first.
        if (v < 0 || (!up && v == 0) || quality == LinkQuality::Invalid ||
            cs[size_t(up ? v : v - 1)].used_up) {
            finish(l, up ? t + 1 : t - 1);
            return false;
        }
        const auto vi = size_t(v);
        path.append(crossing_point(lines_[l], ct));
        if (quality == LinkQuality::Valid) {
            // An inner high crossing follows the contour forwards along its prev link, an inner
            // low one along its next link.
            const bool forward =
                up ? ct.prev_link_kind == LinkKind::Up : ct.next_link_kind == LinkKind::Down;
            if (forward)
                append_contour_forward(path.points, contour, ct.edge, cs[vi].edge);
            else
                append_contour_backward(path.points, contour, ct.edge, cs[vi].edge);
            path.append(crossing_point(lines_[l], cs[vi]));
        } else {
            // Too long a way round: the path ends here and a new one starts.
            close_open_path();
            // The old polyline may be gone and the list may move as it grows, so path is stale
            // from here and the new one is reached through out_.back().
            out_.emplace_back();
            out_.back().append(crossing_point(lines_[l], cs[vi]));
        }
        // The gap passed over counts as used: with t = 2 and vi = 5, crossings 2, 3 and 4 are
        // marked, so an outer low crossing at 4 starts no path of its own.
        for (size_t i = up ? t : vi; i < (up ? vi : t); ++i)
            cs[i].used_up = true;
        cs[t].used_right = true;
        cs[up ? t + 1 : t - 1].used_right = true;
        c = vi;
        return true;
    }

    const OffsetSweepRegion& region_;
    ScanLines& lines_;
    Polylines& out_;
};

// The first crossing, left to right and bottom to top, that starts a path.
bool find_start(const ScanLines& lines, size_t& l, size_t& k) {
    // l carries on from the last call while k restarts, as a line can hold several starts. Lines
    // already passed cannot regain one, because tracing sets used_up and does not clear it.
    for (; l < lines.size(); ++l) {
        const std::vector<ScanCrossing>& cs = lines[l].crossings;
        for (k = 0; k < cs.size(); ++k) {
            if (cs[k].kind == CrossingKind::OuterLow && !cs[k].used_up)
                return true;
            if (cs[k].kind == CrossingKind::OuterHigh && k > 0 && !cs[k - 1].used_up)
                return true;
        }
    }
    return false;
}

} // namespace

// The link must exist, as its index is not checked. Either branch measures the same stretch,
// started from whichever end the contour reaches first.
double crossing_link_length(const OffsetSweepRegion& region, const ScanLines& lines, size_t line,
                            size_t k, bool next) {
    const ScanCrossing& c = lines[line].crossings[k];
    const LinkKind kind = next ? c.next_link_kind : c.prev_link_kind;
    const size_t other_line = kind != LinkKind::Horizontal ? line : next ? line + 1 : line - 1;
    const ScanCrossing& o = lines[other_line].crossings[size_t(next ? c.next_link : c.prev_link)];
    const Polygon& contour = region.contour(c.contour);
    const Point a = crossing_point(lines[line], c);
    const Point b = crossing_point(lines[other_line], o);
    if (next == c.is_low())
        return contour_path_length(contour, c.edge, a, o.edge, b);
    return contour_path_length(contour, o.edge, b, c.edge, a);
}

void link_crossings_along_contours(const OffsetSweepRegion& region, ScanLines& lines,
                                   const InfillParams& params, int32_t max_link_length) {
    // Linking changes neither a crossing's contour nor its kind, so each
    // line's ordering serves for the line itself and both its neighbours.
    LinkNeighbourhood near;
    if (!lines.empty())
        near.right.assign(lines[0].crossings);
    for (size_t l = 0; l < lines.size(); ++l) {
        // The orderings are passed along instead of sorted anew: after the swaps left belongs to
        // line l - 1 and self to line l. On the last line right keeps an old ordering, which
        // link_crossing does not read.
        std::swap(near.left, near.self);
        std::swap(near.self, near.right);
        if (l + 1 < lines.size())
            near.right.assign(lines[l + 1].crossings);
        for (size_t k = 0; k < lines[l].crossings.size(); ++k)
            link_crossing(region, lines, l, k, near, params, max_link_length);
        // Done once the whole line is linked, since link_crossing writes the qualities afresh and
        // would undo earlier marks.
        spread_invalid_links(lines[l].crossings);
    }
}

void trace_scan_graph(const OffsetSweepRegion& region, ScanLines& lines, Polylines& out) {
    // Intervals without an inner crossing count as used from the start, so no path begins in them.
    for (ScanLine& line : lines) {
        std::vector<ScanCrossing>& cs = line.crossings;
        for (size_t i = 0; i + 1 < cs.size(); ++i)
            if (cs[i].kind == CrossingKind::OuterLow && cs[i + 1].kind == CrossingKind::OuterHigh)
                cs[i].used_up = true;
    }
    Tracer tracer(region, lines, out);
    size_t l = 0;
    size_t k = 0;
    // Each start uses up at least the stretch it was found by, so the loop comes to an end.
    while (find_start(lines, l, k)) {
        out.emplace_back();
        out.back().append(crossing_point(lines[l], lines[l].crossings[k]));
        tracer.run(l, k);
    }
}

double contour_path_length(const Polygon& contour, size_t edge_a, const Point& a, size_t edge_b,
                           const Point& b) {
    if (edge_a == edge_b)
        return distance(a, b);
    const Points& p = contour.points;
    const size_t n = p.size();
    // With edge_a = 1 and edge_b = 3 the sum is a to p[1], p[1] to p[2] and p[2] to b.
    double total = distance(a, p[edge_a]);
    size_t i = edge_a;
    for (size_t j = (i + 1) % n; j != edge_b; i = j, j = (j + 1) % n)
        total += distance(p[i], p[j]);
    return total + distance(p[i], b);
}

void append_contour_forward(Points& out, const Polygon& contour, size_t edge_a, size_t edge_b) {
    const Points& p = contour.points;
    // From edge 1 to edge 3 this gives p[1] and p[2], and for equal edges nothing. edge_b must be
    // a valid edge number, or the loop would not stop.
    for (size_t i = edge_a; i != edge_b; i = (i + 1) % p.size())
        out.push_back(p[i]);
}

void append_contour_backward(Points& out, const Polygon& contour, size_t edge_a, size_t edge_b) {
    const Points& p = contour.points;
    for (size_t i = edge_a; i != edge_b;) {
        // Steps before appending, as edge i begins at vertex i - 1: from edge 3 to edge 1 this
        // gives p[2], then p[1]. Adding the size first keeps the unsigned index from wrapping
        // below zero.
        i = (i + p.size() - 1) % p.size();
        out.push_back(p[i]);
    }
}

} // namespace Plyvex
