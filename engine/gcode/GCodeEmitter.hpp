#pragma once

// Turns machine actions (moves, travels, lifts, retractions, tool changes, temperatures,
// fans, accelerations) into G-code text for the configured firmware flavour, keeping the
// machine state that the text depends on. Every operation returns the text to append,
// often empty; the writer never writes to a file itself.

#include "engine/config/SpeedSettingLimit.hpp"
#include "engine/config/static/GCodeConfig.hpp"
#include "engine/gcode/Extruder.hpp"
#include "engine/geometry/Vec.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Plyvex {

class MoveLineBuilder;
class PrintConfig;

// How a requested lift is carried out: a plain Z move before the travel, a helix, or a
// rise along the first part of the travel.
enum class LiftKind : uint8_t { Normal, Spiral, Slope };
// The name the travel and retraction code uses.
using LiftType = LiftKind;

enum class AccelerationKind : uint8_t { Travel, Print };

// Flavours whose firmware takes a separate travel acceleration.
bool flavor_has_travel_acceleration(GCodeFlavor flavor);

// What a nozzle temperature command depends on, copied so that a stage on another thread
// can write one while the writer itself moves on.
struct NozzleTemperatureFormat {
    GCodeFlavor flavor = gcfMarlinLegacy;
    // Several tools with a nozzle each: the command names its tool.
    bool names_tool = false;
    std::string command(const std::string& temperature, bool wait, int tool) const;
};

class GCodeEmitter {
public:
    GCodeEmitter() = default;
    // The extruders point at the configuration inside the writer.
    GCodeEmitter(const GCodeEmitter&) = delete;
    GCodeEmitter& operator=(const GCodeEmitter&) = delete;

    // Setup.
    // Takes the G-code options of the print and the caps of its machine limits.
    void configure_from_print(const PrintConfig& print_config);
    const GCodeConfig& config() const { return config_; }
    // For settings that change during the export (calibration towers); the extruders read
    // the new values.
    GCodeConfig& update_config() { return config_; }
    GCodeFlavor flavor() const { return config_.gcode_flavor.value; }
    // One extruder per id, ascending; throws InvalidArgument for an empty list. No tool is
    // current afterwards.
    void rebuild_extruders(std::vector<unsigned> ids);
    const std::vector<Extruder>& extruders() const { return extruders_; }
    std::vector<Extruder>& extruders() { return extruders_; }
    bool multiple_extruders() const { return multiple_extruders_; }
    // The tool in use, or none before the first tool change.
    Extruder* current_extruder() { return current_; }
    const Extruder* current_extruder() const { return current_; }

    // Program frame.
    std::string emit_preamble();
    std::string emit_postamble() const;

    // Moves. Positions are print coordinates; written X and Y have the plate offset taken off.
    std::string emit_feedrate(double F, std::string_view comment = {},
                              std::string_view cooling_marker = {});
    // The same line appended to `out`.
    void emit_feedrate(std::string& out, double F, std::string_view comment = {},
                       std::string_view cooling_marker = {});
    std::string travel_xy(const Vec2d& point, std::string_view comment = {}, double speed_cap = 0);
    std::string travel_xyz(const Vec3d& target, std::string_view comment = {},
                           double speed_cap = 0);
    std::string travel_z(double z, std::string_view comment = {}, double speed_cap = 0);
    bool z_move_needed(double z) const;
    std::string extrude_line_to(const Vec2d& point, double dE, std::string_view comment = {},
                                bool no_extrusion = false);
    std::string extrude_line_to_xyz(const Vec3d& point, double dE, std::string_view comment = {},
                                    bool no_extrusion = false);
    // The same moves appended to `out`.
    void extrude_line_to(std::string& out, const Vec2d& point, double dE,
                         std::string_view comment = {}, bool no_extrusion = false);
    void extrude_line_to_xyz(std::string& out, const Vec3d& point, double dE,
                             std::string_view comment = {}, bool no_extrusion = false);
    std::string extrude_arc_to(const Vec2d& point, const Vec2d& center_offset, double dE,
                               bool counter_clockwise, std::string_view comment = {},
                               bool no_extrusion = false);

    // Retraction and lift.
    std::string retract(bool before_wipe = false, double length = 0);
    std::string retract_for_tool_change(bool before_wipe = false, double length = 0);
    std::string emit_retract_move(double length, double restart_extra, std::string_view comment);
    std::string emit_unretract();
    std::string request_lift(LiftKind kind, bool at_once, double speed_cap = 0);
    std::string emit_restore_layer_z(double speed_cap = 0);
    std::string emit_z_move(double z, std::string_view comment, double speed_cap = 0);
    std::string emit_spiral_z_move(double z, double i, double j, std::string_view comment,
                                   double speed_cap = 0);

    // Extrusion counter and tools.
    std::string emit_reset_extrusion(bool force = false);
    // Makes the tool current; throws InvalidArgument when it is not among the extruders.
    std::string emit_tool_change(unsigned id);
    std::string tool_select_prefix() const;
    // No tool is current, or another one than `id`.
    bool need_toolchange(unsigned id) const { return !current_ || current_->id() != id; }

    // Object labels waiting in the two pending fields.
    void emit_pending_object_labels(std::string& output);
    void emit_pending_end_label(std::string& output);

    // Machine commands.
    std::string emit_progress(unsigned done, unsigned total, bool allow_100) const;
    std::string emit_nozzle_temperature(int temperature, bool wait, int tool) const;
    std::string emit_nozzle_temperature(double temperature, bool wait, int tool) const;
    NozzleTemperatureFormat nozzle_temperature_format() const;
    std::string emit_bed_temperature(unsigned temperature, bool wait);
    std::string emit_chamber_temperature(int temperature, bool wait) const;
    static std::string fan_command(GCodeFlavor flavor, unsigned speed_percent);
    std::string emit_fan_speed(unsigned speed_percent) const {
        return fan_command(flavor(), speed_percent);
    }
    static std::string auxiliary_fan_command(unsigned speed_percent);
    static std::string exhaust_fan_command(unsigned speed_percent, bool add_newline,
                                           bool first_fan);
    std::string emit_acceleration(AccelerationKind kind, unsigned acceleration);
    std::string emit_print_acceleration(unsigned acceleration) {
        return emit_acceleration(AccelerationKind::Print, acceleration);
    }
    std::string emit_jerk(double jerk);
    // Klipper-like flavours only; throws RuntimeError for the others.
    std::string emit_velocity_limit(unsigned acceleration, double jerk);
    std::string emit_pressure_advance(double k) const;

    // Machine state.
    const Vec3d& position() const { return position_; }
    // Where custom G-code left the tool.
    void set_position(const Vec3d& position) { position_ = position; }
    double lifted() const { return lifted_; }
    double pending_lift() const { return pending_lift_; }
    double current_feedrate() const { return current_feedrate_; }
    unsigned max_print_acceleration() const { return max_print_acceleration_; }
    unsigned max_travel_acceleration() const { return max_travel_acceleration_; }
    double max_xy_jerk() const { return max_xy_jerk_; }

    // Set by the generator.
    // Tool position is exact (travels set it; custom G-code may make it unknown).
    bool position_known = false;
    // Taken off X and Y of every written move.
    Vec2d plate_offset = Vec2d::Zero();
    // Plain extrusion moves (extrude_line_to without a comment written) and feed rate lines
    // go into the text as records for render_deferred_moves, which the text must pass before
    // anything reads it.
    bool defer_move_lines = false;
    // While the first layer is written: first-layer travel speed.
    bool first_layer = true;
    // The print targets a Mirel printer, and "printer_model" names one.
    bool mirel_printer = false;
    bool mirel_model_name = false;
    std::string pending_start_label;
    std::string pending_end_label;

private:
    Extruder& extruder_in_use();
    // The current tool records dE; returns its E position for the line.
    double extrusion_step(double dE);
    // The current tool records dE; the line gets its E position.
    void append_extrusion(MoveLineBuilder& line, double dE);
    bool klipper_like() const;
    // `speed` (mm/s) held to the machine's speed limit `limit` (0: none).
    static double held_to(double speed, double limit);
    // The speed (mm/s) of a move by `delta` (mm) at most `speed` that keeps every axis within
    // the machine's limits.
    double held_speed(const Vec3d& delta, double speed) const;
    double xy_travel_speed(double speed_cap) const;
    double z_travel_speed(double speed_cap) const;
    double lift_height() const;
    void reduce_lift_towards(double z);
    std::string emit_xyz_move(const Vec3d& point, double speed, std::string_view comment);
    // A travel's main move: XYZ when the position is known, else XY and then Z.
    std::string emit_travel_to(const Vec3d& destination, double speed, std::string_view comment,
                               double speed_cap);

    GCodeConfig config_;
    bool multiple_extruders_ = false;
    std::vector<Extruder> extruders_;
    bool single_extruder_multi_material_ = false;
    Extruder* current_ = nullptr;
    unsigned last_print_acceleration_ = 0;
    unsigned last_travel_acceleration_ = 0;
    unsigned max_travel_acceleration_ = 0;
    unsigned max_print_acceleration_ = 0;
    double max_xy_jerk_ = 0;
    double last_jerk_ = 0;
    double max_z_jerk_ = 0;
    double max_e_jerk_ = 0;
    // The speed limits, mm/s: the machine's where the flavour takes them, never above the
    // fastest speed setting: X and Y (the lower of the two, whatever the direction), Z and E.
    double max_xy_speed_ = fastest_speed_setting;
    double max_z_speed_ = fastest_speed_setting;
    double max_e_speed_ = fastest_speed_setting;
    std::optional<unsigned> last_bed_temperature_;
    bool bed_temperature_reached_ = true;
    double lifted_ = 0;
    double pending_lift_ = 0;
    LiftKind pending_lift_kind_ = LiftKind::Normal;
    Vec3d position_ = Vec3d::Zero();
    double current_feedrate_ = 3600.0;
};

} // namespace Plyvex
