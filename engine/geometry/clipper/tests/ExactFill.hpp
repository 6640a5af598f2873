#pragma once

// The exact answer to a clipping run, from the inputs alone: every input edge
// is cut at the points where other edges meet it (exact rational points), each
// piece is judged by the inputs' winding numbers on its two sides, and the
// pieces with a filled side and an empty side form the exact outline. Its area
// is summed in rationals. A result is then held to the outline: its area, how
// far its vertices stray, and whether its rings cross. Shared by the clipper's
// tests and its fuzz target.

#include "engine/geometry/clipper/tests/FillOracle.hpp"

#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex::ClipperLib::oracle {

using Wide = boost::multiprecision::int256_t;
using Rational = boost::multiprecision::cpp_rational;

struct InputEdge {
    Point a;
    Point b;
    bool clip;
};

// A point of an edge a + (b - a) t with t = num / den, den > 0.
struct EdgeParameter {
    __int128 num;
    __int128 den;
};

inline __int128 cross128(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return __int128(ax) * by - __int128(ay) * bx;
}

inline std::vector<InputEdge> input_edges(const Run& run) {
    std::vector<InputEdge> edges;
    for (const Paths* paths : {&run.subject, &run.clip})
        for (const Path& path : *paths)
            for (size_t i = 0; i < path.size(); ++i) {
                const Point& a = path[i];
                const Point& b = path[i + 1 == path.size() ? 0 : i + 1];
                if (!(a == b))
                    edges.push_back({a, b, paths == &run.clip});
            }
    return edges;
}

// Parameters along e where f meets it strictly inside e.
inline void cut_points(const InputEdge& e, const InputEdge& f, std::vector<EdgeParameter>& cuts) {
    const int64_t rx = int64_t(e.b.x) - e.a.x, ry = int64_t(e.b.y) - e.a.y;
    const int64_t sx = int64_t(f.b.x) - f.a.x, sy = int64_t(f.b.y) - f.a.y;
    const int64_t qx = int64_t(f.a.x) - e.a.x, qy = int64_t(f.a.y) - e.a.y;
    const __int128 len2 = __int128(rx) * rx + __int128(ry) * ry;
    __int128 den = cross128(rx, ry, sx, sy);
    if (den == 0) {
        if (cross128(qx, qy, rx, ry) != 0)
            return;
        // Collinear: f's ends that lie inside e cut it.
        for (const Point& p : {f.a, f.b}) {
            const __int128 t =
                __int128(int64_t(p.x) - e.a.x) * rx + __int128(int64_t(p.y) - e.a.y) * ry;
            if (t > 0 && t < len2)
                cuts.push_back({t, len2});
        }
        return;
    }
    __int128 t = cross128(qx, qy, sx, sy);
    __int128 u = cross128(qx, qy, rx, ry);
    if (den < 0) {
        den = -den;
        t = -t;
        u = -u;
    }
    if (t > 0 && t < den && u >= 0 && u <= den)
        cuts.push_back({t, den});
}

// Winding numbers (subject, clip) just beside the point m = (mx, my) / d
// (d > 0): on the side of growing X, or with along_y on the side of growing
// Y. Edges through m are not crossed by the ray and do not count.
inline std::pair<int, int> winding_beside(const std::vector<InputEdge>& edges, const Wide& mx,
                                          const Wide& my, const Wide& d, bool along_y) {
    // Edges wholly above, below or left of m (against m's coordinates rounded
    // down and up) are passed over before the exact test.
    auto floor_of = [&d](const Wide& v) {
        Wide q = v / d;
        if (q * d > v)
            q -= 1;
        return q.convert_to<int64_t>();
    };
    const int64_t fx = floor_of(along_y ? my : mx), fy = floor_of(along_y ? mx : my);
    int ws = 0, wc = 0;
    for (const InputEdge& e : edges) {
        // With along_y the plane is mirrored (X and Y exchanged), which
        // negates every winding.
        const int64_t ax = along_y ? e.a.y : e.a.x, ay = along_y ? e.a.x : e.a.y;
        const int64_t bx = along_y ? e.b.y : e.b.x, by = along_y ? e.b.x : e.b.y;
        if ((ay > fy + 1 && by > fy + 1) || (ay < fy && by < fy) || (ax < fx && bx < fx))
            continue;
        const Wide& px = along_y ? my : mx;
        const Wide& py = along_y ? mx : my;
        const Wide ayd = Wide(ay) * d, byd = Wide(by) * d;
        int step = 0;
        if (ayd <= py && byd > py)
            step = 1;
        else if (byd <= py && ayd > py)
            step = -1;
        if (step == 0)
            continue;
        const Wide c = Wide(bx - ax) * (py - ayd) - Wide(by - ay) * (px - Wide(ax) * d);
        if ((step > 0 && c > 0) || (step < 0 && c < 0)) {
            const int w = along_y ? -step : step;
            (e.clip ? wc : ws) += w;
        }
    }
    return {ws, wc};
}

struct OutlinePiece {
    // Ends as exact rationals and as doubles; the filled side lies to the
    // left going from the first end to the second.
    Rational x1, y1, x2, y2;
    double dx1, dy1, dx2, dy2;
};

struct ExactFill {
    std::vector<OutlinePiece> outline;
    Rational area;
    size_t input_vertices = 0;
};

inline Rational rational_of(__int128 v) {
    const bool negative = v < 0;
    const unsigned __int128 m = negative ? -(unsigned __int128)v : (unsigned __int128)v;
    boost::multiprecision::cpp_int r = boost::multiprecision::cpp_int(uint64_t(m >> 64));
    r <<= 64;
    r += uint64_t(m);
    return negative ? Rational(-r) : Rational(r);
}

inline Wide wide_of(__int128 v) {
    const bool negative = v < 0;
    const unsigned __int128 m = negative ? -(unsigned __int128)v : (unsigned __int128)v;
    Wide r = Wide(uint64_t(m >> 64));
    r <<= 64;
    r += uint64_t(m);
    return negative ? Wide(-r) : r;
}

inline ExactFill exact_fill(const Run& run) {
    const std::vector<InputEdge> edges = input_edges(run);
    ExactFill fill;
    for (const Paths* paths : {&run.subject, &run.clip})
        for (const Path& path : *paths)
            fill.input_vertices += path.size();

    // Pieces of every edge, each judged once however many edges run along it.
    std::vector<EdgeParameter> cuts;
    for (size_t i = 0; i < edges.size(); ++i) {
        const InputEdge& e = edges[i];
        cuts.clear();
        cuts.push_back({0, 1});
        cuts.push_back({1, 1});
        for (size_t j = 0; j < edges.size(); ++j)
            if (j != i)
                cut_points(e, edges[j], cuts);
        std::sort(cuts.begin(), cuts.end(), [](const EdgeParameter& p, const EdgeParameter& q) {
            return p.num * q.den < q.num * p.den;
        });
        cuts.erase(std::unique(cuts.begin(), cuts.end(),
                               [](const EdgeParameter& p, const EdgeParameter& q) {
                                   return p.num * q.den == q.num * p.den;
                               }),
                   cuts.end());
        const int64_t rx = int64_t(e.b.x) - e.a.x, ry = int64_t(e.b.y) - e.a.y;
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            const EdgeParameter& p = cuts[k];
            const EdgeParameter& q = cuts[k + 1];
            // The midpoint m = (a d + r (p q' + q p')) / d with d = 2 p' q'.
            const Wide pd = wide_of(p.den), qd = wide_of(q.den);
            const Wide d = 2 * pd * qd;
            const Wide tn = wide_of(p.num) * qd + wide_of(q.num) * pd;
            const Wide mx = Wide(e.a.x) * d + Wide(rx) * tn;
            const Wide my = Wide(e.a.y) * d + Wide(ry) * tn;
            // Going along the piece, the step of each role's winding from its
            // right to its left: +1 for every edge through it in the same
            // direction, -1 against.
            // An earlier edge along the piece has judged it already.
            int step_s = 0, step_c = 0;
            bool again = false;
            for (size_t j = 0; j < edges.size(); ++j) {
                const InputEdge& f = edges[j];
                const int64_t sx = int64_t(f.b.x) - f.a.x, sy = int64_t(f.b.y) - f.a.y;
                if (cross128(rx, ry, sx, sy) != 0)
                    continue;
                const int64_t qx = int64_t(f.a.x) - e.a.x, qy = int64_t(f.a.y) - e.a.y;
                if (cross128(qx, qy, rx, ry) != 0)
                    continue;
                // On the same line: does f cover m?
                const Wide fa = (Wide(f.a.x) * d - mx) * rx + (Wide(f.a.y) * d - my) * ry;
                const Wide fb = (Wide(f.b.x) * d - mx) * rx + (Wide(f.b.y) * d - my) * ry;
                if ((fa < 0 && fb > 0) || (fa > 0 && fb < 0)) {
                    const int dir = __int128(rx) * sx + __int128(ry) * sy > 0 ? 1 : -1;
                    (f.clip ? step_c : step_s) += dir;
                    again |= j < i;
                }
            }
            if (again)
                continue;
            // Beside m on the side of growing X (or Y for a flat piece).
            const bool flat = ry == 0;
            const auto [ws, wc] = winding_beside(edges, mx, my, d, flat);
            // That side is the piece's left when the piece runs down (or, for
            // a flat piece, right to left... toward growing X it runs with Y on
            // its left).
            const bool beside_is_left = flat ? rx > 0 : ry < 0;
            int ls = ws, lc = wc, rs = ws, rc = wc;
            if (beside_is_left) {
                rs = ws - step_s;
                rc = wc - step_c;
            } else {
                ls = ws + step_s;
                lc = wc + step_c;
            }
            const bool left =
                covered(run.type, filled(ls, run.subject_fill), filled(lc, run.clip_fill));
            const bool right =
                covered(run.type, filled(rs, run.subject_fill), filled(rc, run.clip_fill));
            if (left == right)
                continue;
            const Rational t1 = rational_of(p.num) / rational_of(p.den);
            const Rational t2 = rational_of(q.num) / rational_of(q.den);
            const Rational& ta = left ? t1 : t2;
            const Rational& tb = left ? t2 : t1;
            OutlinePiece o{
                e.a.x + ta * rx, e.a.y + ta * ry, e.a.x + tb * rx, e.a.y + tb * ry, 0, 0, 0, 0};
            o.dx1 = o.x1.convert_to<double>();
            o.dy1 = o.y1.convert_to<double>();
            o.dx2 = o.x2.convert_to<double>();
            o.dy2 = o.y2.convert_to<double>();
            fill.area += (o.x1 * o.y2 - o.x2 * o.y1) / 2;
            fill.outline.push_back(std::move(o));
        }
    }
    return fill;
}

// Signed area of integer rings, exactly (twice the area fits in 128 bits).
inline __int128 twice_area(const Paths& paths) {
    __int128 a = 0;
    for (const Path& path : paths)
        for (size_t i = 0, j = path.empty() ? 0 : path.size() - 1; i < path.size(); j = i++)
            a += __int128(path[j].x) * path[i].y - __int128(path[i].x) * path[j].y;
    return a;
}

inline double distance_to_outline(const ExactFill& fill, const Point& p) {
    double best = INFINITY;
    for (const OutlinePiece& o : fill.outline) {
        const double dx = o.dx2 - o.dx1, dy = o.dy2 - o.dy1;
        const double px = p.x - o.dx1, py = p.y - o.dy1;
        const double len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(px - t * dx, py - t * dy));
    }
    return best;
}

inline int orientation(const Point& a, const Point& b, const Point& c) {
    const __int128 v =
        cross128(int64_t(b.x) - a.x, int64_t(b.y) - a.y, int64_t(c.x) - a.x, int64_t(c.y) - a.y);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

inline double point_segment_distance(const Point& p, const Point& a, const Point& b) {
    return std::sqrt(squared_distance_to_segment(p, a, b));
}

// What makes the result not strictly simple, or nothing: a ring passing twice
// through a point, or two edges crossing. Rounding a vertex moves it up to
// half a unit in X and Y, which can make edges that only nearly touch cross;
// a crossing counts when every end of the two edges lies more than
// `rounding` away from the other edge.
inline std::optional<std::string> not_strictly_simple(const Paths& result, double rounding = 1.0) {
    struct Edge {
        Point a, b;
    };
    std::vector<Edge> es;
    for (size_t r = 0; r < result.size(); ++r) {
        const Path& path = result[r];
        std::vector<Point> sorted = path;
        std::sort(sorted.begin(), sorted.end());
        const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
        if (twice != sorted.end()) {
            std::ostringstream what;
            what << "ring " << r << " passes twice through " << twice->x << "," << twice->y;
            return what.str();
        }
        for (size_t i = 0; i < path.size(); ++i)
            es.push_back({path[i], path[i + 1 == path.size() ? 0 : i + 1]});
    }
    for (size_t i = 0; i < es.size(); ++i)
        for (size_t j = i + 1; j < es.size(); ++j) {
            const Edge& e = es[i];
            const Edge& f = es[j];
            if (!(orientation(e.a, e.b, f.a) * orientation(e.a, e.b, f.b) < 0 &&
                  orientation(f.a, f.b, e.a) * orientation(f.a, f.b, e.b) < 0))
                continue;
            if (std::min({point_segment_distance(f.a, e.a, e.b),
                          point_segment_distance(f.b, e.a, e.b),
                          point_segment_distance(e.a, f.a, f.b),
                          point_segment_distance(e.b, f.a, f.b)}) <= rounding)
                continue;
            std::ostringstream what;
            what << "edge " << e.a.x << "," << e.a.y << " - " << e.b.x << "," << e.b.y
                 << " crosses edge " << f.a.x << "," << f.a.y << " - " << f.b.x << "," << f.b.y;
            return what.str();
        }
    return std::nullopt;
}

// The first needle of a result, or nothing: a vertex the outline runs out to and
// straight back from (both arms longer than 2 units, the sine of the angle
// between them below 1e-4 and the arms on the same side). Rounding bends a real
// corner by far more than that; only a zero-area spike turns so sharply.
inline std::optional<std::string> first_needle(const Paths& result) {
    for (const Path& path : result)
        for (size_t i = 0; i < path.size(); ++i) {
            const Point& v = path[i];
            const Point& prev = path[i == 0 ? path.size() - 1 : i - 1];
            const Point& next = path[i + 1 == path.size() ? 0 : i + 1];
            const double ax = double(prev.x) - v.x, ay = double(prev.y) - v.y;
            const double bx = double(next.x) - v.x, by = double(next.y) - v.y;
            const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
            if (la <= 2 || lb <= 2 || ax * bx + ay * by <= 0)
                continue;
            const double sine = (ax * by - ay * bx) / (la * lb);
            if (std::abs(sine) < 1e-4) {
                std::ostringstream what;
                what << "needle at " << v.x << "," << v.y << ": arms " << la << " and " << lb
                     << " units, sine " << sine;
                return what.str();
            }
        }
    return std::nullopt;
}

// How far a result may stray from the exact answer: vertices lie within
// max_off of the exact outline, and the area is the exact one within a unit
// per input vertex, plus what rounding can move. Rounding a vertex moves it up
// to half a unit in X and Y, which changes the area by up to half the diagonal
// times the span between its neighbours, and a quarter unit where two moved
// neighbours meet: counted for every vertex of the exact outline off the
// grid (its neighbours along the outline) and every vertex of the result that
// is not an input vertex (its neighbours in the result).
struct Tolerance {
    double max_off = 2; // infinity: vertices are not held to the outline
};

inline std::optional<std::string> first_departure(const Run& run, const ExactFill& fill,
                                                  const Paths& result, Tolerance tol = {}) {
    std::vector<Point> inputs;
    for (const Paths* paths : {&run.subject, &run.clip})
        for (const Path& path : *paths)
            inputs.insert(inputs.end(), path.begin(), path.end());
    std::sort(inputs.begin(), inputs.end());
    double slack = double(fill.input_vertices);
    const double shift = 0.5 * std::sqrt(0.5);
    for (const OutlinePiece& o : fill.outline) {
        const double length = std::hypot(o.dx2 - o.dx1, o.dy2 - o.dy1);
        for (const auto& [x, y] : {std::pair(&o.x1, &o.y1), std::pair(&o.x2, &o.y2)})
            if (denominator(*x) != 1 || denominator(*y) != 1)
                slack += shift * length + 0.25;
    }
    for (const Path& path : result)
        for (size_t i = 0; i < path.size(); ++i) {
            const Point& p = path[i];
            const double off = std::isinf(tol.max_off) ? 0 : distance_to_outline(fill, p);
            if (off > tol.max_off) {
                std::ostringstream what;
                what << "vertex " << p.x << "," << p.y << " lies " << off
                     << " units off the exact outline";
                return what.str();
            }
            if (std::binary_search(inputs.begin(), inputs.end(), p))
                continue;
            const Point& prev = path[i == 0 ? path.size() - 1 : i - 1];
            const Point& next = path[i + 1 == path.size() ? 0 : i + 1];
            slack += shift * std::hypot(double(next.x) - prev.x, double(next.y) - prev.y) + 0.25;
        }
    const Rational got = rational_of(twice_area(result)) / 2;
    const double gap = Rational(got - fill.area).convert_to<double>();
    if (std::abs(gap) > slack) {
        std::ostringstream what;
        what << "area " << got.convert_to<double>() << " where the exact fill is "
             << fill.area.convert_to<double>() << " (off by " << gap << ", allowed " << slack
             << ")";
        return what.str();
    }
    return std::nullopt;
}

} // namespace Plyvex::ClipperLib::oracle
