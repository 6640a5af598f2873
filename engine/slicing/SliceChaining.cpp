#include "engine/slicing/SliceChaining.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace Plyvex {

namespace {

double points_length(const Points& points) {
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += distance(points[i - 1], points[i]);
    return length;
}

// Twice the signed area of the closed outline, positive counter-clockwise.
double doubled_signed_area(const Points& points) {
    double sum = 0;
    if (points.empty())
        return sum;
    Point prev = points.back();
    for (const Point& p : points) {
        sum += (double(p.x) + double(prev.x)) * (double(p.y) - double(prev.y));
        prev = p;
    }
    return sum;
}

// Vertex and edge references get separate key ranges, so vertex n and edge n
// never match; an end without a reference has no key (-1) and matches nothing.
int64_t reference_key(const ChainEndRef& r) {
    if (r.vertex >= 0)
        return 2 * int64_t(r.vertex);
    if (r.edge >= 0)
        return 2 * int64_t(r.edge) + 1;
    return -1;
}

bool chain_closes(const OpenChain& c) {
    return (c.start.edge != -1 && c.start.edge == c.end.edge) ||
           (c.start.vertex != -1 && c.start.vertex == c.end.vertex);
}

// Appends the other chain's points after the last point of points: forward
// from its start, or backward from its end; `skip` drops its first point so
// taken (the one that duplicates the joint).
void append_chain(Points& points, const OpenChain& other, bool from_start, bool skip) {
    if (from_start)
        points.insert(points.end(), other.points.begin() + (skip ? 1 : 0), other.points.end());
    else
        points.insert(points.end(), other.points.rbegin() + (skip ? 1 : 0), other.points.rend());
}

// Lines in the order of a reference; equal references keep the line order.
struct LineIndexEntry {
    int32_t ref;
    uint32_t line;
    friend bool operator<(const LineIndexEntry& a, const LineIndexEntry& b) {
        return a.ref < b.ref || (a.ref == b.ref && a.line < b.line);
    }
};

// The first unused line whose reference equals ref, or null.
SliceLine* first_unused(const std::vector<LineIndexEntry>& index, SliceLines& lines, int32_t ref) {
    auto it = std::lower_bound(index.begin(), index.end(), LineIndexEntry{ref, 0});
    for (; it != index.end() && it->ref == ref; ++it)
        if (!lines[it->line].used())
            return &lines[it->line];
    return nullptr;
}

// A chain end filed under the key of its reference. A null chain marks an
// entry whose chain end lost its reference.
struct ReferenceEntry {
    int64_t key;
    OpenChain* chain;
    bool at_start;
};

// One end of an open chain; its point is the chain's first or last point.
struct ChainEnd {
    OpenChain* chain = nullptr;
    bool at_start = true;

    const Point& point() const { return at_start ? chain->points.front() : chain->points.back(); }
    friend bool operator==(const ChainEnd&, const ChainEnd&) = default;
};

// Chain ends by position, for nearest-end searches within a radius. Cells are
// at least twice the radius wide, so a search looks at four cells; the cells
// keep their entries in insertion order and the first of equally near ends
// wins, so the result never depends on hashing.
class ChainEndGrid {
public:
    explicit ChainEndGrid(int64_t radius) : m_radius2(double(radius) * double(radius)) {
        while ((int64_t(1) << m_shift) <= 2 * radius + 4)
            ++m_shift;
    }

    void insert(const ChainEnd& end) {
        const Point& p = end.point();
        m_cells[cell_key(p.x >> m_shift, p.y >> m_shift)].push_back(end);
    }

    bool remove(const ChainEnd& end) {
        if (end.chain->consumed)
            return false;
        const Point& p = end.point();
        auto cell = m_cells.find(cell_key(p.x >> m_shift, p.y >> m_shift));
        if (cell == m_cells.end())
            return false;
        auto it = std::find(cell->second.begin(), cell->second.end(), end);
        if (it == cell->second.end())
            return false;
        cell->second.erase(it);
        return true;
    }

    // The nearest end of a chain not consumed, when it is closer than the
    // radius; otherwise no end and the largest double.
    std::pair<ChainEnd, double> find_nearest(const Point& p) const {
        const int64_t half = int64_t(1) << (m_shift - 1);
        const int64_t column = (int64_t(p.x) + half) >> m_shift;
        const int64_t row = (int64_t(p.y) + half) >> m_shift;
        ChainEnd best;
        double best_d2 = std::numeric_limits<double>::max();
        for (int64_t dr = -1; dr <= 0; ++dr) {
            for (int64_t dc = -1; dc <= 0; ++dc) {
                auto cell = m_cells.find(cell_key(column + dc, row + dr));
                if (cell == m_cells.end())
                    continue;
                for (const ChainEnd& end : cell->second) {
                    if (end.chain->consumed)
                        continue;
                    const double d2 = squared_distance(p, end.point());
                    if (d2 < best_d2) {
                        best_d2 = d2;
                        best = end;
                    }
                }
            }
        }
        if (best.chain != nullptr && best_d2 < m_radius2)
            return {best, best_d2};
        return {ChainEnd{}, std::numeric_limits<double>::max()};
    }

private:
    static uint64_t cell_key(int64_t column, int64_t row) {
        return (uint64_t(uint32_t(column)) << 32) | uint64_t(uint32_t(row));
    }

    double m_radius2;
    int m_shift = 0;
    std::unordered_map<uint64_t, std::vector<ChainEnd>> m_cells;
};

// Drops from a closed loop each sliding point that sits on the straight line
// between its two neighbours when those stay put. Later steps can then reuse
// what they worked out for the layer below.
void drop_sliding_collinear_points(Points& points, const std::vector<uint8_t>& slides) {
    const size_t n = points.size();
    if (n < 4)
        return;
    // Rounding of the three points keeps a dropped point this close to the line, units.
    constexpr double tolerance = 2.;
    Points kept;
    kept.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t prev = i == 0 ? n - 1 : i - 1;
        const size_t next = i + 1 == n ? 0 : i + 1;
        if (slides[i] && !slides[prev] && !slides[next]) {
            const Point& a = points[prev];
            const Point& b = points[next];
            const Point& p = points[i];
            const double dx = double(b.x) - double(a.x);
            const double dy = double(b.y) - double(a.y);
            const double px = double(p.x) - double(a.x);
            const double py = double(p.y) - double(a.y);
            const double length2 = dx * dx + dy * dy;
            const double along = px * dx + py * dy;
            const double cross = dx * py - dy * px;
            if (along > 0 && along < length2 && cross * cross <= tolerance * tolerance * length2)
                continue;
        }
        kept.push_back(points[i]);
    }
    if (kept.size() != n)
        points = std::move(kept);
}

} // namespace

void link_slice_lines(SliceLines& lines, Polygons& loops, OpenChains& open, SlidingPoints sliding) {
    std::vector<LineIndexEntry> by_edge;
    std::vector<LineIndexEntry> by_vertex;
    by_edge.reserve(lines.size());
    for (uint32_t i = 0; i < lines.size(); ++i) {
        const SliceLine& l = lines[i];
        if (l.used())
            continue;
        if (l.start_edge != -1)
            by_edge.push_back({l.start_edge, i});
        if (l.start_vertex != -1)
            by_vertex.push_back({l.start_vertex, i});
    }
    std::sort(by_edge.begin(), by_edge.end());
    std::sort(by_vertex.begin(), by_vertex.end());

    std::vector<uint8_t> slides;
    for (SliceLine& first : lines) {
        if (first.used())
            continue;
        first.flags |= SliceLine::used_flag;
        Points points{first.start};
        slides.assign(1, first.start_slides());
        SliceLine* last = &first;
        for (;;) {
            SliceLine* next = nullptr;
            if (last->end_edge != -1)
                next = first_unused(by_edge, lines, last->end_edge);
            if (next == nullptr && last->end_vertex != -1)
                next = first_unused(by_vertex, lines, last->end_vertex);
            if (next == nullptr)
                break;
            points.push_back(next->start);
            slides.push_back(next->start_slides());
            next->flags |= SliceLine::used_flag;
            last = next;
        }
        const bool closed = (first.start_edge != -1 && first.start_edge == last->end_edge) ||
                            (first.start_vertex != -1 && first.start_vertex == last->end_vertex);
        if (closed) {
            if (sliding == SlidingPoints::DropCollinear)
                drop_sliding_collinear_points(points, slides);
            loops.emplace_back(std::move(points));
            continue;
        }
        points.push_back(last->end);
        OpenChain chain;
        chain.start = {first.start_vertex, first.start_edge};
        chain.end = {last->end_vertex, last->end_edge};
        chain.length = points_length(points);
        chain.points = std::move(points);
        open.push_back(std::move(chain));
    }
}

std::vector<OpenChain*> chains_by_length(OpenChains& open, bool recompute_lengths) {
    std::vector<OpenChain*> out;
    out.reserve(open.size());
    for (OpenChain& c : open) {
        if (c.consumed)
            continue;
        if (recompute_lengths)
            c.length = points_length(c.points);
        out.push_back(&c);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const OpenChain* a, const OpenChain* b) { return a->length > b->length; });
    return out;
}

void join_chains_by_reference(OpenChains& open, Polygons& loops, bool allow_reversal) {
    std::vector<ReferenceEntry> entries;
    for (OpenChain& c : open) {
        if (c.consumed)
            continue;
        if (const int64_t key = reference_key(c.start); key >= 0)
            entries.push_back({key, &c, true});
        if (allow_reversal)
            if (const int64_t key = reference_key(c.end); key >= 0)
                entries.push_back({key, &c, false});
    }
    // Ties in chain order, start before end: the joins never depend on the sort.
    std::sort(entries.begin(), entries.end(), [](const ReferenceEntry& a, const ReferenceEntry& b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.chain != b.chain)
            return a.chain < b.chain;
        return a.at_start && !b.at_start;
    });
    auto first_with_key = [&](int64_t key) {
        return std::lower_bound(entries.begin(), entries.end(), key,
                                [](const ReferenceEntry& e, int64_t k) { return e.key < k; });
    };
    auto find_entry = [&](int64_t key, const OpenChain* chain, bool at_start) -> ReferenceEntry* {
        for (auto it = first_with_key(key); it != entries.end() && it->key == key; ++it)
            if (it->chain == chain && it->at_start == at_start)
                return &*it;
        return nullptr;
    };

    for (OpenChain* c : chains_by_length(open, false)) {
        if (c->consumed)
            continue;
        c->consumed = true;
        for (;;) {
            const int64_t key = reference_key(c->end);
            ReferenceEntry* found = nullptr;
            if (key >= 0)
                for (auto it = first_with_key(key); it != entries.end() && it->key == key; ++it)
                    if (it->chain != nullptr && !it->chain->consumed) {
                        found = &*it;
                        break;
                    }
            if (found == nullptr) {
                c->consumed = false;
                break;
            }
            OpenChain* d = found->chain;
            const bool d_at_start = found->at_start;
            append_chain(c->points, *d, d_at_start, true);
            c->length += d->length;
            const ChainEndRef other_end = d_at_start ? d->end : d->start;
            if (allow_reversal) {
                // c's end entry moves under the key of its new end.
                ReferenceEntry* c_entry = find_entry(key, c, false);
                const int64_t other_key = reference_key(other_end);
                ReferenceEntry* d_entry =
                    other_key >= 0 ? find_entry(other_key, d, !d_at_start) : nullptr;
                if (c_entry != nullptr && d_entry != nullptr) {
                    std::swap(c_entry->chain, d_entry->chain);
                    std::swap(c_entry->at_start, d_entry->at_start);
                } else if (c_entry != nullptr) {
                    // The new end has no reference: nothing may join it there.
                    c_entry->chain = nullptr;
                }
            }
            c->end = other_end;
            d->points.clear();
            d->length = 0;
            d->consumed = true;
            if (chain_closes(*c)) {
                c->points.pop_back();
                if (c->points.size() >= 3) {
                    if (allow_reversal && doubled_signed_area(c->points) < 0)
                        std::reverse(c->points.begin(), c->points.end());
                    loops.emplace_back(std::move(c->points));
                }
                c->points.clear();
                break;
            }
        }
    }
}

void join_chains_across_gaps(OpenChains& open, Polygons& loops, double max_gap_mm,
                             bool allow_reversal) {
    const int64_t radius = int64_t(max_gap_mm / 1e-6);
    const double radius2 = double(radius) * double(radius);
    const std::vector<OpenChain*> chains = chains_by_length(open, true);
    ChainEndGrid grid(radius);
    for (OpenChain* c : chains) {
        grid.insert({c, true});
        if (allow_reversal)
            grid.insert({c, false});
    }
    for (OpenChain* c : chains) {
        if (c->consumed)
            continue;
        if (allow_reversal)
            grid.remove({c, false});
        c->consumed = true;
        int joined = 1;
        for (;;) {
            const auto [nearest, nearest_d2] = grid.find_nearest(c->points.back());
            const double d2 = squared_distance(c->points.back(), c->points.front());
            bool closed = d2 < radius2;
            // Its own start is nearer than any other end: close only a chain
            // long enough for the gap not to be a piece of its outline.
            if (nearest.chain != nullptr && closed && d2 < nearest_d2)
                closed = std::sqrt(d2) < 0.3 * points_length(c->points);
            if (closed) {
                c->consumed = false;
                grid.remove({c, true});
                if (d2 == 0)
                    c->points.pop_back();
                if (c->points.size() >= 3) {
                    if (allow_reversal && joined > 1 && doubled_signed_area(c->points) < 0)
                        std::reverse(c->points.begin(), c->points.end());
                    loops.emplace_back(std::move(c->points));
                }
                c->points.clear();
                c->consumed = true;
                break;
            }
            if (nearest.chain == nullptr) {
                c->consumed = false;
                if (allow_reversal)
                    grid.insert({c, false});
                break;
            }
            OpenChain* d = nearest.chain;
            const Point& joint = c->points.back();
            const bool skip =
                nearest.at_start ? d->points.front() == joint : d->points.back() == joint;
            append_chain(c->points, *d, nearest.at_start, skip);
            ++joined;
            grid.remove({d, true});
            if (allow_reversal)
                grid.remove({d, false});
            d->points.clear();
            d->consumed = true;
        }
    }
}

Polygons loops_from_lines(SliceLines& lines, SlidingPoints sliding) {
    Polygons loops;
    OpenChains open;
    link_slice_lines(lines, loops, open, sliding);
    if (open.empty())
        return loops;
    join_chains_by_reference(open, loops, false);
    join_chains_by_reference(open, loops, true);
    join_chains_across_gaps(open, loops, 2., false);
    join_chains_across_gaps(open, loops, 2., true);
    return loops;
}

} // namespace Plyvex
