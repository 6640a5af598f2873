/*
 * Combines, offsets and splits closed integer paths through the clipper, and converts point lists
 * to and from its coordinates. The operations hold no state and return new paths. Offsetting
 * unites its input first, while splitting runs a union of its own into a tree, because only the
 * tree tells which hole belongs to which outline. Errors the clipper throws pass through to the
 * caller.
 */
#include "facetweave/PolygonGroup.h"

#include <cmath>

#include "facetweave/ClipperCoordinate.h"
#include "scrivo/KVLog.h"

namespace facetweave {

// Areas are signed, so holes running opposite to their outlines are subtracted.
double PolygonGroup::areaSum(const ClipperLib::Paths& paths) {
    double sum = 0.0;
    for (const ClipperLib::Path& path : paths) {
        sum += ClipperLib::Area(path);
    }
    return sum;
}

// Counts the paths around p by the even-odd rule: inside an outline and its hole the count is 2,
// so the point is outside. A point on any path's border ends the count, and onBorder is the
// answer.
bool PolygonGroup::containsPoint(const ClipperLib::Paths& paths, const ClipperLib::IntPoint& p,
                                 bool onBorder) {
    int inside = 0;
    for (const ClipperLib::Path& path : paths) {
        const int r = ClipperLib::PointInPolygon(p, path);
        if (r == -1) {
            return onBorder;
        }
        inside += r;
    }
    return inside % 2 == 1;
}

// The non-zero rule merges overlapping outlines of the same direction into one, where the even-odd
// rule would cut out their overlap.
ClipperLib::Paths PolygonGroup::unite(const ClipperLib::Paths& paths) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths result;
    clipper.Execute(ClipperLib::ctUnion, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return result;
}

// A positive delta grows the shapes and a negative one shrinks them. Uniting first stops
// overlapping paths from being offset separately. A delta of zero returns the input as it is, not
// united.
ClipperLib::Paths PolygonGroup::offset(const ClipperLib::Paths& paths, std::int32_t delta,
                                       ClipperLib::JoinType join, double miterLimit) {
    if (delta == 0) {
        return paths;
    }
    ClipperLib::ClipperOffset offsetter(miterLimit, 10.0);
    offsetter.AddPaths(unite(paths), join, ClipperLib::etClosedPolygon);
    ClipperLib::Paths result;
    offsetter.Execute(result, delta);
    return result;
}

namespace {

// Tree levels alternate between outlines and holes. An outline and its direct holes make one part,
// while an island inside a hole starts a new part. The recursion runs before the push, so that
// island comes ahead of the part around it.
void collectParts(const ClipperLib::PolyNode& node, std::vector<Polygons>& parts) {
    for (const ClipperLib::PolyNode* outer : node.Childs) {
        Polygons part;
        part.add(outer->Contour);
        for (const ClipperLib::PolyNode* hole : outer->Childs) {
            part.add(hole->Contour);
            collectParts(*hole, parts);
        }
        parts.push_back(std::move(part));
    }
}

} // namespace

// The rule decides about nested outlines of the same direction: even-odd makes the inner one a
// hole, non-zero fills it.
std::vector<Polygons> PolygonGroup::splitIntoParts(const ClipperLib::Paths& paths, bool nonZero) {
    const ClipperLib::PolyFillType fill = nonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, fill, fill);
    std::vector<Polygons> parts;
    collectParts(tree, parts);
    return parts;
}

// Linear interpolation of y at x, rounded to nearest. x1 must differ from x0, as their difference
// is the divisor.
std::int64_t interpolateAt(std::int64_t x, std::int64_t x0, std::int64_t x1, std::int64_t y0,
                           std::int64_t y1) {
    // In 128 bits: the product passes 64 bits for coordinates beyond about
    // 3e9 (3,000 model units in the slicer's scale).
    using Wide = __int128;
    Wide t = (Wide(x) - x0) * (Wide(y1) - y0);
    const Wide h = (Wide(x1) - x0) / 2;
    // Half the divisor is added away from zero because the division truncates. Halfway from 0 to 5
    // over a span of 2, t is 5 and h is 1, so 6 / 2 gives 3; towards -5 it gives -3.
    t = t > 0 ? t + h : t - h;
    return static_cast<std::int64_t>(y0 + t / (Wide(x1) - x0));
}

// Drops z. An empty list still yields an empty path, so indices match between the two sides.
ClipperLib::Paths toThousandthPaths(const std::vector<std::vector<trimesh::vec3>>& lists) {
    ClipperLib::Paths paths(lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
        paths[i].reserve(lists[i].size());
        for (const trimesh::vec3& p : lists[i]) {
            paths[i].emplace_back(clampedCoordinate(p[0] * 1000.0f),
                                  clampedCoordinate(p[1] * 1000.0f));
        }
    }
    return paths;
}

// Goes back to model units and gives every point the same z, since the paths carry none.
std::vector<std::vector<trimesh::vec3>> fromThousandthPaths(const ClipperLib::Paths& paths,
                                                            float z) {
    std::vector<std::vector<trimesh::vec3>> lists(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        lists[i].reserve(paths[i].size());
        for (const ClipperLib::IntPoint& p : paths[i]) {
            lists[i].emplace_back(static_cast<float>(p.X) / 1000.0f,
                                  static_cast<float>(p.Y) / 1000.0f, z);
        }
    }
    return lists;
}

// The result holds exactly one path, empty if the step is refused. With a step of 0.5, a
// coordinate of 1.25 is 2.5 steps and lands on 3.
ClipperLib::Paths polygonToGridPath(const std::vector<trimesh::vec3>& points, double step) {
    ClipperLib::Paths paths(1);
    // Written as a negation so that NaN is refused as well.
    if (!(step > 0.0)) {
        scrivo::KVLog::Instance().warn("facetweave::polygonToGridPath : step {} is not positive.",
                                       step);
        return paths;
    }
    paths[0].reserve(points.size());
    for (const trimesh::vec3& p : points) {
        // std::round takes halves away from zero.
        paths[0].emplace_back(clampedCoordinate(std::round(double(p[0]) / step)),
                              clampedCoordinate(std::round(double(p[1]) / step)));
    }
    return paths;
}

} // namespace facetweave
