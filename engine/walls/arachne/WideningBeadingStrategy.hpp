#pragma once

// Keeps walls thinner than one bead printable: between the minimum input
// width and the bead width they get one bead of at least the minimum output
// width.

#include "engine/walls/arachne/BeadingStrategy.hpp"

namespace Plyvex::Arachne {

class WideningBeadingStrategy : public BeadingStrategy {
public:
    WideningBeadingStrategy(BeadingStrategyPtr parent, int32_t min_input_width,
                            int32_t min_output_width);

    BeadLayout distribute(int32_t thickness, int32_t bead_count) const override;
    int32_t idealThickness(int32_t bead_count) const override;
    int32_t transitionThickness(int32_t lower_bead_count) const override;
    int32_t idealBeadCount(int32_t thickness) const override;
    int32_t transitionLength(int32_t lower_bead_count) const override;
    float transitionAnchor(int32_t lower_bead_count) const override;
    std::vector<int32_t> extraTransitionThicknesses(int32_t lower_bead_count) const override;
    std::string describe() const override;

private:
    BeadingStrategyPtr parent;
    int32_t min_input_width;
    int32_t min_output_width;
};

} // namespace Plyvex::Arachne
