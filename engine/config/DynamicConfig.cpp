/*
 * Keeps options as owned objects in a sorted map and creates missing ones on request from the
 * table that def() returns. Copies are deep, so two configurations do not share an option object.
 * The sorted order also fixes the order of keys() and lets equality compare two maps in step.
 * config_set_option_text is a direct way in that bypasses the translation and alias steps of
 * ConfigBase.
 */
#include "engine/config/DynamicConfig.hpp"

#include "engine/config/Exception.hpp"

#include <scrivo/KVLog.h>

namespace Plyvex {

DynamicConfig& DynamicConfig::operator=(const DynamicConfig& other) {
    // copy_from clears the map first, so assigning a configuration to itself would otherwise lose
    // every option.
    if (this != &other)
        copy_from(other);
    return *this;
}

void DynamicConfig::copy_from(const DynamicConfig& other) {
    options_.clear();
    for (const auto& [key, option] : other.options_)
        options_.emplace(key, option->clone());
}

const ConfigOption* DynamicConfig::get_option(const std::string& key) const {
    auto it = options_.find(key);
    return it == options_.end() ? nullptr : it->second.get();
}

// The map owns the result, which is valid until the option is erased or replaced. Creation needs a
// table: def() of this class returns none, so a missing key then throws NoDefinitionException
// unless a derived class supplies one. A key the table does not define gives null instead.
ConfigOption* DynamicConfig::get_option(const std::string& key, bool create) {
    if (auto it = options_.find(key); it != options_.end())
        return it->second.get();
    if (!create)
        return nullptr;
    const ConfigDefinition* table = def();
    if (table == nullptr)
        throw NoDefinitionException(key);
    const ConfigOptionDefinition* definition = table->get(key);
    if (definition == nullptr)
        return nullptr;
    return options_.emplace(key, definition->create_default_option()).first->second.get();
}

std::vector<std::string> DynamicConfig::keys() const {
    std::vector<std::string> result;
    result.reserve(options_.size());
    for (const auto& entry : options_)
        result.push_back(entry.first);
    return result;
}

bool DynamicConfig::put_owned_option(const std::string& key, std::unique_ptr<ConfigOption> option) {
    // A new key first gets an empty pointer, which the next line fills; for a known key the same
    // assignment destroys the old option.
    auto [it, inserted] = options_.try_emplace(key);
    it->second = std::move(option);
    return inserted;
}

bool DynamicConfig::operator==(const DynamicConfig& other) const {
    if (options_.size() != other.options_.size())
        return false;
    // Equal sizes, checked above, keep `b` within its map. Types are compared before values, so
    // values are compared only between options of the same type.
    for (auto a = options_.begin(), b = other.options_.begin(); a != options_.end(); ++a, ++b)
        if (a->first != b->first || a->second->type() != b->second->type() ||
            !(*a->second == *b->second))
            return false;
    return true;
}

bool config_set_option_text(DynamicConfig* config, const std::string& key,
                            const std::string& text) {
    if (config == nullptr)
        return false;
    const ConfigDefinition* table = config->def();
    const ConfigOptionDefinition* definition = table ? table->get(key) : nullptr;
    if (auto option = create_option_from_text(text, definition)) {
        config->put_owned_option(key, std::move(option));
        return true;
    }
    scrivo::KVLog::Instance().warn("Plyvex::config_set_option_text: invalid value for {}: {}", key,
                                   text);
    // A value already stored wins over the default. Each path from here returns false, even when a
    // default is stored, because the text itself was not read.
    if (config->get_option(key) != nullptr)
        return false;
    if (definition != nullptr)
        config->put_owned_option(key, definition->create_default_option());
    else
        config->put_owned_option(key, std::make_unique<ConfigOptionString>(text));
    return false;
}

} // namespace Plyvex
