#pragma once

// The perimeter loops of one print height started at their seams ahead of the height's
// generation, off its thread. The seam placer only reads its prepared data, so a loop whose
// start the nozzle's position does not decide starts the same wherever the generation
// reaches it; the others are left to the generation.

#include "engine/gcode/ToolpathGroups.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"

#include <unordered_map>
#include <vector>

namespace Plyvex {

class Layer;
class SeamPlacer;
struct ObjectLayerRef;

// A loop of `layer` rotated to start at its seam, and the seam's unsupported distance (mm).
struct LoopStart {
    const Layer* layer = nullptr;
    ExtrusionLoop loop;
    float seam_overhang = 0;
};

class LoopStartsAhead {
public:
    LoopStartsAhead() = default;
    // Every perimeter loop of `groups` (the grouped extrusions of `layers`) on an object
    // layer, started by `placer` where the nozzle's position does not decide it. Thread-safe
    // while nothing changes the placer's data of these layers.
    LoopStartsAhead(const SeamPlacer& placer, const std::vector<ObjectLayerRef>& layers,
                    const ToolpathsByExtruder& groups);

    // The start chosen for the layer's loop `loop`, or null.
    const LoopStart* find(const ExtrusionLoop* loop) const;

private:
    // By the layer's own loop, looked up only.
    std::unordered_map<const ExtrusionLoop*, LoopStart> starts_;
};

} // namespace Plyvex
