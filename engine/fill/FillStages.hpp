#pragma once

// The infill area's part of the object steps: the layer fills, ironing,
// sparse infill lines and octrees that the print's steps reach through their
// stage seam (engine/print/ObjectStepStages.hpp).

namespace Plyvex {

// Installs the infill stages into the object step stages, keeping the others.
// Not thread-safe against running slices; installed once before slicing.
void install_fill_stages();

} // namespace Plyvex
