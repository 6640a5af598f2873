#pragma once

// Thinning of straight sparse infill strokes in the deep interior of a
// region: strokes keep their length near the walls, but where they pass
// through an area several millimetres inside, a stretch of them is cut out.
// Depth comes from the signed distance field of the region's outline; deep
// areas are found with a small quadtree over a lattice on the strokes.

#include "engine/fill/ScanLines.hpp"
#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Polyline.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace Plyvex {

// The strokes as vertical pieces (columns, right to left) and horizontal
// pieces (rows, top to bottom) on a lattice of the line spacing; built and
// dropped within one fill call.
struct AiInfillPlan {
    // Vertical pieces from the upper end down, then horizontal pieces from
    // the left end to the right (plan frame).
    Polylines elements;
    // The same pieces where the output lies (world frame).
    Polylines world;
    std::array<size_t, 2> group_ends{};
    std::vector<int32_t> end_offsets;
    std::vector<int32_t> lengths;
    // Columns 0..C-1, then rows C..C+R-1.
    std::map<int32_t, std::vector<size_t>> groups;
    // The group of each element.
    std::vector<int32_t> element_groups;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t spacing = 0;
    Point lattice_origin;
    std::map<size_t, std::set<int32_t>> cut_sets;
    std::map<size_t, std::set<int32_t>> split_sets;
    std::vector<int32_t> deep_i;
    std::vector<int32_t> deep_j;
};

// Groups the pieces into columns and rows (ends within 100 units share one).
AiInfillPlan make_ai_infill_plan(Polylines vertical, Polylines horizontal, int32_t spacing);

// Finds the deep lattice nodes inside outer and fills the cut sets (and, for
// the grid variant, the split sets). Nothing when fewer than 4 columns or
// rows or a spacing of 5 mm or more leave no quadtree level.
void plan_ai_cuts(AiInfillPlan& plan, const Polygons& outer, bool grid);

// The vertical piece of column c and the horizontal piece of row r through
// their lattice node; -1 where none.
std::pair<int64_t, int64_t> find_node_elements(const AiInfillPlan& plan, int32_t c, int32_t r);

// The point of element e (world frame) at lattice row q (vertical) or
// column q (horizontal).
Point element_point_at(const AiInfillPlan& plan, size_t e, int32_t q);

// Cuts (and splits) the polylines of out from first on along the plan.
void apply_ai_cuts(const AiInfillPlan& plan, bool grid, Polylines& out, size_t first);

// The line-fill variant: out[first..] are the traced polylines of one scan
// line fill (world frame), lines its scan lines and box its aligned box in
// the fill frame turned by -angle.
void refine_ai_infill(const OffsetSweepRegion& region, const ScanLines& lines,
                      const BoundingBox& box, double angle, int32_t spacing, Polylines& out,
                      size_t first);

// The grid variant over two sweeps of strokes (world frame): the plan, made
// before the strokes are joined; apply it with apply_ai_cuts(plan, true, ...).
AiInfillPlan plan_ai_grid_infill(const Polylines& strokes, std::span<const size_t> sweep_ends,
                                 const OffsetSweepRegion& region, int32_t spacing);

} // namespace Plyvex
