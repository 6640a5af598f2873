/*
 * Writes one closed loop as G-code. It settles the loop's direction and start point, decides
 * whether the seam is sloped, cuts the seam gap and picks a speed for small loops. Then it writes
 * an optional move from inside the part, the paths themselves, and an optional move inwards before
 * the next travel. The order matters: the slope decision uses the overhang found at the seam, and
 * clipping has to follow the last change of the start point. Coordinates are in units of 1e-6 mm,
 * while most settings are in millimetres.
 */
#include "engine/config/options/AbsoluteValue.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/WipePath.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LineAabbIndex.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionLoopSloped.hpp"
#include "engine/slicing/ExtrusionPathList.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace Plyvex {

namespace {

// The point at `length` units from `from` toward `to`, truncated to the grid.
Point toward(const Point& from, const Point& to, double length) {
    const Vec2d v = (to - from).to_vec2d();
    const double norm = v.norm();
    // Equal points have no direction, and the division below would be by zero.
    if (norm == 0)
        return from;
    return from + Point(int32_t(v.x() * length / norm), int32_t(v.y() * length / norm));
}

// How many of the region's wall entities pass closer than `radius` (scaled) to `p`,
// counting to 2 at most.
int walls_near(const RegionToolpaths& region, const Point& p, double radius) {
    // Counts entities, not lines: a wall with several lines in reach adds one. The search takes
    // the squared radius.
    int count = 0;
    for (const ExtrusionEntity* entity : region.perimeters) {
        const Polyline polyline = entity->as_polyline();
        const LineAabbIndex<Line> index(polyline.to_lines());
        if (!index.lines_within(p, radius * radius).empty() && ++count == 2)
            break;
    }
    return count;
}

} // namespace

// The loop is taken by value, so turning and splitting it leaves the caller's loop alone. A
// non-null seam_overhang_ahead means the start is already in place and supplies the overhang
// there, so the first seam choice is skipped. Only a speed of -1 lets the small-loop speed apply.
void GCodeComposer::write_loop(std::string& gcode, ExtrusionLoop loop,
                               const std::string& description, double speed,
                               const RegionToolpaths& region, const float* seam_overhang_ahead) {
    const bool hole = (loop.loop_role & 1) != 0;
    const bool spiral = config.spiral_mode.value;
    if (spiral && !hole)
        loop.make_counter_clockwise();

    const unsigned id = writer.current_extruder() ? writer.current_extruder()->id() : 0;
    const double nozzle = config.nozzle_diameter.get_at(id);
    const double nozzle_scaled = nozzle / 1e-6;
    const bool outer_first = config.wall_sequence.value == wsOuterInner;
    // Without a current layer there is nothing to hand the seam placer, so the loop is split near
    // the last position instead, as it is for loops that are not plain perimeters.
    const auto place_start = [&](float& overhang, float backward, bool sloped) {
        if (current_layer)
            seam_placer.choose_loop_start(*current_layer, loop, outer_first, last_pos, overhang,
                                          backward, sloped);
        else
            loop.split_at_point(last_pos, false, 0.001 / 1e-6);
    };

    // Seam.
    float seam_overhang = -std::numeric_limits<float>::max();
    if (seam_overhang_ahead)
        seam_overhang = *seam_overhang_ahead;
    else if (!spiral && description == "perimeter")
        place_start(seam_overhang, 0, false);
    else
        loop.split_at_point(last_pos, false, 0.001 / 1e-6);

    // Scarf seam.
    const ExtrusionRole first_role =
        loop.paths.empty() ? ExtrusionRole::Undefined : loop.paths.front().role();
    const SeamScarfType scarf_type = config.seam_slope_type.value;
    // A slope needs a current layer above the lowest and is ruled out in spiral mode; inner walls
    // need their own setting as well.
    bool sloped =
        (scarf_type == sstAll || (scarf_type == sstExternal && !hole)) && !spiral &&
        (first_role == ExtrusionRole::OuterWall ||
         (first_role == ExtrusionRole::InnerWall && config.seam_slope_inner_walls.value)) &&
        current_layer && current_layer->layer_id > 0;
    if (sloped && config.seam_slope_conditional.value) {
        sloped =
            loop.is_smooth(config.scarf_angle_threshold.value * std::numbers::pi / 180, nozzle);
        if (sloped && config.scarf_overhang_threshold.value > 0) {
            const double width = absolute_value(first_role == ExtrusionRole::OuterWall
                                                    ? config.outer_wall_line_width
                                                    : config.inner_wall_line_width,
                                                nozzle);
            // The threshold is a percentage of the line width: 40 with a 0.45 mm line gives 0.18,
            // so an overhang of 0.1 keeps the slope and 0.2 drops it. If nothing set the overhang,
            // it is still the lowest float and the test passes.
            sloped = float(config.scarf_overhang_threshold.value * 0.01) * width > seam_overhang;
        }
    }
    if (sloped) {
        const double wipe_length =
            config.wipe_distance.values.empty() ? 0 : config.wipe_distance.values.front();
        // Chooses the start a second time, now asking for room behind it for the slope and the
        // wipe. This also replaces a start that came with seam_overhang_ahead.
        place_start(seam_overhang, float(config.seam_slope_min_length.value + wipe_length), true);
    }

    // Seam gap.
    const double gap = absolute_value(config.seam_gap, nozzle) / 1e-6;
    // A sloped loop is not clipped here, because the gap is handed to ExtrusionLoopSloped below.
    const double clip = loop_clipping_enabled && !sloped && gap > 0 ? gap : 0;
    ExtrusionPaths paths;
    loop.clip_end(clip, paths);
    // Both front() and back() are used from here on, so an empty result has to end the work.
    if (paths.empty())
        return;

    // Small loops.
    double small_speed = -1;
    // The threshold acts as a radius: 5 mm covers loops up to about 31.4 mm long.
    if (speed == -1 &&
        length_of_paths_within(loop.paths, 2 * std::numbers::pi *
                                               config.small_perimeter_threshold.value / 1e-6)) {
        const ConfigOptionFloatOrPercent& small = config.small_perimeter_speed;
        const double outer = config.outer_wall_speed.value;
        // With an outer wall speed of 200, a setting of 0 gives 100, 30 percent gives 60, and a
        // plain 30 gives 30.
        small_speed = small.value == 0 ? outer * 0.5
                      : small.percent  ? outer * small.value / 100
                                       : small.value;
    }
    const auto path_speed = [&](const ExtrusionPath& path) {
        const bool wall =
            path.role() == ExtrusionRole::InnerWall || path.role() == ExtrusionRole::OuterWall;
        // Walls with an overhang degree above 0 and up to 5 keep the speed passed in, even on a
        // small loop.
        return wall && small_speed > 0 && (path.overhang_degree == 0 || path.overhang_degree > 5)
                   ? small_speed
                   : speed;
    };

    // These refer to the clipped paths even when sloped ones are printed, so both inward moves
    // take their corner from the unsloped loop.
    const ExtrusionPath& first = paths.front();
    const ExtrusionPath& last = paths.back();

    // From inside the part onto the seam before an outer wall.
    if (config.wipe_before_external_loop.value && first.polyline.points.size() >= 2 &&
        first.role() == ExtrusionRole::OuterWall && last.polyline.points.size() >= 2 &&
        region.perimeters.size() > 1) {
        const Point p0 = first.polyline.points[0];
        const Point p1 = first.polyline.points[1];
        const Points& lp = last.polyline.points;
        // If the loop closes exactly, its last point is the seam itself and the one before gives
        // the direction; after clipping, the last point already differs.
        const Point q = lp.back() == p0 ? lp[lp.size() - 2] : lp.back();
        const bool ccw = loop.polygon().has_counter_clockwise_orientation();
        const bool flip = hole ? !ccw : ccw;
        const Point a = flip ? p1 : q;
        const Point b = flip ? q : p1;
        // Measures the corner on the material side and takes a third of it. On a straight wall
        // that is 60 degrees, turned from the incoming side into the part; flip reverses the turn
        // for the opposite orientation.
        double angle = p0.angle_between_ccw(a, b) / 3;
        if (flip)
            angle = -angle;
        // With a 0.45 mm line and a 0.4 mm nozzle, r is about 0.2 mm, which puts the point 0.4 mm
        // from the seam.
        const double r =
            std::min(std::trunc(first.width / 1e-6) * 0.5, std::trunc(nozzle_scaled) * 0.5);
        Point t = toward(p0, q, 2 * r);
        t.rotate_about_center(angle, p0);
        // The move is made only if two wall entities pass within a nozzle diameter of the point.
        if (walls_near(region, t, nozzle_scaled) >= 2) {
            ExtrusionPath inwards(first.role());
            inwards.overhang_degree = first.overhang_degree;
            inwards.curve_degree = first.curve_degree;
            inwards.width = first.width;
            inwards.height = first.height;
            inwards.no_extrusion = first.no_extrusion;
            // Zero flow makes this a move without material, though it goes through the path writer
            // like a printed path.
            inwards.mm3_per_mm = 0;
            inwards.polyline.points = {t, p0};
            write_path_and_wipe(gcode, inwards, "move inwards before retraction/seam", speed);
        }
    }

    // The loop.
    ExtrusionPaths kept;
    if (!sloped) {
        for (const ExtrusionPath& path : paths)
            write_path(gcode, path, description, path_speed(path));
    } else {
        const ConfigOptionFloatOrPercent& start_height = config.seam_slope_start_height;
        // Turns the start height into a share of the layer height: 0.1 mm on a 0.2 mm layer gives
        // 0.5. The cap below keeps it under 1, so some slope remains.
        double ratio =
            start_height.percent ? start_height.value / 100 : start_height.value / first.height;
        if (ratio >= 1)
            ratio = 0.99;
        double total = 0;
        for (const ExtrusionPath& path : paths)
            total += path.length() * 1e-6;
        const double slope_length = config.seam_slope_entire_loop.value
                                        ? total
                                        : std::min(config.seam_slope_min_length.value, total);
        // A 20 mm slope in 10 steps gives 2 mm, or 2000000 units.
        double step = slope_length / config.seam_slope_steps.value / 1e-6;
        // A step that is not a positive length would split the slope without end.
        if (!(step > 0) || !std::isfinite(step))
            step = std::numeric_limits<double>::max();
        const ExtrusionLoopSloped sloped_loop(paths, gap, slope_length, step, ratio,
                                              loop.loop_role);
        for (const ExtrusionPath* path : sloped_loop.all_paths())
            write_path(gcode, *path, description, path_speed(*path));
        if (!sloped_loop.ends.empty()) {
            // The end pieces are added as plain paths, without their slope data, so the wipe and
            // the role check below see the loop with its ends. With no end pieces, kept stays
            // empty and the clipped paths are used.
            kept = sloped_loop.paths;
            for (const ExtrusionPathSloped& end : sloped_loop.ends)
                kept.push_back(static_cast<const ExtrusionPath&>(end));
        }
    }
    const ExtrusionPaths& printed = kept.empty() ? paths : kept;

    // The wipe runs forward along the loop's start.
    if (wipe.enabled)
        set_wipe_path_along(wipe, printed);

    // Inwards after an outer wall, before the next travel.
    const ExtrusionPath& final_path = printed.back();
    if (config.wipe_on_loops.value && final_path.role() == ExtrusionRole::OuterWall &&
        current_layer && config.wall_loops.value > 1 && first.polyline.points.size() >= 2 &&
        last.polyline.points.size() >= 3) {
        const Points& lp = last.polyline.points;
        const Point p0 = first.polyline.points[0];
        const Point p1 = first.polyline.points[1];
        Point a = p1;
        Point b = lp[lp.size() - 3];
        const bool ccw = loop.polygon().has_counter_clockwise_orientation();
        // Swapping the sides and negating the angle go together: they keep the turn on the
        // material side for either orientation.
        if (hole == ccw)
            std::swap(a, b);
        double angle = p0.angle_between_ccw(a, b) / 3;
        if (hole == ccw)
            angle = -angle;
        const Vec2d v = (p1 - p0).to_vec2d();
        const double length = v.norm();
        // The step is a fifth of the nozzle diameter, or a fifth of the first segment if that is
        // no longer than the nozzle. With a 0.4 mm nozzle, a 1 mm segment gives 0.08 mm and a 0.3
        // mm one 0.06 mm.
        const double share = length > nozzle_scaled ? 0.2 * nozzle_scaled / length : 0.2;
        Point t = p0 + Point(int32_t(v.x() * share), int32_t(v.y() * share));
        t.rotate_about_center(angle, p0);
        gcode += writer.extrude_line_to(point_to_gcode(t), 0, "move inwards before travel", true);
    }
}

} // namespace Plyvex
