#pragma once

// A table of option definitions, ordered by key in byte order.

#include "engine/config/options/ConfigOptionDefinition.hpp"

#include <map>
#include <string>

namespace Plyvex {

class ConfigDefinition {
public:
    // Definitions stay at the same address for the life of the table.
    std::map<std::string, ConfigOptionDefinition> options;

    // Finds or inserts the definition of `key` and sets its key and type; a repeated key
    // reuses the definition and keeps its other fields.
    ConfigOptionDefinition* add(const std::string& key, ConfigOptionTypeCode type);
    ConfigOptionDefinition* add_nullable(const std::string& key, ConfigOptionTypeCode type);

    const ConfigOptionDefinition* get(const std::string& key) const;
    // The definition of `key` or, failing that, of the option with `key` among its
    // aliases; null when there is neither.
    const ConfigOptionDefinition* get_or_alias(const std::string& key) const;
};

} // namespace Plyvex
