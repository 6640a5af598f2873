#pragma once

// Helpers of the print option table builders.

#include "engine/config/ConfigOptionEnum.hpp"
#include "engine/config/ConfigOptionVectors.hpp"
#include "engine/config/Exception.hpp"

#include <string>

namespace Plyvex {

// The default of an enumeration option of `E`, given by its key text.
template <typename E>
const ConfigOption* enum_default(const std::string& key) {
    const EnumKeysMap& keys = enum_keys_map_of(E{});
    const auto it = keys.find(key);
    if (it == keys.end())
        throw ConfigurationError("No enumeration key " + key + " for an option default");
    return new ConfigOptionEnum<E>(static_cast<E>(it->second));
}

} // namespace Plyvex
