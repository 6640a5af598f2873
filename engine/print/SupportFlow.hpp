#pragma once

// Support material of a print: whether any object prints some, and the flow of its lines.

#include "engine/slicing/Flow.hpp"

namespace Plyvex {

class Print;
class PrintObject;

// Some object has support enabled, raft layers or enforced support layers.
bool print_has_support_material(const Print& print);

// Support base lines: the object's support line width (its line width when that is not
// above 0), the nozzle of its support filament (the first nozzle for filament 0 or one past
// the list), at `layer_height` (the object's layer height when that is not above 0).
Flow make_support_flow(const PrintObject& object, float layer_height);

} // namespace Plyvex
