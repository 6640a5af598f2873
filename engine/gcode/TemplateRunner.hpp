#pragma once

// Expands the user's custom G-code for the export: publishes the command writer's machine
// state as template variables, runs the macro language once, and moves the writer's state
// to whatever the template assigned. A failing template becomes an error report in the
// G-code and is remembered for the export's final check.

#include "engine/config/DynamicConfig.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/geometry/Vec.hpp"
#include "engine/macro/PlaceholderParser.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Plyvex {

class GCodeEmitter;

class TemplateRunner {
public:
    TemplateRunner() = default;
    TemplateRunner(const TemplateRunner&) = delete;
    TemplateRunner& operator=(const TemplateRunner&) = delete;

    PlaceholderParser parser;
    // Serves "random" in templates.
    std::mt19937 random_engine;
    // First failure message per template name.
    std::map<std::string, std::string> failed_templates;

    // Creates the variables for the writer's final extruder list and forgets earlier failures.
    void bind_writer(const GCodeEmitter& writer);
    // Writer state into the variables and the snapshots.
    void refresh_from_writer(const GCodeEmitter& writer);

    // The expanded template, or the error report in its place. When the template moved
    // the tool, `moved_to` receives the new position (the writer has it already).
    // `overrides` may be null.
    std::string expand(const std::string& name, const std::string& text, unsigned extruder_id,
                       const DynamicConfig* overrides, GCodeEmitter& writer,
                       std::optional<Vec3d>& moved_to);

    const DynamicConfig& output_config() const { return output_config_; }

private:
    // Checks sizes and values the template left and moves the writer to them.
    void read_back(GCodeEmitter& writer, std::optional<Vec3d>& moved_to);

    DynamicConfig output_config_;
    ConfigOptionFloats* opt_position_ = nullptr;
    ConfigOptionFloat* opt_zhop_ = nullptr;
    ConfigOptionFloats* opt_e_position_ = nullptr;
    ConfigOptionFloats* opt_e_retracted_ = nullptr;
    ConfigOptionFloats* opt_e_restart_extra_ = nullptr;
    ConfigOptionFloats* opt_extruded_volume_ = nullptr;
    ConfigOptionFloats* opt_extruded_weight_ = nullptr;
    ConfigOptionFloat* opt_extruded_volume_total_ = nullptr;
    ConfigOptionFloat* opt_extruded_weight_total_ = nullptr;
    size_t extruder_count_ = 0;
    std::vector<double> position_;
    std::vector<double> e_position_;
    std::vector<double> e_retracted_;
    std::vector<double> e_restart_extra_;
};

// The text that replaces a failed template in the G-code.
std::string template_error_report(const std::string& name, const std::string& message);

} // namespace Plyvex
