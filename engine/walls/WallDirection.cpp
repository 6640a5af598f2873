/*
 * Decides whether loops must turn because of steep overhangs, and turns the flagged ones. The two
 * steps are separate: flags are collected while the lines of an island are examined, and the loops
 * turn once all of them exist, so one steep line turns every eligible loop of its kind.
 */
#include "engine/walls/WallDirection.hpp"

#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"

#include <algorithm>

namespace Plyvex {

bool find_steep_overhang(const PrintRegionConfig& config, bool outer_loop, const BoundingBox& box,
                         double width, Polylines polylines, const ExPolygons* lower_islands,
                         ReverseFlags& flags) {
    const ConfigOptionFloatOrPercent& option = config.overhang_reverse_threshold;
    const double threshold = option.percent ? option.value * width / 100 : option.value;
    // A threshold of practically zero raises the flag without looking at the geometry.
    if (threshold >= 1e-4) {
        const Polygons lower =
            lower_islands ? crop_expolygons_to_box(*lower_islands, box, true) : Polygons();
        // The polylines are centre lines, and the bead reaches half a width further out. With a
        // width of 0.4 mm and a threshold of 0.3 mm, the centre may therefore lie 0.1 mm beyond
        // the lower islands; a threshold under half the width shrinks them instead.
        const Polygons limit =
            offset_polygons(lower, float((threshold - width * 0.5) / mm_per_unit));
        if (clip_diff_polylines(polylines, limit).empty())
            return false;
    }
    flags.of(outer_loop) = true;
    return true;
}

void reorient_wall_loops(ExtrusionEntityCollection& walls, const ReverseFlags& flags,
                         bool internal_only) {
    if (!flags.contours && !flags.holes)
        return;
    for (ExtrusionEntity* entity : walls.entities) {
        if (!entity->is_loop())
            continue;
        auto& loop = static_cast<ExtrusionLoop&>(*entity);
        // The lowest bit of the loop role marks a hole, as set when the loop was assembled.
        const bool hole = (loop.loop_role & 1) != 0;
        if (!(hole ? flags.holes : flags.contours))
            continue;
        if (internal_only &&
            std::any_of(loop.paths.begin(), loop.paths.end(), [](const ExtrusionPath& p) {
                return p.role() == ExtrusionRole::OuterWall;
            }))
            continue;
        loop.make_clockwise();
    }
}

} // namespace Plyvex
