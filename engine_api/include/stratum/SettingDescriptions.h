#pragma once
// The print settings a host's user can set, described from the engine's own
// option table: the defaults are those a slice uses, the texts UTF-8.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stratum {

struct SettingDescription {
    std::string key;
    std::string label;
    std::string description; // the option's tooltip, possibly several sentences
    // What a value is, as a person reads it: "number", "whole number",
    // "percent", "number or percent", "text", "on/off", "choice", "point",
    // or "list of " and one of those in the plural.
    std::string type;
    std::string unit;          // "mm", "mm/s²", ...; empty when none
    std::string default_value; // as the settings text a slice starts from
    std::optional<double> minimum;
    std::optional<double> maximum;
    bool above_minimum = false; // the value must be above `minimum`, not equal to it
    // Each choice with its label: the only values taken when `choicesOnly`,
    // otherwise common values beside which others are taken too.
    std::vector<std::pair<std::string, std::string>> choices;
    bool choicesOnly = false;
};

// Every setting of fused-filament printing, in key order. Threads: any; the
// table is built when the library loads and never changes.
std::vector<SettingDescription> settingDescriptions();

} // namespace stratum
