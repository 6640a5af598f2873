/*
 * Turns motion lines into filament volumes, timing entries and move records. Both handlers let
 * begin_motion fill end_ from start_, derive delta, book the filament, pass the move to the time
 * log or the time processor, let find_seam look at it and then store it. That order matters:
 * tally_extrusion sets the width_, height_ and mm3_per_mm_ that store_move copies, and find_seam
 * needs the last record to still be the previous move. Homing is rewritten as a linear move, and
 * the marker functions shift one waiting record to the start of the next extrusion.
 */
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/utils/SaturatedCast.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex {

namespace {

// Stands for a spiral layer whose z no extrusion has set yet. It has to be tested for and
// replaced, since std::max against it would keep it for good.
constexpr float spiral_z_placeholder = std::numeric_limits<float>::max();
// Chord error of the points that stand for an arc, mm.
constexpr double arc_tolerance = 0.0125;
// A huge radius would give a step of 0 and an endless list.
constexpr size_t max_arc_points = 10000;

} // namespace

// The helpers of the moves below are called for every motion line and from this file only:
// inline.

inline MoveType GCodeProcessor::classify_move(const Position& delta) const {
    const bool plane = delta[X] != 0 || delta[Y] != 0;
    const bool any = plane || delta[Z] != 0;
    // Wiping outranks the axis tests, so a wipe that retracts while moving is not taken for a
    // travel.
    if (wiping_)
        return MoveType::Wipe;
    if (delta[E] < 0)
        return any ? MoveType::Travel : MoveType::Retract;
    // Filament pushed during a pure Z move counts as travel: Z +0.2 with E +1 gives Travel, and E
    // +1 alone gives Unretract. Extrude therefore implies movement in the plane, which keeps the
    // length that tally_extrusion divides by above 0.
    if (delta[E] > 0)
        return plane ? MoveType::Extrude : delta[Z] != 0 ? MoveType::Travel : MoveType::Unretract;
    return any ? MoveType::Travel : MoveType::Noop;
}

// Wipe tower filament goes to its own counter alone. Other filament is added to three running
// counters at once, because colour changes, tool changes and roles are each settled at different
// moments.
inline void GCodeProcessor::book_used_volume(double volume) {
    if (volume == 0)
        return;
    if (in_wipe_tower_)
        filament_usage_.wipe_tower_volume += volume;
    else {
        filament_usage_.color_change_volume += volume;
        filament_usage_.tool_change_volume += volume;
        filament_usage_.role_volume += volume;
    }
}

// Needs length > 0 and delta_e > 0. It settles height_ first, since the marker and most of the
// width formulas depend on it.
inline void GCodeProcessor::tally_extrusion(double delta_e, double length, double area,
                                            double used) {
    const double d = filament_diameter();
    mm3_per_mm_ = float(area * delta_e / length);
    book_used_volume(used);
    // Without a forced height, the rise since the last extrusion is the height: from z 0.2 to 0.4
    // gives 0.2. An extrusion at the same z or lower keeps the previous height.
    if (forced_height_ > 0)
        height_ = forced_height_;
    else if (end_[Z] > last_extrusion_z_ + 0.0001)
        height_ = float(end_[Z] - last_extrusion_z_);
    // The width formulas divide by the height, so it must not stay 0.
    if (height_ == 0)
        height_ = 0.2f;
    // Changes end_ itself, so the stored record gets the lifted z too, while the caller's delta
    // was taken before and keeps the old one.
    if (end_[Z] == 0)
        end_[Z] = height_;
    // Also follows a descent: after z 0.6 and then 0.2, a return to 0.6 measures a height of 0.4.
    last_extrusion_z_ = float(end_[Z]);
    update_marker(height_);

    if (forced_width_ > 0)
        width_ = forced_width_;
    else {
        // The widths come from equating filament volume with line volume. The general case solves
        // for a section with round sides: diameter 1.75, E 0.4 over 10 mm at height 0.2 gives
        // 0.481 + 0.043 = 0.524. Roles 0, 9 and 10 use a round strand that ignores the height,
        // here 1.75 * sqrt(0.04) = 0.35. Outer walls use a plain rectangle with the diameter
        // enlarged by 5 %.
        const unsigned role = unsigned(extrusion_role_);
        if (extrusion_role_ == ExtrusionRole::OuterWall)
            width_ =
                float(std::numbers::pi * std::pow(1.05 * d / 2, 2) * delta_e / (height_ * length));
        else if (role == 0 || role == 9 || role == 10)
            width_ = float(d * std::sqrt(delta_e / length));
        else
            width_ = float(std::numbers::pi * std::pow(d / 2, 2) * delta_e / (height_ * length) +
                           height_ * 0.21460183);
    }
    if (width_ == 0)
        width_ = 0.4f;
    // A very short segment with much filament would give an absurd width. The cap is 2 at height
    // 0.2 and 2.4 at height 0.6.
    width_ = std::min(width_, std::max(2.f, 4.f * height_));
}

// While flushing, what comes out first is the previous filament still in the nozzle. With 30 left,
// a volume of 50 books 30 to last_extruder_id_ and 20 to extruder_id_, and nothing old remains.
// Flushed volume bypasses book_used_volume.
inline void GCodeProcessor::tally_unretract(double volume) {
    if (flushing_) {
        if (volume < old_filament_volume_) {
            filament_usage_.add_flush(last_extruder_id_, volume);
            old_filament_volume_ -= float(volume);
        } else {
            filament_usage_.add_flush(last_extruder_id_, old_filament_volume_);
            filament_usage_.add_flush(extruder_id_, volume - old_filament_volume_);
            old_filament_volume_ = 0;
        }
        return;
    }
    // A restart extra beyond the retraction it undoes is filament laid down.
    book_used_volume(volume);
    // Clearing the flag makes one pending firmware flush count once, however many unretractions
    // follow.
    if (firmware_flush_pending_) {
        firmware_flush_pending_ = false;
        ++filament_usage_.firmware_flush_count_per_tool[extruder_id_];
    }
}

// Watches outer wall loops and stores a seam where one closes. It sees a move before that move is
// stored, so the last record gives the point where the move starts.
inline void GCodeProcessor::find_seam(MoveType type) {
    if (result_.moves.empty())
        return;
    const Point3f offset = tool_offset();
    const Point3f& last = result_.moves.back().position;
    // Takes back the offsets that store_move added. The z still lacks z_offset_, which is why the
    // seam adds it again below before storing.
    const Point3f q = {float(last[0] - offset[0] - x_offset_),
                       float(last[1] - offset[1] - y_offset_), last[2] - offset[2]};
    const bool outer = type == MoveType::Extrude && extrusion_role_ == ExtrusionRole::OuterWall;
    if (!seam_finder_.active) {
        if (outer)
            seam_finder_ = {true, q};
        return;
    }
    if (outer) {
        // With layers marked by tags, the reference point climbs along with the wall, so a loop
        // that rises all the time is still compared at its current height.
        if (!seam_finder_.first_vertex || (layer_by_tag_ && q[2] > (*seam_finder_.first_vertex)[2]))
            seam_finder_.first_vertex = q;
        return;
    }
    // An overhang stretch belongs to the loop and does not end it.
    if (type == MoveType::Extrude && extrusion_role_ == ExtrusionRole::OverhangWall)
        return;
    if (seam_finder_.first_vertex) {
        const Point3f& first = *seam_finder_.first_vertex;
        const float dx = q[0] - first[0], dy = q[1] - first[1], dz = q[2] - first[2];
        // The move at hand is the first one after the loop, so q is the loop's end. A gap under
        // 0.25 mm (0.0625 squared) counts as closed, with the seam in the middle: ends at x 10 and
        // 10.1 put it at 10.05.
        if (dx * dx + dy * dy + dz * dz < 0.0625f) {
            // store_move reads its position from end_, so the target of the current move is set
            // aside and restored for the caller, which still has to store that move.
            const Position saved = end_;
            end_[X] = (q[0] + first[0]) / 2.;
            end_[Y] = (q[1] + first[1]) / 2.;
            end_[Z] = (q[2] + first[2]) / 2. + z_offset_;
            store_move(MoveType::Seam);
            end_ = saved;
        }
    }
    seam_finder_.active = false;
}

// Resolves the target of the line into end_ and returns the cross-section of the filament, which
// turns E lengths into volumes. motion_line_ counts the line even if the handler then drops it.
inline double GCodeProcessor::begin_motion(const GCodeReader::GCodeLine& line) {
    const double d = filament_diameter();
    ++motion_line_;
    stealth_limits_enabled_ = true;
    const double s = unit_scale();
    const std::array<GCodeAxis, 4> axes = {GCodeAxis::X, GCodeAxis::Y, GCodeAxis::Z, GCodeAxis::E};
    for (size_t a = 0; a < 4; ++a) {
        const bool relative = relative_ || (a == E && relative_e_);
        // A missing axis keeps its start value, so its delta is exactly 0 and classify_move can
        // compare without a tolerance. E can be relative while the other axes are absolute: start
        // 5 with E1.2 gives 6.2.
        end_[a] = line.has(axes[a]) ? s * line.value(axes[a]) + (relative ? start_[a] : origin_[a])
                                    : start_[a];
    }
    return 3.1415927 * (d / 2) * (d / 2);
}

void GCodeProcessor::handle_linear_move(const GCodeReader::GCodeLine& line) {
    const double area = begin_motion(line);
    // Per minute to per second: F3000 becomes 50. It comes before the early return so that a line
    // with F alone still sets the speed of later moves.
    if (line.has(GCodeAxis::F))
        feedrate_ = line.value(GCodeAxis::F) * 0.016666668f;
    Position delta;
    double largest = 0;
    for (size_t a = 0; a < 4; ++a) {
        delta[a] = end_[a] - start_[a];
        largest = std::max(largest, std::abs(delta[a]));
    }
    if (largest == 0)
        return;
    const double length =
        std::sqrt(delta[X] * delta[X] + delta[Y] * delta[Y] + delta[Z] * delta[Z]);
    const MoveType type = classify_move(delta);
    const double used = area * filament_usage_.advance(extruder_id_, delta[E]);
    if (type == MoveType::Extrude)
        tally_extrusion(delta[E], length, area, used);
    else if (type == MoveType::Unretract)
        tally_unretract(used);
    else
        book_used_volume(used);

    const TimedMove timed{type,         delta,     feedrate_,      extrusion_role_,
                          motion_line_, layer_id_, in_start_gcode_};
    if (time_log_)
        time_log_->add_straight_move(timed);
    else
        time_processor_.add_straight_move(timed);
    // Must come before store_move, which would replace the last record that find_seam reads.
    find_seam(type);
    if (layer_by_tag_ && !result_.spiral_layers.empty()) {
        SpiralLayer& layer = result_.spiral_layers.back();
        if (type == MoveType::Extrude && delta[Z] >= 0)
            layer.z = layer.z == spiral_z_placeholder ? float(end_[Z])
                                                      : std::max(layer.z, float(end_[Z]));
        // The current move is not stored yet and seams are not counted: 12 moves with 2 seams give
        // index 9.
        if (!result_.moves.empty())
            layer.moves.second = move_count() - seam_count_ - 1;
    }
    store_move(type);
}

void GCodeProcessor::handle_arc_move(const GCodeReader::GCodeLine& line) {
    const double area = begin_motion(line);
    if (!line.has(GCodeAxis::I) && !line.has(GCodeAxis::J))
        return;
    const bool full_circles = line.has(GCodeAxis::P);
    if (full_circles && (end_[X] != start_[X] || end_[Y] != start_[Y] ||
                         saturated_cast<int>(line.value(GCodeAxis::P)) != 1))
        return;

    const double s = unit_scale();
    const double cx = start_[X] + s * (line.has(GCodeAxis::I) ? line.value(GCodeAxis::I) : 0.f);
    const double cy = start_[Y] + s * (line.has(GCodeAxis::J) ? line.value(GCodeAxis::J) : 0.f);
    arc_center_ = {float(cx), float(cy), float(start_[Z])};
    const std::string_view word = line.command();
    const bool clockwise = word.size() >= 2 && word[1] == '2';
    arc_path_type_ = clockwise ? MovePathType::ArcClockwise : MovePathType::ArcCounterClockwise;

    // Computed in double: a huge radius must not turn the point step into 0.
    const double sx = start_[X] - cx, sy = start_[Y] - cy;
    const double ex = end_[X] - cx, ey = end_[Y] - cy;
    const double radius = std::hypot(sx, sy);
    double angle;
    const double chord = std::hypot(end_[X] - start_[X], end_[Y] - start_[Y]);
    // With both ends together, atan2 would yield about 0 where a whole turn is meant.
    if (chord < 0.000001)
        angle = 2 * std::numbers::pi;
    else {
        // The signed angle is brought into the range above 0 up to a full turn, in the direction
        // of travel. Clockwise from (1, 0) to (0, 1) around the origin: atan2 gives 90 degrees,
        // negated -90, plus 360 makes 270.
        angle = std::atan2(sx * ey - sy * ex, sx * ex + sy * ey);
        if (clockwise)
            angle = -angle;
        if (angle <= 0)
            angle += 2 * std::numbers::pi;
    }
    const double arc_length =
        full_circles ? line.value(GCodeAxis::P) * 2 * std::numbers::pi * radius : radius * angle;

    arc_points_.clear();
    if (radius > arc_tolerance) {
        // The step at which a chord strays from the arc by the tolerance. Radius 10 gives about
        // 0.1 rad, so a half circle gets 31 points. Radii up to the tolerance are excluded, as the
        // smallest would push acos out of its domain.
        const double step = 2 * std::acos((radius - arc_tolerance) / radius);
        const double steps = step > 0 ? angle / step : 0;
        const size_t n = std::min<size_t>(size_t(std::floor(std::min(steps, 1e9))), max_arc_points);
        // Divides by the unrounded step count so that the points lie on the true slope. The start
        // point is left out, and the end is the position of the record itself.
        const double dz = steps >= 1 ? (end_[Z] - start_[Z]) / steps : end_[Z] - start_[Z];
        arc_points_.reserve(n);
        for (size_t i = 1; i <= n; ++i) {
            const double phi = (clockwise ? -1. : 1.) * double(i) * step;
            arc_points_.push_back({float(sx * std::cos(phi) - sy * std::sin(phi) + cx),
                                   float(sx * std::sin(phi) + sy * std::cos(phi) + cy),
                                   float(start_[Z] + double(i) * dz)});
        }
    }
    // Unit tangents in the direction of travel.
    const double sign = clockwise ? -1 : 1;
    const auto tangent = [&](double rx, double ry) {
        const double len = std::hypot(rx, ry);
        return len == 0 ? Point3f{} : Point3f{float(-sign * ry / len), float(sign * rx / len), 0.f};
    };
    const Point3f enter = tangent(sx, sy);
    const Point3f exit = tangent(ex, ey);

    if (line.has(GCodeAxis::F))
        feedrate_ = line.value(GCodeAxis::F) * 0.016666668f;
    Position delta;
    for (size_t a = 0; a < 4; ++a)
        delta[a] = end_[a] - start_[a];
    const double used = area * filament_usage_.advance(extruder_id_, delta[E]);
    // Nothing moves, so there is no record and no timing, but the filament is still booked. The
    // return also keeps a length of 0 out of tally_extrusion.
    if (arc_length == 0 && delta[Z] == 0) {
        book_used_volume(used);
        return;
    }
    const double length = std::sqrt(arc_length * arc_length + delta[Z] * delta[Z]);
    // A retracting arc lays nothing: a travel, as the same move written as G1 is.
    const MoveType type = delta[E] > 0 ? MoveType::Extrude : MoveType::Travel;
    if (type == MoveType::Extrude)
        tally_extrusion(delta[E], length, area, used);
    else
        book_used_volume(used);
    const TimedMove timed{type,         delta,     feedrate_,      extrusion_role_,
                          motion_line_, layer_id_, in_start_gcode_};
    const TimedArc timed_arc{float(arc_length), float(radius), enter, exit};
    if (time_log_)
        time_log_->add_arc_move(timed, timed_arc);
    else
        time_processor_.add_arc_move(timed, timed_arc);
    find_seam(type);
    store_move(type, arc_path_type_);
}

// Rebuilds the command with a target of 0 for each axis named and runs it through
// handle_linear_move: "G28 X" becomes "G28 X0", and a bare "G28" gets all three axes.
void GCodeProcessor::handle_homing(const GCodeReader::GCodeLine& line) {
    const std::string& raw = line.raw();
    size_t end = 0;
    while (end < raw.size() && raw[end] != ' ' && raw[end] != '\t' && raw[end] != '\r' &&
           raw[end] != '\n' && raw[end] != ';')
        ++end;
    std::string text = raw.substr(0, end);
    const bool x = line.has_word('X'), y = line.has_word('Y'), z = line.has_word('Z');
    if (x)
        text += " X0";
    if (y)
        text += " Y0";
    if (z)
        text += " Z0";
    if (!x && !y && !z)
        text += " X0  Y0  Z0";
    GCodeReader reader;
    reader.parse_text(text, [this](GCodeReader&, const GCodeReader::GCodeLine& homing) {
        handle_linear_move(homing);
    });
}

// Writes a record from the current state, so the callers must have set end_ and the extrusion
// values before. Without keep_moves_, the last record is overwritten, which is still enough for
// find_seam.
void GCodeProcessor::store_move(MoveType type, MovePathType path_type) {
    if (type == MoveType::ColorChange || type == MoveType::PausePrint ||
        type == MoveType::CustomGCode)
        last_line_id_ = line_id_ + 1;
    else if (type != MoveType::Seam)
        last_line_id_ = line_id_;
    const Point3f offset = tool_offset();
    const bool arc = path_type != MovePathType::NotArc;
    // Filled in place: the list is far larger than the caches, a copy would pass twice.
    const bool overwrite = !keep_moves_ && !result_.moves.empty();
    dropped_moves_ += overwrite;
    GCodeMoveRecord& move =
        overwrite ? (result_.moves.back() = GCodeMoveRecord{}) : result_.moves.emplace_back();
    move.line_no = last_line_id_;
    move.type = type;
    move.extrusion_role = extrusion_role_;
    move.extruder_id = extruder_id_;
    move.color_id = color_print_.current;
    move.position = {float(end_[X] + x_offset_) + offset[0], float(end_[Y] + y_offset_) + offset[1],
                     (in_start_gcode_ ? first_layer_height_ : float(end_[Z] - z_offset_)) +
                         offset[2]};
    move.e_delta = float(end_[E] - start_[E]);
    move.feedrate = feedrate_;
    move.width = width_;
    move.height = height_;
    move.mm3_per_mm = mm3_per_mm_;
    move.fan_speed = fan_speed_;
    move.temperature = tool_entry(extruder_temperatures_, 0.f);
    move.time = float(move_count() - 1);
    move.layer_time = float(layer_id_);
    move.path_type = path_type;
    if (arc && keep_moves_) {
        move.arc_center = {float(arc_center_[0] + x_offset_) + offset[0],
                           float(arc_center_[1] + y_offset_) + offset[1],
                           arc_center_[2] + offset[2]};
        std::vector<Point3f>& points = result_.arc_points;
        // All arcs share one point list, and a record holds its first index and count.
        // max_arc_points keeps the count within 16 bits.
        move.arc_points_first = uint32_t(points.size());
        move.arc_points_count = uint16_t(arc_points_.size());
        for (const Point3f& p : arc_points_)
            points.push_back({float(p[0] + x_offset_) + offset[0],
                              float(p[1] + y_offset_) + offset[1],
                              (in_start_gcode_ ? first_layer_height_ : p[2]) + offset[2]});
    }
    if (type == MoveType::Seam)
        ++seam_count_;
    else if (type == MoveType::ColorChange || type == MoveType::PausePrint)
        time_call([line = motion_line_](TimeProcessor& time) {
            for (ModePlanner& planner : time.planners)
                if (planner.enabled)
                    planner.stop_points.push_back({line, 0});
        });
}

// Type 0 closes the volume of a colour and type 2 that of a tool; other values do nothing. An
// empty colour volume is skipped, so two changes in a row add one entry.
void GCodeProcessor::book_filament_caches(int custom_gcode_type) {
    if (custom_gcode_type == 0) {
        if (filament_usage_.color_change_volume != 0) {
            filament_usage_.color_change_volumes.push_back(filament_usage_.color_change_volume);
            filament_usage_.color_change_volume = 0;
        }
    } else if (custom_gcode_type == 2) {
        filament_usage_.book_tool_change_volume(extruder_id_);
        old_filament_volume_ = nozzle_volume_;
    }
}

void GCodeProcessor::set_marker() {
    if (!result_.moves.empty())
        marker_mover_.pending_move = result_.moves.size() - 1;
    if (!result_.custom_gcode_items.empty())
        marker_mover_.pending_custom_gcode = result_.custom_gcode_items.size() - 1;
}

// Runs at the next extrusion, once its height is known, and needs both indices from set_marker.
// The marker goes to the end of the list: A M B C becomes A B C M. It takes the position of the
// last record, so find_seam still reads the right start point afterwards.
void GCodeProcessor::update_marker(float height) {
    if (!marker_mover_.pending_move || !marker_mover_.pending_custom_gcode)
        return;
    GCodeMoveList& moves = result_.moves;
    const size_t index = *marker_mover_.pending_move;
    if (index < moves.size()) {
        GCodeMoveRecord moved = moves[index];
        moved.position = moves.back().position;
        moved.height = height;
        const float z = moved.position[2];
        moves.push_back(std::move(moved));
        moves.erase(moves.begin() + std::ptrdiff_t(index));
        const size_t item = *marker_mover_.pending_custom_gcode;
        if (item < result_.custom_gcode_items.size())
            result_.custom_gcode_items[item].print_z = z;
    }
    marker_mover_ = {};
}

} // namespace Plyvex
