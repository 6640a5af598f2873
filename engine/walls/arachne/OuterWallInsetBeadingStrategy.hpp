#pragma once

// Moves the centre line of the outermost bead inward by a fixed offset,
// never past the middle of the wall.

#include "engine/walls/arachne/BeadingStrategy.hpp"

namespace Plyvex::Arachne {

class OuterWallInsetBeadingStrategy : public BeadingStrategy {
public:
    OuterWallInsetBeadingStrategy(int32_t outer_offset, BeadingStrategyPtr parent);

    BeadLayout distribute(int32_t thickness, int32_t bead_count) const override;
    int32_t idealThickness(int32_t bead_count) const override;
    int32_t transitionThickness(int32_t lower_bead_count) const override;
    int32_t idealBeadCount(int32_t thickness) const override;
    int32_t transitionLength(int32_t lower_bead_count) const override;
    std::string describe() const override;

private:
    BeadingStrategyPtr parent;
    int32_t outer_offset;
};

} // namespace Plyvex::Arachne
