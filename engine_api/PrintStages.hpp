#pragma once
// The print's own checks and processing as the slice driver runs them.

#include "engine/print/Print.hpp"

#include <string>
#include <vector>

namespace stratum {

// Checks the print before processing and returns the texts of its warnings.
// An error stops the slice: it leaves as VxSliceException with the error's
// text (naming the object and the setting) and the engine id of the object's
// model object (0 when it concerns none).
std::vector<std::string> validate_print(Plyvex::Print& print);
// Runs every step of the print; slicing failures leave as Plyvex::SlicingError
// or Plyvex::SlicingErrors.
void process_print(Plyvex::Print& print);

} // namespace stratum
