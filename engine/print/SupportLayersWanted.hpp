#pragma once

// Whether an object's support step makes support layers (support on, support layers enforced, or
// a raft), rather than only checking whether the object needs support.

namespace Plyvex {

class PrintObject;

// Reads the object's settings and its layer count only.
bool makes_support_layers(const PrintObject& object);

} // namespace Plyvex
