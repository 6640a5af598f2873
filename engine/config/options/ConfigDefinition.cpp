/*
 * Builds and searches a table of option definitions. The add methods return the entry so that the
 * caller can fill in its other fields, and lookups return null for a missing key.
 */
#include "engine/config/options/ConfigDefinition.hpp"

#include <algorithm>

namespace Plyvex {

ConfigOptionDefinition* ConfigDefinition::add(const std::string& key, ConfigOptionTypeCode type) {
    ConfigOptionDefinition& def = options[key];
    def.key = key;
    def.type = type;
    return &def;
}

ConfigOptionDefinition* ConfigDefinition::add_nullable(const std::string& key,
                                                       ConfigOptionTypeCode type) {
    ConfigOptionDefinition* def = add(key, type);
    def->nullable = true;
    return def;
}

const ConfigOptionDefinition* ConfigDefinition::get(const std::string& key) const {
    auto it = options.find(key);
    return it == options.end() ? nullptr : &it->second;
}

const ConfigOptionDefinition* ConfigDefinition::get_or_alias(const std::string& key) const {
    if (const ConfigOptionDefinition* def = get(key))
        return def;
    // Scans the whole table, but only after the direct lookup failed, so a real key wins over an
    // equal alias. If two options share an alias, the first in key order is returned.
    for (const auto& [def_key, def] : options)
        if (std::find(def.aliases.begin(), def.aliases.end(), key) != def.aliases.end())
            return &def;
    return nullptr;
}

} // namespace Plyvex
