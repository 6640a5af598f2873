#pragma once

// Whether a print stays inside the printer: every object placement within the
// bed outline and below the printable height, the skirt cut back to the bed,
// and the prime tower, rafts and support, which grow beyond the objects,
// still on it.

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

// The skirt is a priming line, not part of the object: where a loop's bead
// would leave the bed outline, the loop is replaced by its pieces on the bed
// (pieces too short to prime anything are dropped), and the skirt outline is
// held to the bed. Each object's own loop is cut the same way to what stays on
// the bed at every placement of the object. When anything was cut, a warning
// (level 0) goes to the print's running step, which must be the skirt's.
void fit_skirt_to_bed(Print& print);

// Throws SlicingError when an extrusion centre line of the prime tower (its
// brim included, placed and turned as it is printed) or of an object's raft
// or support, at any of the object's placements, leaves the bed outline: the
// tower with no object, the raft and support naming their object. Brims are
// cut back to the bed when they are made and need no check.
void check_extrusions_on_bed(const Print& print);

} // namespace Plyvex
