// Describes print options for the host's parameter metadata.
#include "engine_api/ParameterDescription.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/config/tables/PresetOptionKeys.hpp"

#include <algorithm>
#include <limits>

namespace stratum {

// The returned text is the enumerator's own spelling, a literal that stays valid for the whole
// run. Types without a case here come out as "coNone", so a new option type needs its own line to
// be told apart.
const char* option_type_name(Plyvex::ConfigOptionTypeCode type) {
    switch (type) {
    case Plyvex::coFloat:
        return "coFloat";
    case Plyvex::coInt:
        return "coInt";
    case Plyvex::coString:
        return "coString";
    case Plyvex::coPercent:
        return "coPercent";
    case Plyvex::coFloatOrPercent:
        return "coFloatOrPercent";
    case Plyvex::coPoint:
        return "coPoint";
    case Plyvex::coPoint3:
        return "coPoint3";
    case Plyvex::coBool:
        return "coBool";
    case Plyvex::coEnum:
        return "coEnum";
    case Plyvex::coFloats:
        return "coFloats";
    case Plyvex::coInts:
        return "coInts";
    case Plyvex::coStrings:
        return "coStrings";
    case Plyvex::coPercents:
        return "coPercents";
    case Plyvex::coFloatsOrPercents:
        return "coFloatsOrPercents";
    case Plyvex::coPoints:
        return "coPoints";
    case Plyvex::coBools:
        return "coBools";
    case Plyvex::coEnums:
        return "coEnums";
    default:
        return "coNone";
    }
}

ParameterDescription describe_option(const Plyvex::ConfigOptionDefinition& definition) {
    ParameterDescription out;
    // The default goes through the option's own serialisation, so the host sees it in the same
    // text form that serialised settings have. The definition has to be able to create a default
    // option, since the result is used unchecked.
    out.default_value = definition.create_default_option()->serialize();
    out.description = definition.tooltip;
    out.label = definition.label;
    out.type = option_type_name(definition.type);
    out.unit = definition.side_text;
    // The table's integer extremes mean "no limit".
    if (definition.min != std::numeric_limits<int32_t>::min())
        out.minimum_value = std::to_string(definition.min);
    // Each bound is judged by itself, so an option can have a minimum and no maximum. A missing
    // bound leaves its field as it was constructed.
    if (definition.max != std::numeric_limits<int32_t>::max())
        out.maximum_value = std::to_string(definition.max);
    // Labels are matched to values by position, which only works with one label per value. With 3
    // values and 2 labels, every value serves as its own label, and no label is read past the end
    // of its list.
    const bool labelled = definition.enum_labels.size() == definition.enum_values.size();
    out.options.reserve(definition.enum_values.size());
    for (size_t k = 0; k < definition.enum_values.size(); ++k)
        out.options.emplace_back(definition.enum_values[k],
                                 labelled ? definition.enum_labels[k] : definition.enum_values[k]);
    return out;
}

namespace {

// Takes its list by value, so sorting never touches the caller's order. The member lists all pass
// through here because the lookup depends on it.
std::vector<std::string> sorted_keys(std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Needs `sorted` in ascending order, as the binary search would miss keys otherwise. The match is
// exact, including case.
bool holds(const std::vector<std::string>& sorted, const std::string& key) {
    return std::binary_search(sorted.begin(), sorted.end(), key);
}

} // namespace

// Collects the keys once, from default-constructed configurations and the process key list, so
// that each later question is only a search. Keep one object for many lookups instead of building
// one per key.
OptionScopes::OptionScopes()
    : print_(sorted_keys(Plyvex::PrintConfig().keys())),
      object_(sorted_keys(Plyvex::PrintObjectConfig().keys())),
      region_(sorted_keys(Plyvex::PrintRegionConfig().keys())),
      process_(sorted_keys(Plyvex::object_option_keys())) {}

// The four questions are independent of each other: a key may be in several lists, and an unknown
// key is in none.
bool OptionScopes::in_print(const std::string& key) const {
    return holds(print_, key);
}
bool OptionScopes::in_object(const std::string& key) const {
    return holds(object_, key);
}
bool OptionScopes::in_region(const std::string& key) const {
    return holds(region_, key);
}
// This list comes from the preset key table, not from a configuration class as the other three do.
bool OptionScopes::in_process(const std::string& key) const {
    return holds(process_, key);
}

} // namespace stratum
