#pragma once

// Expands text templates of the macro language: custom G-code of printer and filament
// profiles and output file names. Variables come from the parser's own variables, the
// caller's overrides and an outer configuration; see MacroGrammar for the syntax.

#include "engine/config/DynamicConfig.hpp"
#include "engine/macro/LineWidthResolver.hpp"

#include <cstdint>
#include <ctime>
#include <random>
#include <string>

namespace Plyvex {

class ConfigDefinition;

class PlaceholderParser {
public:
    // Sets "version", the PLYVEX_* environment variables and the time variables.
    explicit PlaceholderParser(const DynamicConfig* outer_config = nullptr);

    DynamicConfig& own_variables() { return m_own_variables; }
    const DynamicConfig& own_variables() const { return m_own_variables; }
    // Read-only configuration consulted after the own variables; may be null.
    const DynamicConfig* outer_config() const { return m_outer_config; }
    void set_outer_config(const DynamicConfig* config) { m_outer_config = config; }
    // How line-width options read as widths; without one such reads fail.
    void set_line_width_resolver(LineWidthResolver resolver) {
        m_line_width_resolver = std::move(resolver);
    }
    // Where the "ratio_over" links of relative options are looked up (the print option
    // table unless set).
    void set_option_definitions(const ConfigDefinition* definitions) {
        m_option_definitions = definitions;
    }

    // Copies every option of `source` that is missing from the own variables or differs
    // from the stored one; true when anything was copied.
    bool update_from_config(const ConfigBase& source);
    bool take_changed_options(const ConfigBase& source) { return update_from_config(source); }

    // "timestamp", "year", "month", "day", "hour", "minute" and "second" of the current
    // local time, or of `local_time`.
    static void set_time_variables(DynamicConfig& config);
    static void set_time_variables(DynamicConfig& config, const std::tm& local_time);

    // The expanded template. `overrides` are searched before everything else,
    // `output_variables` may be assigned to, `random_generator` serves "random"; each may
    // be null. Throws PlaceholderParserError with a report of the first syntax or
    // evaluation error; assignments made before it stay done.
    std::string evaluate_template(const std::string& tmpl, uint32_t active_extruder = 0,
                                  const DynamicConfig* overrides = nullptr,
                                  DynamicConfig* output_variables = nullptr,
                                  std::mt19937* random_generator = nullptr) const;

private:
    void import_environment();

    DynamicConfig m_own_variables;
    const DynamicConfig* m_outer_config;
    LineWidthResolver m_line_width_resolver;
    const ConfigDefinition* m_option_definitions;
};

} // namespace Plyvex
