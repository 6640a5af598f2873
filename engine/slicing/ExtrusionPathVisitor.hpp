#pragma once

// Every path of an entity tree, visited in order: single paths (sloped and
// oriented ones included) and the paths of multi-paths and loops (sloped
// loops included), through nested collections.

#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionPath.hpp"

#include <functional>
#include <string>

namespace Plyvex {

// `visit` gets each path and whether it belongs to a multi-path or loop.
// Throws InvalidArgument with `error_text` on an entity of any other kind;
// the paths visited before stay visited.
void visit_extrusion_paths(ExtrusionEntityCollection& collection,
                           const std::function<void(ExtrusionPath& path, bool in_chain)>& visit,
                           const std::string& error_text);

} // namespace Plyvex
