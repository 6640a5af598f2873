#pragma once

// Clipping of a variable-width path (bead width in z) against closed
// outlines, the width carried to the cut points.

#include "engine/geometry/clipper/ClipperZ.hpp"

namespace Plyvex {

// The open subject clipped against the closed clip outlines (intersection or
// difference, non-zero rule). New points take the width interpolated along
// the crossed subject edge; points left without one take it from the
// nearest subject segment.
ClipperLib_Z::ZPaths clip_variable_width_path(const ClipperLib_Z::ZPath& subject,
                                              const ClipperLib_Z::ZPaths& clip,
                                              ClipperLib_Z::ClipType type);

} // namespace Plyvex
