#pragma once

// Making an object's overhangs printable without support by widening the
// layers below them.

namespace Plyvex {

class PrintObject;

// Regions that ask for it are widened from the top layer down until no layer
// overhangs the one below by more than the object's angle; holes below the
// set area that the layer above bridges stay open. Throws CanceledException
// once the print is canceled.
void make_overhang_printable(PrintObject& object);

} // namespace Plyvex
