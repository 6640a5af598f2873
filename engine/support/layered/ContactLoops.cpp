// Contact loops around top contacts.

#include "engine/support/layered/ContactLoops.hpp"

#include "engine/fill/PolylinePaths.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/support/layered/ExtrudedSupportLayer.hpp"

#include <cmath>
#include <map>
#include <numbers>

namespace Plyvex {
namespace {

// The circle centres of one island; a query finds the nearest within R.
struct LoopCentres {
    Points centres;
    // Kept squared so that `near` needs no square root. The comparison there is strict, so a
    // centre exactly at this radius does not count.
    double radius2;

    bool near(const Point& p) const {
        for (const Point& c : centres)
            if (squared_distance(c, p) < radius2)
                return true;
        return false;
    }
};

// Centres spaced about `distance` apart along one contour, inside `centres`.
void place_circle_centres(const Points& contour, double distance, LoopCentres& centres) {
    if (contour.size() < 2)
        return;
    // The centres are shared by an island's contours, so a hole goes on from the last centre
    // placed on an earlier contour. Only the first contour walked gets a centre at its own first
    // point.
    Point last = centres.centres.empty() ? contour.front() : centres.centres.back();
    int64_t current_segment = -1;
    double current_t = 0;
    if (centres.centres.empty()) {
        centres.centres.push_back(contour.front());
        current_segment = 0;
    }
    const double d2 = distance * distance;
    for (size_t i = 0; i + 1 < contour.size(); ++i) {
        const Point& p1 = contour[i];
        const Point& p2 = contour[i + 1];
        for (;;) {
            const double vx = double(p2.x) - double(p1.x);
            const double vy = double(p2.y) - double(p1.y);
            const double ux = double(p1.x) - double(last.x);
            const double uy = double(p1.y) - double(last.y);
            const double a = vx * vx + vy * vy;
            const double b = 2. * (vx * ux + vy * uy);
            // Solves for the points p1 + t * v that lie `distance` away from the last centre. With
            // p1 and the last centre at (0, 0), p2 at (10000, 0) and a distance of 3000, a is 1e8,
            // b is 0 and c is -9e6, so t is -0.3 or 0.3 and the next centre falls at (3000, 0).
            const double c = ux * ux + uy * uy - d2;
            const double disc = b * b - 4. * a * c;
            // A negative discriminant means the whole line through the segment is farther than
            // `distance` from the last centre, so the segment's start takes a centre.
            if (!(disc > 0)) {
                last = p1;
                current_segment = int64_t(i);
                current_t = 0;
                centres.centres.push_back(p1);
                break;
            }
            const double root = std::sqrt(disc);
            const double t1 = (-b - root) / (2. * a);
            const double t2 = (-b + root) / (2. * a);
            const double t0 = current_segment == int64_t(i) ? current_t : 0.;
            double t;
            // Between t1 and t2 the segment runs inside the circle around the last centre. A walk
            // that has not yet entered it can place a centre where it stands; one already inside
            // has to wait for the exit at t2, and if that lies past the segment's end, the next
            // segment takes over.
            if (t0 <= t1)
                t = t0;
            else if (t2 <= 1.)
                t = t2;
            else {
                current_segment = -1;
                break;
            }
            last = Point(p1.x + int32_t(vx * t), p1.y + int32_t(vy * t));
            current_segment = int64_t(i);
            current_t = t;
            // A candidate too close to a centre of this island is not recorded, but `last` has
            // moved onto it, so the next round steps on from there.
            if (centres.near(last))
                continue;
            centres.centres.push_back(last);
            break;
        }
    }
}

} // namespace

ContactLoopMaker::ContactLoopMaker(int loops, const Flow& interface_flow, float edge_margin)
    : m_loops(loops), m_edge_margin(edge_margin) {
    // A 0.4 mm line gives a radius of about 0.6 mm and a distance of about 1.8 mm, both held in
    // units of 1e-6 mm. The circle itself is a hexagon around the origin, shifted to each centre
    // later.
    m_radius = 1.5 * double(int64_t(double(interface_flow.width()) / 1e-6));
    m_distance = 3. * m_radius;
    for (int k = 0; k < 6; ++k) {
        const double angle = double(k) * std::numbers::pi / 3.;
        m_circle.points.emplace_back(int32_t(std::lround(m_radius * std::cos(angle))),
                                     int32_t(std::lround(m_radius * std::sin(angle))));
    }
}

void ContactLoopMaker::make_loops(ExtrudedSupportLayer& slot, const Flow& interface_flow) const {
    if (m_loops == 0 || slot.layer == nullptr || slot.layer->polygons.empty())
        return;
    SupportGenLayer& layer = *slot.layer;
    const float height = float(layer.height);
    // The line keeps the interface width but takes this contact's own height, so its spacing is
    // worked out anew.
    const Flow flow(interface_flow.width(), height, Flow::spacing(interface_flow.width(), height),
                    interface_flow.nozzle_diameter(), interface_flow.bridge());
    const auto w = float(int64_t(double(flow.width()) / 1e-6));
    Polygons overhang;
    if (layer.overhang_area) {
        overhang = std::move(*layer.overhang_area);
        layer.overhang_area->clear();
    }
    // Shrinking by half a line puts the outer edge of the extruded loop on the contact's outline.
    const ExPolygons islands = offset_to_expolygons(
        clip_union_expolygons(layer.polygons, ops::FillRule::NonZero), -0.5f * w);
    const Polygons band =
        offset_polygons(clip_union_expolygons(overhang, ops::FillRule::NonZero), 0.5f * w);

    Polygons external;
    Polygons circles;
    // Slightly less than the spacing, by 100 units, so that a centre placed at the full distance
    // is not rejected after its coordinates are cut to integers.
    const double reach = double(int64_t(m_distance - 100.));
    for (const ExPolygon& island : islands) {
        LoopCentres centres{{}, reach * reach};
        const auto walk = [&](const Polygon& contour) {
            Polyline opened(contour.points);
            if (!opened.points.empty())
                opened.points.push_back(opened.points.front());
            // A contour that does not meet the grown overhang gets neither a loop nor circles.
            if (clip_intersect_polylines(opened, band).empty())
                return;
            place_circle_centres(contour.points, m_distance, centres);
            external.push_back(contour);
        };
        walk(island.contour);
        for (const Polygon& hole : island.holes)
            walk(hole);
        for (const Point& centre : centres.centres) {
            Polygon circle = m_circle;
            circle.shift_by(centre);
            circles.push_back(std::move(circle));
        }
    }
    // The difference works on areas, so a loop is not broken at a circle but bends around it.
    const Polygons loops = clip_diff(external, circles);

    Polylines lines;
    std::map<Point, int64_t> split_points;
    for (const Polygon& loop : loops) {
        if (loop.points.empty())
            continue;
        Polyline line(loop.points);
        line.points.push_back(loop.points.front());
        // Recorded before the clipping below, which replaces `lines`. The value is the index of a
        // piece waiting for its partner, and a negative one means that none waits.
        split_points.emplace(loop.points.front(), -1);
        lines.push_back(std::move(line));
    }
    lines = clip_intersect_polylines(lines, offset_polygons(overhang, m_edge_margin));
    // Loop pieces cut at the loop's own first point are one piece again.
    constexpr int64_t used = -2;
    for (size_t i = 0; i < lines.size(); ++i) {
        Polyline& line = lines[i];
        if (line.points.size() < 2)
            continue;
        // The first piece found at a split point is noted, and the second is appended to it. A
        // loop left whole by the clipping starts and ends at its point, matches once by its front
        // and stays as it is.
        const auto join = [&](std::map<Point, int64_t>::iterator it, bool reverse_this) {
            // A used point starts a new pair.
            if (it->second < 0) {
                it->second = int64_t(i);
                return;
            }
            Polyline& kept = lines[size_t(it->second)];
            // The kept piece has to end at the split point and the other has to start there. If
            // the kept one runs S to B and the new one A to S, both are reversed and the result
            // runs B, S, A.
            if (kept.points.front() == it->first)
                kept.reverse_direction();
            if (reverse_this)
                line.reverse_direction();
            kept.append_moved(std::move(line));
            line.points.clear();
            it->second = used;
        };
        auto it = split_points.find(line.points.front());
        if (it != split_points.end()) {
            join(it, false);
            continue;
        }
        it = split_points.find(line.points.back());
        if (it != split_points.end())
            join(it, true);
    }
    std::erase_if(lines, [](const Polyline& l) { return l.points.size() < 2; });

    // The band reaches 1.1 radii to each side of the loop lines, about 0.66 mm for a 0.4 mm line.
    // It has to be cut before the lines are moved into the extrusions below.
    const Polygons remaining =
        clip_diff(layer.polygons, offset_open_paths(lines, float(1.1 * m_radius), JoinType::Square,
                                                    0., EndType::OpenButt));
    slot.override_polygons = std::make_unique<Polygons>(remaining);
    append_polylines_as_paths(slot.extrusions, std::move(lines), ExtrusionRole::SupportInterface,
                              flow.mm3_per_mm(), flow.width(), flow.height(), true);
}

} // namespace Plyvex
