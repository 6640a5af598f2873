#pragma once

// The order of one layer's extruders that wastes the least purge material,
// given the extruder the layer starts from.

#include "engine/print/ToolChangePlan.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

class PrintConfig;

// Purge volume (mm³) of a change from the row's extruder to the column's,
// both numbered from 0.
using PurgeVolumeTable = std::vector<std::vector<float>>;

// The volume of a change from `from` to `to`; 0 for a pair outside the table,
// so that a matrix shorter than the extruder count never reads past its end.
float purge_volume(const PurgeVolumeTable& volumes, unsigned from, unsigned to);

// The table the extruder order is chosen by: the flush matrix (row-major, its
// side the truncated square root of its size) when the purge goes into the
// tower or the printer purges itself, else "prime_volume" for every change.
PurgeVolumeTable purge_volume_table(const PrintConfig& config, bool mirel_printer);

// `extruders` in the order of least total purge. When `previous` is among
// them it stays in front (the layer starts without a change); the others are
// tried in every order, lexicographically from the ascending one, and the
// first order of strictly least cost wins. The change from `previous` into a
// free first extruder is not counted. Lists shorter than two, and lists that
// no order brings below 10000 per extruder, come back as given.
std::vector<unsigned> minimum_purge_order(const PurgeVolumeTable& volumes,
                                          const std::vector<unsigned>& extruders,
                                          unsigned previous);

} // namespace Plyvex
