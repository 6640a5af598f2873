#include "engine/geometry/ops/ManyRegionUnion.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/CellCover.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace Plyvex {
namespace {

// Fewer regions than this are united as they are.
constexpr size_t few_regions = 64;
// What the cover stands in for lies this far inside it, and its own outline
// this far inside the regions kept (scaled: 10 um, thousands of times any
// rounding of the sweep).
constexpr double margin = 10000;
// Outlines with more points than this lose the stretches deep inside the
// cover.
constexpr size_t cut_points = 32;
// Cells across the median inscribed disk of the convex regions: finer cells
// leave fewer regions to the union, each one more cell to cover and to ring.
constexpr double cells_across = 32;
// At most this many cells: larger ones where the regions spread wide.
constexpr int64_t most_cells = int64_t(1) << 20;

// Disks round the box's centre that bound a convex counter-clockwise outline
// from outside and from inside (inner radius 0 where the centre lies out).
struct OutlineDisks {
    double cx = 0, cy = 0;
    double outer = 0;
    double inner = 0;
};

// An outline's box, whether its signed area is positive and whether it turns
// only left (counter-clockwise and convex), with its disks where it does.
struct OutlineShape {
    BoundingBox box;
    bool positive = false;
    bool convex_ccw = false;
    OutlineDisks disks;
};

// The turns and the disks in one walk round an outline without holes, which
// stops at the first right turn: a branch circle needs no other. An outline
// turning only left with the centre strictly left of every side is positive;
// any other is summed up.
OutlineShape outline_shape(const Points& points, bool without_holes) {
    OutlineShape out;
    const size_t n = points.size();
    out.box.min = out.box.max = points.front();
    for (const Point& p : points) {
        out.box.min = Point(std::min(out.box.min.x, p.x), std::min(out.box.min.y, p.y));
        out.box.max = Point(std::max(out.box.max.x, p.x), std::max(out.box.max.y, p.y));
    }
    if (without_holes && n >= 3) {
        OutlineDisks& disks = out.disks;
        disks.cx = 0.5 * (double(out.box.min.x) + double(out.box.max.x));
        disks.cy = 0.5 * (double(out.box.min.y) + double(out.box.max.y));
        double outer = 0;
        double inner = std::numeric_limits<double>::max();
        bool left_turns = true;
        // The side into the first point, then each point's side out of it.
        int64_t in_x = int64_t(points[0].x) - points[n - 1].x;
        int64_t in_y = int64_t(points[0].y) - points[n - 1].y;
        const auto visit = [&](const Point& p, const Point& q) {
            const int64_t out_x = int64_t(q.x) - p.x;
            const int64_t out_y = int64_t(q.y) - p.y;
            left_turns = in_x * out_y - in_y * out_x >= 0;
            in_x = out_x;
            in_y = out_y;
            const double dx = double(p.x) - disks.cx;
            const double dy = double(p.y) - disks.cy;
            outer = std::max(outer, dx * dx + dy * dy);
            const auto ex = double(out_x);
            const auto ey = double(out_y);
            // Left of every side of a counter-clockwise outline: inside. A
            // side left of the centre has a length.
            const double left = ex * -dy - ey * -dx;
            inner = std::min(inner, left > 0 ? left * left / (ex * ex + ey * ey) : 0.);
        };
        for (size_t i = 0; i + 1 < n && left_turns; ++i)
            visit(points[i], points[i + 1]);
        if (left_turns)
            visit(points[n - 1], points[0]);
        if (left_turns) {
            out.convex_ccw = true;
            disks.outer = std::sqrt(outer);
            disks.inner = std::sqrt(inner);
            if (disks.inner > 0) {
                out.positive = true;
                return out;
            }
        }
    }
    double twice_area = 0;
    const Point* a = &points[n - 1];
    for (const Point& b : points) {
        twice_area += double(a->x) * double(b.y) - double(b.x) * double(a->y);
        a = &b;
    }
    out.positive = n >= 3 && twice_area * 0.5 > 0;
    return out;
}

// Branch circles of one radius are mostly copies of one outline moved by
// whole units. A copy's box moves with it, and its disks are the same
// doubles: every difference from the box's centre, a half unit at most off
// the lattice, is exact. The shape of the first outline of each kind that
// the walk proves convex stands for its copies; the others are walked.
class MovedCopies {
public:
    explicit MovedCopies(size_t regions) {
        size_t size = 16;
        while (size < 2 * regions)
            size *= 2;
        m_slots.assign(size, none);
    }

    OutlineShape shape(const ExPolygons& regions, size_t i) {
        const Points& points = regions[i].contour.points;
        const bool without_holes = regions[i].holes.empty();
        if (!without_holes || points.size() < 3)
            return outline_shape(points, without_holes);
        const size_t mask = m_slots.size() - 1;
        const uint64_t key = key_of(points);
        size_t slot = size_t(key) & mask;
        for (; m_slots[slot] != none; slot = (slot + 1) & mask) {
            const Kind& kind = m_kinds[m_slots[slot]];
            if (kind.key == key && moved_copy(regions[kind.region].contour.points, points))
                return moved(kind, regions[kind.region].contour.points.front(), points.front());
        }
        OutlineShape out = outline_shape(points, true);
        if (out.convex_ccw && out.disks.inner > 0) {
            m_slots[slot] = m_kinds.size();
            m_kinds.push_back(Kind{key, i, out});
        }
        return out;
    }

private:
    struct Kind {
        uint64_t key;
        size_t region;
        OutlineShape shape;
    };
    static constexpr size_t none = std::numeric_limits<size_t>::max();

    // The point count and three points' places from the first, mixed.
    static uint64_t key_of(const Points& points) {
        const size_t n = points.size();
        uint64_t key = n;
        for (const size_t k : {size_t(1), n / 2, n - 1}) {
            const auto dx = uint64_t(int64_t(points[k].x) - points[0].x);
            const auto dy = uint64_t(int64_t(points[k].y) - points[0].y);
            key = (key ^ dx) * 0x9e3779b97f4a7c15ull;
            key = (key ^ dy) * 0xbf58476d1ce4e5b9ull;
            key ^= key >> 29;
        }
        return key;
    }
    static bool moved_copy(const Points& a, const Points& b) {
        if (a.size() != b.size())
            return false;
        const int64_t dx = int64_t(b[0].x) - a[0].x;
        const int64_t dy = int64_t(b[0].y) - a[0].y;
        for (size_t k = 1; k < a.size(); ++k)
            if (int64_t(b[k].x) - a[k].x != dx || int64_t(b[k].y) - a[k].y != dy)
                return false;
        return true;
    }
    static OutlineShape moved(const Kind& kind, const Point& from, const Point& to) {
        OutlineShape out = kind.shape;
        const int64_t dx = int64_t(to.x) - from.x;
        const int64_t dy = int64_t(to.y) - from.y;
        const auto move = [&](Point& p) { p = Point(int32_t(p.x + dx), int32_t(p.y + dy)); };
        move(out.box.min);
        move(out.box.max);
        out.disks.cx = 0.5 * (double(out.box.min.x) + double(out.box.max.x));
        out.disks.cy = 0.5 * (double(out.box.min.y) + double(out.box.max.y));
        return out;
    }

    std::vector<size_t> m_slots;
    std::vector<Kind> m_kinds;
};

// A unit more each way covers the doubles' rounding.
int32_t grown_reach(double by) {
    return int32_t(std::ceil(by)) + 1;
}

BoundingBox grown_box(const BoundingBox& box, double by) {
    const int32_t d = grown_reach(by);
    BoundingBox out = box;
    out.min -= Point(d, d);
    out.max += Point(d, d);
    return out;
}

// The convex region kept without the stretches of its outline that lie deep
// inside the cover, each cut off along the chord between its ends: the box
// of such a stretch's points, which holds its cap, the cover holds with the
// margin to spare. Most of a kept circle lies under its neighbours, and the
// union's crossings follow the points it is given. False where nothing is
// cut off. A stretch's grown box reaches the cells its points' grown boxes
// reach, so each point is placed on the raster once (`cells`, scratch).
bool cut_covered_caps(const ExPolygon& region, const CellCover& cover,
                      std::vector<CellCover::Cells>& cells, ExPolygon& out) {
    const Points& points = region.contour.points;
    const size_t n = points.size();
    const int32_t reach = grown_reach(margin);
    cells.resize(n);
    for (size_t i = 0; i < n; ++i)
        cells[i] = cover.cells_round(points[i], reach);
    size_t start = n;
    for (size_t i = 0; i < n && start == n; ++i)
        if (!cover.cells_covered(cells[i]))
            start = i;
    if (start == n)
        return false;
    std::vector<uint8_t> cut(n, 0);
    bool any = false;
    // The place of the k-th point from the start (k < n).
    const auto place = [&](size_t k) { return start + k < n ? start + k : start + k - n; };
    // From a point the cover does not hold round to it, stretch by stretch,
    // each as long as the cover holds its box.
    for (size_t k = 1; k < n;) {
        CellCover::Cells box = cells[place(k)];
        if (!cover.cells_covered(box)) {
            ++k;
            continue;
        }
        size_t length = 1;
        while (k + length < n) {
            const CellCover::Cells& next = cells[place(k + length)];
            const CellCover::Cells longer{std::min(box.c0, next.c0), std::max(box.c1, next.c1),
                                          std::min(box.r0, next.r0), std::max(box.r1, next.r1)};
            if (!cover.cells_covered(longer))
                break;
            box = longer;
            ++length;
        }
        if (length >= 3) {
            for (size_t j = 1; j + 1 < length; ++j)
                cut[place(k + j)] = 1;
            any = true;
        }
        k += length;
    }
    if (!any)
        return false;
    out = ExPolygon();
    out.contour.points.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (!cut[i])
            out.contour.points.push_back(points[i]);
    return true;
}

} // namespace

ExPolygons clip_union_many(const ExPolygons& regions) {
    if (regions.size() < few_regions)
        return clip_union_expolygons(regions);

    std::vector<BoundingBox> boxes(regions.size());
    std::vector<uint8_t> convex(regions.size(), 0);
    std::vector<OutlineDisks> disks(regions.size());
    std::vector<double> radii;
    BoundingBox all;
    bool any = false;
    MovedCopies copies(regions.size());
    for (size_t i = 0; i < regions.size(); ++i) {
        const Points& points = regions[i].contour.points;
        if (points.empty())
            continue;
        const OutlineShape shape = copies.shape(regions, i);
        // Outlines turning the other way would take area away under the
        // positive fill: then leaving one out is no longer safe.
        if (!shape.positive)
            return clip_union_expolygons(regions);
        boxes[i] = shape.box;
        if (!any)
            all = boxes[i];
        any = true;
        all.min = Point(std::min(all.min.x, boxes[i].min.x), std::min(all.min.y, boxes[i].min.y));
        all.max = Point(std::max(all.max.x, boxes[i].max.x), std::max(all.max.y, boxes[i].max.y));
        convex[i] = shape.convex_ccw;
        if (convex[i]) {
            disks[i] = shape.disks;
            if (disks[i].inner > 2 * margin)
                radii.push_back(disks[i].inner);
        }
    }
    if (radii.empty())
        return clip_union_expolygons(regions);
    std::nth_element(radii.begin(), radii.begin() + ptrdiff_t(radii.size() / 2), radii.end());
    auto cell = std::max<int64_t>(int64_t(2 * radii[radii.size() / 2] / cells_across), 1000);
    const double width = double(all.max.x) - double(all.min.x) + 1;
    const double height = double(all.max.y) - double(all.min.y) + 1;
    while ((width / double(cell) + 1) * (height / double(cell) + 1) > double(most_cells))
        cell *= 2;

    // The cells inside some region with the margin to spare: what they cover
    // lies in the union, and their outline lies that far inside a region.
    CellCover cover(all, cell);
    for (size_t i = 0; i < regions.size(); ++i)
        if (convex[i])
            cover.cover_disk(disks[i].cx, disks[i].cy, disks[i].inner - margin - 2);
    cover.finish();

    // A region the cover holds with the margin to spare adds nothing to the
    // union's outline, nor does the cover, whose outline lies inside the
    // regions kept: every cell beside an open one lies inside a region whose
    // disk reaches the open cell, which is kept, and its caps cut off keep
    // clear of open cells too.
    ExPolygons kept;
    kept.reserve(regions.size());
    bool stood_in = false;
    ExPolygon cut;
    std::vector<CellCover::Cells> cells;
    for (size_t i = 0; i < regions.size(); ++i) {
        const ExPolygon& region = regions[i];
        if (region.contour.points.empty())
            continue;
        const bool held =
            convex[i] ? cover.disk_covered(disks[i].cx, disks[i].cy, disks[i].outer + margin + 2)
                      : cover.box_covered(grown_box(boxes[i], margin));
        if (held) {
            stood_in = true;
        } else if (convex[i] && region.contour.points.size() > cut_points &&
                   cut_covered_caps(region, cover, cells, cut)) {
            kept.push_back(std::move(cut));
            stood_in = true;
        } else {
            kept.push_back(region);
        }
    }
    if (!stood_in)
        return clip_union_expolygons(regions);
    for (Polygon& ring : cover.outline())
        kept.emplace_back(std::move(ring));
    return clip_union_expolygons(kept);
}

} // namespace Plyvex
