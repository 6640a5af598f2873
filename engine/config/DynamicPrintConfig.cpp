/*
 * Ties the dynamic configuration to the print option table, which lets missing options be created
 * from their defaults and old keys be translated before their text is read.
 */
#include "engine/config/DynamicPrintConfig.hpp"

#include "engine/config/tables/PrintConfigDefinition.hpp"

namespace Plyvex {

const ConfigDefinition* DynamicPrintConfig::def() const {
    return &print_config_def();
}

void DynamicPrintConfig::translate_legacy(std::string& key, std::string& value) const {
    handle_legacy_option(key, value);
}

void handle_legacy_option(std::string& key, std::string& value) {
    PrintConfigDefinition::translate_legacy_option(key, value);
}

} // namespace Plyvex
