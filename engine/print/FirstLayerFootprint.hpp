#pragma once

// The first layer as the brim and the wipe tower see it: the filament each
// object starts with and the flow of first-layer lines.

#include "engine/slicing/Flow.hpp"

#include <cstdint>
#include <map>

namespace Plyvex {

class Print;

// Per object id, in print order (the first object of an id wins): the first
// entry of the object's first-layer extruder list, or else the lowest wall
// filament (1-based) of the first-layer regions that print something, or
// else the number of filaments.
std::map<uint64_t, unsigned int> object_first_layer_extruders(const Print& print);

// The inner-wall flow of the first layer: "initial_layer_line_width", or
// else the first region's inner wall width, or else the first object's
// line width, with the nozzle of the first region's wall filament.
Flow first_layer_flow(const Print& print);

} // namespace Plyvex
