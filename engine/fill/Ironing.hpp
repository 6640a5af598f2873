#pragma once

// What ironing passes over in one layer: groups (spans) of regions with
// equal ironing settings and the areas each group irons.

#include "engine/config/options/Enumerations.hpp"
#include "engine/geometry/ExPolygon.hpp"

#include <vector>

namespace Plyvex {

class Layer;
class RegionLayer;

struct IroningSpan {
    InfillPattern pattern = ipZigZag;
    // 1-based filament.
    int extruder = 0;
    // Millimetres.
    double line_spacing = 0;
    // Millimetres of extrusion height before the spacing correction.
    double height = 0;
    // Radians.
    double angle = 0;
    double nozzle_diameter = 0;
    // Where the passes are stored.
    RegionLayer* first_region = nullptr;
    ExPolygons areas;
};

// The spans of the layer, sorted by filament and settings. Spans whose nozzle
// diameter is 0 are left out with a log line.
std::vector<IroningSpan> collect_ironing_spans(const Layer& layer);

} // namespace Plyvex
