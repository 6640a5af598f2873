#pragma once
// The description of one print parameter as the host shows it (label,
// description, type, default, limits, flags, options), and the table of them
// by key.

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace stratum {

struct ParameterMeta {
    std::string name;
    std::string label;
    std::string description;
    std::string type;
    std::string default_value;
    std::string value;
    std::string enabled;
    std::string unit;
    std::string minimum_value;
    std::string maximum_value;
    std::string minimum_value_warning;
    std::string maximum_value_warning;
    std::string settable_globally;
    std::string settable_per_extruder;
    std::string settable_per_mesh;
    std::string settable_per_meshgroup;
    std::vector<std::pair<std::string, std::string>> options;
};

using ParameterMetaMap = std::unordered_map<std::string, std::shared_ptr<ParameterMeta>>;

class ParameterMetas {
public:
    ParameterMetas() = default;
    // A copy maps the same keys to the same (shared) records.
    ParameterMetas(const ParameterMetas&) = default;
    ParameterMetas& operator=(const ParameterMetas&) = default;

    ParameterMetaMap metas;
};

// Adds one record per parameter the engine knows, each with the default value
// that a scene lacking the key receives.
void parseMetasMap(ParameterMetaMap& metas);

// Why setting the scene parameter `key` to `value` would not take effect: the
// engine knows no parameter of that name, or the text does not read as the
// parameter's type. Empty when the engine takes the value. Limits are not
// checked here: a value outside them fails the slice's validation, which
// names the parameter.
std::string parameterValueError(const std::string& key, const std::string& value);

} // namespace stratum
