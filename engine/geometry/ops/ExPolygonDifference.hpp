#pragma once

#include "engine/geometry/ops/BooleanFamilies.hpp"

namespace Plyvex {

// One region less the clip, for callers that hold the safety offset as a flag.
inline ExPolygons diff_ex_expolygon(const ExPolygon& island, const ExPolygons& clip,
                                    bool safety_offset) {
    return clip_diff_expolygons(island, clip, safety_offset ? SafetyOffset::Yes : SafetyOffset::No);
}

} // namespace Plyvex
