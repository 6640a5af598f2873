/*
 * Drops outline vertices that cannot affect the inside of a box, by comparing side codes of
 * neighbouring vertices in one pass. The polygon and region functions run that pass on one outline
 * at a time, collect the results in a flat list and remove the empty ones at the end.
 */
#include "engine/geometry/ops/BoxCropping.hpp"

#include <algorithm>

namespace Plyvex {
namespace {

// Bit per side the point lies beyond; 0 inside or on the border.
inline unsigned outcode(const Point& p, const BoundingBox& box) {
    // ANDing codes leaves the sides the points share: above-left (5) and above (4) share 4, while
    // left (1) and right (2) share none, as an edge between them may cross the box.
    return (p.x < box.min.x ? 1u : 0u) | (p.x > box.max.x ? 2u : 0u) | (p.y > box.max.y ? 4u : 0u) |
           (p.y < box.min.y ? 8u : 0u);
}

void drop_empty(Polygons& polygons) {
    polygons.erase(std::remove_if(polygons.begin(), polygons.end(),
                                  [](const Polygon& p) { return p.points.empty(); }),
                   polygons.end());
}

} // namespace

// Must not be called with out and outline as the same object, since out is cleared before outline
// is read. For a box from 0 to 10, the outline (-5,0), (-5,5), (-5,10), (5,5) loses only (-5,5),
// whose neighbours are also left of the box.
void crop_points_to_box(const Points& outline, const BoundingBox& box, Points& out,
                        bool keep_whole) {
    out.clear();
    const size_t n = outline.size();
    if (n < 3)
        return;
    // prev is the code of the last vertex kept (of the closing vertex while
    // none is), so a run of dropped vertices is judged against what stays.
    unsigned prev = outcode(outline[n - 1], box);
    unsigned cur = outcode(outline[0], box);
    for (size_t i = 0; i + 1 < n; ++i) {
        const unsigned next = outcode(outline[i + 1], box);
        if (cur == 0 || (next & cur & prev) == 0) {
            out.push_back(outline[i]);
            prev = cur;
        }
        cur = next;
    }
    // With nothing kept, prev is still the closing vertex's code, and the last test found it
    // beyond a side too, so it goes as well.
    if (out.empty())
        return;
    if (keep_whole) {
        out = outline;
        return;
    }
    // The last vertex is followed by the first one kept, which may not be outline[0].
    if (cur == 0 || (outcode(out.front(), box) & cur & prev) == 0)
        out.push_back(outline[n - 1]);
}

Polygons crop_polygons_to_box(const Polygons& polygons, const BoundingBox& box) {
    Polygons result;
    result.reserve(polygons.size());
    Points cropped;
    for (const Polygon& polygon : polygons) {
        crop_points_to_box(polygon.points, box, cropped, false);
        result.emplace_back(cropped);
    }
    drop_empty(result);
    return result;
}

namespace {

// Empty outlines are appended too; the callers drop them once all are collected.
void append_cropped(const ExPolygon& region, const BoundingBox& box, bool keep_whole,
                    Polygons& out) {
    Points cropped;
    crop_points_to_box(region.contour.points, box, cropped, keep_whole);
    out.emplace_back(cropped);
    for (const Polygon& hole : region.holes) {
        crop_points_to_box(hole.points, box, cropped, keep_whole);
        out.emplace_back(cropped);
    }
}

} // namespace

Polygons crop_expolygon_to_box(const ExPolygon& region, const BoundingBox& box, bool keep_whole) {
    Polygons result;
    result.reserve(1 + region.holes.size());
    append_cropped(region, box, keep_whole, result);
    drop_empty(result);
    return result;
}

Polygons crop_expolygons_to_box(const ExPolygons& regions, const BoundingBox& box,
                                bool keep_whole) {
    size_t count = 0;
    for (const ExPolygon& region : regions)
        count += 1 + region.holes.size();
    Polygons result;
    result.reserve(count);
    for (const ExPolygon& region : regions)
        append_cropped(region, box, keep_whole, result);
    drop_empty(result);
    return result;
}

} // namespace Plyvex
