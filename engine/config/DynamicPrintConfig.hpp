#pragma once

// The dynamic configuration over the print option table; the form in which the engine
// interface, the model, the print and the G-code writer exchange settings.

#include "engine/config/DynamicConfig.hpp"

namespace Plyvex {

class DynamicPrintConfig : public DynamicConfig {
public:
    DynamicPrintConfig() = default;
    DynamicPrintConfig(const DynamicPrintConfig&) = default;
    DynamicPrintConfig(DynamicPrintConfig&&) noexcept = default;
    DynamicPrintConfig& operator=(const DynamicPrintConfig&) = default;
    DynamicPrintConfig& operator=(DynamicPrintConfig&&) noexcept = default;

    const ConfigDefinition* def() const override;
    void translate_legacy(std::string& key, std::string& value) const override;

    // Completion before slicing: filament choices from the old single extruder choice,
    // spiral vase and resolution rules.
    void complete_fdm_basic_options();
    // Switches off a prime tower that has nothing to do; returns the changed keys.
    std::vector<std::string> complete_prime_tower_options(int32_t num_objects,
                                                          int32_t used_filaments);
    // Both groups, with the older prime tower rule that ignores the object count.
    void complete_fdm_options(int32_t used_filaments);
};

// The legacy hook of every configuration over the print option table.
void handle_legacy_option(std::string& key, std::string& value);

} // namespace Plyvex
