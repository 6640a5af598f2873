/*
 * Finds the parts of a solid group whose fill lines would come out short, by drawing trial lines
 * and seeing what they cover. Each area is rotated so the trial lines stand vertical, its broad
 * parts are cut into scanline segments, runs of short segments are deleted, and the survivors are
 * joined into strips. The strips from all areas, rotated back and merged, form the wide area, and
 * what remains of the group is narrow unless it is a sliver touching that wide area. Deleted
 * segments stay in place as markers until the strips are built, so these steps must keep their
 * order.
 */
#include "engine/fill/NarrowSolidFill.hpp"

#include "engine/fill/FillGroups.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/ops/ShrinkSurvival.hpp"
#include "engine/print/LineAabbIndex.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

namespace Plyvex {

namespace {

// Lines shorter than this are narrow.
constexpr int64_t short_length = 4000000;

// A vertical piece of a scanline inside the area: a below b.
struct ScanSegment {
    Point a;
    Point b;
    // A deleted segment has b collapsed onto a. No live one looks like that, because scan keeps
    // only pieces longer than one spacing.
    bool deleted() const { return a == b; }
    int64_t length() const { return int64_t(b.y) - a.y; }
    // Compares y only, with closed ranges, so 0..10 and 10..20 overlap.
    bool overlaps(const ScanSegment& o) const { return a.y <= o.b.y && o.a.y <= b.y; }
};
using Scanline = std::vector<ScanSegment>;

bool is_line_pattern(InfillPattern p) {
    return p == ipZigZag || p == ipMonotonic || p == ipMonotonicLine || p == ipAlignedRectilinear;
}

// The contour must stay first: the early shrink test in split_narrow_solid_fill reads it with
// front().
Polygons polygons_of(const ExPolygon& area) {
    Polygons out;
    out.reserve(area.holes.size() + 1);
    out.push_back(area.contour);
    out.insert(out.end(), area.holes.begin(), area.holes.end());
    return out;
}

// The pieces of every scanline inside the line polygons, longer than one spacing.
std::vector<Scanline> scan(const Polygons& line_polygons, const BoundingBox& box, int32_t spacing) {
    Lines edges;
    for (const Polygon& p : line_polygons)
        for (size_t i = 0; i < p.points.size(); ++i)
            edges.emplace_back(p.points[i], p.points[(i + 1) % p.points.size()]);
    const LineAabbIndex<Line> index(std::move(edges));
    // Rounds up, with the first scanline on the left edge of the box: a width of 1000 at spacing
    // 400 gives 3 lines, at offsets 0, 400 and 800.
    const int64_t count = (int64_t(box.max.x) + spacing - box.min.x - 1) / spacing;
    std::vector<Scanline> scanlines(size_t(std::max<int64_t>(count, 0)));
    if (index.empty())
        return scanlines;
    for (int64_t n = 0; n < count; ++n) {
        const auto x = int32_t(n * spacing + box.min.x);
        const auto crossings = index.segment_crossings(Line({x, box.min.y}, {x, box.max.y}));
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            const Point& p = crossings[k].first;
            const Point& q = crossings[k + 1].first;
            // The midpoint decides whether a gap between neighbouring crossings is inside. Pairing
            // crossings as enter and leave would slip out of step where a scanline only touches a
            // vertex.
            const Point mid(int32_t((int64_t(p.x) + q.x) / 2), int32_t((int64_t(p.y) + q.y) / 2));
            if (!index.point_inside(mid) || std::abs(int64_t(q.y) - p.y) <= spacing)
                continue;
            scanlines[size_t(n)].push_back(p.y <= q.y ? ScanSegment{p, q} : ScanSegment{q, p});
        }
    }
    return scanlines;
}

// Deletes the runs of short segments from scanline to scanline, with the few
// long segments a run may pass through.
void delete_narrow_runs(std::vector<Scanline>& scanlines) {
    using Id = std::pair<size_t, size_t>;
    // An entry is seen twice: first to push its children, then, once they are finished, to decide
    // whether it leaves the group. long_count is the number of long segments on the path that
    // reached it.
    struct Entry {
        Id id;
        int64_t long_count;
        bool visited = false;
        std::vector<Id> children;
    };
    const auto seg = [&](const Id& id) -> ScanSegment& { return scanlines[id.first][id.second]; };
    for (size_t k = 0; k < scanlines.size(); ++k) {
        for (size_t m = 0; m < scanlines[k].size(); ++m) {
            if (scanlines[k][m].deleted() || scanlines[k][m].length() >= short_length)
                continue;
            std::set<Id> group{{k, m}};
            // Each segment is expanded once per search: segments reached from
            // several parents would otherwise be walked once per path, which
            // grows exponentially over alternating scanlines.
            std::set<Id> pushed{{k, m}};
            std::vector<Entry> stack{{{k, m}, 0, false, {}}};
            // Records whether the run's first segment borders a surviving segment on the scanline
            // before, which can save a short run.
            bool touch = false;
            if (k > 0)
                for (const ScanSegment& t : scanlines[k - 1])
                    touch |= !t.deleted() && t.overlaps(scanlines[k][m]);
            while (!stack.empty()) {
                // An index, not a reference, since pushing children may reallocate the stack.
                const size_t top = stack.size() - 1;
                if (!stack[top].visited) {
                    stack[top].visited = true;
                    const Id id = stack[top].id;
                    const ScanSegment& s = seg(id);
                    // A long segment is entered only from one no longer than short_length, and
                    // only while the path holds at most one long segment, so a run can't spread
                    // through a broad region.
                    const bool allowance = s.length() <= short_length && stack[top].long_count <= 1;
                    if (id.first + 1 >= scanlines.size())
                        continue;
                    const Scanline& next = scanlines[id.first + 1];
                    for (size_t t = 0; t < next.size(); ++t) {
                        if (next[t].deleted() || !next[t].overlaps(s))
                            continue;
                        const bool is_short = next[t].length() < short_length;
                        if (!is_short && !allowance)
                            continue;
                        const Id child{id.first + 1, t};
                        stack[top].children.push_back(child);
                        group.insert(child);
                        if (pushed.insert(child).second)
                            stack.push_back(
                                {child, stack[top].long_count + (is_short ? 0 : 1), false, {}});
                    }
                } else {
                    const Entry& e = stack[top];
                    // A long segment at the end of a run drops out of the group and survives.
                    // Short ones follow it, from the end back, if at most 5 are left and the run
                    // borders something. Three short segments followed by a long one are all kept;
                    // six are deleted, as are three that stand alone.
                    const bool candidate = seg(e.id).length() >= short_length ||
                                           (int64_t(group.size()) - e.long_count <= 5 &&
                                            (!e.children.empty() || touch));
                    if (candidate) {
                        const bool children_in =
                            std::any_of(e.children.begin(), e.children.end(),
                                        [&](const Id& c) { return group.count(c) > 0; });
                        if (!children_in)
                            group.erase(e.id);
                    }
                    stack.pop_back();
                }
            }
            // Collapsing instead of erasing keeps the indices in every Id valid for later
            // searches.
            for (const Id& id : group)
                seg(id).b = seg(id).a;
        }
    }
}

// Polygons of the strips the kept segments form from scanline to scanline.
void build_strips(std::vector<Scanline>& scanlines, int32_t spacing, Polygons& out) {
    const int32_t half = spacing / 2;
    const auto grow = int32_t(std::round(spacing * 0.5));
    // This is (2 * spacing) squared, to compare with squared distances. At spacing 400 it is
    // 640000, so between scanlines 400 apart an end must shift by about 693 in y to count as a
    // jump.
    const double jump = 4. * double(spacing) * spacing;
    struct Strip {
        Points lower, upper;
    };
    // The lower chain runs forward and the upper one backward, which closes the outline without
    // crossing itself.
    const auto emit = [&out](Strip& s) {
        Polygon p(std::move(s.lower));
        p.points.insert(p.points.end(), s.upper.rbegin(), s.upper.rend());
        out.push_back(std::move(p));
    };
    std::vector<Strip> open;
    for (Scanline& line : scanlines) {
        std::erase_if(line, [](const ScanSegment& s) { return s.deleted(); });
        std::sort(line.begin(), line.end(),
                  [](const ScanSegment& a, const ScanSegment& b) { return a.a.y < b.a.y; });
        for (ScanSegment& s : line) {
            // Gives back the half line width at each end. All segments grow equally, so the order
            // by a.y and by b.y that both binary searches need is kept.
            s.a.y -= grow;
            s.b.y += grow;
        }
        std::vector<bool> used(line.size(), false);
        std::vector<Strip> still_open;
        for (Strip& strip : open) {
            const Point lower = strip.lower.back();
            const Point upper = strip.upper.back();
            // Candidates end above the lower chain and start below the upper one.
            const auto first =
                std::upper_bound(line.begin(), line.end(), lower.y,
                                 [](int32_t y, const ScanSegment& s) { return y < s.b.y; });
            const auto last =
                std::upper_bound(line.begin(), line.end(), upper.y,
                                 [](int32_t y, const ScanSegment& s) { return y < s.a.y; });
            auto it = first;
            // A segment continues one strip only. Where a hole splits a line in two, the strip
            // takes the first free piece and the other opens a new strip.
            while (it < last && used[size_t(it - line.begin())])
                ++it;
            if (it < last) {
                const ScanSegment& s = *it;
                for (auto [chain, end] :
                     {std::pair{&strip.lower, s.a}, std::pair{&strip.upper, s.b}}) {
                    // Must be a copy, because the emplace_back calls below may move the chain's
                    // storage.
                    const Point from = chain->back();
                    if (squared_distance(from, end) >= jump) {
                        // A jump becomes a step midway between the scanlines instead of a long
                        // slant.
                        chain->emplace_back(from.x + half, from.y);
                        chain->emplace_back(end.x - half, end.y);
                    }
                    chain->push_back(end);
                }
                used[size_t(it - line.begin())] = true;
                still_open.push_back(std::move(strip));
            } else {
                // Ends the strip half a spacing past its last line, as it began half a spacing
                // before its first.
                strip.lower.emplace_back(lower.x + half, lower.y);
                strip.upper.emplace_back(upper.x + half, upper.y);
                emit(strip);
            }
        }
        open = std::move(still_open);
        for (size_t k = 0; k < line.size(); ++k)
            if (!used[k])
                open.push_back({{{line[k].a.x - half, line[k].a.y}, line[k].a},
                                {{line[k].b.x - half, line[k].b.y}, line[k].b}});
    }
    for (Strip& strip : open)
        emit(strip);
}

} // namespace

void split_narrow_solid_fill(uint64_t layer_id, const FillGroup& group, ExPolygons& normal,
                             ExPolygons& narrow) {
    const InfillPattern pattern = group.params.pattern;
    if (!is_line_pattern(pattern))
        return;
    // Converts to integer units; a result of zero would make scan divide by zero.
    const auto spacing = int32_t(group.params.spacing / mm_per_unit);
    if (spacing <= 0)
        return;
    float direction = group.params.angle + float(std::numbers::pi / 2.);
    // Counting in steps of the surface's thickness makes the direction alternate per filled layer:
    // with a thickness of 2, layers 4 and 5 share one direction and layer 6 turns. The minimum of
    // 1 prevents division by zero.
    const uint64_t thickness_layers = std::max<uint64_t>(group.surface.thickness_layers, 1);
    if (pattern != ipAlignedRectilinear && (layer_id / thickness_layers) % 2 == 1)
        direction += float(std::numbers::pi / 2.);
    // With angle 0, an unturned layer gets theta = pi/2, a quarter turn, and a turned layer gets
    // 0, no rotation.
    const double theta = std::numbers::pi - double(direction);
    const double c = std::cos(theta), s = std::sin(theta);
    const double overlap = group.params.overlap / mm_per_unit;

    Polygons wide_strips;
    for (const ExPolygon& area : group.areas) {
        Polygons polygons = polygons_of(area);
        BoundingBox box;
        for (Polygon& p : polygons) {
            p.rotate_by(c, s);
            for (const Point& q : p.points)
                box.include(q);
        }
        // The opening below empties an area that a shrink by twice the
        // spacing surely empties: such an area has no wide part, so no strips.
        if (shrink_leaves_nothing(ExPolygon(polygons.front()), 2. * spacing))
            continue;
        // Grows back one spacing more than it shrank; the intersection below trims whatever passes
        // the area's edge.
        const Polygons opened = shrink_then_grow(polygons, float(2 * spacing), float(3 * spacing));
        const Polygons wide = clip_intersect(polygons, opened);
        // At spacing 400 and overlap 100 this moves the edge in by 100, to where the line ends
        // lie.
        const Polygons line_polygons = offset_polygons(wide, float(-(spacing / 2. - overlap)));
        std::vector<Scanline> scanlines = scan(line_polygons, box, spacing);
        delete_narrow_runs(scanlines);
        build_strips(scanlines, spacing, wide_strips);
    }
    // Negating the sine undoes the rotation, which is the same for every area.
    for (Polygon& p : wide_strips)
        p.rotate_by(c, -s);
    // Merges the strips and closes rounding gaps: at spacing 401 the half is 200, leaving one unit
    // between neighbouring strips.
    ExPolygons wide_area = offset_to_expolygons(wide_strips, 10.f);

    ExPolygons candidates = clip_diff_expolygons(group.areas, wide_area);
    ExPolygons kept;
    for (ExPolygon& piece : candidates) {
        if (!survives_shrink(piece, double(spacing / 2))) {
            const ExPolygons grown = offset_to_expolygons(piece, float(0.3 * spacing));
            // Must be recomputed for each piece, as wide_area gains slivers during the loop and a
            // later piece may touch one of them.
            const Polygons nearby =
                crop_expolygons_to_box(wide_area, extents_of_expolygons(grown), false);
            if (!clip_intersect(grown, nearby).empty()) {
                // Too thin to fill on its own, but touching the wide area.
                wide_area.push_back(std::move(piece));
                continue;
            }
        }
        kept.push_back(std::move(piece));
    }
    if (kept.empty())
        return;
    // The small growth makes normal overlap the narrow pieces by a tenth of a spacing along their
    // seam, while the intersection holds it inside the group.
    normal = clip_intersect_expolygons(group.areas,
                                       offset_to_expolygons(wide_area, float(0.1 * spacing)));
    narrow = std::move(kept);
}

} // namespace Plyvex
