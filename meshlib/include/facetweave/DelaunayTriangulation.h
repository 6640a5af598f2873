#pragma once
// Planar Delaunay triangulation by a radial sweep around a seed triangle with
// Lawson flips, and the chi-shape concave hull built on it. Plain double
// arithmetic on the caller's coordinates.

#include <cstddef>
#include <limits>
#include <polyclipping/clipper.hpp>
#include <vector>

namespace facetweave {

class DelaunayTriangulation {
public:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    // points: flat x0, y0, x1, y1, ...; referenced, not copied, so it must
    // outlive the triangulation. Throws std::runtime_error "not triangulation"
    // when no proper seed triangle exists or a coordinate is not finite.
    explicit DelaunayTriangulation(const std::vector<double>& points);

    // Hull points from boundary_start along boundary_next, start repeated last.
    std::vector<std::size_t> boundaryPoints() const;
    // The same walk as flat coordinates.
    std::vector<double> boundaryCoords() const;

    static std::size_t nextEdge(std::size_t e) { return e % 3 == 2 ? e - 2 : e + 1; }
    static std::size_t prevEdge(std::size_t e) { return e % 3 == 0 ? e + 2 : e - 1; }

    const std::vector<double>& points;
    std::vector<std::size_t> corners;
    std::vector<std::size_t> twins;
    std::vector<std::size_t> boundary_prev;
    std::vector<std::size_t> boundary_next;
    std::vector<std::size_t> boundary_edge;
    std::size_t boundary_start = 0;

private:
    double x(std::size_t i) const { return points[2 * i]; }
    double y(std::size_t i) const { return points[2 * i + 1]; }
    bool orient(std::size_t p, std::size_t q, std::size_t r) const;
    std::size_t bucketOf(double px, double py) const;
    std::size_t addTriangle(std::size_t a, std::size_t b, std::size_t c, std::size_t ta,
                            std::size_t tb, std::size_t tc);
    void link(std::size_t a, std::size_t b);
    std::size_t legalizeEdge(std::size_t a);
    void sweep(const std::vector<std::size_t>& order, std::size_t i0, std::size_t i1,
               std::size_t i2);

    double centreX_ = 0.0;
    double centreY_ = 0.0;
    std::vector<std::size_t> buckets_;
    std::vector<std::size_t> flipStack_;
};

// Concave hull of the flat points: hull edges longer than
// (1 - chi) * shortest + chi * longest hull edge are peeled, longest first,
// while the ring stays simple. Closed ring (first point repeated), clockwise
// with y up. Throws std::invalid_argument when chi is not in [0, 1].
std::vector<double> chiShape(const std::vector<double>& points, double chi);

// chiShape on integer points; coordinates come back truncated toward zero.
ClipperLib::Path concaveHullOfPath(const ClipperLib::Path& path, double chi);

} // namespace facetweave
