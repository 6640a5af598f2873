#pragma once

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/ThickPolyline.hpp"

#include <optional>
#include <vector>

namespace Plyvex {

class ExPolygon;
using ExPolygons = std::vector<ExPolygon>;

// A region: one counter-clockwise contour and clockwise holes inside it.
// The orientations are kept by the producers; nothing here checks them.
class ExPolygon {
public:
    Polygon contour;
    Polygons holes;

    ExPolygon() = default;
    explicit ExPolygon(Polygon c) : contour(std::move(c)) {}
    ExPolygon(Polygon c, Polygons h) : contour(std::move(c)), holes(std::move(h)) {}
    ExPolygon(const ExPolygon&) = default;
    ExPolygon& operator=(const ExPolygon&) = default;
    // The moved-from region keeps its contour and loses its holes.
    ExPolygon(ExPolygon&& other) noexcept : contour(other.contour), holes(std::move(other.holes)) {}
    ExPolygon& operator=(ExPolygon&& other) noexcept {
        contour = other.contour;
        holes = std::move(other.holes);
        return *this;
    }
    ~ExPolygon() = default;

    friend bool operator==(const ExPolygon&, const ExPolygon&) = default;

    // Contour area minus the holes' areas (by their signed areas).
    double net_area() const;
    // Inside the contour and in no hole; border_result decides outline points.
    bool contains_point(const Point& p, bool border_result) const;
    bool is_on_boundary(const Point& p, double distance) const;

    void reduce_points(double tolerance);
    Polygons simplify_to_polygons(double tolerance) const;
    void simplify_into_polygons(double tolerance, Polygons& out) const;
    // Cleans the contour; only when it had nothing to drop, the holes.
    bool drop_backtracking_vertices();

    void rotate_by_angle(double angle);
    void rotate_about(double angle, const Point& center);
    void scale_by(double factor);
    void shift_by(const Point& v);

    Lines lines() const;
    Polylines to_closed_polylines() const;
    Points all_points() const;

    // Answered by the clipping engine (RegionContainment.cpp).
    bool contains_line(const Line& line) const;
    bool contains_polyline(const Polyline& polyline) const;
    // Shared area or outline; a region with an empty contour overlaps nothing.
    bool overlaps_with(const ExPolygon& other) const;
    // Point reduction, then a union into regions.
    ExPolygons simplify(double tolerance) const;
    void simplify_into(double tolerance, ExPolygons& out) const;

    // Centre lines of the parts whose width (units) lies between the bounds,
    // with the local width at every vertex; free ends reach the contour and
    // short end branches are dropped (Centerlines.cpp). Throws
    // InvalidArgument for bounds that are not finite.
    void thick_centerlines(double min_width, double max_width, ThickPolylines& out) const;
    // The same centre lines without widths.
    void centerlines(double min_width, double max_width, Polylines& out) const;
};

// Some region of a overlaps some region of b.
bool expolygon_sets_overlap(const ExPolygons& a, const ExPolygons& b);
// The middle of the region's box when it lies strictly inside the region: a
// cheap probe point for tests that a point inside settles.
std::optional<Point> inner_box_centre(const ExPolygon& region);

// First of equally near candidates; (0, 0) for an empty list.
Point closest_point_on_expolygons(const ExPolygons& regions, const Point& p);

inline BoundingBox extents_of_expolygon(const ExPolygon& region) {
    return region.contour.extents();
}
// Regions with an empty contour are skipped.
BoundingBox extents_of_expolygons(const ExPolygons& regions);
BoundingBox extents_of_expolygons_rotated(const ExPolygons& regions, double angle);

// Surfaces are read only through their region member.
template <class SurfaceT>
BoundingBox extents_of_surface(const SurfaceT& surface) {
    return surface.expolygon.contour.extents();
}
template <class SurfaceList>
BoundingBox extents_of_surfaces(const SurfaceList& surfaces) {
    BoundingBox box;
    bool first = true;
    for (const auto& s : surfaces) {
        if (first)
            box = extents_of_surface(s);
        else
            box.include(extents_of_surface(s));
        first = false;
    }
    return box;
}

// Keeps only the region with the largest contour area (first of equals).
void keep_largest_expolygon(ExPolygons& regions);
// Drops regions whose |net area| is below min_area and such holes of the
// others; true when anything was removed.
bool drop_small_expolygons(ExPolygons& regions, double min_area);
// Moves every region of source to the end of destination; source ends empty.
void append_expolygons_moving(ExPolygons& destination, ExPolygons& source);

} // namespace Plyvex
