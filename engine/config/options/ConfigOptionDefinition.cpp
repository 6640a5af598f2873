/*
 * Creates option objects that fit a definition: empty ones by type code, default ones from the
 * stored default value, and ones read from text. The empty option is the base of the other two, as
 * the fallback when no default is stored and as the object that text is read into. Enumeration
 * options also receive the definition's key map.
 */
#include "engine/config/options/ConfigOptionDefinition.hpp"

#include "engine/config/Exception.hpp"

namespace Plyvex {

namespace {

// The key map is stored as a plain pointer, so it must outlive the option.
template <bool Nullable>
std::unique_ptr<ConfigOption> make_enums(const EnumKeysMap* keys_map) {
    auto option = std::make_unique<ConfigOptionEnumsGenericTempl<Nullable>>();
    option->keys_map = keys_map;
    return option;
}

template <bool Nullable>
std::unique_ptr<ConfigOption> make_nullable_capable(ConfigOptionTypeCode type,
                                                    const EnumKeysMap* keys_map) {
    switch (type) {
    case coFloats:
        return std::make_unique<ConfigOptionFloatsTempl<Nullable>>();
    case coInts:
        return std::make_unique<ConfigOptionIntsTempl<Nullable>>();
    case coPercents:
        return std::make_unique<ConfigOptionPercentsTempl<Nullable>>();
    case coFloatsOrPercents:
        return std::make_unique<ConfigOptionFloatsOrPercentsTempl<Nullable>>();
    case coBools:
        return std::make_unique<ConfigOptionBoolsTempl<Nullable>>();
    case coEnums:
        return make_enums<Nullable>(keys_map);
    // Null means that the type has no nullable form; the caller decides whether that is an error.
    default:
        return nullptr;
    }
}

} // namespace

std::unique_ptr<ConfigOption> ConfigOptionDefinition::create_empty_option() const {
    // Only the six vector types handled above can be nullable. A nullable coStrings or coFloat,
    // for example, throws instead of quietly becoming an ordinary option.
    if (nullable) {
        if (auto option = make_nullable_capable<true>(type, enum_keys_map))
            return option;
        throw ConfigurationError("Unknown option type for nullable option " + label);
    }
    // The same switch serves the plain forms of those vectors, so the one below lists only the
    // remaining types.
    if (auto option = make_nullable_capable<false>(type, enum_keys_map))
        return option;
    switch (type) {
    case coFloat:
        return std::make_unique<ConfigOptionFloat>();
    case coInt:
        return std::make_unique<ConfigOptionInt>();
    case coString:
        return std::make_unique<ConfigOptionString>();
    case coPercent:
        return std::make_unique<ConfigOptionPercent>();
    case coFloatOrPercent:
        return std::make_unique<ConfigOptionFloatOrPercent>();
    case coPoint:
        return std::make_unique<ConfigOptionPoint>();
    case coPoint3:
        return std::make_unique<ConfigOptionPoint3>();
    case coBool:
        return std::make_unique<ConfigOptionBool>();
    case coEnum:
        // Starts at the numeric value 0, whether or not the key map has a name for it.
        return std::make_unique<ConfigOptionEnumGeneric>(enum_keys_map, 0);
    case coStrings:
        return std::make_unique<ConfigOptionStrings>();
    case coPoints:
        return std::make_unique<ConfigOptionPoints>();
    default:
        throw ConfigurationError("Unknown option type for option " + label);
    }
}

std::unique_ptr<ConfigOption> ConfigOptionDefinition::create_default_option() const {
    if (!default_value)
        return create_empty_option();
    // Rebuilt as a generic enumeration from the number alone, so the result has this definition's
    // key map whatever enumeration class the default was stored as.
    if (default_value->type() == coEnum)
        return std::make_unique<ConfigOptionEnumGeneric>(enum_keys_map, default_value->getInt());
    // A copy, so changes to the new option do not reach the default shared through the definition.
    std::unique_ptr<ConfigOption> option = default_value->clone();
    if (default_value->type() == coEnums) {
        // Defaults of enumeration vectors are generic vectors without a key map.
        if (auto* plain = dynamic_cast<ConfigOptionEnumsGenericTempl<false>*>(option.get()))
            plain->keys_map = enum_keys_map;
        else if (auto* nullable_vector =
                     dynamic_cast<ConfigOptionEnumsGenericTempl<true>*>(option.get()))
            nullable_vector->keys_map = enum_keys_map;
    }
    return option;
}

// Returns null when the text cannot be read, whether deserialize reports that by false or by a
// ConfigurationError. Without a definition the text is read as a string option.
std::unique_ptr<ConfigOption> create_option_from_text(const std::string& text,
                                                      const ConfigOptionDefinition* definition) {
    // Outside the try block, so a definition with an unknown type still throws and is not mistaken
    // for unreadable text.
    std::unique_ptr<ConfigOption> option =
        definition ? definition->create_empty_option() : std::make_unique<ConfigOptionString>();
    try {
        if (!option->deserialize(text, false))
            return nullptr;
    } catch (const ConfigurationError&) {
        return nullptr;
    }
    return option;
}

} // namespace Plyvex
