#pragma once

#include "engine/geometry/ExPolygon.hpp"

#include <cstdint>

namespace Plyvex {

struct FillGroup;

// Splits an internal solid group of a line pattern into the part its lines
// fill well (normal) and the parts where they would be shorter than 4 mm
// (narrow), simulating the lines on scanlines. Both stay empty when nothing
// is narrow or the pattern draws no straight lines; normal may be empty when
// everything is narrow.
void split_narrow_solid_fill(uint64_t layer_id, const FillGroup& group, ExPolygons& normal,
                             ExPolygons& narrow);

} // namespace Plyvex
