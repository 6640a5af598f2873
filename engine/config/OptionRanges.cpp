/*
 * Checks the numbers in a configuration against the limits in its definition table and describes
 * the first one that fails. Each option is flattened into a list of doubles, so scalars, lists and
 * points share one check. A few keys must also be above zero, whatever minimum their definition
 * gives. The message names the value, the key and the permitted range.
 */
#include "engine/config/OptionRanges.hpp"

#include "engine/config/ConfigBase.hpp"
#include "engine/config/options/ConfigDefinition.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/utils/NumberText.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace Plyvex {

namespace {

// Marks a nil entry in a nullable integer list; in a list that is not nullable the same number is
// checked like any other.
constexpr int32_t nil_int = std::numeric_limits<int32_t>::max();

// The numbers an option holds, with nil entries left out; nullopt for a type
// that holds no numbers.
std::optional<std::vector<double>> option_numbers(const ConfigOption& option) {
    std::vector<double> numbers;
    const bool nullable = option.nullable();
    switch (option.type()) {
    case coFloat:
    case coPercent:
    case coFloatOrPercent:
        // A percentage is checked by its bare number, so 50% is compared with the limits as 50 and
        // not as 0.5.
        numbers.push_back(static_cast<const ConfigOptionFloat&>(option).value);
        break;
    case coInt:
        numbers.push_back(static_cast<const ConfigOptionInt&>(option).value);
        break;
    case coFloats:
    case coPercents:
        // NaN means nil only in a nullable list. Elsewhere it is kept, so that the caller reports
        // it as not finite.
        for (double value : static_cast<const ConfigOptionVector<double>&>(option).values)
            if (!(nullable && std::isnan(value)))
                numbers.push_back(value);
        break;
    case coFloatsOrPercents:
        for (const FloatOrPercent& value :
             static_cast<const ConfigOptionVector<FloatOrPercent>&>(option).values)
            if (!(nullable && std::isnan(value.value)))
                numbers.push_back(value.value);
        break;
    case coInts:
        for (int32_t value : static_cast<const ConfigOptionVector<int32_t>&>(option).values)
            if (!(nullable && value == nil_int))
                numbers.push_back(value);
        break;
    case coPoint: {
        // Both coordinates are checked against the same limits.
        const Eigen::Vector2d& point = static_cast<const ConfigOptionPoint&>(option).value;
        numbers.insert(numbers.end(), {point.x(), point.y()});
        break;
    }
    case coPoints:
        for (const Eigen::Vector2d& point :
             static_cast<const ConfigOptionVector<Eigen::Vector2d>&>(option).values)
            numbers.insert(numbers.end(), {point.x(), point.y()});
        break;
    default:
        return std::nullopt;
    }
    return numbers;
}

// The shortest text that reads back as `value`, without an exponent (1e9 is
// written 1000000000), as a user types it.
std::string number_text(double value) {
    // Fixed notation of the largest double takes 309 digits, and very small ones need some more
    // for their leading zeros, so 400 characters leave room.
    char text[400];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return error == std::errc() ? std::string(text, end) : float_to_string_decimal_point(value);
}

// "between 0 and 100", "above 0", "at most 100": the values the option takes.
std::string allowed_range(const ConfigOptionDefinition& definition, bool positive) {
    // The extreme int32_t values in a definition mean that there is no limit on that side.
    const bool has_min = definition.min != std::numeric_limits<int32_t>::min();
    const bool has_max = definition.max != std::numeric_limits<int32_t>::max();
    const std::string max = std::to_string(definition.max);
    // Used when the minimum alone would still admit zero. A positive option with limits 0 and 100
    // reads "above 0 and at most 100", but with limits 1 and 100 it reads "between 1 and 100".
    if (positive && !(has_min && definition.min > 0))
        return has_max ? "above 0 and at most " + max : "above 0";
    if (has_min && has_max)
        return "between " + std::to_string(definition.min) + " and " + max;
    // The last case needs no test of has_max: the caller asks for a range only after a limit was
    // broken, and without a minimum that must be the maximum.
    return has_min ? "at least " + std::to_string(definition.min) : "at most " + max;
}

} // namespace

// Lists the keys for which zero is refused as well as negative numbers, even where the
// definition's minimum is 0.
bool option_must_be_positive(const std::string& key) {
    static const char* const keys[] = {"layer_height", "initial_layer_print_height",
                                       "nozzle_diameter", "filament_diameter"};
    for (const char* positive : keys)
        if (key == positive)
            return true;
    return false;
}

// Options are visited in the order of keys() and values in their stored order, and the search
// stops at the first failure. Without a table there are no limits, so nothing is reported.
std::optional<OptionRangeError> first_option_out_of_range(const ConfigBase& config) {
    const ConfigDefinition* table = config.def();
    if (!table)
        return std::nullopt;
    for (const std::string& key : config.keys()) {
        const ConfigOptionDefinition* definition = table->get(key);
        const ConfigOption* option = config.get_option(key);
        // A key without a definition has no limits to check and is passed over.
        if (!definition || !option)
            continue;
        const std::optional<std::vector<double>> numbers = option_numbers(*option);
        if (!numbers)
            continue;
        const bool has_min = definition->min != std::numeric_limits<int32_t>::min();
        const bool has_max = definition->max != std::numeric_limits<int32_t>::max();
        const bool positive = option_must_be_positive(key);
        for (double value : *numbers) {
            // Must come before the range test: NaN compares false with both limits, so an ordinary
            // option holding it would pass.
            if (!std::isfinite(value))
                return OptionRangeError{key, "The value of " + key + " is not a finite number"};
            // Limits are inclusive: with a maximum of 100, the value 100 passes and 100.5 fails.
            if ((has_min && value < definition->min) || (has_max && value > definition->max) ||
                (positive && !(value > 0)))
                return OptionRangeError{key, "The value " + number_text(value) + " of " + key +
                                                 " is out of range: it must be " +
                                                 allowed_range(*definition, positive)};
        }
    }
    return std::nullopt;
}

} // namespace Plyvex
