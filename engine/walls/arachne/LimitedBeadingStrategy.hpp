#pragma once

// Caps the bead count: a wall thicker than the maximum count can fill keeps
// the maximum count of optimal beads on its sides, with a gap (marked by
// zero-width beads) in the middle for the infill.

#include "engine/walls/arachne/BeadingStrategy.hpp"

namespace Plyvex::Arachne {

class LimitedBeadingStrategy : public BeadingStrategy {
public:
    LimitedBeadingStrategy(int32_t max_bead_count, BeadingStrategyPtr parent);

    BeadLayout distribute(int32_t thickness, int32_t bead_count) const override;
    int32_t idealThickness(int32_t bead_count) const override;
    int32_t transitionThickness(int32_t lower_bead_count) const override;
    int32_t idealBeadCount(int32_t thickness) const override;
    int32_t transitionLength(int32_t lower_bead_count) const override;
    float transitionAnchor(int32_t lower_bead_count) const override;
    std::string describe() const override;

private:
    int32_t max_bead_count;
    BeadingStrategyPtr parent;
};

} // namespace Plyvex::Arachne
