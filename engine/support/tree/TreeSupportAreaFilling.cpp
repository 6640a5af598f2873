// Walls and infill of one tree support area.

#include "engine/support/tree/TreeSupportAreaFilling.hpp"

#include "engine/fill/Fill.hpp"
#include "engine/fill/InfillParams.hpp"
#include "engine/fill/PolylinePaths.hpp"
#include "engine/geometry/LineCrossings.hpp"
#include "engine/geometry/NearestEdgeDistance.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"
#include "engine/slicing/ExtrusionEntitiesFromLines.hpp"
#include "engine/slicing/Surface.hpp"
#include "engine/slicing/SurfaceType.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

// Scaled flow spacing, truncated before any factor applies.
double scaled_spacing(const Flow& flow) {
    return double(int64_t(double(flow.spacing()) / 1e-6));
}

double scaled_width(const Flow& flow) {
    return double(int64_t(double(flow.width()) / 1e-6));
}

// Whether `w` (from a vertex) lies more than `margin` outside both cones an
// inward offset's join at the vertex can fill: the one spanned by the unit
// normals n1 and n2 of its edges, and the opposite one (the joins of the
// other orientation). Opposite normals leave no outside.
bool outside_join_cones(double wx, double wy, double n1x, double n1y, double n2x, double n2y,
                        double margin) {
    const double a = n1x * wy - n1y * wx;
    const double b = wx * n2y - wy * n2x;
    return (a < -margin || b < -margin) && (a > margin || b > margin);
}

// How the offset builder turns at a vertex of an outline it shrinks the
// area by.
enum class OffsetCorner : int32_t {
    // A convex corner of the area: the shrink loops back through the
    // vertex, within the distance of it, and cuts nothing beyond.
    Loop,
    // An inner corner of the area: the miter or square join fills the kite
    // between the vertex, the two edges' offsets and their crossing.
    Join,
    // A turn too slight, or too close to straight back, for its side to be
    // sure: either side may hold the join, up to the limit's miter.
    Unsure,
};

// One outline as the offset builder sees it when it shrinks the area by
// `distance` (miter joins): the points it keeps, dropping those nearer than
// its shortest edge to the last one kept, how it turns at each, and the
// side the area lies on (1 when left of the edges).
struct OffsetRing {
    Points points;
    std::vector<OffsetCorner> corners;
    double area_side = 1;
};

OffsetRing offset_ring(const Polygon& polygon, bool hole, double distance) {
    const double shortest = std::abs(double(float(-distance)) * 0.005);
    const auto too_close = [&](const Point& a, const Point& b) {
        if (shortest <= 0)
            return a == b;
        const double dx = double(int64_t(a.x) - b.x), dy = double(int64_t(a.y) - b.y);
        return dx * dx + dy * dy < shortest * shortest;
    };
    OffsetRing ring;
    const Points& path = polygon.points;
    if (path.empty())
        return ring;
    size_t last = path.size() - 1;
    while (last > 0 && too_close(path[last], path[0]))
        --last;
    ring.points.push_back(path[0]);
    for (size_t i = 1; i <= last; ++i)
        if (!too_close(ring.points.back(), path[i]))
            ring.points.push_back(path[i]);
    const size_t n = ring.points.size();
    ring.corners.assign(n, OffsetCorner::Unsure);
    if (n < 3)
        return ring;
    // The builder turns each outline counter-clockwise; the area's contour
    // then shrinks and loops at left turns, a hole grows and loops at right
    // turns.
    const double turned = path_is_counter_clockwise(ring.points) ? 1. : -1.;
    ring.area_side = hole ? -turned : turned;
    for (size_t i = 0; i < n; ++i) {
        const Point& a = ring.points[i == 0 ? n - 1 : i - 1];
        const Point& v = ring.points[i];
        const Point& b = ring.points[i + 1 == n ? 0 : i + 1];
        const double ix = double(v.x) - double(a.x), iy = double(v.y) - double(a.y);
        const double ex = double(b.x) - double(v.x), ey = double(b.y) - double(v.y);
        const double lengths = std::sqrt((ix * ix + iy * iy) * (ex * ex + ey * ey));
        if (!(lengths > 0))
            continue;
        const double sine = (ix * ey - iy * ex) / lengths;
        if (std::abs(sine) * distance >= 2)
            ring.corners[i] = sine * ring.area_side > 0 ? OffsetCorner::Loop : OffsetCorner::Join;
    }
    return ring;
}

// Whether p lies further from every point of the ring than the corners an
// inward offset by `distance` can cut: each edge at least distance + slack
// away, and p more than slack outside each inner corner's kite (both edges'
// offsets closer to the vertex than p, or p beside the cone of the inward
// normals). At an unsure turn p must lie beyond the vertex's join plus
// slack, or clear of the cones of both sides.
bool clear_of_offset(const OffsetRing& ring, const Point& p, double distance, double slack) {
    const Points& pts = ring.points;
    const size_t n = pts.size();
    const double edge_min = distance + slack;
    // The farthest any vertex's join reaches, with the limit's miter.
    const double join_max = distance * 3. + slack;
    for (size_t i = 0; i < n; ++i) {
        const Point& a = pts[i == 0 ? n - 1 : i - 1];
        const Point& v = pts[i];
        const Point& b = pts[i + 1 == n ? 0 : i + 1];
        const double vx = double(v.x), vy = double(v.y);
        const double ex = double(b.x) - vx, ey = double(b.y) - vy;
        const double px = double(p.x) - vx, py = double(p.y) - vy;
        const double e2 = ex * ex + ey * ey;
        const double t = e2 > 0 ? std::clamp((px * ex + py * ey) / e2, 0., 1.) : 0.;
        const double dx = px - t * ex, dy = py - t * ey;
        if (dx * dx + dy * dy < edge_min * edge_min)
            return false;
        if (ring.corners[i] == OffsetCorner::Loop || px * px + py * py >= join_max * join_max)
            continue;
        const double ix = vx - double(a.x), iy = vy - double(a.y);
        const double i2 = ix * ix + iy * iy;
        const double lengths = std::sqrt(e2 * i2);
        // How far the join reaches, in distances: the miter up to the limit
        // of 3; past it (a turn cosine below -7/9) a square corner, whose two
        // points lie within sqrt(2) of the vertex. Margins keep the builder's
        // own reading of the turn.
        double reach = 3;
        if (lengths > 0) {
            const double turn_cos = (ix * ex + iy * ey) / lengths;
            if (turn_cos < -7. / 9. - 1e-9)
                reach = std::numbers::sqrt2 * (1 + 1e-9);
            else if (turn_cos > -7. / 9. + 1e-9)
                reach = std::min(std::sqrt(2 / (1 + turn_cos)), 3.);
        }
        const double vertex_min = distance * reach + slack;
        if (px * px + py * py >= vertex_min * vertex_min)
            continue;
        if (ring.corners[i] == OffsetCorner::Join) {
            // The inward normals of the edges into and out of the vertex.
            const double s1 = ring.area_side / std::sqrt(i2), s2 = ring.area_side / std::sqrt(e2);
            const double n1x = -iy * s1, n1y = ix * s1, n2x = -ey * s2, n2y = ex * s2;
            if (px * n1x + py * n1y >= edge_min || px * n2x + py * n2y >= edge_min)
                continue;
            const double side = n1x * n2y - n1y * n2x > 0 ? 1. : -1.;
            if ((n1x * py - n1y * px) * side < -slack || (px * n2y - py * n2x) * side < -slack)
                continue;
            return false;
        }
        if (!(lengths > 0 && outside_join_cones(px, py, iy / std::sqrt(i2), -ix / std::sqrt(i2),
                                                ey / std::sqrt(e2), -ex / std::sqrt(e2), slack)))
            return false;
    }
    return true;
}

// The miter joins of a shrink, each the kite between its vertex, the two
// edges' offsets and their crossing: a point of the cone between the
// inward normals lies in it while it is nearer than the distance to both
// offsets. Square joins cut less than their kite and are left out, so that
// a point found in a kite is cut for certain.
class MiterKites {
public:
    explicit MiterKites(const std::vector<OffsetRing>& rings) {
        // The builder's miter test, with a margin for its rounding.
        constexpr double least_miter_r = 2. / 9. + 1e-9;
        for (const OffsetRing& ring : rings) {
            const size_t n = ring.points.size();
            for (size_t i = 0; i < n; ++i) {
                if (ring.corners[i] != OffsetCorner::Join)
                    continue;
                const Point& a = ring.points[i == 0 ? n - 1 : i - 1];
                const Point& v = ring.points[i];
                const Point& b = ring.points[i + 1 == n ? 0 : i + 1];
                const double ix = double(v.x) - double(a.x), iy = double(v.y) - double(a.y);
                const double ex = double(b.x) - double(v.x), ey = double(b.y) - double(v.y);
                const double s1 = ring.area_side / std::sqrt(ix * ix + iy * iy);
                const double s2 = ring.area_side / std::sqrt(ex * ex + ey * ey);
                Kite kite{double(v.x), double(v.y), -iy * s1, ix * s1, -ey * s2, ex * s2, 1.};
                if (1 + kite.n1x * kite.n2x + kite.n1y * kite.n2y < least_miter_r)
                    continue;
                kite.side = kite.n1x * kite.n2y - kite.n1y * kite.n2x > 0 ? 1. : -1.;
                m_kites.push_back(kite);
            }
        }
    }

    // The least of `bound` and, over the kites whose cone holds p, the
    // larger of p's distances past the vertex along the two normals. Like
    // the distance to the outline, it grows by at most the distance walked
    // (it meets that distance where p leaves a cone), and where it lies
    // below the shrink distance, p is cut.
    double depth(const Point& p, double bound) const {
        for (const Kite& k : m_kites) {
            const double ux = double(p.x) - k.vx, uy = double(p.y) - k.vy;
            // A miter up to the limit opens at most 141 degrees: within the
            // cone both distances exceed a third of |u| only when far.
            if (ux * ux + uy * uy >= 9 * bound * bound)
                continue;
            if ((k.n1x * uy - k.n1y * ux) * k.side < 0 || (ux * k.n2y - uy * k.n2x) * k.side < 0)
                continue;
            bound = std::min(bound, std::max(ux * k.n1x + uy * k.n1y, ux * k.n2x + uy * k.n2y));
        }
        return bound;
    }

private:
    struct Kite {
        double vx, vy, n1x, n1y, n2x, n2y, side;
    };
    std::vector<Kite> m_kites;
};

enum class ShrinkAnswer { Kept, Gone, Unknown };

// Whether the points of one row of the grid lie in the area, read from the
// sorted places where the row crosses each outline instead of walking every
// edge for each point. A point within a unit of an outline may be answered
// either way: the search treats such a point alike inside or out (its cell
// stays open, too near the outline to be kept).
class RowCrossings {
public:
    explicit RowCrossings(const ExPolygon& area) : m_area(area), m_rings(1 + area.holes.size()) {}

    // Starts the row at height y.
    void start(int32_t y) {
        for (size_t r = 0; r < m_rings.size(); ++r) {
            Ring& ring = m_rings[r];
            ring.xs.clear();
            ring.passed = 0;
            append_line_crossings(r == 0 ? m_area.contour : m_area.holes[r - 1], double(y), true,
                                  ring.xs);
            std::sort(ring.xs.begin(), ring.xs.end());
        }
    }

    // Whether (x, y) lies in the contour and in no hole; x may only grow
    // along a row.
    bool inside(int32_t x) {
        for (size_t r = 0; r < m_rings.size(); ++r) {
            Ring& ring = m_rings[r];
            while (ring.passed < ring.xs.size() && ring.xs[ring.passed] < double(x))
                ++ring.passed;
            if ((ring.passed % 2 == 1) != (r == 0))
                return false;
        }
        return true;
    }

private:
    struct Ring {
        std::vector<double> xs;
        size_t passed = 0;
    };
    const ExPolygon& m_area;
    std::vector<Ring> m_rings;
};

// A cell of the search over the area: its lower corner, its sides, and
// the distance from its centre to the outline once measured.
struct ShrinkCell {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
    double outline_distance = 0;

    Point centre() const { return Point{int32_t(x + width / 2), int32_t(y + height / 2)}; }
    // The farthest any point of the cell lies from its centre.
    double reach() const {
        return std::hypot(double(width - width / 2), double(height - height / 2)) * (1 + 1e-9);
    }
    // No point of the cell lies farther than this from the outline.
    double farthest() const { return outline_distance + reach(); }
};

// Cells the refinement may measure beyond the first grid: a small part of
// what one costly offset of a many-sided area takes.
constexpr size_t shrink_refinement_budget = 1024;

// Answers the shrink from cells over the area. A cell centre whose disc of
// `distance` stays inside, clear of the offset's corners, stays in the shrunk
// area: kept. The distance to the outline grows by at most the distance
// walked, so when no cell can hold a point that far from the outline,
// nothing is left: gone. Cells that might are split in four, the one that
// may reach farthest first (widths close to twice the distance need fine
// cells along the middle of the area); past a budget the offset answers.
ShrinkAnswer shrink_from_grid(const ExPolygon& area, const BoundingBox& box, double distance) {
    const double slack = distance * 1e-3 + 16;
    const double keep = distance + slack;
    const double gone_below = distance - slack;
    std::vector<OffsetRing> rings;
    rings.reserve(1 + area.holes.size());
    rings.push_back(offset_ring(area.contour, false, distance));
    // A contour the builder drops leaves nothing, which no point can show.
    if (rings.front().points.size() < 3)
        return ShrinkAnswer::Unknown;
    // Every proof is made on the area the builder shrinks: its kept points,
    // without the holes it drops. The dropped points may lie farther inside
    // than the slack, so the given outline could prove gone what stays.
    ExPolygon seen{Polygon(rings.front().points)};
    seen.holes.reserve(area.holes.size());
    for (const Polygon& hole : area.holes) {
        OffsetRing ring = offset_ring(hole, true, distance);
        if (ring.points.size() < 3)
            continue;
        seen.holes.emplace_back(ring.points);
        rings.push_back(std::move(ring));
    }
    const NearestEdgeDistance outline(seen);
    // Whether p, in the area or not (`inside`) and `d2` squared from its
    // outline, stays in the shrunk area.
    const auto kept_at = [&](const Point& p, bool inside, double d2) {
        return inside && d2 >= keep * keep &&
               std::all_of(rings.begin(), rings.end(), [&](const OffsetRing& ring) {
                   return clear_of_offset(ring, p, distance, slack);
               });
    };
    // Branch outlines are mostly round: the middle of the box of a wide one
    // stays, and the rows of cells below it need no measuring.
    const Point middle{int32_t((int64_t(box.min.x) + box.max.x) / 2),
                       int32_t((int64_t(box.min.y) + box.max.y) / 2)};
    if (kept_at(middle, seen.contains_point(middle, false), outline.squared(middle)))
        return ShrinkAnswer::Kept;
    // Measures the cell whose centre lies in the area or not (`inside`):
    // kept when its centre proves it; true when the cell may still hold a
    // point that survives the shrink.
    const MiterKites kites(rings);
    const auto measure = [&](ShrinkCell& cell, bool inside, bool& kept) {
        const Point p = cell.centre();
        const double reach = cell.reach();
        // Outside, only a distance within the reach counts; inside, one
        // below both the keeping distance and the reach short of the gone
        // bound settles the cell as closed (with a margin for the rounding
        // of the tests below).
        const double closed_below = gone_below - reach;
        const double d2 =
            inside ? outline.squared_between(
                         p,
                         closed_below > 0
                             ? std::min(keep * keep, closed_below * closed_below) * (1 - 1e-9)
                             : 0.,
                         std::numeric_limits<double>::max())
                   : outline.squared_between(p, 0., reach * reach);
        cell.outline_distance = std::sqrt(d2);
        kept = kept_at(p, inside, d2);
        // A cell wholly outside the area holds nothing of it.
        if (!(inside || d2 <= reach * reach) || cell.farthest() < gone_below)
            return false;
        // The kites only lower the measure: asked of the cells still open.
        cell.outline_distance = kites.depth(p, cell.outline_distance);
        return cell.farthest() >= gone_below;
    };
    const auto farther = [](const ShrinkCell& a, const ShrinkCell& b) {
        return a.farthest() < b.farthest();
    };
    const int64_t span = std::max(int64_t(box.max.x) - box.min.x, int64_t(box.max.y) - box.min.y);
    // Cells of half the distance close the most on first sight for what
    // they cost: a strip narrower than about 1.3 distances is settled
    // without refinement, and wider ones split where it is needed (quarter
    // cells measured four times as many, whole ones refined most).
    const int64_t step = std::max<int64_t>(std::max(int64_t(distance / 2), span / 64), 1);
    // Open cells, as a heap on how far from the outline they may reach.
    std::vector<ShrinkCell> open;
    bool kept = false;
    RowCrossings row(seen);
    // Rows from the middle of the box outwards, where a kept point, if
    // any, mostly lies: below and above it in turn.
    const int64_t rows = (int64_t(box.max.y) - box.min.y + step - 1) / step;
    for (int64_t k = 0; k < rows; ++k) {
        const int64_t from_middle = (k + 1) / 2;
        const int64_t r = rows / 2 + (k % 2 == 1 ? -from_middle : from_middle);
        const int64_t y = int64_t(box.min.y) + r * step;
        row.start(int32_t(y + step / 2));
        for (int64_t x = int64_t(box.min.x); x < box.max.x; x += step) {
            ShrinkCell cell{x, y, step, step};
            if (measure(cell, row.inside(cell.centre().x), kept))
                open.push_back(cell);
            if (kept)
                return ShrinkAnswer::Kept;
        }
    }
    std::make_heap(open.begin(), open.end(), farther);
    for (size_t budget = shrink_refinement_budget; !open.empty();) {
        std::pop_heap(open.begin(), open.end(), farther);
        const ShrinkCell cell = open.back();
        open.pop_back();
        if (cell.width < 2 || cell.height < 2 || budget < 4)
            return ShrinkAnswer::Unknown;
        budget -= 4;
        const int64_t w = cell.width / 2;
        const int64_t h = cell.height / 2;
        for (ShrinkCell child :
             {ShrinkCell{cell.x, cell.y, w, h}, ShrinkCell{cell.x + w, cell.y, cell.width - w, h},
              ShrinkCell{cell.x, cell.y + h, w, cell.height - h},
              ShrinkCell{cell.x + w, cell.y + h, cell.width - w, cell.height - h}}) {
            if (measure(child, seen.contains_point(child.centre(), false), kept)) {
                open.push_back(child);
                std::push_heap(open.begin(), open.end(), farther);
            }
            if (kept)
                return ShrinkAnswer::Kept;
        }
    }
    return ShrinkAnswer::Gone;
}

} // namespace

InfillParams tree_support_fill_params(float density) {
    InfillParams params;
    params.density = density;
    params.anchor_length = 1000.f;
    params.anchor_length_max = 1000.f;
    params.keep_spacing = true;
    return params;
}

void make_nested_loops(ExtrusionEntitiesPtr& out, const ExPolygons& areas, ExtrusionRole role,
                       uint64_t loop_count, const Flow& flow) {
    const double s = scaled_spacing(flow);
    // Breadth first: all outlines, then all first insets, and so on.
    std::deque<std::pair<ExPolygon, uint64_t>> work;
    for (const ExPolygon& area : areas)
        work.emplace_back(area, 0);
    Polygons loops;
    while (!work.empty()) {
        auto [area, depth] = std::move(work.front());
        work.pop_front();
        loops.push_back(area.contour);
        loops.insert(loops.end(), area.holes.begin(), area.holes.end());
        // uint64_t(-1) never stops by count; an inset that vanishes stops it.
        if (depth + 1 < loop_count && s > 0) {
            const ExPolygons shrunk = offset_to_expolygons(area, float(-1.4 * s));
            for (ExPolygon& inner : offset_to_expolygons(shrunk, float(0.4 * s)))
                work.emplace_back(std::move(inner), depth + 1);
        }
    }
    extrusion_entities_append_loops(out, std::move(loops), role, flow.mm3_per_mm(), flow.width(),
                                    flow.height());
}

void make_area_walls(ExtrusionEntitiesPtr& out, const ExPolygon& area, uint64_t loop_count,
                     const Flow& flow, ExtrusionRole role) {
    make_nested_loops(
        out, offset_to_expolygons(area, float(-scaled_spacing(flow) / 2), JoinType::Square), role,
        loop_count, flow);
}

namespace {

Polylines support_area_lines(const ExPolygon& area, Fill& filler, const InfillParams& params) {
    try {
        return filler.generate_paths(Surface(SurfaceType::Internal, area), params);
    } catch (const InfillFailedException&) {
        // This area only gets no lines.
        return {};
    }
}

} // namespace

BoundingBox fill_support_area(ExtrusionEntitiesPtr& out, const ExPolygon& area, Fill& filler,
                              const InfillParams& params, ExtrusionRole role, const Flow& flow) {
    Polylines lines = support_area_lines(area, filler, params);
    BoundingBox box;
    for (const Polyline& line : lines)
        for (const Point& p : line.points)
            box.include(p);
    append_polylines_as_paths(out, std::move(lines), role, flow.mm3_per_mm(), flow.width(),
                              flow.height(), true);
    return box;
}

void fill_area_with_walls(ExtrusionEntitiesPtr& out, const ExPolygon& area, uint64_t wall_count,
                          const Flow& flow, ExtrusionRole role, Fill& filler, float density,
                          bool infill_first) {
    ExPolygons inner =
        offset_to_expolygons(area, float(-scaled_spacing(flow) / 2), JoinType::Square);
    const InfillParams params = tree_support_fill_params(density);
    Polylines lines;
    for (const ExPolygon& piece : inner)
        for (Polyline& line : support_area_lines(piece, filler, params))
            lines.push_back(std::move(line));

    if (wall_count == 0) {
        // Only the pieces the lines do not hold keep an outline. The lines
        // hold a line width around them and what lies between two of them
        // (grown by a little over half their distance, two lines' reaches
        // meet), not the strip between the last line and the edge: the
        // outline of what stands on the area would run over nothing there.
        const double width = scaled_width(flow);
        const double half_gap =
            0.55 * double(filler.spacing) / std::max(double(density), 1e-3) / 1e-6;
        if (!lines.empty())
            inner = clip_diff_expolygons(
                inner, offset_polygons(offset_open_paths(lines, float(half_gap + width),
                                                         JoinType::Square, 0., EndType::OpenSquare),
                                       float(-half_gap)));
        ExPolygons kept;
        for (ExPolygon& piece : inner)
            if (!shrinks_away(piece, width))
                kept.push_back(std::move(piece));
        inner = std::move(kept);
    }
    append_polylines_as_paths(out, std::move(lines), role, flow.mm3_per_mm(), flow.width(),
                              flow.height(), true);

    ExtrusionEntitiesPtr walls;
    make_nested_loops(walls, inner, role, wall_count, flow);
    if (infill_first) {
        out.insert(out.end(), walls.begin(), walls.end());
        Points firsts;
        firsts.reserve(out.size());
        for (const ExtrusionEntity* entity : out)
            firsts.push_back(entity->first_point());
        ExtrusionEntitiesPtr ordered;
        ordered.reserve(out.size());
        for (size_t i : order_points_by_chaining(firsts))
            ordered.push_back(out[i]);
        out = std::move(ordered);
    } else {
        walls.insert(walls.end(), out.begin(), out.end());
        out = std::move(walls);
    }
}

bool shrinks_away(const ExPolygon& area, double distance) {
    const BoundingBox box = area.contour.extents();
    const Point size = box.extent();
    // The slack leaves near-equal widths to the offset's own rounding.
    if (double(std::min(size.x, size.y)) < 2 * distance * (1 - 1e-3))
        return true;
    const ShrinkAnswer answer = shrink_from_grid(area, box, distance);
    if (answer != ShrinkAnswer::Unknown)
        return answer == ShrinkAnswer::Gone;
    return offset_to_expolygons(area, float(-distance)).empty();
}

void drop_short_lightning_lines(Polylines& lines) {
    std::erase_if(lines, [](const Polyline& line) { return line.total_length() < 1e6; });
}

} // namespace Plyvex
