#pragma once

// The absolute value of a number-or-percentage option read straight from its typed field,
// without looking the option up by name.

#include "engine/config/options/ConfigOptionScalars.hpp"

namespace Plyvex {

// `option` as a percentage of `base`, or its own value when it is absolute; the same
// number ConfigBase::get_abs_value gives for the option's key over that base.
inline double absolute_value(const ConfigOptionFloatOrPercent& option, double base) {
    return option.percent ? option.value * base / 100. : option.value;
}

} // namespace Plyvex
