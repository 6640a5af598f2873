#pragma once

// Internal infill made solid where the top and bottom skins of nearby layers
// would leave a sloping wall too thin, for the regions that ensure their
// vertical shell thickness in full.

namespace Plyvex {

class PrintObject;

// Projects the top surfaces of the layers above and the bottom surfaces of
// the layers below (within the shell counts and thicknesses) onto each layer
// and rewrites its Internal, InternalVoid and InternalSolid fill surfaces.
// Throws CanceledException when the print is canceled.
void discover_vertical_shells(PrintObject& object);

} // namespace Plyvex
