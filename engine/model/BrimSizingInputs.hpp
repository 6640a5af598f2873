#pragma once

// What the automatic brim width reads from the model: how fast an object is
// printed and how far heat spreads in the filaments of its volumes. Both use
// the process-wide tables recorded before slicing.

#include <vector>

namespace Plyvex {

class ModelObject;
class ModelVolume;

// The largest wall, infill, solid-infill, top-surface, support and
// small-perimeter speed (mm/s) that applies to the object: its own setting
// where it has one, else the recorded print speed. A small-perimeter speed
// given in percent is taken of the outer wall speed. 250 when none is above 0.
double model_object_max_speed(const ModelObject& object);

// The smallest thermal length (mm) of the volumes' filament types: "TPU"
// 1000, "PC" 40, "ABS", "PA-CF" and "PET-CF" 100, any other type or a
// filament the table does not know 200; never above 1250.
double thermal_reference_length(const std::vector<const ModelVolume*>& volumes);

} // namespace Plyvex
