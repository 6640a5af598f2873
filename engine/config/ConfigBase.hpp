#pragma once

// The interface every configuration shares: lookup, setting from text (with legacy
// translation, aliases and substitutions), copying, comparing and absolute values.

#include "engine/config/loaders/SubstitutionLog.hpp"
#include "engine/config/options/ConfigDefinition.hpp"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Plyvex {

class ConfigOptionResolver {
public:
    virtual ~ConfigOptionResolver() = default;
    virtual const ConfigOption* get_option(const std::string& key) const = 0;
};

class ConfigBase : public ConfigOptionResolver {
public:
    using ConfigOptionResolver::get_option;

    // The definition table, or none.
    virtual const ConfigDefinition* def() const = 0;
    // The stored option; with `create`, an absent option that the table defines is
    // created from its default and stored.
    virtual ConfigOption* get_option(const std::string& key, bool create) = 0;
    virtual std::vector<std::string> keys() const = 0;
    // May rename the key (empty: drop the pair) or rewrite the value.
    virtual void translate_legacy(std::string& key, std::string& value) const;

    template <class T>
    const T* option(const std::string& key) const {
        return dynamic_cast<const T*>(get_option(key));
    }
    template <class T>
    T* option(const std::string& key, bool create) {
        return dynamic_cast<T*>(get_option(key, create));
    }

    bool has(const std::string& key) const { return get_option(key) != nullptr; }

    // Throws BadOptionValueException when the text does not read.
    bool set_from_text(const std::string& key, const std::string& text, SubstitutionLog& log,
                       bool append = false);
    bool set_from_text(const std::string& key, const std::string& text);
    bool try_set_from_text(const std::string& key, const std::string& text, SubstitutionLog& log,
                           bool append = false);
    bool set_from_text_raw(const std::string& key, const std::string& text, SubstitutionLog& log,
                           bool append = false);

    void apply_listed_keys(const ConfigBase& other, const std::vector<std::string>& keys,
                           bool ignore_nonexistent = false);
    void apply_all(const ConfigBase& other, bool ignore_nonexistent = false);
    std::vector<std::string> differing_keys(const ConfigBase& other) const;

    // The option's value with percentages resolved along `ratio_over`.
    double get_abs_value(const std::string& key) const;
    // A float-or-percent option's value, a percentage taken of `base`.
    double get_abs_value(const std::string& key, double base) const;
    std::string serialize_option(const std::string& key) const;

    // Loaders; each sets values through try_set_from_text.
    // The configuration block of a G-code file this engine wrote.
    std::vector<ValueSubstitution> load_from_gcode_file(const std::string& path,
                                                        SubstitutionRule rule);
    // The direct children of a key-value tree; sections are not descended into.
    std::vector<ValueSubstitution> load_from_tree(const boost::property_tree::ptree& tree,
                                                  SubstitutionRule rule);
    std::vector<ValueSubstitution> load_from_ini(const std::string& path, SubstitutionRule rule);
    // A JSON preset or project settings file: 0 on success, -1 with `reason` set on
    // failure. Preset metadata goes to `key_values`.
    int32_t load_from_json(const std::string& path, SubstitutionLog& log,
                           bool load_inherits_to_config,
                           std::map<std::string, std::string>& key_values, std::string& reason);
    std::vector<ValueSubstitution> load_from_json(const std::string& path, SubstitutionRule rule,
                                                  std::map<std::string, std::string>& key_values,
                                                  std::string& reason);

private:
    const ConfigOption& existing_option(const std::string& key, const char* operation) const;
};

} // namespace Plyvex
