#pragma once

// The painted colour segmentation of a print object: for every layer, the
// part of its area each extruder prints, from the colour painted on the
// facets of the object's volumes.

#include "engine/print/PaintedColorRegions.hpp"

#include <cstddef>
#include <functional>

namespace Plyvex {

class PrintObject;

// The extruders the segmentation colours: the filament colours, bounded by
// the filament rows of the configuration.
size_t painted_colour_count(const PrintObject& object);

// One row per layer of `painted_colour_count` areas, entry k for extruder
// k + 1; unpainted area is in none. `cancel` must throw once the print is
// canceled; whatever it or a phase throws leaves the call with no result.
ColorSegmentsByLayer painted_colour_segmentation(const PrintObject& object,
                                                 const std::function<void()>& cancel);

// Makes the print's painted-colour step use this segmentation.
void install_painted_colour_segmentation();

} // namespace Plyvex
