#pragma once

// Gives the two outermost beads their own width and lets the parent spread
// the inner beads over what remains.

#include "engine/walls/arachne/BeadingStrategy.hpp"

namespace Plyvex::Arachne {

class RedistributeBeadingStrategy : public BeadingStrategy {
public:
    // Below outer_width * min_line_ratio a wall gets no beads at all.
    RedistributeBeadingStrategy(int32_t outer_width, double min_line_ratio,
                                BeadingStrategyPtr parent);

    BeadLayout distribute(int32_t thickness, int32_t bead_count) const override;
    int32_t idealThickness(int32_t bead_count) const override;
    int32_t transitionThickness(int32_t lower_bead_count) const override;
    int32_t idealBeadCount(int32_t thickness) const override;
    int32_t transitionLength(int32_t lower_bead_count) const override;
    float transitionAnchor(int32_t lower_bead_count) const override;
    std::string describe() const override;

private:
    BeadingStrategyPtr parent;
    int32_t outer_width;
    double min_line_ratio;
};

} // namespace Plyvex::Arachne
