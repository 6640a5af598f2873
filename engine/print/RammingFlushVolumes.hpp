#pragma once

// The volume the ramming purge tower purges for each change of filament, as the
// print plans its tower and estimates the tower's depth.

#include <vector>

namespace Plyvex {

class PrintConfig;

// Every flush volume (mm³) [from][to]: the matrix times "flush_multiplier",
// at least the target's "filament_minimal_purge_on_wipe_tower"; with the purge
// in the tower off, only that minimum.
std::vector<std::vector<float>> ramming_flush_volumes(const PrintConfig& config);

} // namespace Plyvex
