/*
 * Sorts a bed outline into a kind once, in the constructor, and later tests meshes against that
 * kind. The constructor tries a rectangle, then a circle, and otherwise falls back on the convex
 * hull, storing the data each test needs. mesh_state turns the stored kind into a point test and
 * passes it to one shared routine, which counts vertices in parallel and combines the counts into
 * a placement. Outlines and meshes are in mm while the classified circle and polygons are in units
 * of 0.000001 mm, so values are converted at each crossing between them.
 */
#include "engine/model/BuildVolume.hpp"

#include "engine/geometry/BoundingBox2d.hpp"
#include "engine/geometry/CircleFit.hpp"
#include "engine/geometry/ConvexHull.hpp"
#include "engine/geometry/SmallestEnclosingCircle.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/utils/LogLine.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <tbb/blocked_range.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace Plyvex {

// Invalid leaves the switch to share the final return, which also covers a value outside the
// enumeration.
std::string_view build_volume_kind_name(BuildVolumeKind kind) {
    switch (kind) {
    case BuildVolumeKind::Rectangle:
        return "Rectangle";
    case BuildVolumeKind::Circle:
        return "Circle";
    case BuildVolumeKind::Convex:
        return "Convex";
    case BuildVolumeKind::Custom:
        return "Custom";
    case BuildVolumeKind::Invalid:
        break;
    }
    return "Invalid";
}

ConvexPolygonChains hull_chains_from_hull(const Polygon& hull, double tolerance) {
    const Polygons grown = offset_polygons(hull, float(tolerance), JoinType::Miter, 3.0);
    // The points stay empty when the offset yields no polygon, and the chains are then built from
    // none. Otherwise the first polygon is enough, as a convex hull grows into a single piece.
    Vec2ds points;
    if (!grown.empty())
        for (const Point& p : grown.front().points)
            points.emplace_back(double(p.x) * 0.000001, double(p.y) * 0.000001);
    return ConvexPolygonChains(points);
}

namespace {

// (0.0001 mm in scaled units) squared, and 0.0001 mm in scaled units.
constexpr double area_epsilon = (0.0001 / 0.000001) * (0.0001 / 0.000001);
// This is 100 units, which makes the area tolerance above 10,000 square units.
constexpr double scaled_epsilon = 0.0001 / 0.000001;

// Vertices must lie within 0.005 mm of the circle, and edge midpoints at most 3 mm inside it. The
// second test rejects coarse polygons: a square's corners all lie on a circle, but at radius 100
// its edge midpoints are only 70.7 from the centre. Starting from the last point includes the
// closing edge, so the outline must not be empty.
bool outline_is_circle(const Vec2ds& outline, const Vec2d& centre, double radius) {
    Vec2d prev = outline.back();
    for (const Vec2d& p : outline) {
        if (std::abs((p - centre).norm() - radius) > 0.005 ||
            radius - ((prev + p) / 2 - centre).norm() > 3.0)
            return false;
        prev = p;
    }
    return true;
}

} // namespace

BuildVolume::BuildVolume(const Vec2ds& outline, double limit)
    : bed_outline(outline), height_limit(limit) {
    // Scaled coordinates are 32-bit integers, so the outline has to stay within about 2147 mm of
    // the origin on each axis.
    for (const Vec2d& p : outline)
        outline_polygon.points.emplace_back(int32_t(p.x() / 0.000001), int32_t(p.y() / 0.000001));
    hull = convex_hull_of_points(outline_polygon.points);
    hull_box = BoundingBox(hull.points);
    outline_area = outline_polygon.signed_area();
    // An empty outline skips every step below as well and keeps the kind Invalid.
    if (!outline.empty()) {
        const BoundingBox2d box(outline);
        volume_box = BoundingBox3d(Vec3d(box.min.x(), box.min.y(), 0.),
                                   Vec3d(box.max.x(), box.max.y(), height_limit));
    }

    if (outline.size() >= 4) {
        const double w = double(hull_box.max.x) - double(hull_box.min.x);
        const double h = double(hull_box.max.y) - double(hull_box.min.y);
        // An outline fills its axis-parallel box only when it is that box, so a rotated rectangle
        // does not match. The area is signed, so a match also needs a counter-clockwise outline.
        if (std::abs(outline_area - w * h) < area_epsilon) {
            bed_kind = BuildVolumeKind::Rectangle;
            circle_center = Vec2d((double(hull_box.min.x) + double(hull_box.max.x)) / 2,
                                  (double(hull_box.min.y) + double(hull_box.max.y)) / 2);
            // Half the diagonal: the circle passes through the four corners.
            circle_radius = std::sqrt(w * w + h * h) / 2;
        } else {
            // The fit runs in mm, as the 0.005 and 3 mm limits require, and is scaled only once
            // accepted. A rejected fit leaves the kind Invalid, so the block below overwrites its
            // centre and radius.
            const FittedCircle fitted = fit_circle_by_sampling(outline, 20);
            circle_center = Vec2d(fitted.center_x, fitted.center_y);
            circle_radius = fitted.radius;
            if (outline_is_circle(outline, circle_center, circle_radius)) {
                bed_kind = BuildVolumeKind::Circle;
                circle_center /= 0.000001;
                circle_radius /= 0.000001;
            }
        }
    }
    // Triangles come straight here, while one or two points stay Invalid.
    if (outline.size() >= 3 && bed_kind == BuildVolumeKind::Invalid) {
        const EnclosingCircle circle = smallest_enclosing_circle(hull.points, scaled_epsilon);
        circle_center = circle.centre;
        // The root is taken only of a positive value; anything else passes through unchanged
        // instead of becoming NaN.
        circle_radius =
            circle.radius_squared > 0 ? std::sqrt(circle.radius_squared) : circle.radius_squared;
        // The difference is the area of the outline's notches: a 200 by 200 mm bed lacking a 100
        // by 100 mm corner differs by 10,000 square mm and is Custom. Both kinds are tested
        // against the hull, so a notch counts as inside.
        bed_kind = hull.signed_area() - outline_area < area_epsilon ? BuildVolumeKind::Convex
                                                                    : BuildVolumeKind::Custom;
        scene_chains = hull_chains_from_hull(hull, 0.0001);
        bed_chains = hull_chains_from_hull(hull, 0.0003);
    }
    LogLine() << "BuildVolume printable_area clasified as: " << build_volume_kind_name(bed_kind);
}

namespace {

// The vertex-and-edge test: vertices under the bed surface are left out, and
// where the mesh straddles the surface the edges' crossing points are tested.
template <class Inside>
MeshPlacement mesh_placement_by_vertices(const IndexedMesh& mesh, const Transform3f& transform,
                                         bool may_be_below_bed, Inside&& inside_at) {
    // A mesh without vertices ends as below_bed when may_be_below_bed is set, since none is above,
    // and as outside otherwise.
    const size_t count = mesh.vertices.size();
    bool inside = false;
    bool outside = false;
    // The vertices are tested in parallel runs; only counts are gathered.
    const tbb::blocked_range<size_t> all(0, count, size_t(1) << 14);
    using Counts = std::pair<size_t, size_t>;
    const auto add = [](const Counts& a, const Counts& b) {
        return Counts(a.first + b.first, a.second + b.second);
    };
    if (!may_be_below_bed) {
        const size_t in = parallel_reduce_whole(
            all, size_t(0),
            [&](const tbb::blocked_range<size_t>& range, size_t in) {
                for (size_t i = range.begin(); i != range.end(); ++i)
                    in += inside_at(Vec3f(transform * mesh.vertices[i])) ? 1 : 0;
                return in;
            },
            std::plus<size_t>());
        // With 3 of 8 vertices inside, both flags are set and the mesh is crossing.
        inside = in > 0;
        outside = in < count;
    } else {
        // The surface lies slightly under zero, so vertices resting at z = 0 count as above it.
        const float bed = -0.0001f;
        std::vector<int8_t> sides(count);
        // (above the bed, inside too)
        const auto [above, in] = parallel_reduce_whole(
            all, Counts(0, 0),
            [&](const tbb::blocked_range<size_t>& range, Counts counts) {
                for (size_t i = range.begin(); i != range.end(); ++i) {
                    const Vec3f p = transform * mesh.vertices[i];
                    // Each task writes only the entries of its own range, so the shared vector
                    // needs no lock. The edge scan below reads them after the reduction has
                    // finished.
                    sides[i] = int8_t(p.z() > bed ? 1 : p.z() < bed ? -1 : 0);
                    if (sides[i] >= 0) {
                        ++counts.first;
                        counts.second += inside_at(p) ? 1 : 0;
                    }
                }
                return counts;
            },
            add);
        if (above == 0)
            return MeshPlacement::below_bed;
        inside = in > 0;
        outside = in < above;
        // The scan can add only a missing flag, so it is skipped when both are set or when no
        // vertex is below the surface.
        if (above < count && !(inside && outside)) {
            for (const Vec3i32& face : mesh.indices) {
                const int s0 = sides[size_t(face[0])];
                const int s1 = sides[size_t(face[1])];
                const int s2 = sides[size_t(face[2])];
                // Only a face with vertices strictly on both sides can have an edge that crosses
                // the surface.
                if (std::min({s0, s1, s2}) != -1 || std::max({s0, s1, s2}) != 1)
                    continue;
                static constexpr int edges[3][2] = {{2, 0}, {0, 1}, {1, 2}};
                for (const auto& edge : edges) {
                    const size_t a = size_t(face[edge[0]]);
                    const size_t b = size_t(face[edge[1]]);
                    // The product is -1 only for ends strictly on opposite sides, which also keeps
                    // the divisor below from being zero.
                    if (sides[a] * sides[b] != -1)
                        continue;
                    const Vec3f p1 = transform * mesh.vertices[a];
                    const Vec3f p2 = transform * mesh.vertices[b];
                    // Fraction of the way from p1 to p2: heights of -1.0001 and 0.9999 give 0.5.
                    const float t = (bed - p1.z()) / (p2.z() - p1.z());
                    const Vec3f crossing(p1.x() + (p2.x() - p1.x()) * t,
                                         p1.y() + (p2.y() - p1.y()) * t, bed);
                    if (inside_at(crossing))
                        inside = true;
                    else
                        outside = true;
                }
                if (inside && outside)
                    break;
            }
        }
    }
    if (!inside)
        return MeshPlacement::outside;
    return outside ? MeshPlacement::crossing : MeshPlacement::inside;
}

} // namespace

MeshPlacement BuildVolume::mesh_state(const IndexedMesh& mesh, const Transform3f& transform,
                                      bool may_be_below_bed, bool ignore_bottom) const {
    switch (bed_kind) {
    case BuildVolumeKind::Rectangle: {
        BoundingBox3d box = volume_box;
        box.inflate(0.0001);
        // Zero means no limit, so the top is opened; otherwise the box would end at the bed.
        if (height_limit == 0.)
            box.max.z() = DBL_MAX;
        if (ignore_bottom)
            box.min.z() = -DBL_MAX;
        const Vec3f min = box.min.cast<float>();
        const Vec3f max = box.max.cast<float>();
        return mesh_placement_by_vertices(mesh, transform, may_be_below_bed, [&](const Vec3f& p) {
            return (min.array() <= p.array()).all() && (p.array() <= max.array()).all();
        });
    }
    case BuildVolumeKind::Circle: {
        const float unit = 0.000001f;
        // The stored circle is in scaled units and the mesh points are in mm, hence the
        // conversion.
        const Vec2f centre(float(circle_center.x()) * unit, float(circle_center.y()) * unit);
        const float radius = float(circle_radius + 0.0001) * unit;
        const float radius_squared = radius * radius;
        const bool limited = height_limit != 0.;
        return mesh_placement_by_vertices(mesh, transform, may_be_below_bed, [&](const Vec3f& p) {
            // The negated comparison also turns away a NaN height. There is no lower bound, so
            // ignore_bottom has nothing to change for this kind.
            if (limited && !(double(p.z()) < height_limit + 0.0001))
                return false;
            const float dx = p.x() - centre.x();
            const float dy = p.y() - centre.y();
            return dx * dx + dy * dy <= radius_squared;
        });
    }
    case BuildVolumeKind::Convex:
    case BuildVolumeKind::Custom: {
        const bool limited = height_limit != 0.;
        return mesh_placement_by_vertices(mesh, transform, may_be_below_bed, [&](const Vec3f& p) {
            if (limited && !(double(p.z()) < height_limit + 0.0001))
                return false;
            return scene_chains.contains(Vec2d(double(p.x()), double(p.y())));
        });
    }
    case BuildVolumeKind::Invalid:
        break;
    }
    // Without a classified bed there is nothing to test against, so any mesh counts as inside.
    return MeshPlacement::inside;
}

} // namespace Plyvex
