#pragma once

// Per-object speed and per-volume filament limits the print tunes with, read
// from the process-wide tables recorded before slicing.

#include <vector>

namespace Plyvex {

class ModelObject;
class ModelVolume;

// The highest print speed (mm/s) the object uses once its own settings apply;
// 250 when none is above 0.
double object_max_print_speed(const ModelObject& object);
// A factor of the filament type of the volume's extruder; 200 when the
// extruder has no recorded filament.
double filament_type_factor(const ModelVolume& volume);
// The smallest factor of the volumes, at most 1250; null entries are skipped.
double min_filament_type_factor(const std::vector<const ModelVolume*>& volumes);

} // namespace Plyvex
