/*
 * Turns a bridge area into polygons whose ends reach past the nearest anchors. Area and anchors
 * are rotated so that the bridge direction is vertical, and vertical scan lines one flow spacing
 * apart cut the area into sections, which sections_on stretches to the anchors and merges. The
 * main function links sections that overlap from one scan line to the next into strips, closes a
 * strip when no section continues it, and rotates the collected outlines back. Everything between
 * the two rotations uses rotated coordinates.
 */
#include "engine/print/AnchoredBridgeArea.hpp"

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/LineAabbIndex.hpp"
#include "engine/print/ObjectPassInputs.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Plyvex {

namespace {

// A stretch of a scan line the bridge covers: a below b.
struct Section {
    Point a, b;
};

// A polygon under construction, growing one scan line at a time.
struct TracedStrip {
    // Both chains run towards +x. An empty lower chain marks a strip that has been closed and is
    // waiting to be erased.
    Points lower, upper;
};

std::vector<Section> sections_on(const Line& scan, const LineAabbIndex<Line>& area_index,
                                 const LineAabbIndex<Line>& anchor_index, int32_t sw) {
    std::vector<Section> sections;
    const auto crossings = area_index.segment_crossings(scan);
    for (size_t k = 0; k + 1 < crossings.size(); ++k) {
        const Point& p = crossings[k].first;
        const Point& q = crossings[k + 1].first;
        // The sum is taken in 64 bits because two int32_t coordinates can overflow. Testing the
        // midpoint tells a covered stretch from a hole or a gap between two crossings.
        const Point m(int32_t((int64_t(p.x) + q.x) / 2), int32_t((int64_t(p.y) + q.y) / 2));
        if (!area_index.empty() && area_index.point_inside(m))
            sections.push_back({p, q});
    }
    if (sections.empty())
        return sections;

    const auto anchors = anchor_index.segment_crossings(scan);
    for (Section& s : sections) {
        const Point* below = nullptr;
        const Point* above = nullptr;
        for (const auto& [c, index] : anchors) {
            // The comparisons are strict, so an anchor crossing exactly at the section's end is
            // passed over. With a section from 100 to 500, crossings at 20, 60 and 560, and sw 40,
            // the section becomes 20 to 600. An end with no anchor beyond it stays where it is.
            if (c.y < s.a.y && (!below || c.y > below->y))
                below = &c;
            if (c.y > s.b.y && (!above || c.y < above->y))
                above = &c;
        }
        if (below) {
            s.a = *below;
            s.a.y -= sw;
        }
        if (above) {
            s.b = *above;
            s.b.y += sw;
        }
    }
    // A run of overlapping sections collapses into its last member.
    for (size_t k = 0; k + 1 < sections.size(); ++k) {
        Section& first = sections[k];
        Section& next = sections[k + 1];
        // Stretching can make neighbours meet. Sections 0 to 50 and 40 to 90 leave the second as 0
        // to 90 and the first with zero length, which the erase below removes. Touching ends count
        // as overlap.
        if (first.a.y <= next.b.y && next.a.y <= first.b.y) {
            if (first.a.y < next.a.y)
                next.a = first.a;
            if (first.b.y >= next.b.y)
                next.b = first.b;
            first.a = first.b;
        }
    }
    std::erase_if(sections, [](const Section& s) { return s.a == s.b; });
    // Bottom to top by lower end, then upper end: a strict order.
    std::sort(sections.begin(), sections.end(), [](const Section& l, const Section& r) {
        return l.a.y != r.a.y ? l.a.y < r.a.y : l.b.y < r.b.y;
    });
    return sections;
}

} // namespace

Polygons build_anchored_bridge_area(Polygons area, Lines anchors, const Flow& flow, double angle) {
    const int32_t sp = scaled_flow_length(flow.spacing());
    const int32_t sw = scaled_flow_length(flow.width());
    // sp is a divisor below, so a spacing that scales to zero must stop here.
    if (sp <= 0 || area.empty())
        return {};
    const int32_t half = sp / 2;

    // Adding this to the bridge angle gives a quarter turn, so bridging lines run along y.
    const double align = std::numbers::pi / 2 - angle;
    rotate_polygons(area, align);
    const double c = std::cos(align), s = std::sin(align);
    for (Line& l : anchors) {
        point_rotate_cos_sin(l.a, c, s);
        point_rotate_cos_sin(l.b, c, s);
    }

    const BoundingBox area_box = extents_of_polygons(area);
    // Has to be measured before the anchors are moved into their index.
    const BoundingBox anchor_box = extents_of_lines(anchors);
    const int64_t xmin = area_box.min.x, xmax = area_box.max.x;
    // Division rounded up: a width of 1000 with sp 450 gives 3 scan lines, at 225, 675 and 1125
    // from xmin. The last may fall beyond the area, where it finds no section and closes the open
    // strips.
    const int64_t scan_count = (xmax + sp - xmin - 1) / sp;

    const LineAabbIndex<Line> anchor_index(std::move(anchors));
    const LineAabbIndex<Line> area_index(polygons_to_lines(area));
    const double sq_gap = 36. * double(sp) * double(sp);
    auto step_to = [&](Points& chain, const Point& from, const Point& to) {
        const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
        // A jump of at least six spacings becomes a vertical step halfway between the scan lines
        // instead of a long slant. With sp 100, going from (0, 0) to (100, 1000) adds (50, 0) and
        // (50, 1000) first.
        if (dx * dx + dy * dy >= sq_gap) {
            chain.emplace_back(from.x + half, from.y);
            chain.emplace_back(to.x - half, to.y);
        }
        chain.push_back(to);
    };

    Polygons emitted;
    std::vector<TracedStrip> strips;
    auto close = [&](TracedStrip& strip) {
        // Copied by value because emplace_back may reallocate the chain and invalidate a reference
        // to its last point.
        const Point lo = strip.lower.back(), up = strip.upper.back();
        strip.lower.emplace_back(lo.x + half, lo.y);
        strip.upper.emplace_back(up.x + half, up.y);
        Polygon& p = emitted.emplace_back();
        p.points = std::move(strip.lower);
        // Lower chain forwards, then upper chain backwards, gives one closed counter-clockwise
        // outline.
        p.points.insert(p.points.end(), strip.upper.rbegin(), strip.upper.rend());
        strip.lower.clear();
        strip.upper.clear();
    };
    for (int64_t i = 0; i < scan_count; ++i) {
        const auto x = round_toward_zero((double(i) + 0.5) * sp + double(xmin));
        const Line scan({x, anchor_box.min.y - sp}, {x, anchor_box.max.y + sp});
        const std::vector<Section> sections = sections_on(scan, area_index, anchor_index, sw);
        std::vector<bool> used(sections.size(), false);
        for (TracedStrip& strip : strips) {
            const Point lo = strip.lower.back(), up = strip.upper.back();
            size_t first = 0;
            while (first < sections.size() && sections[first].b.y <= lo.y)
                ++first;
            size_t taken = sections.size();
            // Sections are sorted by lower end, so the search can stop at the first one that
            // starts above the strip.
            for (size_t k = first; k < sections.size() && sections[k].a.y <= up.y; ++k)
                if (!used[k]) {
                    taken = k;
                    break;
                }
            if (taken == sections.size()) {
                close(strip);
                continue;
            }
            step_to(strip.lower, lo, sections[taken].a);
            step_to(strip.upper, up, sections[taken].b);
            // One section continues at most one strip. When two strips run into the same section,
            // the earlier one takes it and the other closes unless it finds another.
            used[taken] = true;
        }
        // Erased only after the loop, since removing strips inside it would invalidate the
        // iteration.
        std::erase_if(strips, [](const TracedStrip& t) { return t.lower.empty(); });
        for (size_t k = 0; k < sections.size(); ++k)
            if (!used[k]) {
                // A section no strip took, such as the second branch of a split, starts a new
                // strip half a spacing before its scan line.
                const Section& sec = sections[k];
                strips.push_back({{Point(sec.a.x - half, sec.a.y), sec.a},
                                  {Point(sec.b.x - half, sec.b.y), sec.b}});
            }
    }
    for (TracedStrip& strip : strips) {
        Polygon& p = emitted.emplace_back();
        p.points = std::move(strip.lower);
        p.points.insert(p.points.end(), strip.upper.rbegin(), strip.upper.rend());
    }

    Polygons out = offset_polygons(emitted, 10.f);
    // Undoes the rotation made at the start, so the result is in the caller's coordinates.
    rotate_polygons(out, -align);
    return out;
}

} // namespace Plyvex
