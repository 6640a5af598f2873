#pragma once
// The print's own checks and processing as the slice driver runs them.

#include "engine/print/Print.hpp"

#include <string>
#include <vector>

namespace stratum {

// Checks the print before processing; the texts of its warnings (an error
// found is logged: the host checks the plate before it slices).
std::vector<std::string> validate_print(Plyvex::Print& print);
// Runs every step of the print; slicing failures leave as Plyvex::SlicingError
// or Plyvex::SlicingErrors.
void process_print(Plyvex::Print& print);

} // namespace stratum
