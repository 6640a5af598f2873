#pragma once

// What the overhang estimate gives a wall or bridge path printed at variable speed: one
// speed and one overlap with the layer below per measured point. The estimate itself is
// installed from outside; a path that needs it without one installed fails clearly.

#include "engine/slicing/ExtrusionPath.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace Plyvex {

class Layer;
class PrintObject;

struct ProcessedPoint {
    // Scaled.
    int32_t x = 0;
    int32_t y = 0;
    // mm/s.
    float speed = 0;
    // 1 on the layer below, 0 or less hanging beyond its edge.
    float overlap = 1;
};

struct OverhangSpeedRequest {
    const ExtrusionPath* path = nullptr;
    // Overlap levels, percent, and the speed entry of each (percent of the reference speed).
    std::vector<double> levels;
    std::vector<double> entries_percent;
    float reference_speed = 0;
    float path_speed = 0;
    bool slow_down_for_curled = false;
};

using OverhangSpeedProfiler =
    std::function<std::vector<ProcessedPoint>(const OverhangSpeedRequest&)>;

// The estimate's own state, kept in step with the layers written: the layer below of each
// object, and the object whose paths are written now. Installed with the profile; empty
// hooks are skipped.
struct OverhangEstimateHooks {
    std::function<void(const PrintObject* object, const Layer* layer)> prepare_for_layer;
    std::function<void(const PrintObject* object)> current_object;
};
const OverhangEstimateHooks& overhang_estimate_hooks();

} // namespace Plyvex
