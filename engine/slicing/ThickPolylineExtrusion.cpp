/*
 * Turns centre lines of varying width into extrusion paths of constant width. One converter
 * gathers runs of similar width and gives each run a length-weighted average; the other starts
 * from single lines and merges neighbours while their flows stay close. Both cut a line whose own
 * width changes too much into shorter ones in place and then visit the same index again. The list
 * conversion uses the first converter and wraps its result as a loop or as separate paths.
 */
#include "engine/slicing/ThickPolylineExtrusion.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace Plyvex {

namespace {

// Tolerance of the whole-list conversion, 0.05 mm.
constexpr float list_tolerance = 50000.f;

// Written as a negated comparison so that NaN is rejected too.
void check_tolerance(float tolerance) {
    if (!(tolerance > 0))
        throw InvalidArgument("Width tolerance of a thick polyline must be positive, got " +
                              std::to_string(tolerance));
}

// Width in mm whose flat spacing is the given mean width in units.
float width_mm(const Flow& flow, double mean_width) {
    return float(mean_width) * float(mm_per_unit) + flow.height() * Flow::flat_side_loss_f;
}

void apply_flow(ExtrusionPath& path, const Flow& flow) {
    path.mm3_per_mm = flow.mm3_per_mm();
    path.width = flow.width();
    path.height = flow.height();
}

// Replaces line i by lines of equal length whose widths step evenly, so that
// each changes by at most the tolerance.
void split_line(ThickLines& lines, size_t i, float tolerance) {
    const ThickLine line = lines[i];
    const double len = distance(line.a, line.b);
    // A change from 400000 to 520000 units at tolerance 50000 gives ceil(2.4) = 3 lines, each
    // changing by 40000.
    const double count = std::ceil(std::abs(line.a_width - line.b_width) / double(tolerance));
    // Lines shorter than one unit would only repeat truncated points.
    if (count > std::max(len, 1.))
        throw InvalidArgument("Width tolerance " + std::to_string(tolerance) +
                              " is too small for a thick segment of length " + std::to_string(len));
    const uint32_t k = uint32_t(count);
    // Callers split only when the change exceeds the tolerance, so k is at least 2, and the check
    // above then requires a length of at least 2; the width step below therefore never divides by
    // zero.
    const double s = len / k;
    const Vec2d dir =
        len > 0 ? Vec2d((line.b.to_vec2d() - line.a.to_vec2d()) / len) : Vec2d::Zero();
    ThickLines parts;
    parts.reserve(k);
    Point start = line.a;
    double start_width = line.a_width;
    for (uint32_t j = 1; j <= k; ++j) {
        Point end = line.b;
        double end_width = line.b_width;
        // Inner points are measured from the line's start, so truncation does not add up, and the
        // last part keeps the exact end point and width, so the next line still connects.
        if (j < k) {
            end = Point(round_toward_zero(line.a.x + dir.x() * j * s),
                        round_toward_zero(line.a.y + dir.y() * j * s));
            end_width = line.a_width + (j * s) * (line.b_width - line.a_width) / len;
        }
        parts.push_back({start, end, start_width, end_width});
        start = end;
        start_width = end_width;
    }
    // This invalidates references to list elements; callers must fetch lines[i] anew, which is
    // then the first part.
    lines.erase(lines.begin() + ptrdiff_t(i));
    lines.insert(lines.begin() + ptrdiff_t(i), parts.begin(), parts.end());
}

// A path of the role through L[first].a .. L[last].a and then the end point.
ExtrusionPath piece_path(const ThickLines& lines, size_t first, size_t last, const Point& end,
                         ExtrusionRole role) {
    ExtrusionPath path(role);
    for (size_t k = first; k <= last; ++k)
        path.polyline.append_point(lines[k].a);
    path.polyline.append_point(end);
    return path;
}

} // namespace

ExtrusionPaths thick_polyline_to_extrusion_paths(const ThickPolyline& thick_polyline,
                                                 ExtrusionRole role, const Flow& flow,
                                                 float tolerance) {
    check_tolerance(tolerance);
    ThickLines lines = thick_polyline.thicklines();
    ExtrusionPaths out;
    size_t start = 0;
    double max_w = 0;
    double min_w = 0;
    for (size_t i = 0; i < lines.size();) {
        const ThickLine& line = lines[i];
        if (i == 0)
            max_w = min_w = line.a_width;
        // A tiny line joins the run without testing or widening its width range, but its start
        // point still goes into the run's path.
        if (distance(line.a, line.b) < scaled_geometry_epsilon) {
            ++i;
            continue;
        }
        const double delta =
            std::max(std::abs(min_w - line.b_width), std::abs(max_w - line.b_width));
        if (delta <= tolerance) {
            max_w = std::max({max_w, line.a_width, line.b_width});
            min_w = std::min({min_w, line.a_width, line.b_width});
            ++i;
            continue;
        }
        if (start != i) {
            // Weighted by each line's mean width.
            double length = 0;
            double weighted = 0;
            for (size_t k = start; k < i; ++k) {
                const double len = distance(lines[k].a, lines[k].b);
                length += len;
                weighted += len * 0.5 * (lines[k].a_width + lines[k].b_width);
            }
            ExtrusionPath path = piece_path(lines, start, i - 1, line.a, role);
            if (length > scaled_geometry_epsilon) {
                // Lines of 1 mm and 3 mm with mean widths 0.40 mm and 0.44 mm average (0.40 +
                // 1.32) / 4 = 0.43 mm, to which width_mm adds the height term.
                apply_flow(path, flow.with_width(width_mm(flow, weighted / length)));
                out.push_back(std::move(path));
            }
        }
        start = i;
        // Resetting the range to the line's start width lets the first part of a split pass the
        // tolerance test on the next turn.
        max_w = min_w = line.a_width;
        if (std::abs(line.a_width - line.b_width) > tolerance) {
            split_line(lines, i, tolerance);
            continue;
        }
        ++i;
    }
    // No later line closes the last run, so it is emitted here; the condition is false only for an
    // empty list.
    if (start < lines.size()) {
        // Weighted by each line's start width.
        double length = 0;
        double weighted = 0;
        for (size_t k = start; k < lines.size(); ++k) {
            const double len = distance(lines[k].a, lines[k].b);
            length += len;
            weighted += len * lines[k].a_width;
        }
        ExtrusionPath path = piece_path(lines, start, lines.size() - 1, lines.back().b, role);
        if (length > scaled_geometry_epsilon) {
            apply_flow(path, flow.with_width(width_mm(flow, weighted / length)));
            out.push_back(std::move(path));
        }
    }
    return out;
}

ExtrusionMultiPath thick_polyline_to_multi_path(const ThickPolyline& thick_polyline,
                                                ExtrusionRole role, const Flow& flow,
                                                float tolerance, float merge_tolerance) {
    check_tolerance(tolerance);
    ExtrusionMultiPath out;
    ExtrusionPath path(role);
    ThickLines lines = thick_polyline.thicklines();
    for (size_t i = 0; i < lines.size();) {
        const ThickLine& line = lines[i];
        // An open path has its last point moved to the tiny line's end; before the first path
        // opens, the next line's start is pulled back instead.
        if (distance(line.a, line.b) < scaled_geometry_epsilon) {
            // A tiny line is absorbed by its neighbours instead of adding a vertex.
            if (!path.polyline.points.empty())
                path.polyline.points.back() = line.b;
            else if (i + 1 < lines.size())
                lines[i + 1].a = line.a;
            else if (!out.paths.empty())
                out.paths.back().polyline.points.back() = line.b;
            ++i;
            continue;
        }
        if (std::abs(line.a_width - line.b_width) > tolerance) {
            split_line(lines, i, tolerance);
            continue;
        }
        // The wider end sets the flow: 400000 to 430000 units counts as 0.43 mm before the height
        // term. A bridging overhang wall keeps the given flow whatever the width.
        const double widest = std::max(line.a_width, line.b_width);
        const Flow segment_flow = role == ExtrusionRole::OverhangWall && flow.bridge()
                                      ? flow
                                      : flow.with_width(flow.height() * Flow::flat_side_loss_f +
                                                        float(widest) * float(mm_per_unit));
        if (path.polyline.points.empty()) {
            path.polyline.append_point(line.a);
            path.polyline.append_point(line.b);
            // This first line fixes the path's flow; later lines are compared with it, not with
            // one another, so widths cannot drift. From 0.45 mm at a merge tolerance of 0.05 mm,
            // 0.49 mm joins but 0.51 mm starts a new path.
            apply_flow(path, segment_flow);
            ++i;
        } else if (double(merge_tolerance) >=
                   double(std::abs(path.width - segment_flow.width()) / float(mm_per_unit))) {
            path.polyline.append_point(line.b);
            ++i;
        } else {
            // The index stays, so the same line opens the fresh path on the next turn; the
            // moved-from path must be replaced before that.
            out.paths.push_back(std::move(path));
            path = ExtrusionPath(role);
        }
    }
    if (path.polyline.points.size() >= 2)
        out.paths.push_back(std::move(path));
    return out;
}

void thick_polylines_to_extrusions(const ThickPolylines& thick_polylines, ExtrusionRole role,
                                   const Flow& flow, ExtrusionEntitiesPtr& out) {
    for (const ThickPolyline& thick_polyline : thick_polylines) {
        ExtrusionPaths pieces =
            thick_polyline_to_extrusion_paths(thick_polyline, role, flow, list_tolerance);
        if (pieces.empty())
            continue;
        if (pieces.front().first_point() == pieces.back().last_point()) {
            auto loop = std::make_unique<ExtrusionLoop>(std::move(pieces), uint8_t(0));
            // Ownership is released only after push_back succeeds, so if it throws, the loop is
            // freed instead of leaked.
            out.push_back(loop.get());
            loop.release();
        } else {
            for (ExtrusionPath& piece : pieces) {
                auto path = std::make_unique<ExtrusionPath>(std::move(piece));
                out.push_back(path.get());
                path.release();
            }
        }
    }
}

} // namespace Plyvex
