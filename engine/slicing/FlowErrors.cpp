/*
 * Fixes the texts of the two argument-free flow errors; each names the Flow function whose result
 * was not positive.
 */
#include "engine/slicing/FlowErrors.hpp"

namespace Plyvex {

FlowErrorNegativeSpacing::FlowErrorNegativeSpacing()
    : FlowError("Flow::spacing() produced negative spacing. Did you set some extrusion width too "
                "small?") {}

FlowErrorNegativeFlow::FlowErrorNegativeFlow()
    : FlowError("Flow::mm3_per_mm() produced negative flow. Did you set some extrusion width too "
                "small?") {}

} // namespace Plyvex
