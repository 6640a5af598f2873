#pragma once

// Reading configuration values back from G-code text: the trailing "; key = value" lines.
// The configuration block of a whole file is read by ConfigBase::load_from_gcode_file.

#include "engine/config/ConfigBase.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Plyvex {

// Longest G-code line the block reader accepts; longer lines mean the file is not one
// this engine wrote.
inline constexpr size_t gcode_max_line_length = 1 << 20;

// Sets the pairs at the end of `text`, read upwards until the first line that is not a
// pair; returns how many were set. Substitutions and dropped keys go to `log`.
uint64_t load_from_gcode_tail(ConfigBase& config, const std::string* text, SubstitutionLog& log);

} // namespace Plyvex
