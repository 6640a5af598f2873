/*
 * Turns outline polygons into a flat list of segments, builds their Voronoi diagram and cuts its
 * edges into lists of grid points. make_segment_list runs first, then build_voronoi, and the same
 * unchanged list must go to each later lookup, because a cell names its source only by an index
 * into it. discretizeVoronoiEdge looks at the cells on both sides of an edge and either keeps just
 * the two ends or hands over to sampleParabola or discretizeStraightEdge. A cell of an unexpected
 * kind is logged and still yields a value.
 */
#include "engine/walls/arachne/VoronoiAccess.hpp"

#include "engine/geometry/Line.hpp"
#include "engine/walls/arachne/ExtrusionLine.hpp"
#include "engine/walls/arachne/SkeletonGraph.hpp"

#include <cmath>
#include <numbers>
#include <utility>

namespace Plyvex::Arachne {

namespace {

using boost::polygon::SOURCE_CATEGORY_SEGMENT_END_POINT;
using boost::polygon::SOURCE_CATEGORY_SEGMENT_START_POINT;
using boost::polygon::SOURCE_CATEGORY_SINGLE_POINT;

// The sum of squares fits 64 bits while both components stay below 2^31 in magnitude.
int64_t length64(int64_t x, int64_t y) {
    return int64_t(std::sqrt(double(x * x + y * y)));
}

// start + (end - start) * num / den, 64-bit per component, truncated.
Point lerp_point(const Point& start, const Point& end, int64_t num, int64_t den) {
    return {int32_t(start.x + (int64_t(end.x) - start.x) * num / den),
            int32_t(start.y + (int64_t(end.y) - start.y) * num / den)};
}

} // namespace

// Each entry stores the address of polygons, which must therefore outlive the list. A polygon
// without points adds nothing.
SegmentList make_segment_list(const Polygons& polygons) {
    SegmentList list;
    size_t count = 0;
    for (const Polygon& p : polygons)
        count += p.points.size();
    list.reserve(count);
    for (uint32_t i = 0; i < polygons.size(); ++i)
        for (uint32_t k = 0; k < polygons[i].points.size(); ++k)
            list.push_back({&polygons, i, k});
    return list;
}

void build_voronoi(const SegmentList& segments, VoronoiDiagram& diagram) {
    diagram.clear();
    Lines lines;
    lines.reserve(segments.size());
    // Lines keep the order of the list, so that a cell's source_index() is also the index of its
    // segment.
    for (const SegmentRef& s : segments)
        lines.emplace_back(s.to(), s.from());
    construct_segment_voronoi(lines.begin(), lines.end(), &diagram);
}

Point sourcePointOfCell(const VoronoiDiagram::cell_type& cell, const SegmentList& segments) {
    const SegmentRef& s = segments[cell.source_index()];
    switch (cell.source_category()) {
    case SOURCE_CATEGORY_SEGMENT_START_POINT:
        return s.to();
    case SOURCE_CATEGORY_SEGMENT_END_POINT:
        return s.from();
    case SOURCE_CATEGORY_SINGLE_POINT:
        log_skeleton_anomaly("Voronoi diagram is always constructed using segments, so "
                             "cell.source_category() shouldn't be SOURCE_CATEGORY_SINGLE_POINT!");
        break;
    default:
        if (cell.contains_segment())
            log_skeleton_anomaly("Voronoi cell doesn't contain a source point!");
        break;
    }
    log_skeleton_anomaly("cell.source_category() is equal to an invalid value!");
    return {0, 0};
}

SegmentRef segmentAtSourcePoint(const VoronoiDiagram::cell_type& cell,
                                const SegmentList& segments) {
    if (cell.contains_segment())
        log_skeleton_anomaly("Voronoi cell doesn't contain a source point!");
    const SegmentRef& s = segments[cell.source_index()];
    // A start-point cell stands on the segment's to end, where the following segment begins. In a
    // ring of four points, segment 3 ends at point 0, so its start-point cell gives segment 0.
    return cell.source_category() == SOURCE_CATEGORY_SEGMENT_END_POINT ? s : s.following();
}

SegmentRef sourceSegmentOfCell(const VoronoiDiagram::cell_type& cell, const SegmentList& segments) {
    if (!cell.contains_segment())
        log_skeleton_anomaly("Voronoi cell doesn't contain a source segment!");
    return segments[cell.source_index()];
}

// Works in a frame with its origin at the foot of p on the line, x along the line and y towards p.
// s and e are read after out is cleared, so they must not refer to elements of out.
void sampleParabola(const Point& p, const Point& a, const Point& b, const Point& s, const Point& e,
                    int32_t step, float angle, Points& out) {
    const int64_t abx = int64_t(b.x) - a.x, aby = int64_t(b.y) - a.y;
    const int64_t ab_len = length64(abx, aby);
    const Point foot = distance_to_line_squared(p, a, b).second;
    const int64_t d = truncated_distance(foot, p);
    // A zero-length segment, a point on the line or no step: nothing to sample.
    if (ab_len == 0 || d == 0 || step <= 0) {
        out = {s, e};
        return;
    }
    auto along = [&](const Point& q) {
        return ((int64_t(q.x) - a.x) * abx + (int64_t(q.y) - a.y) * aby) / ab_len;
    };
    const int64_t sx = along(s), ex = along(e), px = along(p);

    // (ux, uy) is the direction from the foot to p turned a quarter clockwise. It agrees with the
    // direction from a to b when p lies left of the segment, which is what lets map() take x
    // values measured by along().
    const double ux0 = double(p.y) - foot.y, uy0 = double(foot.x) - p.x;
    const double ulen = std::sqrt(ux0 * ux0 + uy0 * uy0);
    const double ux = ux0 / ulen, uy = uy0 / ulen;
    auto map = [&](int64_t x, int64_t y) {
        return Point(foot.x + int32_t(double(x) * ux - double(y) * uy),
                     foot.y + int32_t(double(x) * uy + double(y) * ux));
    };

    const float bound = std::atan(angle * 0.5f);
    int64_t ms_x = int64_t(-bound * float(d));
    int64_t me_x = int64_t(bound * float(d));
    const int64_t h = d / 2 + (ms_x * ms_x / (2 * d));
    Point start_mark = map(ms_x, h), end_mark = map(me_x, h);
    const Point apex = map(0, d / 2);

    // Multiplying by dir makes the comparisons below read as a walk towards growing x. With s at
    // 800 and e at -200 from the foot, dir is -1, lo is -800 and hi is 200, so the apex at 0 lies
    // between them.
    int64_t dir = 1;
    if (ex < sx) {
        dir = -1;
        std::swap(start_mark, end_mark);
        std::swap(ms_x, me_x);
    }
    const int64_t lo = (sx - px) * dir, hi = (ex - px) * dir;
    bool add_ms = lo < ms_x * dir && ms_x * dir < hi;
    bool add_me = lo < me_x * dir && me_x * dir < hi;
    bool add_apex = lo < 0 && hi > 0;
    if (add_ms && add_me && !add_apex)
        log_skeleton_anomaly("Failing to discretize parabola! Must add an apex or one of the "
                             "endpoints.");

    // Rounds to the nearest number of pieces: a span of 1000 with step 300 gives 3, with samples
    // 333 and 666 along. Below 2 the loop adds no sample.
    const auto n = int64_t(float(std::llabs(ex - sx)) / float(step) + 0.5f);
    out.clear();
    out.push_back(s);
    for (int64_t k = 1; k < n; ++k) {
        const int64_t x = sx + ((ex - sx) * k) / n - px;
        // Points equally far from p and the line. For d = 1000 and x = 500 this gives 125 + 500 =
        // 625, which is also the distance to p.
        const int64_t y = x * x / (2 * d) + d / 2;
        if (add_ms && ms_x * dir < x * dir) {
            out.push_back(start_mark);
            add_ms = false;
        }
        if (add_apex && x * dir > 0) {
            out.push_back(apex);
            add_apex = false;
        }
        if (add_me && me_x * dir < x * dir) {
            out.push_back(end_mark);
            add_me = false;
        }
        out.push_back(map(x, y));
    }
    // The apex and the end mark can lie beyond the last sample; those still pending go in before
    // e.
    if (add_apex)
        out.push_back(apex);
    if (add_me)
        out.push_back(end_mark);
    out.push_back(e);
}

void discretizeVoronoiEdge(const VoronoiDiagram::edge_type& edge, const SegmentList& segments,
                           int32_t step, double transitioning_angle, Points& out) {
    const VoronoiDiagram::cell_type& left = *edge.cell();
    const VoronoiDiagram::cell_type& right = *edge.twin()->cell();
    // Both vertices are dereferenced unchecked, so the edge must be finite.
    const Point start = vertexPoint(*edge.vertex0()).narrow();
    const Point end = vertexPoint(*edge.vertex1()).narrow();
    const bool left_point = left.contains_point(), right_point = right.contains_point();
    // Between two segment cells, or between a segment and its own end point (a secondary edge),
    // the edge is straight and stays whole.
    if ((!left_point && !right_point) || !edge.is_primary()) {
        out = {start, end};
        return;
    }
    if (left_point != right_point) {
        const VoronoiDiagram::cell_type& point_cell = left_point ? left : right;
        const VoronoiDiagram::cell_type& segment_cell = left_point ? right : left;
        const SegmentRef seg = sourceSegmentOfCell(segment_cell, segments);
        sampleParabola(sourcePointOfCell(point_cell, segments), seg.from(), seg.to(), start, end,
                       step, float(transitioning_angle), out);
        return;
    }

    discretizeStraightEdge(sourcePointOfCell(left, segments), sourcePointOfCell(right, segments),
                           start, end, step, transitioning_angle, out);
}

void discretizeStraightEdge(const Point& lp, const Point& rp, const Point& start, const Point& end,
                            int32_t step, double transitioning_angle, Points& out) {
    const int64_t dist = truncated_distance(lp, rp);
    const Point middle(integer_halving(lp.x, rp.x), integer_halving(lp.y, rp.y));
    // The axis is lp to rp turned a quarter counterclockwise, so it runs along the bisector. x_of
    // measures along it from the middle, where the edge is closest to both points.
    const int64_t axis_x = int64_t(lp.y) - rp.y, axis_y = int64_t(rp.x) - lp.x;
    const int64_t axis_len = length64(axis_x, axis_y);
    if (axis_len == 0 || step <= 0) {
        out = {start, end};
        return;
    }
    auto x_of = [&](const Point& q) {
        return int64_t(int32_t(
            (axis_x * (int64_t(q.x) - middle.x) + axis_y * (int64_t(q.y) - middle.y)) / axis_len));
    };
    // Equals half the tangent of half the angle. At an angle of pi / 2 and dist = 1000 the marks
    // fall about 500 to either side of the middle.
    const float bound =
        0.5f / std::tan((std::numbers::pi_v<float> - float(transitioning_angle)) / 2.f);
    int64_t ms_x = int64_t(-float(dist) * bound);
    int64_t me_x = int64_t(float(dist) * bound);
    auto mark = [&](int64_t x) {
        return Point(int32_t(middle.x + axis_x * x / axis_len),
                     int32_t(middle.y + axis_y * x / axis_len));
    };
    Point start_mark = mark(ms_x), end_mark = mark(me_x);
    const int64_t start_x = x_of(start), end_x = x_of(end);
    int64_t dir = 1;
    if (end_x < start_x) {
        dir = -1;
        std::swap(start_mark, end_mark);
        std::swap(ms_x, me_x);
    }
    out.clear();
    out.push_back(start);
    bool add_ms = start_x * dir < ms_x * dir;
    bool add_me = start_x * dir < me_x * dir;
    int64_t n = (truncated_distance(start, end) + step / 2) / step;
    // An even count puts a sample halfway between start and end. A length of 2500 with step 800
    // rounds to 3 and becomes 4 pieces of 625.
    if (n % 2 == 1)
        ++n;
    for (int64_t k = 1; k < n; ++k) {
        const Point here = lerp_point(start, end, k, n);
        const int64_t x_here = x_of(here);
        if (add_ms && ms_x * dir < x_here * dir) {
            out.push_back(start_mark);
            add_ms = false;
        }
        if (add_me && me_x * dir < x_here * dir) {
            out.push_back(end_mark);
            add_me = false;
        }
        out.push_back(here);
    }
    // The flag only says that the mark lies after start, so the far end is tested here.
    if (add_me && me_x * dir < end_x * dir)
        out.push_back(end_mark);
    out.push_back(end);
}

} // namespace Plyvex::Arachne
