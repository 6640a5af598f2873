#include <stratum/ParameterMeta.h>

#include "engine/config/options/ConfigOptionDefinition.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"

#include <limits>

namespace stratum {

namespace {

// The type name the host reads for an option type code.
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

} // namespace

// The engine's own option table is the parameter list: every option with its
// label, tooltip, type, default text, unit, limits and choices.
void parseMetasMap(ParameterMetaMap& metas) {
    for (const auto& [key, definition] : Plyvex::print_config_def().options) {
        if (metas.count(key))
            continue;
        auto meta = std::make_shared<ParameterMeta>();
        meta->name = key;
        meta->label = definition.label;
        meta->description = definition.tooltip;
        meta->type = option_type_name(definition.type);
        meta->enabled = "true";
        meta->unit = definition.side_text;
        if (definition.default_value)
            meta->default_value = definition.default_value->serialize();
        // The table's integer extremes mean "no limit".
        if (definition.min != std::numeric_limits<int32_t>::min())
            meta->minimum_value = std::to_string(definition.min);
        if (definition.max != std::numeric_limits<int32_t>::max())
            meta->maximum_value = std::to_string(definition.max);
        const bool labelled = definition.enum_labels.size() == definition.enum_values.size();
        for (size_t k = 0; k < definition.enum_values.size(); ++k)
            meta->options.emplace_back(definition.enum_values[k], labelled
                                                                      ? definition.enum_labels[k]
                                                                      : definition.enum_values[k]);
        metas.emplace(key, std::move(meta));
    }
}

std::string parameterValueError(const std::string& key, const std::string& value) {
    const Plyvex::ConfigOptionDefinition* definition = Plyvex::print_config_def().get(key);
    if (!definition)
        return "unknown setting \"" + key + "\"";
    if (!Plyvex::create_option_from_text(value, definition))
        return "the value \"" + value + "\" of " + key + " cannot be read";
    return {};
}

} // namespace stratum
