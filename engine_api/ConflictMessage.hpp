#pragma once
// The host's text for a toolpath conflict between two objects.

#include "engine/print/PathConflictReport.hpp"

#include <string>

namespace stratum {

// Layer number (index + 1), height with two decimals, "@" and the first name.
std::string conflict_message(const Plyvex::PathConflictReport& conflict);

} // namespace stratum
