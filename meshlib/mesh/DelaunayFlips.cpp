// Lawson flips towards the constrained Delaunay triangulation (see the header).
#include "facetweave/DelaunayFlips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "facetweave/ExactOrient.h"
#include "meshlib/mesh/ExactExpansion.h"

namespace facetweave {

namespace {

// Bound on the rounding error of the filtered in-circle determinant,
// relative to its permanent: (10 + 96 eps) eps.
constexpr double kInCircleBound = 1.1102230246251577e-15;

// A number as an exact expansion, with the arithmetic the in-circle
// determinant needs.
class Expansion {
public:
    static Expansion difference(double a, double b) {
        Expansion e;
        e.grow(a);
        e.grow(-b);
        return e;
    }

    Expansion operator+(const Expansion& other) const {
        Expansion e = *this;
        for (double x : other.parts_) {
            e.grow(x);
        }
        return e;
    }

    Expansion operator-(const Expansion& other) const {
        Expansion e = *this;
        for (double x : other.parts_) {
            e.grow(-x);
        }
        return e;
    }

    Expansion operator*(const Expansion& other) const {
        Expansion e;
        for (double x : parts_) {
            for (double y : other.parts_) {
                e.parts_.resize(e.parts_.size() + 2);
                e.parts_.resize(
                    detail::expansionAddProduct(e.parts_.data(), e.parts_.size() - 2, x, y));
            }
        }
        return e;
    }

    int sign() const { return parts_.empty() ? 0 : parts_.back() > 0.0 ? 1 : -1; }

private:
    void grow(double b) {
        parts_.push_back(0.0);
        parts_.resize(detail::expansionAdd(parts_.data(), parts_.size() - 1, b));
    }

    std::vector<double> parts_;
};

// +1 when d lies inside the circle through the counter-clockwise a, b, c, 0
// on it, -1 outside; the filtered determinant settles almost every call, and
// the rest (nearly on the circle, or the thin triangles that matter most) are
// decided exactly.
int inCircleSign(const trimesh::dvec2& a, const trimesh::dvec2& b, const trimesh::dvec2& c,
                 const trimesh::dvec2& d) {
    const double adx = a[0] - d[0];
    const double ady = a[1] - d[1];
    const double bdx = b[0] - d[0];
    const double bdy = b[1] - d[1];
    const double cdx = c[0] - d[0];
    const double cdy = c[1] - d[1];
    const double al = adx * adx + ady * ady;
    const double bl = bdx * bdx + bdy * bdy;
    const double cl = cdx * cdx + cdy * cdy;
    const double det =
        al * (bdx * cdy - cdx * bdy) + bl * (cdx * ady - adx * cdy) + cl * (adx * bdy - bdx * ady);
    const double permanent = (std::abs(bdx * cdy) + std::abs(cdx * bdy)) * al +
                             (std::abs(cdx * ady) + std::abs(adx * cdy)) * bl +
                             (std::abs(adx * bdy) + std::abs(bdx * ady)) * cl;
    const double bound = kInCircleBound * permanent;
    if (det > bound) {
        return 1;
    }
    if (-det > bound) {
        return -1;
    }
    const Expansion ax = Expansion::difference(a[0], d[0]);
    const Expansion ay = Expansion::difference(a[1], d[1]);
    const Expansion bx = Expansion::difference(b[0], d[0]);
    const Expansion by = Expansion::difference(b[1], d[1]);
    const Expansion cx = Expansion::difference(c[0], d[0]);
    const Expansion cy = Expansion::difference(c[1], d[1]);
    const Expansion exact = (ax * ax + ay * ay) * (bx * cy - cx * by) +
                            (bx * bx + by * by) * (cx * ay - ax * cy) +
                            (cx * cx + cy * cy) * (ax * by - bx * ay);
    return exact.sign();
}

// Triangle t's side k runs from its corner k to corner k + 1; the twin of a
// side is 3 * triangle + side of the triangle across it, or -1, and a side
// on a fixed edge is marked.
struct Sides {
    std::vector<int> twin;
    std::vector<char> fixed;

    Sides(const std::vector<RingTriangle>& triangles, const std::vector<std::uint64_t>& fixedEdges)
        : twin(3 * triangles.size(), -1), fixed(3 * triangles.size(), 0) {
        // Sides in the order of their key: counted into runs by their lower
        // vertex, each run sorted on its own, so a large triangulation needs
        // no sort over all its sides.
        std::size_t vertices = 0;
        for (const RingTriangle& t : triangles) {
            for (int v : t) {
                vertices = std::max(vertices, std::size_t(v) + 1);
            }
        }
        std::vector<std::size_t> start(vertices + 1, 0);
        const auto lower = [&](std::size_t side) {
            const RingTriangle& t = triangles[side / 3];
            return std::size_t(std::min(t[side % 3], t[(side + 1) % 3]));
        };
        for (std::size_t side = 0; side < twin.size(); ++side) {
            ++start[lower(side) + 1];
        }
        for (std::size_t v = 0; v < vertices; ++v) {
            start[v + 1] += start[v];
        }
        std::vector<std::pair<std::uint64_t, int>> keyed(twin.size());
        {
            std::vector<std::size_t> fill(start.begin(), start.end() - 1);
            for (std::size_t side = 0; side < twin.size(); ++side) {
                const RingTriangle& t = triangles[side / 3];
                keyed[fill[lower(side)]++] = {undirectedEdgeKey(t[side % 3], t[(side + 1) % 3]),
                                              static_cast<int>(side)};
            }
        }
        for (std::size_t v = 0; v < vertices; ++v) {
            if (start[v + 1] - start[v] > 1) {
                std::sort(keyed.begin() + std::ptrdiff_t(start[v]),
                          keyed.begin() + std::ptrdiff_t(start[v + 1]));
            }
        }
        auto nextFixed = fixedEdges.begin();
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            nextFixed = std::lower_bound(nextFixed, fixedEdges.end(), keyed[i].first);
            fixed[std::size_t(keyed[i].second)] =
                nextFixed != fixedEdges.end() && *nextFixed == keyed[i].first ? 1 : 0;
            // Only a side shared by exactly two triangles has a twin.
            const bool pair = i + 1 < keyed.size() && keyed[i].first == keyed[i + 1].first &&
                              (i + 2 == keyed.size() || keyed[i + 2].first != keyed[i].first) &&
                              (i == 0 || keyed[i - 1].first != keyed[i].first);
            if (pair) {
                twin[std::size_t(keyed[i].second)] = keyed[i + 1].second;
                twin[std::size_t(keyed[i + 1].second)] = keyed[i].second;
            }
        }
    }

    // Side `side` takes the place of a side that had twin `other` and the
    // mark `wasFixed`.
    void take(int side, int other, char wasFixed) {
        twin[std::size_t(side)] = other;
        fixed[std::size_t(side)] = wasFixed;
        if (other >= 0) {
            twin[std::size_t(other)] = side;
        }
    }
};

} // namespace

void delaunayFlips(const std::vector<trimesh::dvec2>& points, std::vector<RingTriangle>& triangles,
                   const std::vector<std::uint64_t>& fixedEdges) {
    if (triangles.size() < 2) {
        return;
    }
    Sides sides(triangles, fixedEdges);
    std::vector<int> pending;
    pending.reserve(sides.twin.size());
    for (int s = 0; s < static_cast<int>(sides.twin.size()); ++s) {
        if (sides.twin[std::size_t(s)] > s && sides.fixed[std::size_t(s)] == 0) {
            pending.push_back(s);
        }
    }
    // Each flip lowers the lifted surface (the circle test is exact), so the
    // flips end; the bound only guards against a fault turning into a hang.
    std::size_t budget = 64 * triangles.size() + 1024;
    while (!pending.empty() && budget > 0) {
        const int s = pending.back();
        pending.pop_back();
        const int o = sides.twin[std::size_t(s)];
        if (o < 0 || sides.fixed[std::size_t(s)] != 0) {
            continue;
        }
        const int t = s / 3;
        const int k = s % 3;
        const int u = o / 3;
        const int j = o % 3;
        const int a = triangles[t][k];
        const int b = triangles[t][(k + 1) % 3];
        const int c = triangles[t][(k + 2) % 3];
        const int d = triangles[u][(j + 2) % 3];
        if (inCircleSign(points[a], points[b], points[c], points[d]) <= 0 ||
            orientSign(points[c], points[a], points[d]) <= 0 ||
            orientSign(points[d], points[b], points[c]) <= 0) {
            continue;
        }
        --budget;
        const int ca = 3 * t + (k + 2) % 3;
        const int bc = 3 * t + (k + 1) % 3;
        const int ad = 3 * u + (j + 1) % 3;
        const int db = 3 * u + (j + 2) % 3;
        const std::array<int, 4> twins{sides.twin[std::size_t(ca)], sides.twin[std::size_t(ad)],
                                       sides.twin[std::size_t(db)], sides.twin[std::size_t(bc)]};
        const std::array<char, 4> marks{sides.fixed[std::size_t(ca)], sides.fixed[std::size_t(ad)],
                                        sides.fixed[std::size_t(db)], sides.fixed[std::size_t(bc)]};
        // (a, b, c) and (b, a, d) become (c, a, d) and (d, b, c).
        triangles[t] = {c, a, d};
        triangles[u] = {d, b, c};
        sides.take(3 * t, twins[0], marks[0]);
        sides.take(3 * t + 1, twins[1], marks[1]);
        sides.take(3 * u, twins[2], marks[2]);
        sides.take(3 * u + 1, twins[3], marks[3]);
        sides.take(3 * t + 2, 3 * u + 2, 0);
        for (int side : {3 * t, 3 * t + 1, 3 * u, 3 * u + 1}) {
            if (sides.twin[std::size_t(side)] >= 0 && sides.fixed[std::size_t(side)] == 0) {
                pending.push_back(side);
            }
        }
    }
}

} // namespace facetweave
