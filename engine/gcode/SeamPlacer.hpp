#pragma once

// Where each wall loop starts. Temporary: until seam placement lands, a loop starts at the
// point nearest the nozzle; the chooser is installable so the real placer replaces it.

#include "engine/geometry/Point.hpp"

#include <functional>

namespace Plyvex {

class ExtrusionLoop;
class Layer;
class Print;

class SeamPlacer {
public:
    using LoopStartChooser = std::function<void(
        const Layer& layer, ExtrusionLoop& loop, bool external_first, const Point& last_pos,
        float& seam_overhang, float backward_length, bool sloped)>;
    using Preparer = std::function<void(const Print&, const std::function<void()>& cancel)>;
    static void install(Preparer prepare, LoopStartChooser choose);

    // Once per export, before the layers; `cancel` throws when the print was cancelled.
    void prepare(const Print& print, const std::function<void()>& cancel);
    // Rotates the loop to start at its seam; the seam's unsupported width goes to
    // `seam_overhang`.
    void choose_loop_start(const Layer& layer, ExtrusionLoop& loop, bool external_first,
                           const Point& last_pos, float& seam_overhang, float backward_length,
                           bool sloped) const;
};

} // namespace Plyvex
