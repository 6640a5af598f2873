#pragma once

// One option's definition: key, type code, default value, limits, choice list
// and the texts the host's user interface shows for it.

#include "engine/config/options/ConfigOptionEnum.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Plyvex {

// Printer technology of a definition, assigned while the print option table is built.
enum class OptionTechnology : uint8_t { FFF = 0, SLA = 1, Unassigned = 2, Any = 3 };

struct ConfigOptionDefinition {
    // `cli` value of an option that has no command-line switch.
    static constexpr const char* nocli = "~~~noCLI";

    std::string key;
    ConfigOptionTypeCode type = coNone;
    bool nullable = false;
    std::unique_ptr<const ConfigOption> default_value;
    int32_t widget_type = 0;
    std::string widget_flags;
    std::string label;
    std::string full_label;
    OptionTechnology technology = OptionTechnology::Unassigned;
    std::string category;
    std::string tooltip;
    std::string side_text;
    std::string cli;
    std::string cli_argument;
    std::string ratio_over;
    bool multiline = false;
    bool full_width = false;
    bool read_only = false;
    int32_t height = -1;
    int32_t min = std::numeric_limits<int32_t>::min();
    int32_t max = std::numeric_limits<int32_t>::max();
    double absolute_max = 1.0;
    int32_t mode = 0;
    std::vector<std::string> aliases;
    std::vector<std::string> shortcut_keys;
    std::vector<std::string> enum_values;
    std::vector<std::string> enum_labels;
    const EnumKeysMap* enum_keys_map = nullptr;

    // Takes ownership of `option`; the previous default is freed.
    void set_default_value(const ConfigOption* option) { default_value.reset(option); }

    // A new option of this definition's type with an empty value.
    std::unique_ptr<ConfigOption> create_empty_option() const;
    // A new option holding the default value (an empty one when there is none).
    std::unique_ptr<ConfigOption> create_default_option() const;
};

// Reads `text` into a new option of the definition's type (a string option when there
// is no definition). Returns none when the text does not read, so that a caller never
// keeps a partly read value.
std::unique_ptr<ConfigOption> create_option_from_text(const std::string& text,
                                                      const ConfigOptionDefinition* definition);

} // namespace Plyvex
