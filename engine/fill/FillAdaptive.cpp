/*
 * Slices an octree of cubes at the filler's height and turns the cuts into infill lines. For each
 * of three directions a fresh context walks the tree from the root; cubes sharing an address
 * extend one open line, and a gap moves that line to the finished ones. fill_region gathers both
 * kinds, clips them to the region, hooks them together and then either chains them or joins them
 * along the boundary. The result depends on the order in which children are visited.
 */
#include "engine/fill/FillAdaptive.hpp"

#include "engine/fill/AdaptiveOctree.hpp"
#include "engine/fill/InfillHooks.hpp"
#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace Plyvex::FillAdaptive {

namespace {

// Marks an empty entry through the first x of its line, so no real line may start at this
// coordinate.
constexpr int32_t no_open_line = std::numeric_limits<int32_t>::max();

struct SliceDirection {
    double angle;
    // The first four children listed continue under address 2a + 1, the last four under 2a + 2.
    std::array<int, 8> visit_order;
};
// Three line directions 120 degrees apart, each visiting the children so
// that cubes sharing an address lie next to each other along its lines.
constexpr std::array<SliceDirection, 3> slice_directions{{
    {0., {2, 3, 0, 1, 6, 7, 4, 5}},
    {2.0943951023931953, {4, 0, 6, 2, 5, 1, 7, 3}},
    {-2.0943951023931953, {1, 5, 0, 4, 3, 7, 2, 6}},
}};

} // namespace

// levels must stay the first member, since the size of open_lines is read from it. Addresses
// number a binary tree: 3 levels need 7 entries, 0 for the root, 1 and 2 below it, then 3 to 6.
// The octree must outlive the context, which refers to its levels.
OctreeSliceContext::OctreeSliceContext(const AdaptiveOctree& octree, double z,
                                       size_t direction_index)
    : levels(octree.levels), z(z), visit_order(slice_directions[direction_index].visit_order),
      cos_a(std::cos(slice_directions[direction_index].angle)),
      sin_a(std::sin(slice_directions[direction_index].angle)),
      open_lines((size_t(1) << levels.size()) - 1,
                 Line(Point(no_open_line, no_open_line), Point(no_open_line, no_open_line))) {}

void generate_cube_lines(OctreeSliceContext& context, const OctreeCube& cube, size_t address,
                         int depth) {
    const CubeLevel& level = context.levels[size_t(depth)];
    const double zd = context.z - cube.center.z();
    const double abs_zd = std::abs(zd);
    // Beyond half the cube's height the whole subtree is dropped, not just this cube's line.
    if (abs_zd > level.height * 0.5)
        return;
    // The half length x shrinks linearly with the distance from the centre: face_diagonal 10,
    // reach 4 and distance 1 give 0.5 * 10 * 3 / 4 = 3.75. A cube outside the reach draws nothing
    // itself, but its children are still visited.
    if (level.line_z_reach > abs_zd) {
        const double x =
            0.5 * level.face_diagonal * (level.line_z_reach - abs_zd) / level.line_z_reach;
        const double y = level.line_xy_offset - (zd + level.line_z_reach) / std::sqrt(2.);
        auto to_point = [&](double px, double py) {
            return Point(
                round_toward_zero((px * context.cos_a - py * context.sin_a + cube.center.x()) /
                                  mm_per_unit),
                round_toward_zero((px * context.sin_a + py * context.cos_a + cube.center.y()) /
                                  mm_per_unit));
        };
        // Runs from +x to -x, so the cubes of one address must be visited in that sense for the
        // end of one line to meet the start of the next.
        const Line line(to_point(x, y), to_point(-x, y));
        Line& open = context.open_lines[address];
        // Tested first, so that the marker never enters the distance below. That distance is taken
        // in 64 bits because the difference of two 32-bit coordinates can overflow.
        if (open.a.x == no_open_line) {
            open.a = line.a;
        } else if (std::max(std::abs(int64_t(line.a.x) - open.b.x),
                            std::abs(int64_t(line.a.y) - open.b.y)) > 1000) {
            // The neighbouring cube's line does not continue this one.
            context.finished_lines.push_back(open);
            open.a = line.a;
        }
        open.b = line.b;
    }
    for (size_t i = 0; i < 8; ++i) {
        const OctreeCube* child = cube.children[size_t(context.visit_order[i])];
        if (child != nullptr)
            generate_cube_lines(context, *child, i < 4 ? 2 * address + 1 : 2 * address + 2,
                                depth - 1);
    }
}

void Filler::fill_region(const InfillParams& params, unsigned int, const FillDirection&,
                         ExPolygon region, Polylines& out) {
    // Empty levels would also start the walk at depth -1 with no open line entries.
    if (octree == nullptr || octree->root == nullptr || octree->levels.empty())
        return;
    Polylines polylines;
    for (size_t d = 0; d < slice_directions.size(); ++d) {
        OctreeSliceContext context(*octree, z, d);
        generate_cube_lines(context, *octree->root, 0, int(octree->levels.size()) - 1);
        for (const Line& l : context.finished_lines)
            polylines.push_back(Polyline{l.a, l.b});
        // Nothing closes the last line of an address during the walk, so those still open are
        // collected here.
        for (const Line& l : context.open_lines)
            if (l.a.x != no_open_line)
                polylines.push_back(Polyline{l.a, l.b});
    }
    if (polylines.empty())
        return;
    polylines = clip_intersect_polylines(polylines, region);
    for (Polyline& pl : polylines)
        if (pl.points.size() > 2) {
            // The clipped lines were straight, so the two end points are enough: of 5 points the
            // middle 3 go.
            pl.points.erase(pl.points.begin() + 1, pl.points.end() - 1);
            pl.fitting.clear();
        }
    // Converts millimetres to scaled units, capping very large lengths at 2147483648.
    auto hook_units = [](float mm) {
        return double(std::min(float(double(mm) / mm_per_unit), 2147483648.f));
    };
    if (polylines.size() >= 2)
        polylines = hook_infill_lines(std::move(polylines), region, spacing,
                                      hook_units(params.anchor_length),
                                      hook_units(params.anchor_length_max));
    // Tested again after clipping and hooking, which can change the number of lines; joining needs
    // at least two.
    if (params.joins_disabled() || polylines.size() <= 1) {
        Polylines ordered = order_polylines_by_chaining(std::move(polylines));
        out.insert(out.end(), std::make_move_iterator(ordered.begin()),
                   std::make_move_iterator(ordered.end()));
        return;
    }
    join_infill_ends(std::move(polylines), region, out, spacing, params);
}

} // namespace Plyvex::FillAdaptive
