#include "engine/geometry/clipper/OffsetBuilder.hpp"

#include "engine/geometry/clipper/SweepGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex::ClipperLib {

namespace {

bool lower(const Point& p, const Point& q) {
    return p.y > q.y || (p.y == q.y && p.x < q.x);
}

} // namespace

bool OffsetBuilder::too_close(const Point& a, const Point& b) const {
    if (shortest_edge_length <= 0)
        return a == b;
    const double dx = double(int64_t(a.x) - b.x), dy = double(int64_t(a.y) - b.y);
    return dx * dx + dy * dy < shortest_edge_length * shortest_edge_length;
}

void OffsetBuilder::add_path(const Path& path, JoinType join_type, EndType end_type) {
    if (path.empty())
        return;
    auto h = int32_t(path.size()) - 1;
    const bool closed = end_type == EndType::ClosedPolygon || end_type == EndType::ClosedLine;
    if (closed)
        while (h > 0 && too_close(path[size_t(h)], path[0]))
            --h;
    Path contour;
    contour.reserve(size_t(h) + 1);
    contour.push_back(path[0]);
    size_t lowest = 0;
    for (int32_t i = 1; i <= h; ++i) {
        const Point& p = path[size_t(i)];
        if (too_close(contour.back(), p))
            continue;
        contour.push_back(p);
        if (lower(p, contour[lowest]))
            lowest = contour.size() - 1;
    }
    if (end_type == EndType::ClosedPolygon && contour.size() < 3)
        return;

    PolyNode& node = m_nodes.emplace_back();
    node.contour = std::move(contour);
    node.join_type = join_type;
    node.end_type = end_type;
    m_paths.add_child(node);
    if (end_type != EndType::ClosedPolygon)
        return;
    if (m_lowest_path < 0 ||
        lower(node.contour[lowest],
              m_paths.children[size_t(m_lowest_path)]->contour[size_t(m_lowest_point)])) {
        m_lowest_path = node.index;
        m_lowest_point = int32_t(lowest);
    }
}

void OffsetBuilder::reset_paths() {
    m_paths.children.clear();
    m_nodes.clear();
    m_lowest_path = -1;
}

// Outlines must run counter-clockwise for a positive delta to grow them: the
// path holding the lowest point is an outline, so its orientation decides.
void OffsetBuilder::fix_orientations() {
    const bool reversed = m_lowest_path >= 0 &&
                          path_signed_area(m_paths.children[size_t(m_lowest_path)]->contour) < 0;
    for (PolyNode* node : m_paths.children) {
        const bool reverse =
            reversed ? node->end_type == EndType::ClosedPolygon ||
                           (node->end_type == EndType::ClosedLine &&
                            path_signed_area(node->contour) >= 0)
                     : node->end_type == EndType::ClosedLine && path_signed_area(node->contour) < 0;
        if (reverse)
            std::reverse(node->contour.begin(), node->contour.end());
    }
}

// A growth that leaves the engine's range cannot be represented. A shrink's
// outline can leave it only at the loops it makes around convex corners that
// lie at the edge of the range, loops the union removes; such a point is
// pulled back into the range, no farther from its corner than it was, so the
// loop still lies within the shrink distance of the input. Inlined in the
// corner builders: a call for each raw point cost a quarter of its work.
[[gnu::always_inline]] inline void OffsetBuilder::append(double x, double y) {
    int64_t rx = ClipperEngine::round_wide(x), ry = ClipperEngine::round_wide(y);
    constexpr int64_t low = ClipperEngine::coordinate_low, high = ClipperEngine::coordinate_high;
    if (rx < low || rx > high || ry < low || ry > high) {
        if (m_delta >= 0)
            throw clipperException("Coordinate outside allowed range");
        rx = std::clamp(rx, low, high);
        ry = std::clamp(ry, low, high);
    }
    m_dest.push_back({int32_t(rx), int32_t(ry)});
}

void OffsetBuilder::offset_all(double delta) {
    m_dest_paths.clear();
    m_delta = delta;
    if (delta > -1e-20 && delta < 1e-20) {
        for (const PolyNode* node : m_paths.children)
            if (node->end_type == EndType::ClosedPolygon)
                m_dest_paths.push_back(node->contour);
        return;
    }
    constexpr double pi = std::numbers::pi;
    const double abs_delta = std::abs(delta);
    m_miter_threshold = miter_limit > 2 ? 2 / (miter_limit * miter_limit) : 0.5;
    const double y = arc_tolerance <= 0 ? 0.25 : std::min(arc_tolerance, abs_delta * 0.25);
    // A tolerance above a quarter of a tiny delta would leave acos' domain.
    const double cosine = std::clamp(1 - y / abs_delta, -1.0, 1.0);
    m_steps = std::min(pi / std::acos(cosine), abs_delta * pi);
    m_step_sin = std::sin(2 * pi / m_steps);
    m_step_cos = std::cos(2 * pi / m_steps);
    m_steps_per_radian = m_steps / (2 * pi);
    if (delta < 0)
        m_step_sin = -m_step_sin;

    m_dest_paths.reserve(m_paths.children.size() * 2);
    for (const PolyNode* node : m_paths.children)
        offset_path(*node);
}

void OffsetBuilder::offset_path(const PolyNode& node) {
    const Path& src = node.contour;
    const size_t len = src.size();
    if (len == 0 || (m_delta <= 0 && (len < 3 || node.end_type != EndType::ClosedPolygon)))
        return;
    m_src = &src;
    m_dest.clear();
    // A miter or square corner adds at most two points: one growth at most
    // for most outlines (round corners may add more).
    m_dest.reserve(2 * len);

    if (len == 1) {
        const Point& p = src[0];
        if (node.join_type == JoinType::Round) {
            double x = 1, y = 0;
            for (int64_t j = 1; double(j) <= m_steps; ++j) {
                append(p.x + x * m_delta, p.y + y * m_delta);
                const double x2 = x;
                x = x * m_step_cos - m_step_sin * y;
                y = x2 * m_step_sin + y * m_step_cos;
            }
        } else {
            for (const Normal& c : {Normal{-1, -1}, Normal{1, -1}, Normal{1, 1}, Normal{-1, 1}})
                append(p.x + c.x * m_delta, p.y + c.y * m_delta);
        }
        m_dest_paths.push_back(std::move(m_dest));
        return;
    }

    compute_normals(node.end_type);
    size_t k = len - 1;
    switch (node.end_type) {
    case EndType::ClosedPolygon:
        for (size_t j = 0; j < len; ++j)
            offset_corner(j, k, node.join_type);
        m_dest_paths.push_back(std::move(m_dest));
        return;
    case EndType::ClosedLine: {
        for (size_t j = 0; j < len; ++j)
            offset_corner(j, k, node.join_type);
        m_dest_paths.push_back(std::move(m_dest));
        m_dest.clear();
        const Normal last = m_normals[len - 1];
        for (size_t j = len - 1; j > 0; --j)
            m_normals[j] = {-m_normals[j - 1].x, -m_normals[j - 1].y};
        m_normals[0] = {-last.x, -last.y};
        k = 0;
        for (size_t j = len; j-- > 0;)
            offset_corner(j, k, node.join_type);
        m_dest_paths.push_back(std::move(m_dest));
        return;
    }
    default:
        break;
    }

    // Open path: along one side, around the end cap, back along the other
    // side, around the start cap.
    k = 0;
    for (size_t j = 1; j + 1 < len; ++j)
        offset_corner(j, k, node.join_type);
    size_t j = len - 1;
    if (node.end_type == EndType::OpenButt) {
        append(src[j].x + m_normals[j].x * m_delta, src[j].y + m_normals[j].y * m_delta);
        append(src[j].x - m_normals[j].x * m_delta, src[j].y - m_normals[j].y * m_delta);
    } else {
        k = len - 2;
        m_sin = 0;
        m_normals[j] = {-m_normals[j].x, -m_normals[j].y};
        if (node.end_type == EndType::OpenSquare)
            square_corner(j, k);
        else
            round_corner(j, k);
    }
    reverse_normals();
    k = len - 1;
    for (j = len - 2; j > 0; --j)
        offset_corner(j, k, node.join_type);
    if (node.end_type == EndType::OpenButt) {
        append(src[0].x - m_normals[0].x * m_delta, src[0].y - m_normals[0].y * m_delta);
        append(src[0].x + m_normals[0].x * m_delta, src[0].y + m_normals[0].y * m_delta);
    } else {
        m_sin = 0;
        if (node.end_type == EndType::OpenSquare)
            square_corner(0, 1);
        else
            round_corner(0, 1);
    }
    m_dest_paths.push_back(std::move(m_dest));
}

void OffsetBuilder::compute_normals(EndType end_type) {
    const Path& src = *m_src;
    const size_t len = src.size();
    auto normal = [](const Point& a, const Point& b) -> Normal {
        if (a == b)
            return {0, 0};
        const double dx = double(int64_t(b.x) - a.x), dy = double(int64_t(b.y) - a.y);
        const double f = 1 / std::sqrt(dx * dx + dy * dy);
        return {dy * f, -dx * f};
    };
    m_normals.clear();
    m_normals.reserve(len);
    for (size_t j = 0; j + 1 < len; ++j)
        m_normals.push_back(normal(src[j], src[j + 1]));
    if (end_type == EndType::ClosedPolygon || end_type == EndType::ClosedLine)
        m_normals.push_back(normal(src[len - 1], src[0]));
    else
        m_normals.push_back(m_normals[len - 2]);
}

// Normals for walking an open path backward.
void OffsetBuilder::reverse_normals() {
    const size_t len = m_normals.size();
    for (size_t j = len - 1; j > 0; --j)
        m_normals[j] = {-m_normals[j - 1].x, -m_normals[j - 1].y};
    m_normals[0] = {-m_normals[1].x, -m_normals[1].y};
}

void OffsetBuilder::offset_corner(size_t j, size_t& k, JoinType join_type) {
    const Normal& nk = m_normals[k];
    const Normal& nj = m_normals[j];
    const Point& p = (*m_src)[j];
    m_sin = nk.x * nj.y - nj.x * nk.y;
    if (std::abs(m_sin * m_delta) < 1.0) {
        if (nk.x * nj.x + nj.y * nk.y > 0) {
            // Nearly parallel edges: one point is enough.
            append(p.x + nk.x * m_delta, p.y + nk.y * m_delta);
            return;
        }
    } else {
        m_sin = std::clamp(m_sin, -1.0, 1.0);
    }
    if (m_sin * m_delta < 0) {
        // The offset side is inside the corner: the union removes the loop.
        append(p.x + nk.x * m_delta, p.y + nk.y * m_delta);
        m_dest.push_back(p);
        append(p.x + nj.x * m_delta, p.y + nj.y * m_delta);
    } else {
        // Where the path turns straight back, the sine is a zero whose sign
        // says nothing, and the square corner's cap follows that sign. Behind
        // the tip, the caps at both ends of a spike shorter than two deltas
        // cross into a loop the union keeps: a region where a shrink leaves
        // nothing. The cap goes beyond the tip, as a round corner's does.
        if (m_sin == 0)
            m_sin = std::copysign(0., m_delta);
        switch (join_type) {
        case JoinType::Miter: {
            const double r = 1 + (nj.x * nk.x + nj.y * nk.y);
            if (r >= m_miter_threshold) {
                const double q = m_delta / r;
                append(p.x + (nk.x + nj.x) * q, p.y + (nk.y + nj.y) * q);
            } else {
                square_corner(j, k);
            }
            break;
        }
        case JoinType::Square:
            square_corner(j, k);
            break;
        case JoinType::Round:
            round_corner(j, k);
            break;
        }
    }
    k = j;
}

void OffsetBuilder::square_corner(size_t j, size_t k) {
    const Normal& nk = m_normals[k];
    const Normal& nj = m_normals[j];
    const Point& p = (*m_src)[j];
    const double t = std::tan(std::atan2(m_sin, nk.x * nj.x + nk.y * nj.y) / 4);
    append(p.x + m_delta * (nk.x - nk.y * t), p.y + m_delta * (nk.y + nk.x * t));
    append(p.x + m_delta * (nj.x + nj.y * t), p.y + m_delta * (nj.y - nj.x * t));
}

void OffsetBuilder::round_corner(size_t j, size_t k) {
    const Normal& nk = m_normals[k];
    const Normal& nj = m_normals[j];
    const Point& p = (*m_src)[j];
    const double a = std::atan2(m_sin, nk.x * nj.x + nk.y * nj.y);
    const int64_t steps =
        std::max<int64_t>(ClipperEngine::round_wide(std::abs(a) * m_steps_per_radian), 1);
    double x = nk.x, y = nk.y;
    for (int64_t i = 0; i < steps; ++i) {
        append(p.x + x * m_delta, p.y + y * m_delta);
        const double x2 = x;
        x = x * m_step_cos - m_step_sin * y;
        y = x2 * m_step_sin + y * m_step_cos;
    }
    append(p.x + nj.x * m_delta, p.y + nj.y * m_delta);
}

bool OffsetBuilder::run(Paths& out, double delta) {
    out.clear();
    // NaN fails every comparison below: it would pass for a shrink, clamp every point and
    // return an empty success.
    if (!std::isfinite(delta))
        throw clipperException("Offset distance is not a finite number");
    fix_orientations();
    offset_all(delta);
    Clipper clipper(ClipperEngine::option_offset_outlines);
    clipper.add_paths(m_dest_paths, PathRole::Subject, true);
    if (delta > 0)
        return clipper.execute_to_paths(ClipType::Union, out, FillRule::Positive,
                                        FillRule::Positive);

    // Shrinking: unite the reversed outlines inside a frame 10 units beyond
    // the box, then drop the frame. Where the box lies too near the edge of
    // the range for a frame, the outlines are united on their own: the
    // frame's union selects the complement of what they wind round at least
    // once, so the positive rule gives the same region.
    const IntRect r = clipper.bounds();
    constexpr int64_t margin = 10;
    if (int64_t(r.left) - margin < ClipperEngine::coordinate_low ||
        int64_t(r.top) - margin < ClipperEngine::coordinate_low ||
        int64_t(r.right) + margin > ClipperEngine::coordinate_high ||
        int64_t(r.bottom) + margin > ClipperEngine::coordinate_high)
        return clipper.execute_to_paths(ClipType::Union, out, FillRule::Positive,
                                        FillRule::Positive);
    clipper.AddPath({{r.left - 10, r.bottom + 10},
                     {r.right + 10, r.bottom + 10},
                     {r.right + 10, r.top - 10},
                     {r.left - 10, r.top - 10}},
                    PathRole::Subject, true);
    clipper.reverse_solution = true;
    const bool ok =
        clipper.execute_to_paths(ClipType::Union, out, FillRule::Negative, FillRule::Negative);
    if (!out.empty())
        out.erase(out.begin());
    return ok;
}

} // namespace Plyvex::ClipperLib
