#pragma once

// Classification of an object's region slices into top, bottom, bottom
// bridge and internal surfaces, layer against the layers above and below,
// and the fill surfaces rebuilt from them.

namespace Plyvex {

class PrintObject;

// Every region layer's slices end up Internal, Top, then Bottom or
// BottomBridge; its fill surfaces are the slices clipped by the fill area,
// kind by kind. Sets the object's typed-slices flag. Throws
// CanceledException when the print is canceled (the flag then stays).
void detect_solid_surfaces(PrintObject& object);

} // namespace Plyvex
