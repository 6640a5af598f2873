/*
 * Turns open contour pieces into closed outlines and thins out outlines that repeat one another.
 * Pieces whose ends lie close together are first joined in place; then a piece whose first or last
 * segment meets another part of itself yields a closed copy. Both tests run on coordinates divided
 * by 1000, while the points written to the results keep their full resolution. Dropping covered
 * outlines is a separate step that works on the closed list alone.
 */
#include "facetweave/ResinContourCleanup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "facetweave/PolygonGroup.h"

namespace facetweave {

namespace {

using ClipperLib::IntPoint;

// The cast truncates toward zero: 1999 becomes 1, -1999 becomes -1, and everything from -999 to
// 999 becomes 0.
IntPoint coarse(const IntPoint& p) {
    return {static_cast<ClipperLib::cInt>(double(p.X) / 1000.0),
            static_cast<ClipperLib::cInt>(double(p.Y) / 1000.0)};
}

bool meet(const IntPoint& a, const IntPoint& b, std::int64_t d) {
    const std::int64_t dx = a.X - b.X;
    const std::int64_t dy = a.Y - b.Y;
    // The per-axis checks come first, so squares are formed only from differences no larger than d
    // and stay small for small d.
    return std::llabs(dx) <= d && std::llabs(dy) <= d && dx * dx + dy * dy <= d * d;
}

struct Ends {
    IntPoint first;
    IntPoint last;
    bool used = false;
};

// Side of r seen from the line p to q: -1 for a positive cross product, 1 for a negative one. On
// the line itself the result is -2 behind p, 2 beyond q and 0 between them, so the product of two
// results is at most 0 when the two points lie on opposite sides or enclose the segment.
int turn(const IntPoint& p, const IntPoint& q, const IntPoint& r) {
    const double qx = double(q.X - p.X), qy = double(q.Y - p.Y);
    const double rx = double(r.X - p.X), ry = double(r.Y - p.Y);
    const double c = qx * ry - qy * rx;
    if (c > 0) {
        return -1;
    }
    if (c < 0) {
        return 1;
    }
    if (qx * rx + qy * ry < 0) {
        return -2;
    }
    return rx * rx + ry * ry > qx * qx + qy * qy ? 2 : 0;
}

// Distance to the nearest point of the segment, not of its line: before s it measures to s, past e
// to e. A segment of almost no length counts as the point s, which avoids dividing by l2 near
// zero.
float pointToSegment(const IntPoint& p, const IntPoint& s, const IntPoint& e) {
    const float ex = float(e.X - s.X), ey = float(e.Y - s.Y);
    const float u = float(p.X - s.X) * ex + float(p.Y - s.Y) * ey;
    const float l2 = ex * ex + ey * ey;
    float cx = float(s.X), cy = float(s.Y);
    if (u > l2) {
        cx = float(e.X);
        cy = float(e.Y);
    } else if (u >= 0 && l2 > 1e-6f) {
        cx = float(s.X + static_cast<ClipperLib::cInt>(ex * u / l2));
        cy = float(s.Y + static_cast<ClipperLib::cInt>(ey * u / l2));
    }
    return std::hypot(float(p.X) - cx, float(p.Y) - cy);
}

double lineDistance(const IntPoint& p, const IntPoint& a, const IntPoint& b) {
    const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
    const double length = std::hypot(dx, dy);
    const double px = double(p.X - a.X), py = double(p.Y - a.Y);
    return length == 0.0 ? std::hypot(px, py) : std::abs(dx * py - dy * px) / length;
}

} // namespace

// Two crossing segments are judged by the crossing point, which must fall in the bounding box of
// a1-a2. Segments that do not cross still meet when an endpoint of one lies within 100 units of
// the other.
bool segmentsMeet(const IntPoint& a1, const IntPoint& a2, const IntPoint& b1, const IntPoint& b2) {
    if (turn(a1, a2, b1) * turn(a1, a2, b2) <= 0 && turn(b1, b2, a1) * turn(b1, b2, a2) <= 0) {
        // The distances of b1 and b2 from the line divide b1-b2 in proportion: with h1 = 1 and h2
        // = 3 the crossing lies a quarter of the way from b1.
        const double h1 = lineDistance(b1, a1, a2);
        const double h2 = lineDistance(b2, a1, a2);
        // Collinear segments have no single crossing; b1 stands for it.
        const double t = h1 + h2 > 0.0 ? h1 / (h1 + h2) : 0.0;
        const auto x = static_cast<ClipperLib::cInt>(double(b1.X) + double(b2.X - b1.X) * t);
        const auto y = static_cast<ClipperLib::cInt>(double(b1.Y) + double(b2.Y - b1.Y) * t);
        return std::min(a1.X, a2.X) <= x && x <= std::max(a1.X, a2.X) &&
               std::min(a1.Y, a2.Y) <= y && y <= std::max(a1.Y, a2.Y);
    }
    return pointToSegment(a1, b1, b2) <= 100.0f || pointToSegment(a2, b1, b2) <= 100.0f ||
           pointToSegment(b1, a1, a2) <= 100.0f || pointToSegment(b2, a1, a2) <= 100.0f;
}

// Joins pieces in place until no tested pair of ends is within distance, which counts thousands of
// path units. Absorbed pieces are emptied and erased at the end; one-point pieces take no part but
// stay in the list.
void connectOpenPolylines(ClipperLib::Paths& open, std::int64_t distance) {
    std::vector<Ends> ends(open.size());
    for (std::size_t i = 0; i < open.size(); ++i) {
        if (open[i].size() < 2) {
            ends[i].used = true; // nothing to join: keep it out of the matching
            continue;
        }
        ends[i].first = coarse(open[i].front());
        ends[i].last = coarse(open[i].back());
    }
    for (std::size_t b = 0; b < open.size(); ++b) {
        if (ends[b].used) {
            continue;
        }
        for (std::size_t l = 0; l < open.size(); ++l) {
            if (l == b || ends[l].used) {
                continue;
            }
            ClipperLib::Path& pb = open[b];
            ClipperLib::Path& pl = open[l];
            if (meet(ends[b].last, ends[l].first, distance)) {
                pb.insert(pb.end(), pl.begin(), pl.end());
                ends[b].last = ends[l].last;
            } else if (meet(ends[l].last, ends[b].first, distance)) {
                pb.insert(pb.begin(), pl.begin(), pl.end());
                ends[b].first = ends[l].first;
            } else if (meet(ends[l].last, ends[b].last, distance)) {
                // Both last points meet, so the other piece goes in backwards and its first point
                // becomes the new end.
                pb.insert(pb.end(), pl.rbegin(), pl.rend());
                ends[b].last = ends[l].first;
            } else {
                continue;
            }
            pl.clear();
            ends[l].used = true;
            // The increment wraps this to 0. The piece has a new end, so records rejected earlier
            // may fit now.
            l = static_cast<std::size_t>(-1); // scan again from the first record
        }
    }
    open.erase(std::remove_if(open.begin(), open.end(),
                              [](const ClipperLib::Path& p) { return p.empty(); }),
               open.end());
}

void closeSelfOverlapping(const ClipperLib::Paths& open, ClipperLib::Paths& closed) {
    for (const ClipperLib::Path& path : open) {
        const std::size_t n = path.size();
        if (n < 4) {
            continue;
        }
        std::vector<IntPoint> c(n);
        std::transform(path.begin(), path.end(), c.begin(), coarse);
        // Tries the first segment against the later half, from the end backwards. With n = 8, i is
        // 6 and then 5, and a hit at 5 closes points 0 to 6. The lower bound is at least 3, so the
        // unsigned index cannot wrap.
        for (std::size_t i = n - 2; i >= n / 2 + 1; --i) {
            if (segmentsMeet(c[0], c[1], c[i], c[i + 1]) && i + 2 > 3) {
                closed.emplace_back(path.begin(), path.begin() + static_cast<long>(i + 2));
            }
        }
        for (std::size_t l = 0; l + 1 <= n / 2; ++l) {
            if (segmentsMeet(c[n - 1], c[n - 2], c[l], c[l + 1])) {
                // With n = 4 the last segment shares point 2 with segment 1-2 and so meets it, but
                // points 1 to 3 are too few for an outline.
                if (n - l > 3) {
                    closed.emplace_back(path.begin() + static_cast<long>(l), path.end());
                }
                break;
            }
        }
    }
}

void closeOpenPolylines(ClipperLib::Paths& closed, ClipperLib::Paths& open) {
    // The tight pass goes first, so close ends are paired before the wider one can link them
    // elsewhere.
    connectOpenPolylines(open, 10);
    if (!open.empty()) {
        connectOpenPolylines(open, 20);
    }
    closeSelfOverlapping(open, closed);
}

void removeCoveredPolygons(ClipperLib::Paths& closed) {
    const std::size_t n = closed.size();
    // Orders the outlines by point count, fewest first, so each is compared only with outlines
    // that have at least as many points. Of two equal outlines the later one stays.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (closed[j].size() < closed[i].size()) {
                std::swap(closed[i], closed[j]);
            }
        }
    }
    std::vector<char> removed(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n && !removed[i]; ++j) {
            if (removed[j]) {
                continue;
            }
            ClipperLib::ClipperOffset offsetter(1.2, 10.0);
            // The outline is offset as an open line, giving a narrow band along it instead of a
            // grown area. A small outline in the middle of a large one is therefore not covered.
            offsetter.AddPath(closed[j], ClipperLib::jtMiter, ClipperLib::etOpenSquare);
            ClipperLib::Paths band;
            offsetter.Execute(band, 10.0);
            const bool covered =
                std::all_of(closed[i].begin(), closed[i].end(), [&](const IntPoint& p) {
                    return PolygonGroup::containsPoint(band, p, true);
                });
            if (covered) {
                removed[i] = 1;
            }
        }
    }
    ClipperLib::Paths kept;
    for (std::size_t i = 0; i < n; ++i) {
        if (!removed[i]) {
            kept.push_back(std::move(closed[i]));
        }
    }
    closed = std::move(kept);
}

} // namespace facetweave
