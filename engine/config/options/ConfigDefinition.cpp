#include "engine/config/options/ConfigDefinition.hpp"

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

} // namespace Plyvex
