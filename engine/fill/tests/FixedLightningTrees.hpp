#pragma once
// Lightning trees given as lines, clipped to the limit asked for.

#include "engine/fill/FillLightning.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"

#include <cstdint>

namespace Plyvex::test {

struct FixedTrees : FillLightning::LayerTrees {
    Polylines lines;
    Polylines layer_polylines(const Polygons& limit, int32_t) const override {
        return clip_intersect_polylines(lines, limit);
    }
};

} // namespace Plyvex::test
