#pragma once

// One option definition of the print option table written as plain data. The tables are
// constant arrays of these rows; `add_option_row` turns a row into a definition.

#include "engine/config/options/ConfigOption.hpp"
#include "engine/config/options/EnumKeys.hpp"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>

namespace Plyvex {

class ConfigDefinition;
struct ConfigOptionDefinition;

// Which of the host's setting views shows an option.
enum class OptionMode : int32_t {
    Simple = 0,   // every view: the essential print settings
    Advanced = 1, // the advanced and developer views: most options
    Develop = 2,  // the developer view only: profile bookkeeping, machine capabilities
};

// What a row needs of its enumeration: the key map, and for a single-value option the
// typed value class that holds its default (lists hold plain numbers).
struct OptionEnumeration {
    const EnumKeysMap& (*keys)();
    std::unique_ptr<ConfigOption> (*make_option)(int32_t value);
};

template <typename E>
const EnumKeysMap& option_enum_keys() {
    return enum_keys_map_of(E{});
}

// A ConfigOptionEnum<E> holding `value`; instantiated once, for the enumerations of the table.
template <typename E>
std::unique_ptr<ConfigOption> make_enum_option(int32_t value);

// The enumeration of a coEnum row.
template <typename E>
inline constexpr OptionEnumeration enumeration_of{&option_enum_keys<E>, &make_enum_option<E>};
// The enumeration of a coEnums row.
template <typename E>
inline constexpr OptionEnumeration list_enumeration_of{&option_enum_keys<E>, nullptr};

struct PrintOptionRow {
    const char* key = nullptr;
    ConfigOptionTypeCode type = coNone;
    // The default in its text form: numbers plain, 1 and 0 for booleans, "50%" for
    // percentages, items joined by commas, points as "XxY", enumeration keys by their text,
    // a string as it is. Not used by string lists, whose items are `default_strings`.
    const char* default_text = "";
    std::initializer_list<const char*> default_strings = {};
    // A definition without a default value.
    bool no_default = false;
    const char* side_text = "";
    int32_t min = std::numeric_limits<int32_t>::min();
    int32_t max = std::numeric_limits<int32_t>::max();
    double absolute_max = 1.0;
    OptionMode mode = OptionMode::Simple;
    const char* category = "";
    const char* label = "";
    const char* full_label = "";
    const char* tooltip = "";
    const OptionEnumeration* enumeration = nullptr;
    std::initializer_list<const char*> enum_values = {};
    std::initializer_list<const char*> enum_labels = {};
    const char* ratio_over = "";
    int32_t widget_type = 0;
    const char* widget_flags = "";
    bool multiline = false;
    bool full_width = false;
    int32_t height = -1;
    bool read_only = false;
    // The option has no command-line switch.
    bool no_cli = false;
    std::initializer_list<const char*> aliases = {};
};

// Adds the definition of `row`; a key already in the table is refused, so that two rows
// can never silently merge.
ConfigOptionDefinition& add_option_row(ConfigDefinition& table, const PrintOptionRow& row);

} // namespace Plyvex
