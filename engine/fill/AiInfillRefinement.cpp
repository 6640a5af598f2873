/*
 * Opens gaps in the lines of crossing infill where the region is deep enough. Straight pieces are
 * sorted into columns and rows of a lattice, a quadtree over a signed distance field marks the
 * lattice nodes lying deep inside, and the pieces crossing there receive cut positions. The
 * strokes are then rebuilt with those stretches left out. One entry point does all of this on
 * strokes of a single direction, using made-up rows; the other takes two real sweeps and returns
 * only the plan. Planning uses an upright frame and cutting the world frame, so a plan's elements
 * and world lists must match index by index.
 */
#include "engine/fill/AiInfillRefinement.hpp"

#include "engine/geometry/SegmentGrid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Plyvex {

namespace {

// Depth below which the cells of quadtree levels 1, 2 and 3 count as deep
// (level 0 is never tested).
constexpr std::array<float, 4> ai_depth_thresholds{-1000000.f, -1500000.f, -3000000.f, -5000000.f};
// The distance grid's cell: 10 mm.
constexpr int32_t ai_grid_cell = 10000000;
// Pieces whose ends lie this close across share a column or row.
constexpr int64_t ai_group_tolerance = 100;
// The grid variant's frame turns the default 45 degree sweeps upright.
constexpr double ai_grid_turn = 0.7853981633974483;

using AiKey = std::array<int32_t, 4>;

// Orders the ends by x, then y, so a segment has one key whichever way it is traced: (5,2) to
// (1,9) gives {1,9,5,2}.
AiKey ai_segment_key(const Point& a, const Point& b) {
    const bool swap = b.x < a.x || (b.x == a.x && b.y < a.y);
    const Point& p = swap ? b : a;
    const Point& q = swap ? a : b;
    return {p.x, p.y, q.x, q.y};
}

// Indices grow towards smaller x and y, and index 1 is column or row 0. With spacing 100 and the
// first column at x = 1000 the origin is 1100, so i = 3 gives 800, which is column 2.
Point ai_lattice_point(const AiInfillPlan& plan, int64_t i, int64_t j) {
    return Point(int32_t(plan.lattice_origin.x - i * plan.spacing),
                 int32_t(plan.lattice_origin.y - j * plan.spacing));
}

// Vertical pieces come first in the plan's elements, so the index alone tells the direction.
bool ai_is_vertical(const AiInfillPlan& plan, size_t e) {
    return e < plan.group_ends[0];
}

// Holds references only; the plan and the grid must outlive it.
struct AiDepthField {
    const AiInfillPlan& plan;
    const SegmentGrid& grid;
    float depth(int64_t i, int64_t j) const {
        return grid.signed_distance_bilinear(ai_lattice_point(plan, i, j));
    }
};

// size is 2 to the power of level, so halving one goes with lowering the other by one. Cells of
// size 1 have no inner node, which is why level 0 ends the recursion.
void mark_deep_cells(int64_t x, int64_t y, int64_t size, int32_t level, const AiDepthField& field,
                     AiInfillPlan& plan) {
    if (level < 1)
        return;
    const float threshold = ai_depth_thresholds[size_t(level)];
    if (field.depth(x, y) < threshold && field.depth(x, y + size) < threshold &&
        field.depth(x + size, y + size) < threshold && field.depth(x + size, y) < threshold) {
        // Only nodes strictly inside the cell are marked: 49 for size 8, one for size 2. Nodes on
        // the border between two deep cells therefore stay uncut and keep the lines joined there.
        for (int64_t i = x + 1; i < x + size; ++i)
            for (int64_t j = y + 1; j < y + size; ++j) {
                plan.deep_i.push_back(int32_t(i));
                plan.deep_j.push_back(int32_t(j));
            }
        // Stopping here keeps a node from being marked again by a smaller cell.
        return;
    }
    if (level > 1) {
        const int64_t h = size / 2;
        mark_deep_cells(x, y, h, level - 1, field, plan);
        mark_deep_cells(x + h, y, h, level - 1, field, plan);
        mark_deep_cells(x + h, y + h, h, level - 1, field, plan);
        mark_deep_cells(x, y + h, h, level - 1, field, plan);
    }
}

// The cell offset that puts cell corners on absolute multiples of cw.
int64_t ai_aligned_offset(int64_t offset, int64_t origin, int64_t s, int64_t cw) {
    // With s = 100, origin 1100, offset 0 and cw = 4, the rounded position is 11 and m is 3. The
    // offset becomes -3, then 1 because 3 is more than half a cell, and the corners fall on
    // multiples of 400.
    const int64_t m = ((s / 2 + offset * s + origin) / s) % cw;
    offset -= m;
    if (m > cw / 2)
        offset += cw;
    return offset;
}

// Maximal runs of consecutive values spanning more than two steps.
std::vector<std::pair<int32_t, int32_t>> ai_long_runs(const std::set<int32_t>& values) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t v : values) {
        // Relies on the set's ascending order: a value either extends the last run or starts a new
        // one.
        if (!runs.empty() && runs.back().second + 1 == v)
            runs.back().second = v;
        else
            runs.emplace_back(v, v);
    }
    // Runs of one or two values are dropped: {1, 2, 3, 7, 8} leaves only the run from 1 to 3.
    std::erase_if(runs, [](const auto& run) { return run.second - run.first <= 1; });
    return runs;
}

} // namespace

// Expects vertical pieces to run downwards with the largest x first, and horizontal ones to run to
// the right with the largest y first. Pieces of one column or row must be neighbours in the input,
// because grouping only compares against the current group.
AiInfillPlan make_ai_infill_plan(Polylines vertical, Polylines horizontal, int32_t spacing) {
    AiInfillPlan plan;
    plan.spacing = spacing;
    // Pieces of length 0 give no lattice position.
    const auto degenerate = [](const Polyline& p) {
        return p.points.size() < 2 || p.points.front() == p.points.back();
    };
    std::erase_if(vertical, degenerate);
    std::erase_if(horizontal, degenerate);
    plan.group_ends = {vertical.size(), vertical.size() + horizontal.size()};
    plan.elements = std::move(vertical);
    plan.elements.insert(plan.elements.end(), std::make_move_iterator(horizontal.begin()),
                         std::make_move_iterator(horizontal.end()));
    // Without both directions there are no nodes, so the grouping is skipped and the plan holds
    // just its elements.
    if (plan.group_ends[0] == 0 || plan.group_ends[1] == plan.group_ends[0])
        return plan;

    const Point first_v = plan.elements.front().points.front();
    const Point first_h = plan.elements[plan.group_ends[0]].points.front();
    // One spacing beyond the first column and row, which gives the lattice a border outside the
    // pieces.
    plan.lattice_origin = Point(first_v.x + spacing, first_h.y + spacing);
    int32_t group = -1;
    int64_t reference = 0;
    for (size_t e = 0; e < plan.elements.size(); ++e) {
        const Point& a = plan.elements[e].points.front();
        const Point& b = plan.elements[e].points.back();
        const bool vertical_piece = e < plan.group_ends[0];
        const int64_t across = vertical_piece ? a.x : a.y;
        // The comparison is with the first piece of the group, not the previous one, so small
        // steps cannot chain: positions 0, 80 and 160 put the third piece in a new group.
        if (e == 0 || e == plan.group_ends[0] ||
            std::llabs(across - reference) > ai_group_tolerance) {
            ++group;
            reference = across;
            // Group numbers start at 0, so the number of the first row group equals the count of
            // columns.
            if (e == plan.group_ends[0])
                plan.columns = group;
        }
        plan.groups[group].push_back(e);
        plan.element_groups.push_back(group);
        // The distance from the piece's reference end to row or column 0: the top end of a
        // vertical piece, the right end of a horizontal one. With a top at 1040 and row 0 at 1000
        // the offset is 40; row 2 at spacing 100 is then 240 below the top.
        plan.end_offsets.push_back(vertical_piece ? a.y - first_h.y : b.x - first_v.x);
        plan.lengths.push_back(vertical_piece ? a.y - b.y : b.x - a.x);
    }
    plan.rows = group + 1 - plan.columns;
    return plan;
}

// Gives the vertical and the horizontal piece passing through the node of column c and row r, with
// -1 for a direction that has none there. Node positions are computed from the spacing, not read
// from the pieces of that group.
std::pair<int64_t, int64_t> find_node_elements(const AiInfillPlan& plan, int32_t c, int32_t r) {
    std::pair<int64_t, int64_t> found{-1, -1};
    if (plan.columns == 0 || plan.rows == 0)
        return found;
    const Point& first_v = plan.elements.front().points.front();
    const Point& first_h = plan.elements[plan.group_ends[0]].points.front();
    const int64_t y = int64_t(first_h.y) - int64_t(plan.spacing) * r;
    const int64_t x = int64_t(first_v.x) - int64_t(plan.spacing) * c;
    // Row groups follow the column groups in the same map, so without the bound a column index
    // past the end would find a row.
    if (auto column = plan.groups.find(c); column != plan.groups.end() && c < plan.columns)
        for (size_t e : column->second)
            if (plan.elements[e].points.front().y >= y && plan.elements[e].points.back().y <= y) {
                found.first = int64_t(e);
                break;
            }
    if (auto row = plan.groups.find(plan.columns + r); row != plan.groups.end())
        for (size_t e : row->second)
            if (plan.elements[e].points.front().x <= x && plan.elements[e].points.back().x >= x) {
                found.second = int64_t(e);
                break;
            }
    return found;
}

Point element_point_at(const AiInfillPlan& plan, size_t e, int32_t q) {
    const Point& p = plan.world[e].points.front();
    const Point& r = plan.world[e].points.back();
    const double length = double(plan.lengths[e]);
    // The fraction is measured in the upright frame and applied to the world copy, which works
    // because turning keeps proportions. Both copies must therefore list their ends in the same
    // order.
    const double t =
        length > 0
            ? std::abs(double(plan.end_offsets[e]) + double(plan.spacing) * double(q)) / length
            : 0.;
    if (ai_is_vertical(plan, e))
        return Point(int32_t(std::lround(p.x + (r.x - p.x) * t)),
                     int32_t(std::lround(p.y + (r.y - p.y) * t)));
    // Horizontal offsets are measured from the right end, so this walks from the back point to the
    // front.
    return Point(int32_t(std::lround(r.x + (p.x - r.x) * t)),
                 int32_t(std::lround(r.y + (p.y - r.y) * t)));
}

void plan_ai_cuts(AiInfillPlan& plan, const Polygons& outer, bool grid) {
    const int64_t columns = plan.columns;
    const int64_t rows = plan.rows;
    const int64_t s = plan.spacing;
    if (columns == 0 || rows == 0 || s <= 0)
        return;
    int32_t level = -1;
    int64_t cw = 0;
    int64_t nc = 0;
    int64_t nr = 0;
    // Takes the largest cell that still gives three cells each way and stays below 10 mm. With 15
    // columns and rows at 2 mm, size 8 gives only 2 cells; size 4 gives 4 cells of 8 mm, so level
    // 2 is used.
    for (int32_t k = 3; k >= 0; --k) {
        cw = int64_t(1) << k;
        nc = int64_t(std::ceil(double(columns + 1) / double(cw)));
        nr = int64_t(std::ceil(double(rows + 1) / double(cw)));
        if (std::min(nc, nr) >= 3 && s * cw < ai_grid_cell) {
            level = k;
            break;
        }
    }
    // Level 0 cells mark nothing. In effect no cuts are planned with fewer than four columns or
    // rows, or with a spacing of 5 mm or more.
    if (level < 1)
        return;

    SegmentGrid grid_field;
    BoundingBox box;
    for (const Polygon& polygon : outer)
        for (const Point& p : polygon.points)
            box.include(p);
    if (!box.defined)
        return;
    // The margin keeps the outline strictly inside the grid's box.
    box.min -= Point(100, 100);
    box.max += Point(100, 100);
    grid_field.set_box(box);
    grid_field.build_from_polygons(outer, ai_grid_cell);
    grid_field.compute_signed_distance_field();
    const AiDepthField field{plan, grid_field};

    // Spreads the surplus of the rounded-up cell count over both sides: 13 positions in 4 cells of
    // 4 leave 3, so the offset starts at 1. The alignment below may then move it.
    int64_t co = int64_t((double(cw * nc) - double(columns + 1)) * 0.5);
    int64_t ro = int64_t((double(cw * nr) - double(rows + 1)) * 0.5);
    co = ai_aligned_offset(co, plan.lattice_origin.x, s, cw);
    ro = ai_aligned_offset(ro, plan.lattice_origin.y, s, cw);
    for (int64_t a = 0; a < nc; ++a)
        for (int64_t b = 0; b < nr; ++b)
            mark_deep_cells(cw * a - co, cw * b - ro, cw, level, field, plan);

    for (size_t n = 0; n < plan.deep_i.size(); ++n) {
        const int32_t i = plan.deep_i[n];
        const int32_t j = plan.deep_j[n];
        // The quadtree covers more than the pieces do, so marked nodes outside the lattice's inner
        // range are discarded here.
        if (i < 1 || i > columns - 1 || j < 1 || j > rows - 1)
            continue;
        // Lattice index i stands for column i - 1, and likewise for rows, because the lattice
        // origin lies one step outside.
        const auto [v, w] = find_node_elements(plan, i - 1, j - 1);
        if (v < 0 || w < 0)
            continue;
        // A cut reaches from one row before the node to one after it. Deep nodes at j = 5 and 6
        // add 3, 4, 5 and 4, 5, 6, which merge into one cut from 3 to 6.
        plan.cut_sets[size_t(v)].insert({j - 2, j - 1, j});
        plan.cut_sets[size_t(w)].insert({i - 2, i - 1, i});
    }
    if (!grid)
        return;
    for (const auto& [e, cuts] : plan.cut_sets) {
        const int32_t g = plan.element_groups[e];
        // Only the outermost positions of a cut matter here: the piece crossing at each of them is
        // to be broken at that node, so that a stroke also ends where the cut begins or ends.
        for (int32_t q : {*cuts.begin(), *cuts.rbegin()}) {
            if (ai_is_vertical(plan, e)) {
                const int64_t w = find_node_elements(plan, g, q).second;
                if (w >= 0)
                    plan.split_sets[size_t(w)].insert(g);
            } else {
                const int64_t v = find_node_elements(plan, q, g - plan.columns).first;
                if (v >= 0)
                    plan.split_sets[size_t(v)].insert(g - plan.columns);
            }
        }
    }
}

// Replaces the strokes from index first on and leaves the earlier ones alone. A plan without cuts
// or splits changes nothing.
void apply_ai_cuts(const AiInfillPlan& plan, bool grid, Polylines& out, size_t first) {
    if (plan.cut_sets.empty() && plan.split_sets.empty())
        return;
    std::map<AiKey, size_t> keys;
    // The lookup is exact to the unit, so a stroke segment is cut only if its ends equal those of
    // a world piece; other segments pass through unchanged.
    for (size_t e = 0; e < plan.world.size(); ++e)
        keys[ai_segment_key(plan.world[e].points.front(), plan.world[e].points.back())] = e;

    Polylines result;
    for (size_t k = first; k < out.size(); ++k) {
        const Points& p = out[k].points;
        // Indices of points waiting to be copied. Neighbouring segments both add their shared
        // point, and the set keeps it from being written twice.
        std::set<size_t> kept;
        Points piece;
        const auto flush_kept = [&] {
            for (size_t index : kept)
                piece.push_back(p[index]);
            kept.clear();
        };
        const auto emit = [&] {
            result.emplace_back();
            result.back().points = std::move(piece);
            // A moved-from vector has unspecified contents, so it is cleared before the next
            // stroke starts.
            piece.clear();
        };
        for (size_t j = 0; j + 1 < p.size(); ++j) {
            const auto found = keys.find(ai_segment_key(p[j], p[j + 1]));
            const size_t e = found == keys.end() ? 0 : found->second;
            const auto cuts = found == keys.end() ? plan.cut_sets.end() : plan.cut_sets.find(e);
            const auto splits =
                found == keys.end() || !grid ? plan.split_sets.end() : plan.split_sets.find(e);
            // Cut and split points follow the segment's own direction, so
            // that a cut always leaves a gap (never a doubled stretch)
            // whichever way the stroke was traced.
            const auto nearer_first = [&](Point& a, Point& b) {
                if (squared_distance(a, p[j]) > squared_distance(b, p[j]))
                    std::swap(a, b);
            };
            // Cuts take precedence: a piece with both cuts and splits is only cut.
            if (cuts != plan.cut_sets.end()) {
                const std::set<int32_t>& set = cuts->second;
                const int32_t lo = *set.begin();
                const int32_t hi = *set.rbegin();
                Point a = element_point_at(plan, e, lo);
                Point b = element_point_at(plan, e, hi);
                nearer_first(a, b);
                kept.insert(j);
                flush_kept();
                piece.push_back(a);
                emit();
                // The set has holes, so parts between the runs must still be drawn. For {1, 2, 3,
                // 7, 8, 9} the stretch from 3 to 7 becomes its own stroke, while 1 to 3 and 7 to 9
                // stay open.
                if (size_t(hi - lo + 1) != set.size()) {
                    const auto runs = ai_long_runs(set);
                    for (size_t r = 0; r + 1 < runs.size(); ++r) {
                        Point from = element_point_at(plan, e, runs[r].second);
                        Point to = element_point_at(plan, e, runs[r + 1].first);
                        nearer_first(from, to);
                        piece = {from, to};
                        emit();
                    }
                }
                // The next stroke starts at the far side of the cut; the segment's end point joins
                // it through kept below.
                piece = {b};
            } else if (splits != plan.split_sets.end()) {
                kept.insert(j);
                flush_kept();
                Points at_splits;
                for (int32_t q : splits->second)
                    at_splits.push_back(element_point_at(plan, e, q));
                if (at_splits.size() > 1) {
                    // Copies, because nearer_first swaps its arguments and must not disturb the
                    // ordered list; a changed front then shows that the segment runs the other
                    // way.
                    Point front = at_splits.front();
                    Point back = at_splits.back();
                    nearer_first(front, back);
                    if (front != at_splits.front())
                        std::reverse(at_splits.begin(), at_splits.end());
                }
                for (const Point& at : at_splits) {
                    piece.push_back(at);
                    emit();
                    // Consecutive strokes share the split point, so a split breaks the stroke
                    // without leaving a gap.
                    piece = {at};
                }
            } else {
                kept.insert(j);
            }
            kept.insert(j + 1);
        }
        flush_kept();
        emit();
    }
    // Drops strokes reduced to a single point, and the empty ones that inputs with fewer than two
    // points produce.
    std::erase_if(result, [](const Polyline& line) { return line.points.size() < 2; });
    // Done only after the loop, since p refers to points inside out.
    out.erase(out.begin() + std::ptrdiff_t(first), out.end());
    out.insert(out.end(), std::make_move_iterator(result.begin()),
               std::make_move_iterator(result.end()));
}

// The scan lines, box and region must already be in the upright frame, turned by -angle, while the
// strokes in out are in the world frame.
void refine_ai_infill(const OffsetSweepRegion& region, const ScanLines& lines,
                      const BoundingBox& box, double angle, int32_t spacing, Polylines& out,
                      size_t first) {
    const int64_t s = spacing;
    if (s <= 0 || !box.defined)
        return;
    // Maps each crossing point to its scan line; if two lines share a point, the first one keeps
    // it.
    std::map<std::pair<int32_t, int32_t>, size_t> crossings;
    for (size_t n = 0; n < lines.size(); ++n)
        for (const ScanCrossing& crossing : lines[n].crossings)
            crossings.emplace(std::make_pair(lines[n].x, crossing.rounded_y()), n);
    const auto line_of = [&](const Point& p) -> int64_t {
        // Turning a stroke rounds its points again, so a neighbour one unit away is accepted, with
        // the exact position tried first.
        for (int32_t dx : {0, -1, 1})
            for (int32_t dy : {0, -1, 1})
                if (auto it = crossings.find({p.x + dx, p.y + dy}); it != crossings.end())
                    return int64_t(it->second);
        return -1;
    };

    const double c = std::cos(-angle);
    const double sn = std::sin(-angle);
    Polylines vertical;
    for (size_t k = first; k < out.size(); ++k) {
        Polyline copy = out[k];
        copy.rotate_by(c, sn);
        const Points& p = copy.points;
        for (size_t j = p.size(); j-- > 1;) {
            const int64_t a = line_of(p[j - 1]);
            // Segments joining two different scan lines are connections, not infill lines. The
            // test for -1 comes first, as two unmatched ends would otherwise compare equal.
            if (a < 0 || a != line_of(p[j]))
                continue;
            const bool first_higher = p[j - 1].y >= p[j].y;
            vertical.push_back(first_higher ? Polyline{p[j - 1], p[j]} : Polyline{p[j], p[j - 1]});
        }
    }
    // Columns are numbered towards smaller x, so the rightmost piece must lead; grouping also
    // needs equal columns side by side.
    std::stable_sort(vertical.begin(), vertical.end(), [](const Polyline& a, const Polyline& b) {
        return a.points.front().x > b.points.front().x;
    });

    const int64_t h = int64_t(box.max.y) - box.min.y;
    const int64_t m = (s - 1 + h) / s;
    // Snaps the top row to a multiple of s. For y from 0 to 250 and s = 100, m is 3 and y0 is 300,
    // so the rows lie at 300, 200, 100 and 0.
    const int64_t y0 = ((s / 2 + box.max.y + (s * m - h) / 2) / s) * s;
    Polylines horizontal;
    for (int64_t i = 0; i <= m; ++i) {
        const auto y = int32_t(y0 - i * s);
        // These rows only complete the lattice and are not added to out.
        horizontal.push_back(Polyline{Point(box.min.x, y), Point(box.max.x, y)});
    }

    AiInfillPlan plan = make_ai_infill_plan(std::move(vertical), std::move(horizontal), spacing);
    // Copied after make_ai_infill_plan has dropped its degenerate pieces, so the indices agree;
    // turning the copy back lets apply_ai_cuts compare it with the strokes.
    plan.world = plan.elements;
    for (Polyline& line : plan.world)
        line.rotate_by(std::cos(angle), std::sin(angle));
    plan_ai_cuts(plan, region.outer, false);
    apply_ai_cuts(plan, false, out, first);
}

// sweep_ends needs two entries, the stroke counts after the first and the second sweep; later
// strokes are ignored. Unlike refine_ai_infill this does not sort, so each sweep must arrive in
// the order make_ai_infill_plan expects.
AiInfillPlan plan_ai_grid_infill(const Polylines& strokes, std::span<const size_t> sweep_ends,
                                 const OffsetSweepRegion& region, int32_t spacing) {
    Polylines turned[2];
    Polylines world[2];
    const double c = std::cos(ai_grid_turn);
    const double s = std::sin(ai_grid_turn);
    for (size_t k = 0; k < strokes.size() && k < sweep_ends[1]; ++k) {
        // Skipped here already, because a piece dropped only by make_ai_infill_plan would shift
        // the world copies against the elements.
        if (strokes[k].points.size() < 2 || strokes[k].points.front() == strokes[k].points.back())
            continue;
        const size_t sweep = k < sweep_ends[0] ? 0 : 1;
        Polyline piece{strokes[k].points.front(), strokes[k].points.back()};
        Polyline upright = piece;
        upright.rotate_by(c, s);
        // Vertical pieces run down, horizontal ones to the right; the world
        // copy keeps the same ends first.
        const Point& a = upright.points.front();
        const Point& b = upright.points.back();
        // These directions make the lengths in the plan positive and put the end that offsets are
        // measured from in its expected place.
        if (sweep == 0 ? a.y < b.y : a.x > b.x) {
            std::reverse(upright.points.begin(), upright.points.end());
            std::reverse(piece.points.begin(), piece.points.end());
        }
        turned[sweep].push_back(std::move(upright));
        world[sweep].push_back(std::move(piece));
    }
    AiInfillPlan plan = make_ai_infill_plan(std::move(turned[0]), std::move(turned[1]), spacing);
    plan.world = std::move(world[0]);
    // Second sweep after the first, matching the vertical-then-horizontal order of the plan's
    // elements.
    plan.world.insert(plan.world.end(), world[1].begin(), world[1].end());
    // The outline is turned like the pieces, since depths are sampled at upright lattice points.
    const OffsetSweepRegion upright_region(region, 0.785398185253143f);
    plan_ai_cuts(plan, upright_region.outer, true);
    return plan;
}

} // namespace Plyvex
