// Filling support regions.

#include "engine/support/layered/SupportFills.hpp"

#include "engine/fill/Fill.hpp"
#include "engine/fill/PolylinePaths.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/SurfaceType.hpp"
#include "engine/support/layered/SupportFillCache.hpp"
#include "engine/support/layered/SupportGenParams.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace Plyvex {

InfillParams support_infill_params(float density) {
    // Fields not set here keep their defaults. The fill cache compares params field by field, so
    // two regions filled at the same density through here agree in them.
    InfillParams params;
    params.density = density;
    params.anchor_length = 1000.f;
    params.anchor_length_max = 1000.f;
    params.resolution = 0.0125;
    return params;
}

void fill_support_region(ExtrusionEntitiesPtr& out, ExPolygon region, Fill& filler,
                         const InfillParams& params, ExtrusionRole role, const Flow& flow,
                         SupportFillCache* cache) {
    Polylines lines;
    try {
        // Both branches move the region out, so it must not be read after this call, not even in
        // the handler.
        lines =
            cache != nullptr
                ? cache->generate(filler, std::move(region), params)
                : filler.generate_paths(Surface(SurfaceType::Internal, std::move(region)), params);
    } catch (const InfillFailedException&) {
        // This region only gets no support lines.
        lines.clear();
    }
    // Width and height come from the flow, not from the filler, whose spacing a solid fill may
    // have changed during the call.
    append_polylines_as_paths(out, std::move(lines), role, flow.mm3_per_mm(), flow.width(),
                              flow.height(), true);
}

void fill_support_regions(ExtrusionEntitiesPtr& out, ExPolygons regions, Fill& filler,
                          float density, ExtrusionRole role, const Flow& flow,
                          SupportFillCache* cache) {
    const InfillParams params = support_infill_params(density);
    for (ExPolygon& region : regions)
        fill_support_region(out, std::move(region), filler, params, role, flow, cache);
}

void fill_support_regions_with_sheath(ExtrusionEntitiesPtr& out, const Polygons& polygons,
                                      Fill& filler, float density, ExtrusionRole role,
                                      const Flow& flow, bool sheath, bool keep_order,
                                      bool reverse_holes, SupportFillCache* cache) {
    if (polygons.empty())
        return;
    // Growing by 100 and shrinking by 100 closes gaps narrower than 200 units and puts the outline
    // back where it was. A larger `d2` also moves the outline inwards by the excess.
    const auto closed = [&](float d2) {
        return cache != nullptr ? cache->outlines().grow_then_shrink(polygons, 100.f, d2)
                                : grow_then_shrink_expolygons(polygons, 100.f, d2);
    };
    if (!sheath) {
        fill_support_regions(out, closed(100.f), filler, density, role, flow, cache);
        return;
    }
    // Millimetres to scaled units of 1e-6 mm, the fraction cut off: a width of 0.4 mm gives about
    // 400000.
    const auto width = float(int64_t(double(flow.width()) / 1e-6));
    const auto spacing = float(int64_t(double(flow.spacing()) / 1e-6));
    const double clip = 0.15 * double(spacing);
    const InfillParams params = support_infill_params(density);
    const double mm3_per_mm = flow.mm3_per_mm();
    // The net inset is half a width, so the loop drawn on the island's outline has its outer edge
    // on the border of the support area.
    for (const ExPolygon& island : closed(0.5f * width + 100.f)) {
        // Owned here until it is handed on, so a failing filler leaks nothing.
        std::unique_ptr<ExtrusionEntityCollection> collection;
        if (keep_order) {
            collection = std::make_unique<ExtrusionEntityCollection>();
            collection->no_sort = true;
        }
        // Loops and fill go to the same list, the loops first. With a collection, `no_sort` then
        // keeps the sheath ahead of its fill.
        ExtrusionEntitiesPtr& target = collection != nullptr ? collection->entities : out;
        const auto add_loop = [&](const Polygon& outline, bool reverse) {
            Polyline loop(outline.points);
            if (reverse)
                std::reverse(loop.points.begin(), loop.points.end());
            // The ring does not repeat its first point. Without closing it here, the edge from the
            // last point back to the first would be missing and the clip would come off the wrong
            // edge.
            if (!loop.points.empty())
                loop.points.push_back(loop.points.front());
            loop.shorten_end(clip);
            // A ring no longer than the clip has nothing left to extrude.
            if (loop.points.size() < 2)
                return;
            // Sheath loops have the role Support whatever `role` is; that one applies to the fill
            // lines only.
            auto* path = new ExtrusionPath(ExtrusionRole::Support);
            path->polyline = std::move(loop);
            path->mm3_per_mm = mm3_per_mm;
            path->width = flow.width();
            path->height = flow.height();
            target.push_back(path);
        };
        add_loop(island.contour, false);
        for (const Polygon& hole : island.holes)
            add_loop(hole, reverse_holes);
        // Measured from the loop's centre line. An island narrower than 0.8 spacing leaves no
        // inner region and gets its loops alone; one with a narrow neck may split into several
        // regions, each filled separately.
        for (ExPolygon& inner : offset_to_expolygons(island, -0.4f * spacing))
            fill_support_region(target, std::move(inner), filler, params, role, flow, cache);
        // Ownership passes to `out` only here. An empty collection stays with the unique_ptr and
        // is destroyed, so `out` gets no empty entries.
        if (collection != nullptr && !collection->entities.empty())
            out.push_back(collection.release());
    }
}

// The clipping carries no tags, so they are recovered by exact coordinates: points are noted
// before the difference and looked up after it.
std::vector<IndexedOutline> shrink_with_contour_index(const ExPolygon& region, float distance) {
    const Polygons contour = offset_polygons(region.contour, -distance, JoinType::Miter, 1.2);
    if (contour.empty())
        return {};
    // Where each point came from; points the difference makes anew are not
    // in it and get -1.
    std::map<std::pair<int32_t, int32_t>, int32_t> origin;
    // `emplace` keeps the first entry for a coordinate. The contour is entered first, so it wins
    // over a hole sharing the point, and a lower hole wins over a higher one.
    for (const Polygon& p : contour)
        for (const Point& q : p.points)
            origin.emplace(std::make_pair(q.x, q.y), 0);
    Polygons holes;
    for (size_t k = 0; k < region.holes.size(); ++k) {
        Polygon hole = region.holes[k];
        // Grown as an area of its own, whatever its orientation.
        if (!hole.has_counter_clockwise_orientation())
            std::reverse(hole.points.begin(), hole.points.end());
        for (Polygon& grown : offset_polygons(hole, distance, JoinType::Miter, 1.2)) {
            for (const Point& q : grown.points)
                origin.emplace(std::make_pair(q.x, q.y), int32_t(k + 1));
            holes.push_back(std::move(grown));
        }
    }
    const Polygons result = holes.empty() ? contour : clip_diff(contour, holes);
    std::vector<IndexedOutline> out;
    for (const Polygon& p : result) {
        IndexedOutline path;
        path.reserve(p.points.size());
        for (const Point& q : p.points) {
            const auto it = origin.find(std::make_pair(q.x, q.y));
            // Where a grown hole crosses the shrunk contour, the crossing is a new point and gets
            // -1, while its neighbours keep 0 or their hole's number.
            path.push_back({q, it == origin.end() ? -1 : it->second});
        }
        out.push_back(std::move(path));
    }
    return out;
}

namespace {

// Shoelace sum, positive for a counter-clockwise path. The products are taken in double because
// they would overflow 32-bit coordinates.
double indexed_outline_area(const IndexedOutline& path) {
    double area = 0;
    for (size_t i = 0, n = path.size(); i < n; ++i) {
        const Point& a = path[i].point;
        const Point& b = path[(i + 1) % n].point;
        area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    return 0.5 * area;
}

// Appends to `loop` an anchor from its seam (last point) onto the shrunk
// outline of contour k, at most `anchor_length` long.
void append_tree_anchor(Polyline& loop, const std::vector<IndexedOutline>& candidates, int32_t k,
                        double width, double anchor_length) {
    // A copy, since the points appended below may reallocate the list. The loop must not be empty.
    const Point seam = loop.points.back();
    const IndexedOutline* best_path = nullptr;
    size_t best_j = 0;
    double best_t = 0, best_d2 = std::numeric_limits<double>::max();
    for (const IndexedOutline& path : candidates)
        for (size_t j = 0, n = path.size(); j < n; ++j) {
            const IndexedOutlinePoint& a = path[j];
            const IndexedOutlinePoint& b = path[(j + 1) % n];
            if (a.index != k && b.index != k)
                continue;
            const double vx = double(b.point.x) - a.point.x, vy = double(b.point.y) - a.point.y;
            const double l2 = vx * vx + vy * vy;
            // Position of the point nearest the seam along the segment, 0 at `a` and 1 at `b`. A
            // segment of no length would divide by zero and takes `a`.
            const double t = l2 == 0 ? 0.
                                     : std::clamp(((double(seam.x) - a.point.x) * vx +
                                                   (double(seam.y) - a.point.y) * vy) /
                                                      l2,
                                                  0., 1.);
            // An end tagged with another outline is no landing place. With `a` tagged -1 and `b`
            // tagged k, t = 0 is refused and t = 0.5 accepted.
            if (!((a.index == k || t > 1e-4) && (b.index == k || t < 0.9999)))
                continue;
            const double fx = a.point.x + t * vx - seam.x, fy = a.point.y + t * vy - seam.y;
            const double d2 = fx * fx + fy * fy;
            if (d2 < best_d2) {
                best_d2 = d2;
                best_path = &path;
                best_j = j;
                best_t = t;
            }
        }
    // The outline must be nearer than three widths, compared squared: 1.2 mm for a width of 0.4
    // mm. Otherwise the loop stays without an anchor.
    if (best_path == nullptr || !(best_d2 < 9. * width * width))
        return;
    const IndexedOutline& path = *best_path;
    const size_t n = path.size();
    const Point& a = path[best_j].point;
    const Point& b = path[(best_j + 1) % n].point;
    const double vx = double(b.x) - a.x, vy = double(b.y) - a.y;
    const double fx = a.x + best_t * vx, fy = a.y + best_t * vy;
    loop.points.emplace_back(int32_t(fx), int32_t(fy));
    // The link from the seam to the outline counts towards the anchor's length.
    double remaining = anchor_length - std::sqrt(best_d2);
    const double l = std::sqrt(vx * vx + vy * vy);
    if (remaining < (1. - best_t) * l) {
        loop.points.emplace_back(int32_t(fx + vx * remaining / l),
                                 int32_t(fy + vy * remaining / l));
        return;
    }
    loop.points.push_back(b);
    remaining -= (1. - best_t) * l;
    // Follows the outline until the length is used up, a point not tagged k is reached, or the
    // walk is back at its first segment. The segment leading to a foreign point is still drawn,
    // and the walk ends there.
    for (size_t cur = (best_j + 1) % n; path[cur].index == k && remaining > 0 && cur != best_j;) {
        const size_t next = (cur + 1) % n;
        const Point& p = path[cur].point;
        const Point& q = path[next].point;
        const double ux = double(q.x) - p.x, uy = double(q.y) - p.y;
        const double len = std::sqrt(ux * ux + uy * uy);
        // `remaining` is above 0 here, so a segment of no length fails this test and is never
        // divided by.
        if (remaining <= len) {
            loop.points.emplace_back(int32_t(p.x + ux * remaining / len),
                                     int32_t(p.y + uy * remaining / len));
            break;
        }
        loop.points.push_back(q);
        remaining -= len;
        cur = next;
    }
}

} // namespace

void tree_base_toolpaths(ExtrusionEntitiesPtr& out, const Polygons& polygons, const Flow& flow,
                         const SupportGenParams& params) {
    const auto width = float(int64_t(double(flow.width()) / 1e-6));
    const auto spacing = float(int64_t(double(flow.spacing()) / 1e-6));
    const double clip = 0.15 * double(spacing);
    const double anchor_length = 6. * double(spacing);
    const double mm3_per_mm = flow.mm3_per_mm();
    const auto closed_loop = [&](const Polygon& outline, bool reverse) {
        Polyline loop(outline.points);
        if (reverse)
            std::reverse(loop.points.begin(), loop.points.end());
        if (!loop.points.empty())
            loop.points.push_back(loop.points.front());
        loop.shorten_end(clip);
        return loop;
    };
    for (ExPolygon island : grow_then_shrink_expolygons(polygons, 100.f, 0.5f * width + 100.f)) {
        std::unique_ptr<ExtrusionEntityCollection> collection;
        // An area setting of 0 or less turns the second wall off.
        if (params.double_wall_branch_area > 0 &&
            island.net_area() > params.double_wall_branch_area) {
            collection = std::make_unique<ExtrusionEntityCollection>();
            collection->no_sort = true;
            // Net inset of one width, the distance between the two walls. Shrinking by 1.5 widths
            // first removes whatever is narrower than three widths.
            ExPolygons inner = offset_twice_expolygons({island}, -1.5f * width, 0.5f * width);
            // If the inset vanishes or splits, the island is kept as it is and gets a single
            // anchored loop.
            if (inner.size() == 1) {
                Polylines sheath;
                sheath.push_back(closed_loop(island.contour, false));
                for (const Polygon& hole : island.holes)
                    sheath.push_back(closed_loop(hole, true));
                std::erase_if(sheath, [](const Polyline& p) { return p.points.size() < 2; });
                append_polylines_as_paths(collection->entities, std::move(sheath),
                                          ExtrusionRole::Support, mm3_per_mm, flow.width(),
                                          flow.height(), false);
                // From here on the island is the inner wall, so the anchors go on the inner loops
                // and the sheath has none.
                island = std::move(inner.front());
            }
        }
        std::vector<IndexedOutline> candidates = shrink_with_contour_index(island, width);
        // All candidates are turned clockwise like the loops below, so an anchor runs on in its
        // loop's direction past the seam.
        for (IndexedOutline& path : candidates)
            if (indexed_outline_area(path) > 0)
                std::reverse(path.begin(), path.end());
        Polylines loops;
        // `k` follows the tags of shrink_with_contour_index: 0 is the contour, k is hole k - 1.
        for (size_t k = 0; k <= island.holes.size(); ++k) {
            // Clockwise: the contour reversed, holes as they are.
            Polyline loop = closed_loop(k == 0 ? island.contour : island.holes[k - 1], k == 0);
            // Must come before the anchor, which reads the loop's last point.
            if (loop.points.size() < 2)
                continue;
            append_tree_anchor(loop, candidates, int32_t(k), double(width), anchor_length);
            // The anchor was appended at the end; reversed, the path starts at the anchor's inner
            // tip, runs out to the seam and then goes round the loop.
            std::reverse(loop.points.begin(), loop.points.end());
            loops.push_back(std::move(loop));
        }
        ExtrusionEntitiesPtr& target = collection != nullptr ? collection->entities : out;
        append_polylines_as_paths(target, std::move(loops), ExtrusionRole::Support, mm3_per_mm,
                                  flow.width(), flow.height(), false);
        if (collection != nullptr) {
            // The sheath was added first. Reversing puts the anchored inner loops ahead of it, and
            // `no_sort` keeps that order.
            std::reverse(collection->entities.begin(), collection->entities.end());
            if (!collection->entities.empty())
                out.push_back(collection.release());
        }
    }
}

} // namespace Plyvex
