#pragma once
// The print's own checks and processing as the slice driver runs them.

#include "engine/print/Print.hpp"

#include <string>
#include <vector>

namespace stratum {

// A setting of `config` outside its limits stops the slice before anything is made of it
// (the bed's outline is put on the engine's plane before the print is validated): it leaves
// as VxSliceException with the text naming the setting, concerning no object.
void refuse_settings_out_of_range(const Plyvex::DynamicPrintConfig& config);
// Checks the print before processing and returns the texts of its warnings.
// An error stops the slice: it leaves as VxSliceException with the error's
// text (naming the object and the setting) and the engine id of the object's
// model object (0 when it concerns none).
std::vector<std::string> validate_print(Plyvex::Print& print);
// Runs every step of the print; slicing failures leave as Plyvex::SlicingError
// or Plyvex::SlicingErrors.
void process_print(Plyvex::Print& print);

} // namespace stratum
