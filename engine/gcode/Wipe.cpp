/*
 * Turns the path left by the last extrusions into retracting wipe moves. set_wipe_path_along fills
 * the path, retract_lengths splits the retraction into a part before the wipe and a part during
 * it, and wipe writes the moves that carry the second part. The last two build the same polyline
 * from the composer's last position, so their results fit together only if neither the position
 * nor the path changes between the calls. wipe empties the path whatever it wrote.
 */
#include "engine/gcode/Wipe.hpp"
#include "engine/gcode/WipePath.hpp"

#include "engine/config/options/AbsoluteValue.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeProcessor.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// mm/s, never below 10; a speed that is not a number counts as too slow.
double wipe_speed(const GCodeComposer& composer) {
    // The current feed rate is in mm/min, hence the division by 60.
    const double v = composer.config.role_based_wipe_speed.value
                         ? composer.writer.current_feedrate() / 60
                         : std::abs(absolute_value(composer.config.wipe_speed,
                                                   composer.config.travel_speed.value));
    return v > 10 ? v : 10;
}

// The last position followed by the wipe path (its first point dropped when it is there).
Polyline wipe_polyline(const GCodeComposer& composer, const Polyline& path) {
    Polyline polyline;
    polyline.points.reserve(path.points.size() + 1);
    polyline.points.push_back(composer.last_pos);
    auto from = path.points.begin();
    if (from != path.points.end() && *from == composer.last_pos)
        ++from;
    polyline.points.insert(polyline.points.end(), from, path.points.end());
    return polyline;
}

unsigned extruder_id(const GCodeComposer& composer) {
    const Extruder* extruder = composer.writer.current_extruder();
    return extruder ? extruder->id() : 0;
}

} // namespace

void set_wipe_path_along(Wipe& wipe, const ExtrusionPaths& paths) {
    wipe.reset_path();
    Polyline& path = wipe.path;
    for (const ExtrusionPath& extrusion : paths) {
        const Points& pts = extrusion.polyline.points;
        if (path.points.empty() || pts.empty() || pts.front() != path.points.back()) {
            path.append_polyline(extrusion.polyline);
            continue;
        }
        // A path that starts where the last one ended skips that shared point, and a repeat of it
        // right after: behind B, the points B, C, D add C and D, and B, B, C add just C.
        size_t from = 1;
        if (pts.size() > 1 && pts[1] == path.points.back())
            from = 2;
        path.append_points(pts.begin() + std::ptrdiff_t(std::min(from, pts.size())), pts.end());
        path.extend_fitting_to_end();
    }
}

std::pair<double, double> Wipe::retract_lengths(const GCodeComposer& composer, bool toolchange) {
    const unsigned id = extruder_id(composer);
    const GCodeConfig& gc = composer.writer.config();
    const double length =
        toolchange ? gc.retract_length_toolchange.get_at(id) : gc.retraction_length.get_at(id);
    if (!(length > 1e-4))
        return {0, 0};
    const double share = std::clamp(gc.retract_before_wipe.get_at(id) / 100, 0., 1.);
    const double before = length * share;
    const double rest = length - before;
    if (rest <= 1e-4)
        return {before, 0};
    const double speed = wipe_speed(composer);
    const Polyline polyline = wipe_polyline(composer, composer.wipe.path);
    const double distance =
        std::min(composer.config.wipe_distance.get_at(id) / 1e-6, polyline.total_length());
    // The wipe lasts distance / speed seconds, and the extruder pulls at its retraction speed for
    // that long: 2 mm at 80 mm/s with 30 mm/s gives 0.75 mm of filament.
    const double during = distance * 1e-6 * gc.retraction_speed.get_at(id) / speed;
    if (!(during > 1e-4))
        return {before, 0};
    if (during - rest > 1e-4)
        return {before, rest};
    // What the wipe is too short to pull moves in front of it, so the sum stays the full length:
    // of 0.8 mm with no share before, 0.75 during leaves 0.05 before.
    return {rest - during + before, during};
}

std::string Wipe::wipe(GCodeComposer& composer, double retract_length, bool toolchange,
                       bool last_retraction) {
    (void)toolchange;
    std::string gcode;
    const double feedrate = wipe_speed(composer) * 60;
    const double wipe_distance = composer.config.wipe_distance.get_at(extruder_id(composer));
    Polyline polyline;
    // A negative length writes no moves, yet the path is still emptied below.
    if (retract_length >= 0) {
        polyline = wipe_polyline(composer, path);
        const double excess = polyline.total_length() - wipe_distance / 1e-6;
        if (excess > 0 && polyline.points.size() >= 2)
            polyline.shorten_end(excess);
    }
    if (!polyline.points.empty()) {
        const double path_length = polyline.total_length() * 1e-6;
        // On a short path its real length is the divisor, so the segment shares add up to the
        // whole retraction: 0.8 mm over segments of 0.5 and 1.5 mm pulls 0.2 and 0.6. The floor of
        // 1e-4 avoids a division by zero.
        const double wipe_length =
            wipe_distance > path_length ? std::max(1e-4, path_length) : wipe_distance;
        gcode += ';';
        gcode += GCodeProcessor::tag_text(ReservedTag::WipeStart);
        gcode += '\n';
        gcode += composer.writer.emit_feedrate(
            feedrate, {}, composer.cooling_markers_enabled && !last_retraction ? ";_WIPE" : "");
        for (size_t i = 1; i < polyline.points.size(); ++i) {
            const double segment =
                std::sqrt(squared_distance(polyline.points[i - 1], polyline.points[i])) * 1e-6;
            composer.writer.extrude_line_to(gcode, composer.point_to_gcode(polyline.points[i]),
                                            -(segment / wipe_length) * retract_length,
                                            "wipe and retract");
        }
        gcode += ';';
        gcode += GCodeProcessor::tag_text(ReservedTag::WipeEnd);
        gcode += '\n';
        composer.last_pos = polyline.points.back();
        composer.last_pos_defined = true;
    }
    reset_path();
    return gcode;
}

} // namespace Plyvex
