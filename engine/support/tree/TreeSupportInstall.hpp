#pragma once

// Hands the layer-based tree support to the print objects: the generator of
// their tree support, the factory of their shared tree support data and the
// check whether an object without support would need it.

namespace Plyvex {

void install_tree_support();

} // namespace Plyvex
