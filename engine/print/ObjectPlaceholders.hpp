#pragma once

// The template variables that describe what the print places: how many objects and
// instances, their scales and the name of the input.

#include <string>

namespace Plyvex {

class DynamicConfig;
class PrintBase;

// "num_objects", "num_instances" and "scale" from the printable instances of the print's
// model, and "input_filename" and "input_filename_base" from the first such object's name
// (its input file when unnamed); the file names take `extension`.
void set_object_placeholders(const PrintBase& print, DynamicConfig& config,
                             const std::string& extension);

} // namespace Plyvex
