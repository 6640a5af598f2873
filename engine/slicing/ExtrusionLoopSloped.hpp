#pragma once

// A loop whose start climbs from the layer below: the first slope length of
// the loop is split into pieces whose height and flow rise to full, and the
// same track is printed again at full height with the complementary flow.

#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionPathSloped.hpp"

#include <vector>

namespace Plyvex {

class ExtrusionLoopSloped : public ExtrusionLoop {
public:
    // The rising pieces at the start and the finishing pieces; the inherited
    // paths hold the part of the loop that is not sloped.
    ExtrusionPathsSloped starts;
    ExtrusionPathsSloped ends;

    // seam_gap and max_segment_length in scaled units, slope_length in mm.
    ExtrusionLoopSloped(const ExtrusionPaths& original_paths, double seam_gap, double slope_length,
                        double max_segment_length, double start_ratio, uint8_t loop_role);

    // Copies are plain loops of the unsloped paths.
    ExtrusionEntity* clone() const override {
        return new ExtrusionLoop(static_cast<const ExtrusionLoop&>(*this));
    }
    ExtrusionEntity* clone_move() override { return ExtrusionLoop::clone_move(); }

    // Printing order: starts, paths, ends.
    std::vector<const ExtrusionPath*> all_paths() const;

private:
    void add_slope_piece(const ExtrusionPath& source, const Polyline& polyline, double from,
                         double to, double seam_gap, double max_segment_length);
};

} // namespace Plyvex
