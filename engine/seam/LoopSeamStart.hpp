#pragma once

// Splitting a perimeter loop at its prepared seam: which prepared loop it is,
// which seam (stored, or for "nearest" chosen by the nozzle's position), the
// corner and staggering moves of inner walls, and the split itself.

#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/seam/SeamRecords.hpp"

namespace Plyvex {

class ExtrusionLoop;

// Snap distance of the split at a new point (scaled, 0.001 mm).
inline constexpr double loop_seam_split_distance = 1000.0000000000001;

// Rotates `loop`, a perimeter loop of the layer whose seam data is `layer`
// (sliced at `slice_z` mm, of an object with `config`), to start at its seam
// and writes the seam's unsupported distance (mm) to `seam_overhang`. The
// loop is matched with the prepared loop its vertices lie nearest to. Inner
// walls move into a concave corner near the seam (not where the corner is a
// full reversal) and, with "staggered_inner_seams", along the loop by their
// depth (`backwards` false) or `distance` mm back, at most two laps. False when
// `last_position` decided the start (no prepared loop matched, or "nearest").
bool start_loop_at_seam(const LayerCandidates& layer, const PrintObjectConfig& config,
                        float slice_z, ExtrusionLoop& loop, const Point& last_position,
                        float& seam_overhang, float distance, bool backwards);

} // namespace Plyvex
