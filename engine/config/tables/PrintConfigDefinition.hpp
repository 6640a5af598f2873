#pragma once

// The print option table: every option of the process, filament and printer settings.

#include "engine/config/ConfigBase.hpp"
#include "engine/config/options/ConfigDefinition.hpp"

#include <string>
#include <vector>

namespace Plyvex {

class PrintConfigDefinition : public ConfigDefinition {
public:
    PrintConfigDefinition();

    // Keys of the options that hold one value per extruder.
    const std::vector<std::string>& per_extruder_keys() const { return per_extruder_keys_; }
    // The retraction keys among them, in ascending byte order (searched by bisection).
    const std::vector<std::string>& per_extruder_retract_keys() const {
        return per_extruder_retract_keys_;
    }

    // Renames obsolete keys and rewrites obsolete values in place; an empty key on
    // return means the pair must not be applied.
    static void translate_legacy_option(std::string& key, std::string& value);

private:
    void init_common_options();
    void init_fff_options();
    void init_extruder_keys();
    void init_sla_options();
    // Gives every definition still unassigned the technology of the group just built.
    void assign_technology(OptionTechnology technology);

    std::vector<std::string> per_extruder_keys_;
    std::vector<std::string> per_extruder_retract_keys_;
};

// The table, built on first use (thread-safe) and never changed afterwards.
const PrintConfigDefinition& print_config_def();

// Creates the per-axis options of the two old list-valued resin corrections.
void split_legacy_sla_corrections(ConfigBase& config);

} // namespace Plyvex
