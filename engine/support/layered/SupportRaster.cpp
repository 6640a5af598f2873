// Grid-snapped support areas on a pixel raster.

#include "engine/support/layered/SupportRaster.hpp"

#include "engine/slicing/Flow.hpp"

#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/support/layered/ShrinkWitness.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <agg_basics.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace Plyvex {
namespace {

// Sets bits [from, to) of a row of words, bit x in word x / 64.
void raster_set_bits(uint64_t* row, size_t from, size_t to) {
    const size_t first = from / 64, last = (to - 1) / 64;
    const uint64_t head = ~uint64_t(0) << (from % 64);
    const uint64_t tail = ~uint64_t(0) >> (63 - (to - 1) % 64);
    if (first == last) {
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    for (size_t i = first + 1; i < last; ++i)
        row[i] = ~uint64_t(0);
    row[last] |= tail;
}

// Rasters of more pixels than this free their working memory when done
// instead of keeping it on the thread.
constexpr size_t raster_kept_pixels = size_t(4) << 20;

// AGG's rasteriser and scanline, whose cell blocks and spans are kept.
struct RasterAggState {
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_p8 scanline;
};

// The tracing's packed rows and corner lists.
struct RasterTraceScratch {
    std::vector<uint64_t> rows;
    std::vector<uint64_t> turns;
    Points starts;
    std::vector<uint32_t> column_ends;
    Points by_column;
};

// The unit edges leaving a pixel corner, one bit per direction: bits 0..3
// are down, up, right and left (y grows downwards), and their steps are
// indexed by the bit's index.
constexpr int32_t raster_step_x[4] = {0, 0, 1, -1};
constexpr int32_t raster_step_y[4] = {1, -1, 0, 0};

int raster_edge_index(uint8_t edge) {
    return std::countr_zero(unsigned(edge));
}

// For the direction arrived in (an edge index) and the unused edges leaving
// a corner, the edge taken next: the one turning left where there is one,
// else the lowest.
constexpr std::array<std::array<uint8_t, 16>, 4> raster_next_edges = [] {
    std::array<std::array<uint8_t, 16>, 4> table{};
    for (int dir = 0; dir < 4; ++dir)
        for (int bits = 0; bits < 16; ++bits) {
            uint8_t chosen = 0;
            for (int k = 0; k < 4; ++k) {
                if ((bits & (1 << k)) == 0)
                    continue;
                if (raster_step_x[dir] * raster_step_y[k] - raster_step_y[dir] * raster_step_x[k] >
                    0) {
                    chosen = uint8_t(1 << k);
                    break;
                }
                if (chosen == 0)
                    chosen = uint8_t(1 << k);
            }
            table[size_t(dir)][size_t(bits)] = chosen;
        }
    return table;
}();

// The corners of the traced outlines where they may turn: those whose four
// pixels are not two neighbours set beside two clear. `leaving` holds their
// unused leaving edges (as bits), `turns` one bit per corner, `words` words
// to a row; an outline passes every other corner straight.
struct RasterTurnCorners {
    uint8_t* leaving;
    size_t stride;
    const uint64_t* turns;
    size_t words;

    // The next corner where the outline may turn, from `at` along `dir`.
    // Every straight run ends at such a corner.
    Point next_along(Point at, int dir) const {
        const size_t x = size_t(at.x);
        switch (dir) {
        case 0:
        case 1:
            do
                at.y += raster_step_y[dir];
            while (((turns[size_t(at.y) * words + x / 64] >> (x % 64)) & 1u) == 0);
            return at;
        case 2: {
            const uint64_t* row = turns + size_t(at.y) * words;
            size_t i = (x + 1) / 64;
            uint64_t word = row[i] & (~uint64_t(0) << ((x + 1) % 64));
            while (word == 0)
                word = row[++i];
            return Point(int32_t(i * 64 + size_t(std::countr_zero(word))), at.y);
        }
        default: {
            const uint64_t* row = turns + size_t(at.y) * words;
            size_t i = (x - 1) / 64;
            uint64_t word = row[i] & (~uint64_t(0) >> (63 - (x - 1) % 64));
            while (word == 0)
                word = row[--i];
            return Point(int32_t(i * 64 + 63 - size_t(std::countl_zero(word))), at.y);
        }
        }
    }
};

// Follows unused edges from `start` (a turning corner) until the loop is back
// there, marking them used, and keeps the corners where the loop turns, in
// the order reached (the start last, if it is one).
Polygon raster_trace_corners(const RasterTurnCorners& grid, const Point& start) {
    uint8_t& start_bits = grid.leaving[size_t(start.y) * grid.stride + size_t(start.x)];
    const uint8_t first = uint8_t(start_bits & -start_bits);
    start_bits = uint8_t(start_bits & ~first);
    const int first_dir = raster_edge_index(first);
    int dir = first_dir;
    Point at = grid.next_along(start, dir);
    Polygon corners;
    while (at != start) {
        uint8_t& bits = grid.leaving[size_t(at.y) * grid.stride + size_t(at.x)];
        const uint8_t chosen = raster_next_edges[size_t(dir)][bits & 15u];
        if (chosen == 0)
            break;
        bits = uint8_t(bits & ~chosen);
        const int next = raster_edge_index(chosen);
        if (next != dir)
            corners.points.push_back(at);
        dir = next;
        at = grid.next_along(at, dir);
    }
    if (dir != first_dir)
        corners.points.push_back(at);
    return corners;
}

// Even-odd crossings of a ray towards +x with every outline of the region.
bool raster_island_contains(const ExPolygon& island, const Point& p) {
    bool inside = false;
    const auto toggle = [&](const Polygon& polygon) {
        const Points& pts = polygon.points;
        const size_t n = pts.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const Point& u = pts[i];
            const Point& v = pts[j];
            if ((u.y > p.y) != (v.y > p.y)) {
                const double x =
                    double(u.x) + double(p.y - u.y) * double(v.x - u.x) / double(v.y - u.y);
                if (double(p.x) < x)
                    inside = !inside;
            }
        }
    };
    if (island.contour.points.empty())
        return false;
    toggle(island.contour);
    for (const Polygon& hole : island.holes)
        if (!hole.points.empty())
            toggle(hole);
    return inside;
}

// Up to four points of the region shrunk by 20 units, appended to `out`.
void raster_reference_points(const ExPolygon& region, Points& out) {
    const Polygons shrunk = offset_polygons(region, -20.f, JoinType::Miter, 3.);
    for (const Polygon& polygon : shrunk) {
        if (polygon.points.empty())
            continue;
        const size_t n = polygon.points.size();
        const size_t step = n / std::min<size_t>(n, 4);
        for (size_t i = 0; i < n; i += step)
            out.push_back(polygon.points[i]);
        return;
    }
}

// What is known of an island's fate before any reference point is made.
enum RasterIslandFate : uint8_t { raster_fate_open, raster_fate_kept, raster_fate_dropped };

// The clearance a point keeps from every edge so that it survives a shrink by
// 20 units, as the shrink witness asks of its points.
constexpr double raster_clearance = 4. * 20. + 1000.;

// Winding number of the ring around a point off its edges.
int raster_winding(const Points& ring, const Point& p) {
    int winding = 0;
    for (size_t i = 0, n = ring.size(), j = n - 1; i < n; j = i++) {
        const Point& u = ring[j];
        const Point& v = ring[i];
        const int64_t cross =
            int64_t(v.x - u.x) * int64_t(p.y - u.y) - int64_t(p.x - u.x) * int64_t(v.y - u.y);
        if (u.y <= p.y) {
            if (v.y > p.y && cross > 0)
                ++winding;
        } else if (v.y <= p.y && cross < 0) {
            --winding;
        }
    }
    return winding;
}

// Whether segment cd stays farther than the clearance from every edge of
// the ring whose box, grown by the clearance, meets it.
bool raster_segment_clear_of_ring(const Point& c, const Point& d, const Points& ring) {
    const auto side = [](const Point& o, const Point& u, const Point& v) {
        const int64_t cross =
            int64_t(u.x - o.x) * int64_t(v.y - o.y) - int64_t(u.y - o.y) * int64_t(v.x - o.x);
        return (cross > 0) - (cross < 0);
    };
    const double limit = raster_clearance * raster_clearance;
    // The clearance is a whole number of units: the boxes compare exactly in
    // integers, all four sides at once.
    constexpr int64_t clearance = int64_t(raster_clearance);
    static_assert(double(clearance) == raster_clearance);
    const int64_t lo_x = int64_t(std::min(c.x, d.x)) - clearance;
    const int64_t hi_x = int64_t(std::max(c.x, d.x)) + clearance;
    const int64_t lo_y = int64_t(std::min(c.y, d.y)) - clearance;
    const int64_t hi_y = int64_t(std::max(c.y, d.y)) + clearance;
    for (size_t i = 0, n = ring.size(); i < n; ++i) {
        const Point& a = ring[i];
        const Point& b = ring[i + 1 < n ? i + 1 : 0];
        if ((int64_t(std::max(a.x, b.x)) < lo_x) | (int64_t(std::min(a.x, b.x)) > hi_x) |
            (int64_t(std::max(a.y, b.y)) < lo_y) | (int64_t(std::min(a.y, b.y)) > hi_y))
            continue;
        if (side(a, b, c) * side(a, b, d) <= 0 && side(c, d, a) * side(c, d, b) <= 0)
            return false;
        if (point_segment_sq_distance(a, c, d) <= limit ||
            point_segment_sq_distance(b, c, d) <= limit ||
            point_segment_sq_distance(c, a, b) <= limit ||
            point_segment_sq_distance(d, a, b) <= limit)
            return false;
    }
    return true;
}

// Whether every edge of ring p stays farther than the clearance from every
// edge of ring q.
bool raster_rings_clear(const Points& p, const BoundingBox& p_box, const Points& q) {
    BoundingBox near = p_box;
    near.inflate(raster_clearance);
    for (size_t j = 0, m = q.size(); j < m; ++j) {
        const Point& c = q[j];
        const Point& d = q[j + 1 < m ? j + 1 : 0];
        if ((std::max(c.x, d.x) < near.min.x) | (std::min(c.x, d.x) > near.max.x) |
            (std::max(c.y, d.y) < near.min.y) | (std::min(c.y, d.y) > near.max.y))
            continue;
        if (!raster_segment_clear_of_ring(c, d, p))
            return false;
    }
    return true;
}

// Rings tested together: a point lies clear inside them when its winding over
// them is non-zero and no edge of theirs comes within the clearance.
class RasterClearRings {
public:
    void add(const Polygon& ring) {
        m_rings.push_back(&ring);
        m_boxes.emplace_back(ring.points);
        m_boxes.back().inflate(raster_clearance);
    }

    bool holds_clear(const Point& p) const {
        int winding = 0;
        const BoundingBox at(p, p);
        for (size_t r = 0; r < m_rings.size(); ++r) {
            if (!boxes_overlap(m_boxes[r], at))
                continue;
            const Points& points = m_rings[r]->points;
            for (size_t k = 0, n = points.size(); k < n; ++k) {
                const Point& a = points[k];
                const Point& b = points[(k + 1) % n];
                // An edge whose box keeps the clearance from the point does too.
                if (double(p.x) < double(std::min(a.x, b.x)) - raster_clearance ||
                    double(p.x) > double(std::max(a.x, b.x)) + raster_clearance ||
                    double(p.y) < double(std::min(a.y, b.y)) - raster_clearance ||
                    double(p.y) > double(std::max(a.y, b.y)) + raster_clearance)
                    continue;
                if (point_segment_sq_distance(p, a, b) <= raster_clearance * raster_clearance)
                    return false;
            }
            winding += raster_winding(points, p);
        }
        return winding != 0;
    }

private:
    std::vector<const Polygon*> m_rings;
    std::vector<BoundingBox> m_boxes;
};

RasterClearRings raster_island_rings(const ExPolygon& island) {
    RasterClearRings rings;
    rings.add(island.contour);
    for (const Polygon& hole : island.holes)
        rings.add(hole);
    return rings;
}

// Points stepped in from the longest edge of a ring, nearest first.
void raster_stepped_in_points(const Polygon& ring, Points& out) {
    static constexpr double steps[] = {2.5 * raster_clearance, 25. * raster_clearance,
                                       250. * raster_clearance};
    stepped_in_points(ring, steps, out);
}

// Whether two islands keep clear of each other, so that no piece of the
// support cut to them passes from one to the other.
bool raster_islands_apart(const ExPolygon& a, const ExPolygon& b) {
    const auto rings_apart = [&](const Polygon& p) {
        const BoundingBox box(p.points);
        if (!raster_rings_clear(p.points, box, b.contour.points))
            return false;
        for (const Polygon& hole : b.holes)
            if (!raster_rings_clear(p.points, box, hole.points))
                return false;
        return true;
    };
    if (!rings_apart(a.contour))
        return false;
    for (const Polygon& hole : a.holes)
        if (!rings_apart(hole))
            return false;
    return true;
}

// Whether the area the ring winds around lies inside the island, clear of
// its outlines: no edges come near each other, a vertex of the ring lies
// inside the island and the ring winds around none of the island's outlines.
bool raster_ring_within_island(const Polygon& ring, const BoundingBox& ring_box,
                               const ExPolygon& island, const RasterClearRings& island_rings) {
    if (!island_rings.holds_clear(ring.points.front()))
        return false;
    const auto clear_of = [&](const Polygon& outline) {
        return raster_rings_clear(ring.points, ring_box, outline.points) &&
               raster_winding(ring.points, outline.points.front()) == 0;
    };
    if (!clear_of(island.contour))
        return false;
    for (const Polygon& hole : island.holes)
        if (!clear_of(hole))
            return false;
    return true;
}

// Groups of support rings whose boxes chain together: the pieces of the
// support's union each come from one group. Each group is listed by ring
// index, the groups by their first ring.
std::vector<std::vector<size_t>> raster_ring_groups(const std::vector<BoundingBox>& boxes) {
    std::vector<size_t> parent(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        parent[i] = i;
    const auto root = [&](size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (boxes_overlap(boxes[i], boxes[j])) {
                const size_t a = root(i), b = root(j);
                parent[std::max(a, b)] = std::min(a, b);
            }
    std::vector<std::vector<size_t>> groups;
    std::vector<size_t> group_of(boxes.size(), SIZE_MAX);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const size_t r = root(i);
        if (group_of[r] == SIZE_MAX) {
            group_of[r] = groups.size();
            groups.emplace_back();
        }
        groups[group_of[r]].push_back(i);
    }
    return groups;
}

// Whether the support keeps clear of the island: no edges come near each
// other, no ring lies inside the island and the support winds around none of
// its contour.
bool raster_support_clear_of_island(const Polygons& support,
                                    const std::vector<BoundingBox>& support_boxes,
                                    const ExPolygon& island, const BoundingBox& island_box,
                                    const RasterClearRings& island_rings) {
    BoundingBox near = island_box;
    near.inflate(raster_clearance);
    const Point& corner = island.contour.points.front();
    int winding = 0;
    for (size_t r = 0; r < support.size(); ++r) {
        const Points& ring = support[r].points;
        // A ring whose box keeps away from the island's neither meets nor
        // holds any of it.
        if (ring.empty() || !boxes_overlap(near, support_boxes[r]))
            continue;
        if (!raster_rings_clear(ring, support_boxes[r], island.contour.points))
            return false;
        for (const Polygon& hole : island.holes)
            if (!raster_rings_clear(ring, support_boxes[r], hole.points))
                return false;
        if (island_rings.holds_clear(ring.front()))
            return false;
        winding += raster_winding(ring, corner);
    }
    return winding == 0;
}

// The fates that need no reference point. Reference points lie inside the
// support, so an island whose box meets no support ring's box holds none.
// The others are kept on a point shown to hold a reference point, else left
// open:
// - islands cut to the support (`cut_to_islands`): a point clear inside both
//   the support and an island that keeps clear of every other island lies in
//   a piece of their intersection within that island, whose shrink leaves
//   area;
// - islands of the support's union: a group of support rings makes pieces of
//   the union of its own; when all its rings lie within one island and a
//   point lies clear inside them, a piece's shrink leaves area and its
//   points lie in that island.
struct RasterIslandFates {
    std::vector<uint8_t> fate;
    // Islands of the support's union: the rings whose groups can hold
    // reference points of the open islands, in their order.
    Polygons union_rings;
};

RasterIslandFates raster_settled_islands(const ExPolygons& islands,
                                         const std::vector<BoundingBox>& island_boxes,
                                         const Polygons& support, bool cut_to_islands) {
    RasterIslandFates settled;
    std::vector<BoundingBox> support_boxes;
    support_boxes.reserve(support.size());
    for (const Polygon& ring : support)
        support_boxes.emplace_back(ring.points);
    std::vector<uint8_t>& fate = settled.fate;
    fate.assign(islands.size(), raster_fate_dropped);
    for (size_t i = 0; i < islands.size(); ++i)
        for (const BoundingBox& box : support_boxes)
            if (boxes_overlap(island_boxes[i], box)) {
                fate[i] = raster_fate_open;
                break;
            }
    Points candidates;

    if (cut_to_islands) {
        Points own;
        RasterClearRings support_rings;
        for (const Polygon& ring : support)
            support_rings.add(ring);
        for (size_t i = 0; i < islands.size(); ++i) {
            if (fate[i] != raster_fate_open)
                continue;
            // The points stepped in from the island's contour lie close to its
            // pixel edges, mostly outside the support: they are tried last.
            own.clear();
            raster_stepped_in_points(islands[i].contour, own);
            candidates.clear();
            for (size_t r = 0; r < support.size() && own.size() + candidates.size() < 16; ++r)
                if (boxes_overlap(island_boxes[i], support_boxes[r]))
                    raster_stepped_in_points(support[r], candidates);
            candidates.insert(candidates.end(), own.begin(), own.end());
            const RasterClearRings rings = raster_island_rings(islands[i]);
            bool witnessed = false;
            for (const Point& p : candidates)
                if (boxes_overlap(island_boxes[i], BoundingBox(p, p)) && rings.holds_clear(p) &&
                    support_rings.holds_clear(p)) {
                    witnessed = true;
                    break;
                }
            if (!witnessed)
                continue;
            bool apart = true;
            for (size_t j = 0; j < islands.size() && apart; ++j)
                apart = j == i || !boxes_overlap(island_boxes[i], island_boxes[j]) ||
                        raster_islands_apart(islands[i], islands[j]);
            if (apart)
                fate[i] = raster_fate_kept;
        }
        return settled;
    }

    const std::vector<std::vector<size_t>> groups = raster_ring_groups(support_boxes);
    std::vector<BoundingBox> group_boxes;
    group_boxes.reserve(groups.size());
    for (const std::vector<size_t>& group : groups) {
        BoundingBox group_box = support_boxes[group.front()];
        bool usable = true;
        for (const size_t r : group) {
            usable = usable && support[r].points.size() >= 3;
            group_box.min.x = std::min(group_box.min.x, support_boxes[r].min.x);
            group_box.min.y = std::min(group_box.min.y, support_boxes[r].min.y);
            group_box.max.x = std::max(group_box.max.x, support_boxes[r].max.x);
            group_box.max.y = std::max(group_box.max.y, support_boxes[r].max.y);
        }
        group_boxes.push_back(group_box);
        if (!usable)
            continue;
        group_box.inflate(raster_clearance);
        for (size_t i = 0; i < islands.size(); ++i) {
            const BoundingBox& box = island_boxes[i];
            if (fate[i] != raster_fate_open || group_box.min.x < box.min.x ||
                group_box.min.y < box.min.y || group_box.max.x > box.max.x ||
                group_box.max.y > box.max.y)
                continue;
            const RasterClearRings rings = raster_island_rings(islands[i]);
            bool within = true;
            for (size_t k = 0; k < group.size() && within; ++k)
                within = raster_ring_within_island(support[group[k]], support_boxes[group[k]],
                                                   islands[i], rings);
            if (!within)
                continue;
            RasterClearRings group_rings;
            candidates.clear();
            for (const size_t r : group) {
                group_rings.add(support[r]);
                raster_stepped_in_points(support[r], candidates);
            }
            for (const Point& p : candidates)
                if (group_rings.holds_clear(p)) {
                    fate[i] = raster_fate_kept;
                    break;
                }
            break;
        }
    }
    for (size_t i = 0; i < islands.size(); ++i)
        if (fate[i] == raster_fate_open &&
            raster_support_clear_of_island(support, support_boxes, islands[i], island_boxes[i],
                                           raster_island_rings(islands[i])))
            fate[i] = raster_fate_dropped;
    // The union of some groups holds the same pieces for them as the union of
    // all rings.
    std::vector<bool> needed(support.size(), false);
    for (size_t g = 0; g < groups.size(); ++g)
        for (size_t i = 0; i < islands.size(); ++i)
            if (fate[i] == raster_fate_open && boxes_overlap(group_boxes[g], island_boxes[i])) {
                for (const size_t r : groups[g])
                    needed[r] = true;
                break;
            }
    for (size_t r = 0; r < support.size(); ++r)
        if (needed[r])
            settled.union_rings.push_back(support[r]);
    return settled;
}

// Settles the open islands on the reference points of the regions. The
// points lie inside their region, so only islands whose boxes meet the
// region's box can hold them, and a region whose such islands are all
// settled needs no points. A region of the support cut to the islands lies
// within the one island whose box meets its box, if only one does: that
// island holds its points whenever the shrink leaves anything, which a
// witness point shows without shrinking.
void raster_settle_on_references(const ExPolygons& islands, const std::vector<BoundingBox>& boxes,
                                 const ExPolygons& regions, bool cut_to_islands,
                                 std::vector<uint8_t>& fate) {
    std::vector<size_t> open;
    Points references;
    for (const ExPolygon& region : regions) {
        if (region.contour.points.size() < 3)
            continue;
        const BoundingBox box(region.contour.points);
        open.clear();
        size_t meeting = 0;
        for (size_t i = 0; i < islands.size(); ++i)
            if (boxes_overlap(boxes[i], box)) {
                ++meeting;
                if (fate[i] == raster_fate_open)
                    open.push_back(i);
            }
        if (open.empty())
            continue;
        if (cut_to_islands && meeting == 1 &&
            shrink_surely_leaves_area(expolygon_to_polygons(region), 20.f)) {
            fate[open.front()] = raster_fate_kept;
            continue;
        }
        references.clear();
        raster_reference_points(region, references);
        for (const size_t i : open)
            for (const Point& p : references)
                if (boxes_overlap(boxes[i], BoundingBox(p, p)) &&
                    raster_island_contains(islands[i], p)) {
                    fate[i] = raster_fate_kept;
                    break;
                }
    }
}

} // namespace

SupportRasterParams contact_raster_params(const PrintObjectConfig& config, const Flow& base_flow) {
    SupportRasterParams params;
    params.style = config.support_style.value;
    params.grid_resolution =
        double(base_flow.spacing()) + config.support_base_pattern_spacing.value;
    params.angle = config.support_angle.value * std::numbers::pi / 180.;
    params.extrusion_width = double(base_flow.spacing());
    params.closing_radius = 2.0;
    params.slice_expansion = 5 + int32_t(int64_t(double(base_flow.spacing()) / 1e-6) / 2);
    params.propagate_expansion = -3;
    return params;
}

SupportRaster::SupportRaster(const Polygons& support, const Polygons& trimming,
                             const SupportRasterParams& params)
    : m_style(params.style), m_support(&support), m_trimming(&trimming), m_angle(params.angle),
      m_grid_resolution(params.grid_resolution), m_extrusion_width(params.extrusion_width),
      m_closing_radius(params.closing_radius) {
    if (m_style == smsSnug || support.empty())
        return;
    const double step_units = m_grid_resolution / 1e-6;
    const double width_units = std::floor(m_extrusion_width / 1e-6);
    if (!(step_units >= 1.) || !(step_units <= 1e8) || !std::isfinite(width_units) ||
        !std::isfinite(m_angle)) {
        scrivo::KVLog::Instance().warn(
            "Support raster: grid step {} mm (extrusion width {} mm) gives no grid; the support "
            "is not snapped",
            m_grid_resolution, m_extrusion_width);
        return;
    }
    if (m_angle != 0) {
        m_rotated_support = support;
        m_rotated_trimming = trimming;
        rotate_polygons(m_rotated_support, -m_angle);
        rotate_polygons(m_rotated_trimming, -m_angle);
        m_support = &m_rotated_support;
        m_trimming = &m_rotated_trimming;
    }

    BoundingBox box;
    for (const Polygon& polygon : *m_support)
        for (const Point& p : polygon.points)
            box.include(p);
    box.inflate(20);
    const int32_t g = int32_t(std::min(step_units, double(std::numeric_limits<int32_t>::max())));
    box.align_min_to_grid(Point(g, g));

    const double w = width_units;
    const int32_t k =
        int32_t(std::clamp(w + 100. > 0 ? std::floor(step_units / (w + 100.)) : 8., 1., 8.));
    const double pixel = std::max(step_units / double(k), w + 21.);
    box.inflate(std::round(pixel));
    const double nx = std::ceil(double(box.max.x - box.min.x) / pixel);
    const double ny = std::ceil(double(box.max.y - box.min.y) / pixel);
    const int64_t cells_x = (int64_t(nx) - 3 + k) / k;
    const int64_t cells_y = (int64_t(ny) - 3 + k) / k;
    const int64_t columns = std::max<int64_t>(cells_x, 0) * k + 2;
    const int64_t rows = std::max<int64_t>(cells_y, 0) * k + 2;
    if (columns * rows > max_pixels) {
        scrivo::KVLog::Instance().warn(
            "Support raster: {} x {} pixels exceed the limit of {}; the support is not snapped",
            columns, rows, max_pixels);
        m_support = &support;
        m_trimming = &trimming;
        m_rotated_support.clear();
        m_rotated_trimming.clear();
        return;
    }
    m_snaps = true;
    m_pixels_per_cell = k;
    m_pixel_size = pixel;
    m_box = box;
    m_columns = int32_t(columns);
    m_rows = int32_t(rows);

    // Both masks one bit per pixel, 64 to a word, and a zero word past the
    // end of each row: bit x % 64 of word x / 64 of a row holds pixel x.
    const size_t pixels = size_t(columns * rows);
    const size_t words = mask_words();
    std::vector<uint64_t>& support_bits = m_support_mask.take();
    support_bits.assign(size_t(m_rows) * words, 0);
    rasterise(
        *m_support, [](const Polygon&) { return true; },
        [&](int32_t y, int32_t from, int32_t to) {
            raster_set_bits(support_bits.data() + size_t(y) * words, size_t(from), size_t(to));
        });
    RasterKept<std::vector<uint64_t>> trim_kept;
    std::vector<uint64_t>& trim_bits = trim_kept.take();
    trim_bits.assign(size_t(m_rows) * words, 0);
    if (pixels > raster_kept_pixels) {
        m_support_mask.discard();
        trim_kept.discard();
    }
    // The object is read only in the cells holding support and, through the
    // erosion, one pixel around them. An outline whose box keeps farther from
    // every support pixel changes no pixel there: a closed outline's covers
    // along a row add up to nothing past its box.
    const int32_t reach = m_pixels_per_cell + 2;
    rasterise(
        *m_trimming,
        [&](const Polygon& outline) { return support_near(BoundingBox(outline.points), reach); },
        [&](int32_t y, int32_t from, int32_t to) {
            raster_set_bits(trim_bits.data() + size_t(y) * words, size_t(from), size_t(to));
        });
    // A one-pixel sliver of object must not wall a cell off.
    erode_bits(trim_bits);
    grow_within_cells(trim_bits);
}

void SupportRaster::erode_bits(std::vector<uint64_t>& bits) const {
    const size_t words = mask_words();
    // A pixel survives when the 3-wide runs centred on it in its own row and
    // the rows above and below are all set. The run of row y + 1 is taken
    // before row y is overwritten. The zero word past each row's end and the
    // clear border columns bring nothing in from beside the row.
    std::vector<uint64_t> runs(3 * words, 0);
    const auto row_runs = [&](int32_t y, uint64_t* out) {
        const uint64_t* row = bits.data() + size_t(y) * words;
        for (size_t i = 0; i < words; ++i) {
            const uint64_t left = (row[i] << 1) | (i > 0 ? row[i - 1] >> 63 : 0);
            const uint64_t right = (row[i] >> 1) | (i + 1 < words ? row[i + 1] << 63 : 0);
            out[i] = row[i] & left & right;
        }
    };
    uint64_t* above = runs.data();
    uint64_t* here = above + words;
    uint64_t* below = here + words;
    row_runs(0, above);
    row_runs(1, here);
    for (int32_t y = 1; y + 1 < m_rows; ++y) {
        row_runs(y + 1, below);
        uint64_t* row = bits.data() + size_t(y) * words;
        for (size_t i = 0; i < words; ++i)
            row[i] = above[i] & here[i] & below[i];
        std::swap(above, here);
        std::swap(here, below);
    }
    std::fill(bits.begin(), bits.begin() + std::ptrdiff_t(words), uint64_t(0));
    std::fill(bits.end() - std::ptrdiff_t(words), bits.end(), uint64_t(0));
}

template <class Keep, class SetRun>
void SupportRaster::rasterise(const Polygons& polygons, Keep&& keep, SetRun&& set_run) const {
    RasterKept<RasterAggState> kept;
    RasterAggState& state = kept.take();
    if (int64_t(m_columns) * int64_t(m_rows) > int64_t(raster_kept_pixels))
        kept.discard();
    agg::rasterizer_scanline_aa<>& rasterizer = state.rasterizer;
    rasterizer.reset();
    rasterizer.filling_rule(agg::fill_non_zero);
    rasterizer.clip_box(0, 0, m_columns, m_rows);
    const double x0 = double(m_box.min.x);
    const double y0 = double(m_box.min.y);
    for (const Polygon& polygon : polygons) {
        if (polygon.points.empty() || !keep(polygon))
            continue;
        const Point& first = polygon.points.front();
        rasterizer.move_to_d((double(first.x) - x0) / m_pixel_size,
                             (double(first.y) - y0) / m_pixel_size);
        for (size_t i = 1; i < polygon.points.size(); ++i)
            rasterizer.line_to_d((double(polygon.points[i].x) - x0) / m_pixel_size,
                                 (double(polygon.points[i].y) - y0) / m_pixel_size);
        rasterizer.line_to_d((double(first.x) - x0) / m_pixel_size,
                             (double(first.y) - y0) / m_pixel_size);
        rasterizer.close_polygon();
    }
    if (!rasterizer.rewind_scanlines())
        return;
    // Every pixel of non-zero coverage is marked, however faint. The sweep
    // lists only pixels of non-zero coverage, as solid runs or runs of single
    // pixels, so every pixel of a span is marked; spans that follow on each
    // other are marked as one run.
    agg::scanline_p8& scanline = state.scanline;
    scanline.reset(rasterizer.min_x(), rasterizer.max_x());
    while (rasterizer.sweep_scanline(scanline)) {
        const int y = scanline.y();
        if (y < 0 || y >= m_rows)
            continue;
        int run_from = 0;
        int run_to = 0;
        auto span = scanline.begin();
        for (unsigned n = scanline.num_spans(); n > 0; --n, ++span) {
            const int from = std::max(int(span->x), 0);
            const int to = std::min(int(span->x) + std::abs(int(span->len)), m_columns);
            if (from >= to)
                continue;
            if (from != run_to || run_from == run_to) {
                if (run_from < run_to)
                    set_run(y, run_from, run_to);
                run_from = from;
            }
            run_to = to;
        }
        if (run_from < run_to)
            set_run(y, run_from, run_to);
    }
}

void SupportRaster::grow_within_cells(const std::vector<uint64_t>& eroded) {
    const size_t words = mask_words();
    uint64_t* mask = m_support_mask->data();
    const int32_t k = m_pixels_per_cell;
    const int32_t cells_x = (m_columns - 2) / k;
    const int32_t cells_y = (m_rows - 2) / k;
    // Per row of cells, the support's and the object's rows or-ed together.
    std::vector<uint64_t> support_any(words);
    std::vector<uint64_t> object_any(words);
    const uint32_t cell_bits = (uint32_t(1) << k) - 1;
    // The k bits of a row from column c0 (bit i: column c0 + i). A cell ends
    // before the last column, so the word after c0 / 64 is read only when the
    // cell reaches into it.
    const auto bits_at = [&](const uint64_t* row, int32_t c0) {
        const size_t w = size_t(c0) / 64, b = size_t(c0) % 64;
        uint64_t v = row[w] >> b;
        if (b + size_t(k) > 64)
            v |= row[w + 1] << (64 - b);
        return uint32_t(v) & cell_bits;
    };
    // Ors k bits into a row from column c0.
    const auto or_bits_at = [&](uint64_t* row, int32_t c0, uint32_t bits) {
        const size_t w = size_t(c0) / 64, b = size_t(c0) % 64;
        row[w] |= uint64_t(bits) << b;
        if (b + size_t(k) > 64)
            row[w + 1] |= uint64_t(bits) >> (64 - b);
    };
    for (int32_t cy = 0; cy < cells_y; ++cy) {
        const int32_t r0 = 1 + cy * k;
        uint64_t* s0 = mask + size_t(r0) * words;
        const uint64_t* e0 = eroded.data() + size_t(r0) * words;
        for (size_t i = 0; i < words; ++i) {
            uint64_t support = 0;
            uint64_t object = 0;
            for (size_t r = 0; r < size_t(k); ++r) {
                support |= s0[r * words + i];
                object |= e0[r * words + i];
            }
            support_any[i] = support;
            object_any[i] = object;
        }
        for (int32_t cx = 0; cx < cells_x; ++cx) {
            const int32_t c0 = 1 + cx * k;
            // Moves only start at set pixels, so a cell without one stays as
            // it is; with no object pixel in it every move is allowed and the
            // sweeps fill it whole. Only cells holding both need the sweeps.
            if (bits_at(support_any.data(), c0) == 0)
                continue;
            if (bits_at(object_any.data(), c0) == 0) {
                for (int32_t i = 0; i < k; ++i)
                    or_bits_at(s0 + size_t(i) * words, c0, cell_bits);
                continue;
            }
            // A move sets its target when its source is set and neither is
            // an object pixel. The sweeps run on the cell's rows as bits: a
            // row takes the moves from the row before it, column by column,
            // and then its sweeps to the right and back to the left fill
            // each run of free pixels holding a set free pixel.
            std::array<uint32_t, 8> set{};
            std::array<uint32_t, 8> free{};
            for (int32_t i = 0; i < k; ++i) {
                set[size_t(i)] = bits_at(s0 + size_t(i) * words, c0);
                free[size_t(i)] = ~bits_at(e0 + size_t(i) * words, c0) & cell_bits;
            }
            const auto sweep_row = [&](size_t i) {
                const uint32_t f = free[i];
                uint32_t run = set[i] & f;
                for (int32_t step = 1; step < k; ++step)
                    run |= ((run << 1) | (run >> 1)) & f;
                set[i] |= run;
            };
            for (size_t i = 0; i < size_t(k); ++i) {
                if (i > 0)
                    set[i] |= set[i - 1] & free[i - 1] & free[i];
                sweep_row(i);
            }
            for (size_t i = size_t(k) - 1; i-- > 0;) {
                set[i] |= set[i + 1] & free[i + 1] & free[i];
                sweep_row(i);
            }
            for (int32_t i = 0; i < k; ++i)
                or_bits_at(s0 + size_t(i) * words, c0, set[size_t(i)]);
        }
    }
}

Polygons SupportRaster::extract_unsnapped(int32_t offset) const {
    Polygons grown = offset != 0 ? offset_polygons(*m_support, float(offset), JoinType::Miter, 3.)
                                 : clip_union(*m_support);
    return clip_diff(grown, *m_trimming);
}

// Corner (x, y), the top-left corner of pixel (x, y), gets the unit edges
// leaving it, each with the set pixel on its right-hand side as drawn
// (clockwise around set areas with y pointing up). Set pixels never touch the
// border, so corners 1..columns-1 x 1..rows-1 hold every edge. Each row is
// gap-closed as it is reached, two rows at a time, and the edge bits are
// worked out 64 corners to a word; the corners where an outline can turn are
// gathered on the way.
Polygons SupportRaster::trace(bool close_gaps) const {
    const size_t stride = size_t(m_columns);
    const size_t rows = size_t(m_rows);
    const size_t words = mask_words();
    RasterKept<RasterTraceScratch> kept;
    RasterTraceScratch& scratch = kept.take();
    const std::vector<uint64_t>& bits = *m_support_mask;
    const size_t pixels = stride * rows;
    if (pixels > raster_kept_pixels)
        kept.discard();
    const auto row_bits = [&](size_t y) { return bits.data() + y * words; };
    // Bit x of the result holds bit x - 1 of the row, or bit x + 1.
    const auto shifted_up = [&](const uint64_t* row, size_t i) {
        return (row[i] << 1) | (i > 0 ? row[i - 1] >> 63 : 0);
    };
    const auto shifted_down = [&](const uint64_t* row, size_t i) {
        return (row[i] >> 1) | (i + 1 < words ? row[i + 1] << 63 : 0);
    };
    scratch.rows.assign(2 * words, 0);
    uint64_t* above = scratch.rows.data();
    uint64_t* here = above + words;
    // Row y; with gap closing an interior pixel between two set neighbours in
    // its row or column counts as set. The border pixels are never set, so
    // the shifts bring in nothing past them.
    const auto closed_row = [&](size_t y, uint64_t* out) {
        const uint64_t* row = row_bits(y);
        if (!close_gaps || y == 0 || y + 1 == rows) {
            std::copy(row, row + words, out);
            return;
        }
        const uint64_t* up = row_bits(y - 1);
        const uint64_t* down = row_bits(y + 1);
        for (size_t i = 0; i < words; ++i)
            out[i] = row[i] | (shifted_up(row, i) & shifted_down(row, i)) | (up[i] & down[i]);
    };
    // Only turning corners are written, and the tracing reads no other: it
    // jumps along straight runs from one to the next.
    RasterKept<std::vector<uint8_t>> leaving_kept;
    std::vector<uint8_t>& leaving_bytes = leaving_kept.take();
    if (leaving_bytes.size() < pixels)
        leaving_bytes.resize(pixels);
    if (pixels > raster_kept_pixels)
        leaving_kept.discard();
    uint8_t* leaving = leaving_bytes.data();
    std::vector<uint64_t>& turns = scratch.turns;
    turns.assign(rows * words, 0);
    Points& starts = scratch.starts;
    starts.clear();
    closed_row(0, above);
    for (size_t y = 1; y < rows; ++y) {
        closed_row(y, here);
        uint8_t* out = leaving + y * stride;
        uint64_t* turn_row = turns.data() + y * words;
        for (size_t i = 0; i < words; ++i) {
            // Bits 0..3: down, up, right, left, as raster_step_x/y index them;
            // corner x lies between pixels x - 1 and x. A corner turns where
            // one or three of its pixels are set, or two diagonal ones.
            const uint64_t nw = shifted_up(above, i), ne = above[i];
            const uint64_t sw = shifted_up(here, i), se = here[i];
            const uint64_t down = se & ~sw, up = nw & ~ne, right = ne & ~se, left = sw & ~nw;
            uint64_t turn = (nw ^ ne ^ sw ^ se) | (~(nw ^ se) & ~(ne ^ sw) & (nw ^ ne));
            if (i == 0)
                turn &= ~uint64_t(1);
            if ((i + 1) * 64 > stride)
                turn &= i * 64 >= stride ? 0 : ~uint64_t(0) >> (64 - (stride - i * 64));
            turn_row[i] = turn;
            while (turn != 0) {
                const int b = std::countr_zero(turn);
                turn &= turn - 1;
                const size_t x = i * 64 + size_t(b);
                out[x] = uint8_t(((down >> b) & 1u) | (((up >> b) & 1u) << 1) |
                                 (((right >> b) & 1u) << 2) | (((left >> b) & 1u) << 3));
                starts.emplace_back(int32_t(x), int32_t(y));
            }
        }
        std::swap(above, here);
    }

    Polygons loops;
    // Loops start at the unused edges in order of their start corner, x then
    // y. The first corner in that order still holding an unused edge has its
    // other unused edges to the right and below, so it is a turning corner:
    // the turning corners gathered above are all the starts there are. They
    // came row by row, so a stable bucketing by column puts them in order.
    std::vector<uint32_t>& column_ends = scratch.column_ends;
    column_ends.assign(stride + 1, 0);
    for (const Point& start : starts)
        ++column_ends[size_t(start.x) + 1];
    for (size_t x = 1; x <= stride; ++x)
        column_ends[x] += column_ends[x - 1];
    Points& by_column = scratch.by_column;
    by_column.resize(starts.size());
    for (const Point& start : starts)
        by_column[column_ends[size_t(start.x)]++] = start;
    const RasterTurnCorners grid{leaving, stride, turns.data(), words};
    for (const Point& start : by_column) {
        const uint8_t& start_bits = leaving[size_t(start.y) * stride + size_t(start.x)];
        while (start_bits != 0) {
            // Only the corners move; the points between them on straight runs go.
            Polygon corners = raster_trace_corners(grid, start);
            if (corners.points.size() >= 3)
                loops.push_back(std::move(corners));
        }
    }
    return loops;
}

const std::vector<uint64_t>& SupportRaster::support_mask() const {
    static const std::vector<uint64_t> none;
    return m_support_mask ? *m_support_mask : none;
}

bool SupportRaster::support_near(const BoundingBox& box, int32_t reach) const {
    const auto column = [&](int32_t x, int32_t sign) {
        const double c =
            std::floor((double(x) - double(m_box.min.x)) / m_pixel_size) + sign * reach;
        return int32_t(std::clamp(c, -1., double(m_columns)));
    };
    const auto row = [&](int32_t y, int32_t sign) {
        const double r =
            std::floor((double(y) - double(m_box.min.y)) / m_pixel_size) + sign * reach;
        return int32_t(std::clamp(r, -1., double(m_rows)));
    };
    const int32_t x0 = std::max(column(box.min.x, -1), 0);
    const int32_t x1 = std::min(column(box.max.x, 1), m_columns - 1);
    const int32_t y0 = std::max(row(box.min.y, -1), 0);
    const int32_t y1 = std::min(row(box.max.y, 1), m_rows - 1);
    if (x0 > x1 || y0 > y1)
        return false;
    const size_t words = mask_words();
    const size_t w0 = size_t(x0) / 64, w1 = size_t(x1) / 64;
    const uint64_t head = ~uint64_t(0) << (x0 % 64);
    const uint64_t tail = ~uint64_t(0) >> (63 - x1 % 64);
    for (int32_t y = y0; y <= y1; ++y) {
        const uint64_t* bits = (*m_support_mask).data() + size_t(y) * words;
        for (size_t w = w0; w <= w1; ++w) {
            uint64_t word = bits[w];
            if (w == w0)
                word &= head;
            if (w == w1)
                word &= tail;
            if (word != 0)
                return true;
        }
    }
    return false;
}

bool SupportRaster::support_pixel(int32_t x, int32_t y) const {
    if (!m_support_mask || x < 0 || y < 0 || x >= m_columns || y >= m_rows)
        return false;
    return ((*m_support_mask)[size_t(y) * mask_words() + size_t(x) / 64] >> (x % 64)) & 1u;
}

const Polygons& SupportRaster::traced_loops(bool close_gaps) const {
    const size_t i = close_gaps ? 1 : 0;
    std::call_once(m_traced_once[i], [&] { m_traced[i] = trace(close_gaps); });
    return m_traced[i];
}

Polygons SupportRaster::extract(int32_t offset, bool close_gaps) const {
    if (m_style == smsSnug) {
        const float radius = float(m_closing_radius / 1e-6);
        const Polygons closed = grow_then_shrink(*m_support, radius, radius, JoinType::Square, 0.);
        // A strip thinner than the tolerance (a slope's contact, layer by
        // layer) would simplify away: it keeps its outline as it is.
        const double tolerance = std::floor(m_extrusion_width / 1e-6);
        Polygons out;
        out.reserve(closed.size());
        for (const Polygon& outline : closed) {
            Polygons simplified = polygons_simplify_by_tolerance(Polygons{outline}, tolerance);
            const double kept =
                simplified.size() == 1 ? std::abs(simplified.front().signed_area()) : 0.;
            if (kept < 0.5 * std::abs(outline.signed_area()))
                out.push_back(outline);
            else
                out.insert(out.end(), simplified.begin(), simplified.end());
        }
        return out;
    }
    if (m_support->empty())
        return {};
    if (!m_snaps)
        return extract_unsnapped(offset);

    // Pixel corners to scaled coordinates, each corner moved by the offset
    // along both axes. The mapping keeps the order of coordinates, so the
    // neighbouring corners show the turn as the unit steps beside it would.
    const Polygons& traced = traced_loops(close_gaps);
    Polygons loops;
    loops.reserve(traced.size());
    for (const Polygon& corners : traced) {
        Polygon& moved = loops.emplace_back();
        const size_t n = corners.points.size();
        moved.points.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const Point& prev = corners.points[(i + n - 1) % n];
            const Point& next = corners.points[(i + 1) % n];
            const Point& at = corners.points[i];
            Point p(int32_t(std::floor(double(at.x) * m_pixel_size)) + m_box.min.x,
                    int32_t(std::floor(double(at.y) * m_pixel_size)) + m_box.min.y);
            p.x += (next.y - prev.y) <= 0 ? offset : -offset;
            p.y += (next.x - prev.x) < 0 ? -offset : offset;
            moved.points.push_back(p);
        }
    }

    // A trimming outline whose box meets no loop's box, or holds no support
    // pixel within reach of the loops, cuts nothing: it is left out of the
    // difference. The loops keep within one pixel of the set pixels, one more
    // for the gap closing, and the offset.
    std::vector<BoundingBox> loop_boxes;
    loop_boxes.reserve(loops.size());
    for (const Polygon& loop : loops)
        loop_boxes.emplace_back(loop.points);
    const int32_t reach =
        2 + int32_t(std::min(std::ceil(std::abs(double(offset)) / m_pixel_size), 1e6));
    Polygons near_trimming;
    for (const Polygon& outline : *m_trimming) {
        const BoundingBox box(outline.points);
        if (std::any_of(loop_boxes.begin(), loop_boxes.end(),
                        [&](const BoundingBox& b) { return boxes_overlap(b, box); }) &&
            support_near(box, reach))
            near_trimming.push_back(outline);
    }
    const ExPolygons islands = clip_diff_expolygons(loops, near_trimming);
    std::vector<BoundingBox> island_boxes;
    island_boxes.reserve(islands.size());
    for (const ExPolygon& island : islands)
        island_boxes.push_back(extents_of_expolygon(island));
    // The regions and their reference points are made only for the islands
    // whose fate the support's rings alone do not show.
    RasterIslandFates settled =
        raster_settled_islands(islands, island_boxes, *m_support, offset <= 0);
    std::vector<uint8_t>& fate = settled.fate;
    if (std::find(fate.begin(), fate.end(), raster_fate_open) != fate.end())
        raster_settle_on_references(
            islands, island_boxes,
            offset > 0 ? clip_union_expolygons(settled.union_rings, ops::FillRule::NonZero)
                       : clip_intersect_expolygons(*m_support, islands),
            offset <= 0, fate);
    Polygons out;
    for (size_t i = 0; i < islands.size(); ++i) {
        if (fate[i] != raster_fate_kept)
            continue;
        out.push_back(islands[i].contour);
        out.insert(out.end(), islands[i].holes.begin(), islands[i].holes.end());
    }
    if (m_angle != 0)
        rotate_polygons(out, m_angle);
    return out;
}

} // namespace Plyvex
