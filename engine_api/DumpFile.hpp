#pragma once
// The container of the stage debug dumps: an int32 version, then the dump's
// payload; and the slice-height dump, the one that is read back (to re-slice
// at the same heights).

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace stratum {

using KvndWriter = std::function<bool(std::ostream&, int)>;
using KvndReader = std::function<bool(std::istream&, int)>;

// Creates or truncates the file (owner read/write only, never through a
// symbolic link), writes the version and runs the writer; false when the file
// cannot be created (logged), when no writer is set, or when the writer fails.
bool kvndSave(const std::string& file, int version, const KvndWriter& writer);
// Opens the file, reads the version (-1 when there is none) and runs the
// reader with the rest; false when the file cannot be opened (logged).
bool kvndLoad(const std::string& file, const KvndReader& reader);

// "<directory>/slices_zs_<index>": the heights as float32.
void dumpSliceHeights(int index, const std::vector<float>& heights, const std::string& directory);
// Reads "<directory>/slices_zs_<index>"; a missing, empty, short or oversized
// file leaves `heights` unchanged.
void loadSliceHeights(int index, std::vector<float>& heights, const std::string& directory);

} // namespace stratum
