#pragma once

// Whether a print stays inside the printer: every object placement within the
// bed outline and below the printable height, and the skirt, which grows
// around the objects, still on the bed.

#include "engine/model/BuildVolume.hpp"
#include "engine/print/ValidationResult.hpp"

namespace Plyvex {

class Print;

// The printer's build volume where the print's plate lies: "printable_area"
// moved by the plate origin, up to "printable_height" (0: no limit).
BuildVolume plate_build_volume(const Print& print);

// The first object placement (objects and their instances in order) that
// leaves the build volume, as an error naming the object with the print
// object set; empty when everything fits. Only vertices are tested, so that it
// is cheap and allocates nothing sized by the object's dimensions: it runs
// before any layer is planned. Parts below the bed do not count.
ValidationResult check_objects_in_build_volume(const Print& print);

// Throws SlicingError (no object) when some extrusion of the skirt lies
// outside the bed outline. Brims need no check: they are clipped to the bed
// when they are made.
void check_skirt_on_bed(const Print& print);

} // namespace Plyvex
