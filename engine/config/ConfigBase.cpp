/*
 * Implements the operations that work on any configuration through the virtual def(), get_option()
 * and keys(). Text enters through set_from_text or try_set_from_text, has its key and value
 * translated from legacy forms, and reaches set_from_text_raw, which resolves aliases and
 * shortcuts, reads the value and applies substitutions. What was dropped or substituted is
 * gathered in the caller's SubstitutionLog. get_abs_value goes the other way and follows
 * references between options until it has a plain number.
 */
#include "engine/config/ConfigBase.hpp"

#include "engine/config/Exception.hpp"
#include "engine/config/options/OptionText.hpp"

#include <algorithm>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/format.hpp>

namespace Plyvex {

void ConfigBase::translate_legacy(std::string&, std::string&) const {}

// The result is true whenever it returns, since a text that does not read becomes an exception.
// Callers that want to go on after a bad value use try_set_from_text.
bool ConfigBase::set_from_text(const std::string& key, const std::string& text,
                               SubstitutionLog& log, bool append) {
    if (!try_set_from_text(key, text, log, append))
        throw BadOptionValueException(
            (boost::format("Invalid value provided for parameter %1%: %2%") % key % text).str());
    return true;
}

// The log is local, so dropped keys and substitutions are not reported to the caller of this
// overload.
bool ConfigBase::set_from_text(const std::string& key, const std::string& text) {
    SubstitutionLog log;
    return set_from_text(key, text, log);
}

bool ConfigBase::try_set_from_text(const std::string& key, const std::string& text,
                                   SubstitutionLog& log, bool append) {
    // Translation edits its arguments in place, so it works on copies; the original key is still
    // needed for the log below.
    std::string new_key = key;
    std::string new_text = text;
    translate_legacy(new_key, new_text);
    if (new_key.empty()) {
        auto& dropped = log.unrecognized_keys;
        // The key is logged as the caller wrote it, and only once however often it turns up.
        if (std::find(dropped.begin(), dropped.end(), key) == dropped.end())
            dropped.push_back(key);
        // A dropped key counts as success, so set_from_text does not throw for settings that
        // legacy translation has retired.
        return true;
    }
    return set_from_text_raw(new_key, new_text, log, append);
}

namespace {

const ConfigOptionDefinition& definition_or_alias(const ConfigDefinition& table,
                                                  const std::string& key) {
    if (const ConfigOptionDefinition* def = table.get_or_alias(key))
        return *def;
    throw UnknownOptionException(key);
}

// Chooses the fallback for unreadable entries of a boolean list. Only a non-nullable default
// holding exactly one entry equal to 1 qualifies; a missing default or one with two entries gives
// false.
bool default_is_single_true(const ConfigOptionDefinition& def) {
    const auto* bools = dynamic_cast<const ConfigOptionBoolsTempl<false>*>(def.default_value.get());
    return bools != nullptr && bools->values.size() == 1 && bools->values.front() == 1;
}

// Nullable and plain boolean lists are separate template types, so both are tried. The second cast
// is to a reference and throws std::bad_cast if the option is neither.
BoolsReadResult read_bools(ConfigOption& option, const std::string& text, bool append,
                           BoolFallback fallback) {
    if (auto* nullable = dynamic_cast<ConfigOptionBoolsTempl<true>*>(&option))
        return nullable->read_with_fallback(text, append, fallback);
    return dynamic_cast<ConfigOptionBoolsTempl<false>&>(option).read_with_fallback(text, append,
                                                                                   fallback);
}

} // namespace

bool ConfigBase::set_from_text_raw(const std::string& key, const std::string& text,
                                   SubstitutionLog& log, bool append) {
    const ConfigDefinition* table = def();
    if (table == nullptr)
        throw NoDefinitionException(key);
    // From here on `def.key` is used instead of `key`, so a value given under an alias is stored
    // under the name the table defines.
    const ConfigOptionDefinition& def = definition_or_alias(*table, key);

    // A shortcut key stores nothing itself: the same text is set on each key it stands for. The
    // first failure ends the loop, and keys set before it keep their new values.
    if (!def.shortcut_keys.empty()) {
        for (const std::string& shortcut : def.shortcut_keys)
            if (!set_from_text_raw(shortcut, text, log, append))
                return false;
        return true;
    }

    ConfigOption* option = get_option(def.key, true);
    if (option == nullptr)
        throw UnknownOptionException(def.key);

    // Read into a copy and store it only when the read succeeds: a failed or
    // throwing read leaves the stored value as it was.
    const std::unique_ptr<ConfigOption> value = option->clone();
    const bool substitute = log.rule != SubstitutionRule::Disable;
    bool success = false;
    bool substituted = false;
    // Boolean lists are read by a function with three outcomes, because it can replace unreadable
    // entries while reading. Under SubstitutionRule::Disable they take the strict path below like
    // other types.
    if (def.type == coBools && value->type() == coBools && substitute) {
        const BoolFallback fallback = default_is_single_true(def) ? bfTrue : bfWord;
        const BoolsReadResult result = read_bools(*value, text, append, fallback);
        success = result != brFailed;
        substituted = result == brSubstituted;
    } else {
        success = value->deserialize(text, append);
        // Only enumerations with a default and single booleans have a replacement value. For other
        // types a failed read stays a failure, whatever the rule.
        if (!success && substitute) {
            if ((def.type == coEnum || def.type == coEnums) && def.default_value) {
                value->set(*def.default_value);
                success = substituted = true;
            } else if (def.type == coBool && value->type() == coBool) {
                static_cast<ConfigOptionBool*>(value.get())->value = parse_bool_word(text);
                success = substituted = true;
            }
        }
    }
    if (!success)
        return false;
    option->set(*value);
    // Under a rule other than these two a substitution still takes effect but leaves no log entry.
    // The clone is taken after the store, so the entry shows the value now in force next to the
    // text that was refused.
    if (substituted &&
        (log.rule == SubstitutionRule::Enable || log.rule == SubstitutionRule::EnableSystem))
        log.substitutions.push_back({&def, text, option->clone()});
    return true;
}

// Keys missing from this configuration are created where its table allows it. A key that `other`
// lacks is skipped after that step, so it can leave a newly created default behind.
void ConfigBase::apply_listed_keys(const ConfigBase& other, const std::vector<std::string>& keys,
                                   bool ignore_nonexistent) {
    for (const std::string& key : keys) {
        ConfigOption* target = get_option(key, true);
        if (target == nullptr) {
            if (ignore_nonexistent)
                continue;
            throw UnknownOptionException(key);
        }
        if (const ConfigOption* source = other.get_option(key))
            target->set(*source);
    }
}

void ConfigBase::apply_all(const ConfigBase& other, bool ignore_nonexistent) {
    apply_listed_keys(other, other.keys(), ignore_nonexistent);
}

// Compares only options present on both sides; a key held by just one configuration is not
// reported as a difference.
std::vector<std::string> ConfigBase::differing_keys(const ConfigBase& other) const {
    std::vector<std::string> result;
    for (const std::string& key : keys()) {
        const ConfigOption* mine = get_option(key);
        const ConfigOption* theirs = other.get_option(key);
        if (mine != nullptr && theirs != nullptr && !(*mine == *theirs))
            result.push_back(key);
    }
    return result;
}

const ConfigOption& ConfigBase::existing_option(const std::string& key,
                                                const char* operation) const {
    const ConfigOption* option = get_option(key);
    if (option == nullptr)
        throw ConfigurationError(std::string(operation) + ": no option " + key +
                                 " in the configuration");
    return *option;
}

// Resolves the value by recursion. With `ratio_over` naming an option worth 0.4, 50% gives 0.4 *
// 50 / 100 = 0.2; with an empty `ratio_over` it gives the bare fraction 0.5. The options named by
// `ratio_over` must not form a cycle, or the recursion would not end.
double ConfigBase::get_abs_value(const std::string& key) const {
    const ConfigOption* option = get_option(key);
    if (option == nullptr)
        throw ConfigurationError("You can't define an option that need " + key +
                                 " without defining it!");
    switch (option->type()) {
    case coFloat:
        return option->getFloat();
    case coInt:
        return option->getInt();
    case coBool:
        return option->getBool() ? 1. : 0.;
    case coFloatOrPercent: {
        const auto& fop = static_cast<const ConfigOptionFloatOrPercent&>(*option);
        // A zero width means the general `line_width`. That key lacks the leading underscore
        // tested here, so a zero there is returned as it is and does not recurse again.
        if (fop.value == 0. && boost::algorithm::ends_with(key, "_line_width"))
            return get_abs_value("line_width");
        if (!fop.percent)
            return fop.value;
        // A percentage leaves the switch and is resolved by the code after it, together with
        // coPercent.
        break;
    }
    case coPercent:
        break;
    default:
        throw ConfigurationError("ConfigBase::get_abs_value(): option " + key +
                                 " is not a number, a boolean or a percentage");
    }
    // A percentage, of the option named by `ratio_over` when there is one.
    const ConfigDefinition* table = def();
    if (table == nullptr)
        throw NoDefinitionException(key);
    const ConfigOptionDefinition* definition = table->get(key);
    if (definition == nullptr)
        throw NoDefinitionException(key);
    const double value = option->getFloat();
    if (definition->ratio_over.empty())
        return value / 100.;
    return get_abs_value(definition->ratio_over) * value / 100.;
}

// Takes the base from the caller and ignores `ratio_over`: 150% of a base of 0.4 gives 0.6, while
// an absolute 0.5 stays 0.5 for any base.
double ConfigBase::get_abs_value(const std::string& key, double base) const {
    const ConfigOption& option = existing_option(key, "ConfigBase::get_abs_value()");
    if (option.type() != coFloatOrPercent)
        throw ConfigurationError("ConfigBase::get_abs_value(): opt_key is not of coFloatOrPercent");
    const auto& fop = static_cast<const ConfigOptionFloatOrPercent&>(option);
    return fop.percent ? fop.value * base / 100. : fop.value;
}

std::string ConfigBase::serialize_option(const std::string& key) const {
    return existing_option(key, "ConfigBase::serialize_option()").serialize();
}

} // namespace Plyvex
