/*
 * Keeps the E accounts of a tool in step with the E words being written. Extrusions, retractions
 * and unretractions change the E position and the retracted length through e_in_use() and
 * retracted_in_use(), which pick the tool's own values or the process-wide ones, while absolute_e_
 * stays per tool. Retractions lower absolute_e_, so the filament use is worked out from it
 * together with the retracted length.
 */
#include "engine/gcode/Extruder.hpp"

#include "engine/config/SpeedSettingLimit.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex {

namespace {

double cross_section(double diameter) {
    return std::numbers::pi * diameter * diameter / 4;
}

// Held to the speed settings' range first: a speed beyond it does not fit an int.
int round_speed(double v) {
    const double fastest = fastest_speed_setting;
    return int(std::floor(std::clamp(v, -fastest, fastest) + 0.5));
}

} // namespace

double Extruder::shared_e_position_ = 0;
double Extruder::shared_retracted_ = 0;

Extruder::Extruder(unsigned id, const GCodeConfig* config, bool shared)
    : config_(config), id_(id), shared_(shared) {
    // Building a shared tool wipes the state of the other shared tools too, so they have to be
    // built before extrusion is recorded.
    if (shared_) {
        shared_e_position_ = 0;
        shared_retracted_ = 0;
    }
    // At flow ratio 1 and 1.75 mm filament this is 1 / 2.405, about 0.416 mm of E per mm³.
    e_per_mm3_ = config_->filament_flow_ratio.get_at(id_) / cross_section(filament_diameter());
}

void Extruder::reset_e_position() {
    e_position_ = 0;
    shared_e_position_ = 0;
}

double Extruder::add_extrusion(double dE) {
    double& e = e_in_use();
    // With relative E the position is just the latest step; with absolute E it is the running sum.
    e = relative_e() ? dE : e + dE;
    absolute_e_ += dE;
    if (dE < 0)
        retracted_in_use() -= dE;
    return dE;
}

double Extruder::take_retraction(double length, double restart_extra) {
    double& e = e_in_use();
    double& retracted = retracted_in_use();
    if (relative_e())
        e = 0;
    // Tops up to the wanted length: with 0.5 mm retracted, a request for 2 mm retracts 1.5 mm, and
    // repeating it retracts 0.
    const double to_retract = std::max(0., length - retracted);
    restart_extra_ = restart_extra;
    if (to_retract > 0) {
        e -= to_retract;
        absolute_e_ -= to_retract;
        retracted += to_retract;
    }
    return to_retract;
}

double Extruder::restore_retraction() {
    const double dE = retracted_in_use() + restart_extra_;
    // Must come before the zeroing below: a negative step, possible with a negative restart extra,
    // would otherwise be left over as retracted length.
    add_extrusion(dE);
    retracted_in_use() = 0;
    restart_extra_ = 0;
    return dE;
}

void Extruder::set_reported_retraction(double retracted, double restart_extra) {
    // Both checks run before any change, so a throw leaves the state as it was. Values within
    // 0.0001 of zero pass and count as zero.
    if (retracted < -0.0001)
        throw RuntimeError("Custom G-code reports negative z_retracted.");
    if (restart_extra < -0.0001)
        throw RuntimeError("Custom G-code reports negative z_restart_extra.");
    // In shared mode the one filament path is what custom G-code retracted.
    if (retracted > 0.0001) {
        retracted_in_use() = retracted;
        restart_extra_ = restart_extra < 0.0001 ? 0 : restart_extra;
    } else {
        retracted_in_use() = 0;
        restart_extra_ = 0;
    }
}

double Extruder::used_filament() const {
    // Adding the retracted length back undoes a pending retraction: 100 mm extruded and 0.8 mm
    // retracted leave 99.2 in absolute_e_, yet 100 mm are used.
    return shared_ ? absolute_e_ : absolute_e_ + retracted_;
}

double Extruder::consumed_volume() const {
    return volume_of(used_filament());
}

double Extruder::volume_of(double length) const {
    return cross_section(filament_diameter()) * length;
}

int Extruder::retraction_feedrate() const {
    return round_speed(config_->retraction_speed.get_at(id_));
}

int Extruder::deretraction_feedrate() const {
    const int speed = round_speed(config_->deretraction_speed.get_at(id_));
    // A setting that rounds to 0, such as 0.4, falls back to the retraction speed.
    return speed > 0 ? speed : retraction_feedrate();
}

double Extruder::wipe_retract_share() const {
    return std::clamp(config_->retract_before_wipe.get_at(id_) * 0.01, 0., 1.);
}

double Extruder::retraction_length() const {
    return config_->retraction_length.get_at(id_);
}
double Extruder::toolchange_retraction_length() const {
    return config_->retract_length_toolchange.get_at(id_);
}
double Extruder::restart_extra_length() const {
    return config_->retract_restart_extra.get_at(id_);
}
double Extruder::toolchange_restart_extra_length() const {
    return config_->retract_restart_extra_toolchange.get_at(id_);
}
double Extruder::filament_diameter() const {
    return config_->filament_diameter.get_at(id_);
}
double Extruder::density() const {
    return config_->filament_density.get_at(id_);
}
double Extruder::filament_cost() const {
    return config_->filament_cost.get_at(id_);
}

} // namespace Plyvex
