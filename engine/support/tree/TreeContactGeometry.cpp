// Placement geometry of the tree support's contact nodes.

#include "engine/support/tree/TreeContactGeometry.hpp"

#include "engine/geometry/BoundingBox.hpp"
#include "engine/utils/Exception.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace Plyvex {
namespace {

// Makes the candidate points for contact nodes, fits them to an area and remembers those already
// placed. The candidates come from a grid turned against the object's axes and cut to its
// rectangle; the containment tests tell whether one lies on an area, and move_to_contour draws it
// to the outer contour when it does not. ContactPointGrid answers from what add has filed up to
// that moment, so the caller's order of adding and asking decides which points count.
constexpr double contact_grid_angle = 0.3839724354387525;

} // namespace

Points rotated_contact_grid(int32_t half_x, int32_t half_y, double spacing, size_t max_points) {
    // Written as a negation so that NaN is refused too. Below 1 the loops could stand still: from
    // 0 with spacing 0.5, trunc(0.5) is 0 again.
    if (!(spacing >= 1))
        throw InvalidArgument("Contact grid: spacing " + std::to_string(spacing) +
                              " units is below the 1 unit the grid can step by");
    const double c = std::cos(contact_grid_angle), s = std::sin(contact_grid_angle);
    // Half extents of the rectangle along the turned axes, so that the grid reaches its corners.
    // Half sizes 100 and 50 give U = 223 / 2 = 111 and V = 168 / 2 = 84; spacing 50 then makes 5
    // rows by 4 columns, 20 candidates before the clip.
    const int64_t U = std::llround(c * 2. * half_x + s * 2. * half_y) / 2;
    const int64_t V = std::llround(s * 2. * half_x + c * 2. * half_y) / 2;
    const double rows = std::ceil(2. * double(U) / spacing),
                 cols = std::ceil(2. * double(V) / spacing);
    if (rows * cols > double(max_points))
        throw InvalidArgument("Contact grid: spacing " + std::to_string(spacing) + " units gives " +
                              std::to_string(rows * cols) + " candidate points, more than the " +
                              std::to_string(max_points) + " allowed");
    Points grid;
    for (double u = double(-U); u < double(U); u = std::trunc(u + spacing))
        for (double v = double(-V); v < double(V); v = std::trunc(v + spacing)) {
            const int64_t x = std::llround(u * c - v * s);
            const int64_t y = std::llround(v * c + u * s);
            if (-half_x <= x && x <= half_x && -half_y <= y && y <= half_y)
                grid.emplace_back(int32_t(x), int32_t(y));
        }
    return grid;
}

bool area_contains(const ExPolygon& area, const Point& p) {
    const BoundingBox box(area.contour.points);
    if (p.x < box.min.x || p.x > box.max.x || p.y < box.min.y || p.y > box.max.y)
        return false;
    return area.contains_point(p, true);
}

bool areas_contain(const ExPolygons& areas, const Point& p) {
    for (const ExPolygon& area : areas)
        if (area_contains(area, p))
            return true;
    return false;
}

void move_to_contour(const ExPolygon& area, Point& p, double limit_mm) {
    const Points& points = area.contour.points;
    if (points.size() < 2)
        return;
    const auto mm = [](double units) { return units * 1e-6; };
    double best = std::numeric_limits<double>::infinity();
    Point best_point = p;
    // Whether p projected past the end of the edge before this one; for the
    // closing edge that is the last edge, so the last vertex is a candidate too.
    const auto projects_past_end = [&](const Point& a, const Point& b) {
        const double ex = mm(double(b.x) - a.x), ey = mm(double(b.y) - a.y);
        const double L = ex * ex + ey * ey;
        return L > 0 && mm(double(p.x) - a.x) * ex + mm(double(p.y) - a.y) * ey >= L;
    };
    bool past_previous = projects_past_end(points[points.size() - 2], points.back());
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i == 0 ? points.size() - 1 : i - 1];
        const Point& b = points[i];
        const double ex = mm(double(b.x) - a.x), ey = mm(double(b.y) - a.y);
        const double px = mm(double(p.x) - a.x), py = mm(double(p.y) - a.y);
        const double L = ex * ex + ey * ey;
        // past_previous stays as it was, so a repeated vertex does not hide the corner from the
        // edge that follows.
        if (L == 0)
            continue;
        const double C = px * ex + py * ey;
        // A vertex counts only when p lies past the end of the edge before it and not past the
        // start of this one; otherwise one of the two edges has a nearer point. For p at (-1, -1)
        // mm off a square's corner (0, 0), d is 2.
        if (C <= 0 && past_previous) {
            const double d = px * px + py * py;
            if (d < best) {
                best = d;
                best_point = a;
            }
        } else if (C > 0 && C < L) {
            const Point foot(int32_t(a.x + std::lround((double(b.x) - a.x) * C / L)),
                             int32_t(a.y + std::lround((double(b.y) - a.y) * C / L)));
            const double fx = mm(double(foot.x) - p.x), fy = mm(double(foot.y) - p.y);
            const double d = fx * fx + fy * fy;
            if (d < best) {
                best = d;
                best_point = foot;
            }
        }
        past_previous = projects_past_end(a, b);
    }
    // With no usable edge best stays infinite and p stays put, even for the largest limit, whose
    // square is infinite as well.
    if (best < limit_mm * limit_mm)
        p = best_point;
}

size_t ContactPointGrid::CellHash::operator()(const Cell& cell) const {
    uint64_t hash = 14695981039346656037ull;
    for (const int64_t v : cell) {
        hash ^= uint64_t(v);
        hash *= 1099511628211ull;
    }
    return size_t(hash);
}

double ContactPointGrid::cell_width() const {
    // A little over twice the reach: rounding in the division can then never
    // put a point within reach of the query beyond the neighbours looked at.
    return 2. * double(m_reach) * 1.001;
}

ContactPointGrid::Cell ContactPointGrid::cell_of(const std::array<float, 3>& point) const {
    const double width = cell_width();
    // Floor, not a cast, which would join the cells on either side of zero: with width 1001, -300
    // goes to cell -1 and 300 to cell 0.
    return {int64_t(std::floor(double(point[0]) / width)),
            int64_t(std::floor(double(point[1]) / width)),
            int64_t(std::floor(double(point[2]) / width))};
}

void ContactPointGrid::add(const std::array<float, 3>& point) {
    m_cells[cell_of(point)].push_back(point);
    ++m_size;
}

bool ContactPointGrid::has_point_within_reach(const std::array<float, 3>& point) const {
    // In each direction only the neighbour on the side of the cell's nearer
    // half can hold a point within reach: the far side is over a reach away.
    const double width = cell_width();
    Cell centre;
    Cell side;
    for (size_t d = 0; d < 3; ++d) {
        const double q = double(point[d]) / width;
        const double floor = std::floor(q);
        centre[d] = int64_t(floor);
        side[d] = q - floor < 0.5 ? -1 : 1;
    }
    // The bits of k choose the axes on which to step aside; 0 is the query's own cell. With reach
    // 100 the width is 200.2, so x = 150 lies at 0.749 of cell 0 and steps to cell 1, as cell -1
    // ends 150 away.
    for (int k = 0; k < 8; ++k) {
        const auto found = m_cells.find({centre[0] + ((k & 1) != 0 ? side[0] : 0),
                                         centre[1] + ((k & 2) != 0 ? side[1] : 0),
                                         centre[2] + ((k & 4) != 0 ? side[2] : 0)});
        if (found == m_cells.end())
            continue;
        for (const std::array<float, 3>& q : found->second) {
            const float x = point[0] - q[0], y = point[1] - q[1], z = point[2] - q[2];
            // Kept in single precision, as in a plain check of every point; a point exactly at the
            // reach does not count.
            if (std::sqrt(x * x + y * y + z * z) < m_reach)
                return true;
        }
    }
    return false;
}

} // namespace Plyvex
