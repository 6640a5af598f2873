/*
 * Keeps a set of variables and expands templates against them. Construction fills the set from a
 * version text, the environment and the clock, and later updates merge options from other
 * configurations. An evaluation bundles pointers to these variables, the caller's configurations
 * and the lookup helpers into a context on the stack and hands it to the grammar. A failure comes
 * back as an exception carrying a position, which is turned into a readable report and thrown
 * again as the parser's public error type.
 */
#include "engine/macro/PlaceholderParser.hpp"

#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/tables/PrintConfigDefinition.hpp"
#include "engine/macro/ExpectationFailure.hpp"
#include "engine/macro/MacroGrammar.hpp"
#include "engine/macro/MyContext.hpp"
#include "engine/utils/Exception.hpp"

#include <cstdio>
#include <memory>
#include <string_view>

extern char** environ;

namespace Plyvex {

namespace {

constexpr std::string_view environment_prefix = "PLYVEX_";

// The fixed list keeps the result independent of the current locale, and it takes negative char
// values, which std::isspace does not.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first whitespace-delimited word of `text`.
std::string first_word(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size() && is_blank(text[begin]))
        ++begin;
    size_t end = begin;
    while (end < text.size() && !is_blank(text[end]))
        ++end;
    return std::string(text.substr(begin, end - begin));
}

void put_int(DynamicConfig& config, const char* key, int value) {
    config.put_owned_option(key, std::make_unique<ConfigOptionInt>(value));
}

} // namespace

PlaceholderParser::PlaceholderParser(const DynamicConfig* outer_config)
    : m_outer_config(outer_config), m_option_definitions(&print_config_def()) {
    m_own_variables.put_owned_option("version", std::make_unique<ConfigOptionString>("1.9.1"));
    import_environment();
    set_time_variables(m_own_variables);
}

// Only the variables meant for templates are visible: their names carry our prefix.
void PlaceholderParser::import_environment() {
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with(environment_prefix))
            continue;
        // The name ends at the first '=', so a value may contain more of them. The prefix stays
        // part of the variable name: "PLYVEX_MODE=fast draft" defines PLYVEX_MODE as "fast".
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        m_own_variables.put_owned_option(
            std::string(text.substr(0, equals)),
            std::make_unique<ConfigOptionString>(first_word(text.substr(equals + 1))));
    }
}

void PlaceholderParser::set_time_variables(DynamicConfig& config) {
    const std::time_t now = std::time(nullptr);
    std::tm local_time{};
    localtime_r(&now, &local_time);
    set_time_variables(config, local_time);
}

void PlaceholderParser::set_time_variables(DynamicConfig& config, const std::tm& local_time) {
    // std::tm counts years from 1900 and months from 0.
    const int year = local_time.tm_year + 1900;
    const int month = local_time.tm_mon + 1;
    char timestamp[64];
    // The fields after the year are padded to two digits, so 5 March 2024, 07:08:09 gives
    // "20240305-070809", and timestamps of four-digit years sort by time as plain text.
    std::snprintf(timestamp, sizeof(timestamp), "%d%02d%02d-%02d%02d%02d", year, month,
                  local_time.tm_mday, local_time.tm_hour, local_time.tm_min, local_time.tm_sec);
    config.put_owned_option("timestamp", std::make_unique<ConfigOptionString>(timestamp));
    put_int(config, "year", year);
    put_int(config, "month", month);
    put_int(config, "day", local_time.tm_mday);
    put_int(config, "hour", local_time.tm_hour);
    put_int(config, "minute", local_time.tm_min);
    put_int(config, "second", local_time.tm_sec);
}

bool PlaceholderParser::update_from_config(const ConfigBase& source) {
    bool changed = false;
    // Own variables that the source lacks are left alone; this merges and does not replace the
    // set.
    for (const std::string& key : source.keys()) {
        const ConfigOption* theirs = source.get_option(key);
        if (theirs == nullptr)
            continue;
        const ConfigOption* mine = m_own_variables.get_option(key);
        // Options of different types never compare equal (and must not be compared).
        if (mine != nullptr && mine->type() == theirs->type() && *mine == *theirs)
            continue;
        // A clone is stored because the own variables take ownership, while the source keeps its
        // option.
        m_own_variables.put_owned_option(key, theirs->clone());
        changed = true;
    }
    return changed;
}

std::string PlaceholderParser::evaluate_template(const std::string& tmpl, uint32_t active_extruder,
                                                 const DynamicConfig* overrides,
                                                 DynamicConfig* output_variables,
                                                 std::mt19937* random_generator) const {
    // The context is new for each call, so the error text starts empty and the regular-expression
    // budget starts full.
    client::MyContext context;
    context.outer_config = m_outer_config;
    context.own_variables = &m_own_variables;
    context.overrides = overrides;
    context.output_variables = output_variables;
    context.active_extruder = active_extruder;
    context.random_generator = random_generator;
    context.option_definitions = m_option_definitions;
    context.line_width_resolver = &m_line_width_resolver;
    try {
        return MacroGrammar::parse(tmpl, context);
    } catch (const client::ExpectationFailure& failure) {
        // The failure holds a pointer into tmpl, so the report has to be made from this same
        // string. Exceptions of other types pass through to the caller unchanged.
        context.report_parse_error(tmpl, failure.first, failure.tag);
    }
    // The report has just been appended, so the text is not empty and back() has a character to
    // read.
    if (context.error_text.back() != '\n' && context.error_text.back() != '\r')
        context.error_text += '\n';
    throw PlaceholderParserError(context.error_text);
}

} // namespace Plyvex
