#pragma once

// A path whose nozzle height and flow change along it, for seams that climb
// from the layer below.

#include "engine/slicing/ExtrusionPath.hpp"

#include <utility>
#include <vector>

namespace Plyvex {

class ExtrusionPathSloped : public ExtrusionPath {
public:
    // (height fraction, flow fraction) at the start and at the end, each in
    // 0..1: the height fraction places the nozzle between the layer below and
    // this layer's print height.
    std::pair<double, double> slope_begin;
    std::pair<double, double> slope_end;

    ExtrusionPathSloped(const Polyline& polyline, const ExtrusionPath& attributes,
                        std::pair<double, double> begin, std::pair<double, double> end)
        : ExtrusionPath(polyline, attributes), slope_begin(begin), slope_end(end) {}

    // Copies are plain paths: the slope is dropped.
    ExtrusionEntity* clone() const override {
        return new ExtrusionPath(static_cast<const ExtrusionPath&>(*this));
    }
    ExtrusionEntity* clone_move() override {
        return new ExtrusionPath(std::move(static_cast<ExtrusionPath&>(*this)));
    }
};

using ExtrusionPathsSloped = std::vector<ExtrusionPathSloped>;

} // namespace Plyvex
