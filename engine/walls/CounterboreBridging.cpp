#include "engine/utils/Exception.hpp"
#include "engine/walls/PerimeterGenerator.hpp"

namespace Plyvex {

void PerimeterGenerator::bridge_counterbore_holes(Surfaces& surfaces, int32_t spacing,
                                                  int32_t outer_width) const {
    (void)surfaces, (void)spacing, (void)outer_width;
    if (region_config->counterbore_hole_bridging.value == chbNone)
        return;
    throw RuntimeError("Counterbore hole bridging is not available in this build");
}

} // namespace Plyvex
