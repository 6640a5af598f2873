#pragma once

// Numeric option values against the limits of their definitions: a value the
// option table does not allow (a density of 1e9 %, a negative width, a height
// that is not a number) is found before anything is built from it.

#include <optional>
#include <string>

namespace Plyvex {

class ConfigBase;

struct OptionRangeError {
    std::string key;
    // Names the option, the value and the allowed range.
    std::string message;
};

// True for the options that must be above 0, whatever their definition's
// minimum: a layer of no height, a nozzle or a filament of no width print
// nothing, and every later check would blame another setting for it.
bool option_must_be_positive(const std::string& key);

// The first numeric option of `config` (keys in the configuration's order)
// whose value, or one of whose list entries (either coordinate of a point), is not a
// finite number or lies outside the definition's minimum and maximum (above 0 for the
// options of option_must_be_positive); nil entries of nullable options are skipped.
// Options without a definition, texts, booleans and enumerations are not checked.
std::optional<OptionRangeError> first_option_out_of_range(const ConfigBase& config);

} // namespace Plyvex
