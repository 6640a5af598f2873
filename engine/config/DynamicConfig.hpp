#pragma once

// A configuration holding any subset of a table's options in a map ordered by key.

#include "engine/config/ConfigBase.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plyvex {

class DynamicConfig : public virtual ConfigBase {
public:
    DynamicConfig() = default;
    DynamicConfig(const DynamicConfig& other) { copy_from(other); }
    DynamicConfig(DynamicConfig&&) noexcept = default;
    DynamicConfig& operator=(const DynamicConfig& other);
    DynamicConfig& operator=(DynamicConfig&&) noexcept = default;
    ~DynamicConfig() override = default;

    const ConfigDefinition* def() const override { return nullptr; }
    const ConfigOption* get_option(const std::string& key) const override;
    ConfigOption* get_option(const std::string& key, bool create) override;
    std::vector<std::string> keys() const override;

    // Stores `option` under `key`; true for a new key, false when an option was replaced.
    bool put_owned_option(const std::string& key, std::unique_ptr<ConfigOption> option);
    // Removes the option under `key`; false when there is none.
    bool erase(const std::string& key) { return options_.erase(key) != 0; }

    bool operator==(const DynamicConfig& other) const;

    const std::map<std::string, std::unique_ptr<ConfigOption>>& options() const { return options_; }

private:
    void copy_from(const DynamicConfig& other);

    std::map<std::string, std::unique_ptr<ConfigOption>> options_;
};

// Stores `text` under `key` without legacy translation, aliases or shortcut keys; a key
// without definition is stored as a string. A text that does not read is reported and
// never stored: the configuration keeps its value, or takes the definition's default when
// it had none. Returns whether the text was read; does nothing without a configuration.
bool config_set_option_text(DynamicConfig* config, const std::string& key, const std::string& text);

} // namespace Plyvex
