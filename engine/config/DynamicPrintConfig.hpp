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
};

// The legacy hook of every configuration over the print option table.
void handle_legacy_option(std::string& key, std::string& value);

} // namespace Plyvex
