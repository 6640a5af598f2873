#pragma once

// Sparse infill of several thin layers printed once, as one thick surface on
// the uppermost of them, for the regions that ask for it.

namespace Plyvex {

class PrintObject;

// Groups consecutive layers (the first layer never joins) while their summed
// height stays below the smaller nozzle of the region's infill filaments;
// the area the group has in common goes to its top layer as one surface
// spanning the group, the layers below keep a void there. Throws
// CanceledException when the print is canceled.
void apply_infill_combination(PrintObject& object);

} // namespace Plyvex
