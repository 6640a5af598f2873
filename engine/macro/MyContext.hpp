#pragma once

// The state of one template evaluation: where variables are looked up, what the template
// may write, the current extruder and the caller's random state. Lives on the caller's
// stack for one PlaceholderParser::evaluate_template call.

#include "engine/config/ConfigBase.hpp"
#include "engine/macro/LineWidthResolver.hpp"
#include "engine/macro/MacroRegex.hpp"
#include "engine/macro/MacroValue.hpp"
#include "engine/macro/OptWithPos.hpp"
#include "engine/macro/SourceRange.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace Plyvex {
class ConfigDefinition;
class ConfigOptionFloatOrPercent;
class DynamicConfig;
} // namespace Plyvex

namespace Plyvex::client {

// The element a reference to a vector option selects: its index, or 0 when the index is
// past the end. Fails when no index was written or the vector is empty.
size_t vector_element(const OptWithPos& reference);

class MyContext : public ConfigOptionResolver {
public:
    // Read-only configuration consulted after the parser's own variables; may be null.
    const DynamicConfig* outer_config = nullptr;
    // The parser's own variables.
    const DynamicConfig* own_variables = nullptr;
    // Per-call variables searched first; may be null.
    const DynamicConfig* overrides = nullptr;
    // Per-call variables the template may assign to; may be null.
    DynamicConfig* output_variables = nullptr;
    uint32_t active_extruder = 0;
    // Caller-owned state of the "random" function; may be null.
    std::mt19937* random_generator = nullptr;
    // Where "ratio_over" links of relative options are looked up.
    const ConfigDefinition* option_definitions = nullptr;
    // Widths of line-width options; may be empty.
    const LineWidthResolver* line_width_resolver = nullptr;
    // What the regular-expression matches of this evaluation may still spend.
    size_t regex_steps_left = max_regex_steps;
    // The accumulated error report; non-empty after a failure.
    std::string error_text;

    // The read-only lookup: overrides, then own variables, then the outer configuration.
    const ConfigOption* get_option(const std::string& key) const override;

    // A name used as a variable; output variables are searched after the read-only
    // chain and are the only writable ones.
    OptWithPos lookup_variable(SourceRange name) const;
    void apply_index(OptWithPos& reference, int32_t index) const;
    void read_variable(const OptWithPos& reference, expr& out) const;
    // Stores `value` into the output variable the reference names.
    void assign_variable(const OptWithPos& reference, const expr& value) const;

    // The bracketed forms [name] and [name[index_name]]; the text is appended to `out`.
    void expand_legacy(SourceRange name, std::string& out) const;
    void expand_legacy_indexed(SourceRange name, SourceRange index_name, std::string& out) const;

    // Appends the report of a failure at `position` of `tmpl`: the line number and
    // message, the line itself and a caret under the failing column.
    void report_parse_error(std::string_view tmpl, const char* position, const std::string& tag);

private:
    double read_float_or_percent(const std::string& key, const ConfigOptionFloatOrPercent& option,
                                 SourceRange name) const;
    double line_width(const std::string& key, const ConfigOptionFloatOrPercent& option,
                      SourceRange name) const;
};

} // namespace Plyvex::client
