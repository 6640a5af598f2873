#include <stratum/ParameterMeta.h>

#include "engine/config/options/ConfigOptionDefinition.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"

namespace stratum {

// The engine's own option table is the parameter list: every option with its
// label, tooltip and default text.
void parseMetasMap(ParameterMetaMap& metas) {
    for (const auto& [key, definition] : Plyvex::print_config_def().options) {
        if (metas.count(key))
            continue;
        auto meta = std::make_shared<ParameterMeta>();
        meta->name = key;
        meta->label = definition.label;
        meta->description = definition.tooltip;
        if (definition.default_value)
            meta->default_value = definition.default_value->serialize();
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
