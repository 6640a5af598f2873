#pragma once

// What the text setters did with values they could not read as given.

#include "engine/config/options/ConfigOption.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Plyvex {

struct ConfigOptionDefinition;

// Whether an unreadable value may be replaced, and whether replacements are recorded.
enum class SubstitutionRule : int32_t {
    Disable = 0,
    Enable = 1,
    EnableSilent = 2,
    EnableSystem = 3,
};

struct ValueSubstitution {
    const ConfigOptionDefinition* definition = nullptr;
    std::string old_value;
    std::unique_ptr<const ConfigOption> new_value;
};

struct SubstitutionLog {
    SubstitutionRule rule = SubstitutionRule::Disable;
    std::vector<ValueSubstitution> substitutions;
    // Keys that legacy translation dropped, each listed once.
    std::vector<std::string> unrecognized_keys;
};

} // namespace Plyvex
