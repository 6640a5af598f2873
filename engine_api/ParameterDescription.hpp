#pragma once
// The description of one print option as the host's metadata lists it, taken
// from the engine's option table: label, tooltip, type name, default text,
// unit, integer limits, enumeration choices and where the option may be set.

#include "engine/config/options/ConfigOptionDefinition.hpp"

#include <string>
#include <utility>
#include <vector>

namespace stratum {

struct ParameterDescription {
    std::string default_value;
    std::string description;
    std::string label;
    std::string type;
    std::string unit;
    // Empty when the table sets no limit.
    std::string minimum_value;
    std::string maximum_value;
    // Each enumeration value with its label (the value itself when the table's
    // labels do not pair up with its values).
    std::vector<std::pair<std::string, std::string>> options;
};

// The type name the host reads for an option type code ("coNone" for codes it
// does not know).
const char* option_type_name(Plyvex::ConfigOptionTypeCode type);

ParameterDescription describe_option(const Plyvex::ConfigOptionDefinition& definition);

// Where an option may be set: the print-wide, object and region configurations
// and the print (process) preset keys.
struct OptionScopes {
    OptionScopes();
    bool in_print(const std::string& key) const;
    bool in_object(const std::string& key) const;
    bool in_region(const std::string& key) const;
    bool in_process(const std::string& key) const;

private:
    std::vector<std::string> print_, object_, region_, process_;
};

} // namespace stratum
