#pragma once
// "kv_parameter.json": a record of what a slice is about to slice (the full
// configuration, every object's and volume's own settings, the instance and
// volume transforms). Nothing reads it back.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/model/Model.hpp"

#include <string>

namespace stratum {

// The file's text: a pretty-printed JSON object (four spaces a level, members
// in byte order of their keys) with "global" and "model", and a line break.
// Print-host credentials are written as "<redacted>"; bytes that are not
// UTF-8 become U+FFFD.
std::string parameter_file_text(const Plyvex::Model& model,
                                const Plyvex::DynamicPrintConfig& config);

// Writes the text to `path`, owner-only, never through a symbolic link. A path
// that cannot be written is logged and skipped: the slice goes on without it.
void write_parameter_file(const std::string& path, const Plyvex::Model& model,
                          const Plyvex::DynamicPrintConfig& config);

} // namespace stratum
