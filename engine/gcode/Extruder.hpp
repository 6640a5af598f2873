#pragma once

// E-axis bookkeeping of one tool while G-code is written: the E position of the next move,
// the sum of all extrusion, the length currently retracted and the extra length to push back
// at the next unretraction. In single-extruder multi-material mode every tool drives one
// filament path, so the E position and the retracted length are shared by the process.

#include "engine/config/static/GCodeConfig.hpp"

namespace Plyvex {

class Extruder {
public:
    // With `shared`, resets the process-wide E position and retracted length.
    Extruder(unsigned id, const GCodeConfig* config, bool shared);
    virtual ~Extruder() = default;
    Extruder(const Extruder&) = default;
    Extruder& operator=(const Extruder&) = default;

    unsigned id() const { return id_; }
    bool shared() const { return shared_; }

    // The E position written in E words (the shared one in shared mode).
    double e_position() const { return shared_ ? shared_e_position_ : e_position_; }
    // Sets this tool's own E position (after custom G-code moved E).
    void set_own_e_position(double e) { e_position_ = e; }
    // Sets the E position written in E words (the shared one in shared mode), where custom
    // G-code left it.
    void set_e_position(double e) { e_in_use() = e; }
    // Zeroes the own and the shared E position (the counter was reset).
    void reset_e_position();
    double absolute_e() const { return absolute_e_; }
    // The length retracted now (the shared one in shared mode).
    double retracted() const { return shared_ ? shared_retracted_ : retracted_; }
    double restart_extra() const { return restart_extra_; }
    // E length per mm³ of material.
    double e_per_mm3() const { return e_per_mm3_; }

    // Records an extrusion step; a negative one counts as retraction. Returns dE.
    double add_extrusion(double dE);
    // Retracts up to `length` in total; returns the length retracted now (0 when that much is
    // retracted already). `restart_extra` is recorded in any case.
    double take_retraction(double length, double restart_extra);
    // Pushes back what is retracted plus the restart extra; returns that step.
    double restore_retraction();
    // Retraction values reported by custom G-code; throws RuntimeError for negative ones.
    void set_reported_retraction(double retracted, double restart_extra);

    // Filament used so far, mm, and its volume, mm³.
    double used_filament() const;
    double consumed_volume() const;
    // mm³ of `length` mm of this extruder's filament.
    double volume_of(double length) const;

    // Whole mm/s.
    int retraction_feedrate() const;
    int deretraction_feedrate() const;
    // Share of the retraction done before a wipe, 0 to 1.
    double wipe_retract_share() const;

    double retraction_length() const;
    double toolchange_retraction_length() const;
    double restart_extra_length() const;
    double toolchange_restart_extra_length() const;
    double filament_diameter() const;
    double density() const;
    double filament_cost() const;

private:
    double& e_in_use() { return shared_ ? shared_e_position_ : e_position_; }
    double& retracted_in_use() { return shared_ ? shared_retracted_ : retracted_; }
    bool relative_e() const { return config_->use_relative_e_distances.value; }

    const GCodeConfig* config_;
    unsigned id_;
    double e_position_ = 0;
    double absolute_e_ = 0;
    double retracted_ = 0;
    double restart_extra_ = 0;
    double e_per_mm3_;
    bool shared_;

    // The one filament path of single-extruder multi-material printing.
    static double shared_e_position_;
    static double shared_retracted_;
};

} // namespace Plyvex
