#pragma once

// What every infill-preparation pass reads of its object: the owning print
// (for its settings and cancel status), the number of printing regions and
// flow lengths in whole scaled units.

#include "engine/geometry/Tolerances.hpp"

#include <cstddef>
#include <cstdint>

namespace Plyvex {

class Print;
class PrintObject;
class PrintRegion;

// Throws RuntimeError for an object without a print.
const Print& owning_print_of(const PrintObject& object);
// Region layers per layer: the printing regions, counted 0 to R - 1.
size_t printing_region_count(const PrintObject& object);
// The region at that index (taken from the first layer); the object must
// have layers.
const PrintRegion& printing_region(const PrintObject& object, size_t index);
// Some printing region asks for lightning infill above 0 %.
bool prints_lightning_infill(const PrintObject& object);

// A flow length (mm) in scaled units, truncated toward zero.
inline int32_t scaled_flow_length(float mm) {
    return int32_t(double(mm) / mm_per_unit);
}

} // namespace Plyvex
