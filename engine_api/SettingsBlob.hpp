#pragma once
// The settings blob inside the engine API's binary files.

#include "engine_api/BinaryStream.hpp"

#include <stratum/Settings.h>

namespace stratum {

// Reads one blob into `settings`, merging it. Entries with an empty key or
// value are dropped unless `keep_empty`. False when the input breaks off or a
// count or length is beyond the bytes left; the entries before that stay.
bool read_settings_blob(BinaryReader& reader, Settings& settings, bool keep_empty);
void write_settings_blob(BinaryWriter& writer, const Settings& settings);

} // namespace stratum
