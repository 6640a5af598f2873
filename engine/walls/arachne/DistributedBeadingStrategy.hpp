#pragma once

// The base of every chain: the beads share the excess over their optimal
// width by weights that fall off from the middle bead outward.

#include "engine/walls/arachne/BeadingStrategy.hpp"

namespace Plyvex::Arachne {

class DistributedBeadingStrategy : public BeadingStrategy {
public:
    // distribution_radius: how many beads around the middle share the excess
    // (1 or less: only the middle one).
    DistributedBeadingStrategy(int32_t bead_width, int32_t transition_length,
                               float transition_angle, double odd_split_ratio,
                               double even_add_ratio, int32_t distribution_radius);

    BeadLayout distribute(int32_t thickness, int32_t bead_count) const override;
    int32_t idealBeadCount(int32_t thickness) const override;

private:
    float inverse_spread_squared;
};

} // namespace Plyvex::Arachne
