// The print settings described for a host's users from the option table.
#include <stratum/SettingDescriptions.h>

#include "engine/config/OptionRanges.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"

#include <limits>

namespace stratum {

namespace {

// The kind of one value, singular and plural.
std::pair<const char*, const char*> value_kind(Plyvex::ConfigOptionTypeCode type) {
    // A scalar type and its list type share a case, because type_text picks the singular or the
    // plural afterwards. Types not named here, strings among them, are described as text.
    switch (type) {
    case Plyvex::coFloat:
    case Plyvex::coFloats:
        return {"number", "numbers"};
    case Plyvex::coInt:
    case Plyvex::coInts:
        return {"whole number", "whole numbers"};
    case Plyvex::coPercent:
    case Plyvex::coPercents:
        return {"percent", "percents"};
    case Plyvex::coFloatOrPercent:
    case Plyvex::coFloatsOrPercents:
        return {"number or percent", "numbers or percents"};
    case Plyvex::coBool:
    case Plyvex::coBools:
        return {"on/off", "on/off values"};
    case Plyvex::coEnum:
    case Plyvex::coEnums:
        return {"choice", "choices"};
    case Plyvex::coPoint:
    case Plyvex::coPoints:
    case Plyvex::coPoint3:
        return {"point", "points"};
    default:
        return {"text", "texts"};
    }
}

std::string type_text(Plyvex::ConfigOptionTypeCode type) {
    // For example, coFloat reads "number" and coFloats reads "list of numbers".
    const auto [one, many] = value_kind(type);
    return Plyvex::is_vector_type(type) ? std::string("list of ") + many : std::string(one);
}

SettingDescription describe(const Plyvex::ConfigOptionDefinition& definition) {
    SettingDescription out;
    out.key = definition.key;
    out.label = definition.label.empty() ? definition.full_label : definition.label;
    out.description = definition.tooltip;
    out.type = type_text(definition.type);
    // A side text made up only of spaces counts as no unit.
    if (definition.side_text.find_first_not_of(' ') != std::string::npos)
        out.unit = definition.side_text;
    out.default_value = definition.create_default_option()->serialize();
    // The table's integer extremes mean "no limit".
    if (definition.min != std::numeric_limits<int32_t>::min())
        out.minimum = definition.min;
    if (definition.max != std::numeric_limits<int32_t>::max())
        out.maximum = definition.max;
    // An option that must be positive but whose table minimum is missing, zero or negative gets
    // the exclusive bound 0: a minimum of -1 becomes "above 0". A minimum already greater than
    // zero, such as 0.1, stays as an inclusive bound.
    if (Plyvex::option_must_be_positive(definition.key) && !(out.minimum && *out.minimum > 0)) {
        out.minimum = 0;
        out.above_minimum = true;
    }
    // Other types may list values too; those are then offered as choices without being the only
    // ones accepted.
    out.choicesOnly = definition.type == Plyvex::coEnum || definition.type == Plyvex::coEnums;
    // Labels are matched to values by index, so they are used only when both lists are equally
    // long. Otherwise each value serves as its own label, which also keeps the index k inside
    // enum_labels.
    const bool labelled = definition.enum_labels.size() == definition.enum_values.size();
    for (size_t k = 0; k < definition.enum_values.size(); ++k)
        out.choices.emplace_back(definition.enum_values[k],
                                 labelled ? definition.enum_labels[k] : definition.enum_values[k]);
    return out;
}

} // namespace

std::vector<SettingDescription> settingDescriptions() {
    std::vector<SettingDescription> settings;
    // Options for SLA printing are left out; the rest follow the order of the option table.
    for (const auto& [key, definition] : Plyvex::print_config_def().options)
        if (definition.technology != Plyvex::OptionTechnology::SLA)
            settings.push_back(describe(definition));
    return settings;
}

} // namespace stratum
