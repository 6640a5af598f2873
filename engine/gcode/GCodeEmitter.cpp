/*
 * Turns moves, lifts, retractions and tool changes into G-code lines while tracking position, lift
 * and extruder counters, so the calls must be made in the order their text goes into the file.
 * configure_from_print fills the settings and limits, rebuild_extruders then creates the tools,
 * and emit_tool_change selects one; extruding or retracting before that throws. request_lift can
 * leave a lift pending, which the next travel_xyz merges into its travel. Limits and travel speeds
 * are kept in mm/s and become mm/min in the F word. Move lines leave as finished text or, with
 * defer_move_lines set, as records where the line allows it.
 */
#include "engine/gcode/GCodeEmitter.hpp"

#include "engine/gcode/DeferredMoveLines.hpp"

#include "engine/config/options/AbsoluteValue.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Plyvex {

namespace {

// Slope of a sloped lift: 3 degrees.
constexpr double slope_lift_angle = 0.05235987755982988;
// dE at or below this writes no E word.
constexpr double no_extrusion_epsilon = 2.220446049250313e-16;
// Retractions shorter than this write no move.
constexpr double retraction_epsilon = 0.000001;

// The move line of `command`, `words` and `comment`, appended to `out`: a record when the
// lines are deferred, the comment is not written and every word fits; otherwise as text, where a
// word that does not fit throws as it always did.
void append_move_line(std::string& out, bool defer, std::string_view command,
                      std::initializer_list<DeferredWord> words, std::string_view comment) {
    // A record holds only the command and its words, so a comment that has to be written forces
    // the text path.
    const bool deferred = defer && (comment.empty() || !comment_gcode_lines) &&
                          std::all_of(words.begin(), words.end(), [](const DeferredWord& word) {
                              return MoveLineBuilder::word_fits(word.value, word.decimals);
                          });
    if (deferred) {
        append_deferred_line(out, command, std::span(words.begin(), words.size()));
        // The line end is added here, outside the record, so deferred and plain lines are both
        // newline-terminated in the text.
        out += '\n';
        return;
    }
    MoveLineBuilder line(command);
    for (const DeferredWord& word : words)
        line.append_word(word.letter, word.value, word.decimals);
    line.append_comment(comment);
    line.finish_line(out);
}

std::string move_line(bool defer, std::string_view command,
                      std::initializer_list<DeferredWord> words, std::string_view comment) {
    std::string text;
    append_move_line(text, defer, command, words, comment);
    return text;
}

constexpr int xy_decimals = MoveLineBuilder::xy_decimals;
constexpr int e_decimals = MoveLineBuilder::e_decimals;

// Flavours for which configure_from_print takes the extruding acceleration, jerk and speed limits
// of the machine. For the others those two caps are 0 and speeds are held only to
// fastest_speed_setting.
bool is_machine_limit_flavor(GCodeFlavor f) {
    return f == gcfMarlinLegacy || f == gcfKlipper || f == gcfRepRapFirmware ||
           f == gcfMarlinFirmware || f == gcfNorvantaOS;
}

// A machine limit as an unsigned cap; negative or non-finite limits mean no cap.
unsigned to_cap(double rounded) {
    // The negated comparison also catches NaN, which `rounded <= 0` would let through to the cast.
    if (!(rounded > 0))
        return 0;
    // Converting a double beyond the range of unsigned is undefined behaviour, so larger values,
    // infinity included, saturate at the maximum.
    return rounded >= double(std::numeric_limits<unsigned>::max())
               ? std::numeric_limits<unsigned>::max()
               : unsigned(rounded);
}

} // namespace

bool flavor_has_travel_acceleration(GCodeFlavor flavor) {
    return flavor == gcfRepRapFirmware || flavor == gcfMarlinFirmware || flavor == gcfRepetier;
}

void GCodeEmitter::configure_from_print(const PrintConfig& print_config) {
    // Has to come first: flavor() below reads the copy in config_, not print_config.
    config_.apply_listed_keys(print_config, print_config.keys(), true);
    // Handed to each Extruder when it is built, so rebuild_extruders must run after this for a
    // changed value to count.
    single_extruder_multi_material_ = print_config.single_extruder_multi_material.value;
    const GCodeFlavor f = flavor();
    if (is_machine_limit_flavor(f)) {
        // Ties to even for these two caps, away from zero for the travel cap.
        max_print_acceleration_ =
            to_cap(std::nearbyint(print_config.machine_max_acceleration_extruding.get_at(0)));
        // One value serves both axes, so the lower of X and Y is taken.
        max_xy_jerk_ = to_cap(std::nearbyint(std::min(print_config.machine_max_jerk_x.get_at(0),
                                                      print_config.machine_max_jerk_y.get_at(0))));
    } else {
        max_print_acceleration_ = 0;
        max_xy_jerk_ = 0;
    }
    // A narrower set of flavours than for the caps above: Klipper, for one, keeps 0 here. Rounding
    // differs too: 2.5 becomes 3 here but 2 with nearbyint in its default mode.
    max_travel_acceleration_ =
        f == gcfRepRapFirmware || f == gcfMarlinFirmware
            ? to_cap(std::round(print_config.machine_max_acceleration_travel.get_at(0)))
            : 0;
    max_z_jerk_ = print_config.machine_max_jerk_z.get_at(0);
    max_e_jerk_ = print_config.machine_max_jerk_e.get_at(0);
    // Feed rates beyond the machine's limits would be cut by the firmware anyway; written as
    // asked they make the file claim speeds (and times) the printer never reaches. Every
    // flavour is held to the fastest speed setting, which a percentage of another speed
    // could pass.
    max_xy_speed_ = max_z_speed_ = max_e_speed_ = fastest_speed_setting;
    if (is_machine_limit_flavor(f)) {
        max_xy_speed_ =
            held_to(max_xy_speed_, std::min(print_config.machine_max_speed_x.get_at(0),
                                            print_config.machine_max_speed_y.get_at(0)));
        max_z_speed_ = held_to(max_z_speed_, print_config.machine_max_speed_z.get_at(0));
        max_e_speed_ = held_to(max_e_speed_, print_config.machine_max_speed_e.get_at(0));
    }
}

// A limit that is zero, negative, infinite or NaN counts as no limit. So 200 held to 150 gives
// 150, while 200 held to 0 stays 200.
double GCodeEmitter::held_to(double speed, double limit) {
    return limit > 0 && std::isfinite(limit) && speed > limit ? limit : speed;
}

// F applies along the whole path, so each axis moves at only its share of it, and an axis limit is
// scaled up by length over that axis's part. For a delta of (3, 0, 4) the length is 5; a Z limit
// of 12 allows 12 * 5 / 4 = 15 mm/s along the path. X and Y count as one combined distance.
double GCodeEmitter::held_speed(const Vec3d& delta, double speed) const {
    const double xy = delta.head<2>().norm();
    const double z = std::abs(delta.z());
    const double length = std::sqrt(xy * xy + z * z);
    // These checks also keep a move without XY or Z travel from dividing by zero; a zero-length
    // move returns the speed unchanged.
    if (xy > 0)
        speed = held_to(speed, max_xy_speed_ * length / xy);
    if (z > 0)
        speed = held_to(speed, max_z_speed_ * length / z);
    return speed;
}

void GCodeEmitter::rebuild_extruders(std::vector<unsigned> ids) {
    if (ids.empty())
        throw InvalidArgument("The G-code writer needs at least one extruder");
    // emit_tool_change finds tools by binary search and relies on this order; ids.back() below
    // relies on it as well.
    std::sort(ids.begin(), ids.end());
    // current_ points into extruders_, so it would dangle once the vector is cleared.
    current_ = nullptr;
    extruders_.clear();
    extruders_.reserve(ids.size());
    for (unsigned id : ids)
        extruders_.emplace_back(id, &config_, single_extruder_multi_material_);
    // Judged by the highest id, not by the count: {0} gives false, but a lone {2} gives true, so
    // its tool change is written.
    multiple_extruders_ = ids.back() > 0;
}

Extruder& GCodeEmitter::extruder_in_use() {
    if (!current_)
        throw InvalidArgument("No tool is selected in the G-code writer");
    return *current_;
}

bool GCodeEmitter::klipper_like() const {
    return flavor() == gcfKlipper || flavor() == gcfNorvantaOS;
}

std::string GCodeEmitter::emit_preamble() {
    std::string text;
    const GCodeFlavor f = flavor();
    // G90 selects absolute positioning and G21 millimetres; the moves below are written on that
    // basis.
    if (f != gcfMakerWare)
        text = "G90\nG21\n";
    switch (f) {
    case gcfMarlinLegacy:
    case gcfKlipper:
    case gcfRepRapFirmware:
    case gcfMarlinFirmware:
    case gcfRepRapSprinter:
    case gcfRepetier:
    case gcfTeacup:
    case gcfSmoothie:
    case gcfNorvantaOS:
        text += config_.use_relative_e_distances.value
                    ? "M83 ; use relative distances for extrusion\n"
                    : "M82 ; use absolute distances for extrusion\n";
        // Forced, so the counter restarts even if it already reads zero. With absolute distances
        // this adds a G92 after the M82; with relative ones it adds no text.
        text += emit_reset_extrusion(true);
        break;
    default:
        break;
    }
    return text;
}

std::string GCodeEmitter::emit_postamble() const {
    return flavor() == gcfMachinekit ? "M2 ; end of program\n" : "";
}

// The cap can only lower the speed, and 0 means no cap. The machine limit is applied last: a
// travel speed of 200 with a cap of 150 and a limit of 120 gives 120.
double GCodeEmitter::xy_travel_speed(double speed_cap) const {
    double s = first_layer
                   ? absolute_value(config_.initial_layer_travel_speed, config_.travel_speed.value)
                   : config_.travel_speed.value;
    if (speed_cap > 0 && speed_cap < s)
        s = speed_cap;
    return held_to(s, max_xy_speed_);
}

double GCodeEmitter::z_travel_speed(double speed_cap) const {
    double s = config_.travel_speed_z.value;
    // A Z travel speed of 0 means "as fast as XY". The cap is passed as 0 because it is applied
    // just below for both cases.
    if (s == 0)
        s = xy_travel_speed(0);
    if (speed_cap > 0 && speed_cap < s)
        s = speed_cap;
    return held_to(s, max_z_speed_);
}

std::string GCodeEmitter::emit_feedrate(double F, std::string_view comment,
                                        std::string_view cooling_marker) {
    std::string text;
    emit_feedrate(text, F, comment, cooling_marker);
    return text;
}

void GCodeEmitter::emit_feedrate(std::string& out, double F, std::string_view comment,
                                 std::string_view cooling_marker) {
    // F arrives in mm/min but the limit is in mm/s. With a limit of 150, F 12000 is 200 mm/s, is
    // held to 150 and is written as 9000.
    F = held_to(F / 60, max_xy_speed_) * 60;
    // Keeps the value after limiting, in mm/min, so current_feedrate() matches what is written.
    current_feedrate_ = F;
    if (defer_move_lines && (comment.empty() || !comment_gcode_lines) &&
        MoveLineBuilder::word_fits(F, 3)) {
        // The marker follows the record directly and comes before the newline, so it stays on the
        // feed rate's own line, as in the text path.
        append_deferred_feedrate(out, F);
        out += cooling_marker;
        out += '\n';
        return;
    }
    MoveLineBuilder line("G1");
    line.append_f(F);
    line.append_comment(comment);
    line.append(cooling_marker);
    line.finish_line(out);
}

std::string GCodeEmitter::travel_xy(const Vec2d& point, std::string_view comment,
                                    double speed_cap) {
    // position_ keeps print coordinates; the plate offset comes off only in the written words. Z
    // is left as it was.
    position_.x() = point.x();
    position_.y() = point.y();
    position_known = true;
    return move_line(defer_move_lines, "G1",
                     {{'X', xy_decimals, point.x() - plate_offset.x()},
                      {'Y', xy_decimals, point.y() - plate_offset.y()},
                      {'F', 3, xy_travel_speed(speed_cap) * 60}},
                     comment);
}

// Expects a point with the plate offset already taken off, so position_ is shifted the same way
// before the two are compared. It does not update position_; that is left to the caller, which
// must do it only after this call.
std::string GCodeEmitter::emit_xyz_move(const Vec3d& point, double speed,
                                        std::string_view comment) {
    const Vec3d from(position_.x() - plate_offset.x(), position_.y() - plate_offset.y(),
                     position_.z());
    return move_line(defer_move_lines, "G1",
                     {{'X', xy_decimals, point.x()},
                      {'Y', xy_decimals, point.y()},
                      {'Z', 3, point.z()},
                      {'F', 3, held_speed(point - from, speed) * 60}},
                     comment);
}

std::string GCodeEmitter::emit_travel_to(const Vec3d& destination, double speed,
                                         std::string_view comment, double speed_cap) {
    // Limiting a combined move needs a true starting point. Without one, XY goes first under the
    // XY limit alone, and Z follows at its own travel speed.
    if (position_known)
        return emit_xyz_move(destination, speed, comment);
    return move_line(defer_move_lines, "G1",
                     {{'X', xy_decimals, destination.x()},
                      {'Y', xy_decimals, destination.y()},
                      {'F', 3, held_to(speed, max_xy_speed_) * 60}},
                     comment) +
           emit_z_move(destination.z(), comment, speed_cap);
}

// Writes the move without asking whether it is needed and records the new height. lifted_ is not
// touched, so callers keep it in step.
std::string GCodeEmitter::emit_z_move(double z, std::string_view comment, double speed_cap) {
    position_.z() = z;
    return move_line(defer_move_lines, "G1",
                     {{'Z', 3, z}, {'F', 3, z_travel_speed(speed_cap) * 60}}, comment);
}

std::string GCodeEmitter::emit_spiral_z_move(double z, double i, double j, std::string_view comment,
                                             double speed_cap) {
    position_.z() = z;
    MoveLineBuilder line("G3");
    line.append_word('Z', z, 3);
    line.append_word('I', i, 3);
    line.append_word('J', j, 3);
    line.append(" P1 ");
    line.append_f(z_travel_speed(speed_cap) * 60);
    line.append_comment(comment);
    return "G17\n" + line.finish_line();
}

bool GCodeEmitter::z_move_needed(double z) const {
    // While lifted, the layer lies at position_.z() - lifted_, and a target between there and the
    // present height needs no move. At Z 1.4 with a lift of 0.4, targets from 1.0 to 1.4 are
    // skipped, while 0.9 or 1.5 are not.
    if (lifted_ > 0)
        return !(z >= position_.z() - lifted_ && z <= position_.z());
    return std::abs(position_.z() - z) >= 0.0001;
}

// Makes z the new layer height without moving the nozzle, by shrinking the lift. At Z 1.4 with a
// lift of 0.4, going to 1.2 leaves 0.4 - (1.2 - 1.0) = 0.2.
void GCodeEmitter::reduce_lift_towards(double z) {
    lifted_ -= z - (position_.z() - lifted_);
    // Rounding remainders must become exactly 0, because request_lift refuses a new lift while
    // lifted_ != 0.
    if (std::abs(lifted_) < 0.0001)
        lifted_ = 0;
}

std::string GCodeEmitter::travel_z(double z, std::string_view comment, double speed_cap) {
    // No text means the nozzle stays higher than z, with the difference kept in lifted_.
    if (!z_move_needed(z)) {
        reduce_lift_towards(z);
        return {};
    }
    lifted_ = 0;
    return emit_z_move(z, comment, speed_cap);
}

// Takes one of three ways: a pending lift is merged into the travel, a needed height change goes
// out with the XY move, or the tool keeps its present height and moves in XY only.
std::string GCodeEmitter::travel_xyz(const Vec3d& target_in, std::string_view comment,
                                     double speed_cap) {
    Vec3d target = target_in;
    if (std::abs(pending_lift_) > 0.0001) {
        const double s = xy_travel_speed(speed_cap);
        if (!(position_known && position_ == target)) {
            // Raises the target to the lifted height and counts the lift from the height that was
            // asked for. From Z 1.0 with a pending lift of 0.4 and a target at 1.2, the travel
            // ends at 1.4 and lifted_ is 0.2. A target at or above the lifted height is left
            // alone.
            const double lifted_z = pending_lift_ + position_.z();
            if (target.z() < lifted_z) {
                lifted_ = lifted_z - target.z();
                target.z() = lifted_z;
            }
        }
        // The request is used up here even if no separate lift move comes out below.
        pending_lift_ = 0;
        const Vec3d source(position_.x() - plate_offset.x(), position_.y() - plate_offset.y(),
                           position_.z());
        const Vec3d destination(target.x() - plate_offset.x(), target.y() - plate_offset.y(),
                                target.z());
        const double dz = target.z() - position_.z();
        const Vec2d delta = destination.head<2>() - source.head<2>();
        const double d = delta.norm();
        std::string lift;
        // A separate lift needs a real rise and a travel direction; u would divide by zero for d
        // == 0. Otherwise the main move makes any height change itself.
        if (dz > 0 && d != 0) {
            const Vec2d u = delta / d;
            switch (pending_lift_kind_) {
            case LiftKind::Spiral:
                if (position_known) {
                    // Chosen so that one turn climbs dz at the slope angle: a dz of 0.4 gives a
                    // radius of about 1.22. The centre lies at a right angle to the left of the
                    // travel, so the counter-clockwise turn starts and ends heading towards the
                    // destination.
                    const double r = dz / (2 * std::numbers::pi * std::atan(slope_lift_angle));
                    lift = emit_spiral_z_move(target.z(), -r * u.y(), r * u.x(), "spiral lift Z",
                                              speed_cap);
                }
                break;
            case LiftKind::Slope:
                // The rise must be finished before the destination. A dz of 0.4 needs 0.4 / tan(3
                // degrees), about 7.63 mm of travel; a shorter one gets no separate lift and
                // climbs along the whole main move.
                if (position_known && std::atan2(dz, d) < slope_lift_angle) {
                    const Vec2d top = source.head<2>() + u * (dz / std::tan(slope_lift_angle));
                    lift = emit_xyz_move(Vec3d(top.x(), top.y(), source.z() + dz), s, comment);
                }
                break;
            case LiftKind::Normal:
                lift = emit_z_move(target.z(), "normal lift Z", speed_cap);
                break;
            }
        }
        const std::string main = emit_travel_to(destination, s, comment, speed_cap);
        // Set only after the moves are built, since emit_xyz_move measures its speed from the old
        // position_. It takes target, not destination, to stay in print coordinates.
        position_ = target;
        position_known = true;
        return lift + main;
    }

    if (z_move_needed(target.z())) {
        // The move goes to the target height itself, so nothing of an earlier lift remains.
        lifted_ = 0;
        const double s = config_.travel_speed.value;
        const Vec3d destination(target.x() - plate_offset.x(), target.y() - plate_offset.y(),
                                target.z());
        std::string text = emit_travel_to(destination, s, comment, speed_cap);
        position_ = target;
        position_known = true;
        return text;
    }
    reduce_lift_towards(target.z());
    position_known = true;
    return travel_xy(target.head<2>(), {}, speed_cap);
}

double GCodeEmitter::extrusion_step(double dE) {
    Extruder& extruder = extruder_in_use();
    // The tool records dE before its position is read, so the E word includes this move. Each call
    // advances the counter, so it must run exactly once per written extrusion.
    extruder.add_extrusion(dE);
    return extruder.e_position();
}

void GCodeEmitter::append_extrusion(MoveLineBuilder& line, double dE) {
    line.append_e(extrusion_step(dE));
}

std::string GCodeEmitter::extrude_line_to(const Vec2d& point, double dE, std::string_view comment,
                                          bool no_extrusion) {
    std::string text;
    extrude_line_to(text, point, dE, comment, no_extrusion);
    return text;
}

std::string GCodeEmitter::extrude_line_to_xyz(const Vec3d& point, double dE,
                                              std::string_view comment, bool no_extrusion) {
    std::string text;
    extrude_line_to_xyz(text, point, dE, comment, no_extrusion);
    return text;
}

void GCodeEmitter::extrude_line_to(std::string& out, const Vec2d& point, double dE,
                                   std::string_view comment, bool no_extrusion) {
    position_.x() = point.x();
    position_.y() = point.y();
    const double x = point.x() - plate_offset.x();
    const double y = point.y() - plate_offset.y();
    const bool extrudes = std::abs(dE) > no_extrusion_epsilon && !no_extrusion;
    // Words that would not fit are written at once, where they throw as they always did.
    const bool deferred = defer_move_lines && (comment.empty() || !comment_gcode_lines) &&
                          MoveLineBuilder::word_fits(x, MoveLineBuilder::xy_decimals) &&
                          MoveLineBuilder::word_fits(y, MoveLineBuilder::xy_decimals);
    // Leaves before extrusion_step, so a move without extrusion does not touch the counter or need
    // a current tool.
    if (deferred && !extrudes) {
        append_deferred_move(out, x, y);
        return;
    }
    // Computed once and used by whichever path follows; if E does not fit a record, the text line
    // must not record dE a second time.
    const double e = extrudes ? extrusion_step(dE) : 0;
    if (deferred && MoveLineBuilder::word_fits(e, MoveLineBuilder::e_decimals)) {
        append_deferred_move(out, x, y, e);
        return;
    }
    MoveLineBuilder line("G1");
    line.append_xy(x, y);
    if (extrudes)
        line.append_e(e);
    line.append_comment(comment);
    line.finish_line(out);
}

// The point carries its own Z, so any lift ends here. These lines are written as text at once, and
// unlike in extrude_line_to a tiny dE still gets its E word.
void GCodeEmitter::extrude_line_to_xyz(std::string& out, const Vec3d& point, double dE,
                                       std::string_view comment, bool no_extrusion) {
    position_ = point;
    lifted_ = 0;
    MoveLineBuilder line("G1");
    line.append_xyz(point.x() - plate_offset.x(), point.y() - plate_offset.y(), point.z());
    if (!no_extrusion)
        append_extrusion(line, dE);
    line.append_comment(comment);
    line.finish_line(out);
}

std::string GCodeEmitter::extrude_arc_to(const Vec2d& point, const Vec2d& center_offset, double dE,
                                         bool counter_clockwise, std::string_view comment,
                                         bool no_extrusion) {
    // Only the end point is recorded. The centre offset is relative to the start of the arc, so
    // the plate offset does not apply to it.
    position_.x() = point.x();
    position_.y() = point.y();
    MoveLineBuilder line(counter_clockwise ? "G3" : "G2");
    line.append_xy(point.x() - plate_offset.x(), point.y() - plate_offset.y());
    line.append_word('I', center_offset.x(), 3);
    line.append_word('J', center_offset.y(), 3);
    if (!no_extrusion)
        append_extrusion(line, dE);
    line.append_comment(comment);
    return line.finish_line();
}

std::string GCodeEmitter::retract(bool before_wipe, double length) {
    Extruder& extruder = extruder_in_use();
    const double share = before_wipe ? extruder.wipe_retract_share() : 1;
    // A length passed in replaces the configured one and is not scaled by the wipe share; the
    // restart extra still is. With a configured 2 mm and a share of 0.7, 1.4 mm is used, but a
    // passed 0.5 stays 0.5.
    const double used = length > 0.0001 ? length : extruder.retraction_length() * share;
    return emit_retract_move(used, extruder.restart_extra_length() * share, "retract");
}

std::string GCodeEmitter::retract_for_tool_change(bool before_wipe, double length) {
    Extruder& extruder = extruder_in_use();
    const double share = before_wipe ? extruder.wipe_retract_share() : 1;
    const double used = length > 0.0001 ? length : extruder.toolchange_retraction_length() * share;
    return emit_retract_move(used, extruder.toolchange_restart_extra_length() * share,
                             "retract for toolchange");
}

std::string GCodeEmitter::emit_retract_move(double length, double restart_extra,
                                            std::string_view comment) {
    Extruder& extruder = extruder_in_use();
    const bool firmware = config_.use_firmware_retraction.value;
    // With firmware retraction no length is written, so a nominal 1 is recorded in place of the
    // real one. The returned dE decides whether a line is needed.
    const double dE = extruder.take_retraction(firmware ? 1 : length, restart_extra);
    std::string text;
    if (std::abs(dE) >= retraction_epsilon) {
        if (firmware) {
            text = flavor() == gcfMachinekit ? "G22 ; retract\n" : "G10 ; retract\n";
        } else {
            text =
                move_line(defer_move_lines, "G1",
                          {{'E', e_decimals, extruder.e_position()},
                           {'F', 3, held_to(extruder.retraction_feedrate(), max_e_speed_) * 60.}},
                          comment);
        }
    }
    // Written even when the retraction itself produced no move.
    if (flavor() == gcfMakerWare)
        text += "M103 ; extruder off\n";
    return text;
}

std::string GCodeEmitter::emit_unretract() {
    Extruder& extruder = extruder_in_use();
    std::string text;
    if (flavor() == gcfMakerWare)
        text = "M101 ; extruder on\n";
    const double dE = extruder.restore_retraction();
    if (std::abs(dE) >= retraction_epsilon) {
        if (config_.use_firmware_retraction.value) {
            text += flavor() == gcfMachinekit ? "G23 ; unretract\n" : "G11 ; unretract\n";
            // Not forced, so this writes nothing when the counter is already at zero.
            text += emit_reset_extrusion(false);
        } else {
            append_move_line(
                text, defer_move_lines, "G1",
                {{'E', e_decimals, extruder.e_position()},
                 {'F', 3, held_to(extruder.deretraction_feedrate(), max_e_speed_) * 60.}},
                "unretract");
        }
    }
    return text;
}

double GCodeEmitter::lift_height() const {
    // Before the first tool change the settings of tool 0 apply.
    const unsigned id = current_ ? current_->id() : 0;
    const double z = position_.z();
    const double below = config_.retract_lift_below.get_at(id);
    // Lifts only inside a height window with both ends included; an upper bound of 0 means none.
    // With bounds 0.5 and 10, Z 0.3 gives 0 and Z 5 gives the z_hop setting.
    if (z >= config_.retract_lift_above.get_at(id) && (below == 0 || z <= below))
        return config_.z_hop.get_at(id);
    return 0;
}

std::string GCodeEmitter::request_lift(LiftKind kind, bool at_once, double speed_cap) {
    const double h = lift_height();
    // Lifts do not stack: a second request is ignored while one is in force or pending, as it is
    // when the lift height is 0.
    if (lifted_ != 0 || pending_lift_ != 0 || !(h > 0))
        return {};
    if (at_once) {
        // emit_z_move raises position_.z() by the same h, so position_.z() - lifted_ still gives
        // the layer height. The kind plays no part in an immediate lift.
        lifted_ = h;
        return emit_z_move(position_.z() + h, "lift Z", speed_cap);
    }
    pending_lift_ = h;
    pending_lift_kind_ = kind;
    return {};
}

std::string GCodeEmitter::emit_restore_layer_z(double speed_cap) {
    std::string text;
    if (lifted_ > 0) {
        // The layer height is worked out from lifted_, so that may be cleared only afterwards.
        text = emit_z_move(position_.z() - lifted_, "restore layer Z", speed_cap);
        lifted_ = 0;
    }
    // A pending lift has not moved anything yet, so dropping it needs no text.
    pending_lift_ = 0;
    return text;
}

std::string GCodeEmitter::emit_reset_extrusion(bool force) {
    const GCodeFlavor f = flavor();
    if (f == gcfMakerWare || f == gcfSailfish || f == gcfMach3)
        return {};
    // The tool's own counter is zeroed even in relative mode, where no G92 follows. Without force,
    // a counter already near zero ends the call with no text.
    if (current_) {
        if (std::abs(current_->e_position()) < retraction_epsilon && !force)
            return {};
        current_->reset_e_position();
    }
    if (config_.use_relative_e_distances.value)
        return {};
    return comment_gcode_lines ? "G92 E0 ; reset extrusion distance\n" : "G92 E0\n";
}

std::string GCodeEmitter::emit_tool_change(unsigned id) {
    // Works only because rebuild_extruders sorted the tools by id.
    const auto it = std::lower_bound(extruders_.begin(), extruders_.end(), id,
                                     [](const Extruder& e, unsigned v) { return e.id() < v; });
    if (it == extruders_.end() || it->id() != id)
        throw InvalidArgument("Tool " + std::to_string(id) + " is not among the extruders");
    current_ = &*it;
    // current_ is set by now, so a lone tool 0 is usable although no command is written. With more
    // than one filament diameter and mirel_printer false, the T line is written even then.
    if (!multiple_extruders_ && !(config_.filament_diameter.values.size() > 1 && !mirel_printer))
        return {};
    std::string text = tool_select_prefix() + std::to_string(id);
    if (comment_gcode_lines)
        text += " ; change extruder";
    text += '\n';
    // The forced reset acts on the tool just made current, whose counter then agrees with the G92.
    return text + emit_reset_extrusion(true);
}

std::string GCodeEmitter::tool_select_prefix() const {
    // The leading semicolon turns the whole line into a comment for the firmware, so no tool
    // command is carried out.
    if (config_.manual_filament_change.value)
        return ";" + std::string(GCodeProcessor::tag_text(ReservedTag::ManualToolChange)) + "T";
    switch (flavor()) {
    case gcfMakerWare:
        return "M135 T";
    case gcfSailfish:
        return "M108 T";
    default:
        return "T";
    }
}

void GCodeEmitter::emit_pending_object_labels(std::string& output) {
    // The end label goes first, so one object is closed before the next is opened.
    emit_pending_end_label(output);
    if (!pending_start_label.empty()) {
        output += pending_start_label;
        pending_start_label.clear();
    }
}

void GCodeEmitter::emit_pending_end_label(std::string& output) {
    if (pending_end_label.empty())
        return;
    output += pending_end_label;
    pending_end_label.clear();
    // With absolute distances the E origin is set anew after the label; relative ones have no
    // origin to restore.
    if (!config_.use_relative_e_distances.value)
        output += emit_reset_extrusion(true);
}

} // namespace Plyvex
