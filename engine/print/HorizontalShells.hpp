#pragma once

// Solid layers under every top surface and over every bottom surface, up to
// the configured shell count and thickness, for the regions whose vertical
// shells do not already give them.

namespace Plyvex {

class PrintObject;

// Serial: a layer rewritten as a neighbour is read again by later layers.
// Throws CanceledException when the print is canceled.
void discover_horizontal_shells(PrintObject& object);

} // namespace Plyvex
