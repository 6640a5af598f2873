#pragma once

// Surfaces handed to the clipping engine's batched add: each surface's
// region (contour, then holes), surface by surface, in one edge allocation.
// True when at least one path was added.

#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/slicing/Surface.hpp"

#include <vector>

namespace Plyvex {

bool add_surfaces(ClipperLib::Clipper& clipper, const std::vector<Surface>& surfaces,
                  ClipperLib::PathRole role, bool closed);
bool add_surface_pointers(ClipperLib::Clipper& clipper, const std::vector<Surface*>& surfaces,
                          ClipperLib::PathRole role, bool closed);

} // namespace Plyvex
