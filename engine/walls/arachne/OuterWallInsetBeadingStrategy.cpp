/*
 * Decorates a parent strategy: distribute edits one location in the parent's layout, and the other
 * overrides pass straight through, so bead counts and transitions are those of the parent.
 */
#include "engine/walls/arachne/OuterWallInsetBeadingStrategy.hpp"

#include <algorithm>

namespace Plyvex::Arachne {

// The base reads *parent_ before the pointer is moved into the member, so parent_ must not be
// null.
OuterWallInsetBeadingStrategy::OuterWallInsetBeadingStrategy(int32_t outer_offset_,
                                                             BeadingStrategyPtr parent_)
    : BeadingStrategy(*parent_, "OuterWallOfsetBeadingStrategy"), parent(std::move(parent_)),
      outer_offset(outer_offset_) {}

BeadLayout OuterWallInsetBeadingStrategy::distribute(int32_t thickness, int32_t bead_count) const {
    BeadLayout layout = parent->distribute(thickness, bead_count);
    const auto wide =
        std::count_if(layout.widths.begin(), layout.widths.end(), [](int32_t w) { return w > 0; });
    // Zero-width markers don't count as beads, so a lone real bead stays put. With thickness 1000
    // and location 200, an offset of 50 gives 250, while 400 is cut to 500. Widths stay unchanged.
    if (wide >= 2)
        layout.locations[0] = std::min(layout.locations[0] + outer_offset, thickness / 2);
    return layout;
}

int32_t OuterWallInsetBeadingStrategy::idealThickness(int32_t bead_count) const {
    return parent->idealThickness(bead_count);
}

int32_t OuterWallInsetBeadingStrategy::transitionThickness(int32_t lower_bead_count) const {
    return parent->transitionThickness(lower_bead_count);
}

int32_t OuterWallInsetBeadingStrategy::idealBeadCount(int32_t thickness) const {
    return parent->idealBeadCount(thickness);
}

int32_t OuterWallInsetBeadingStrategy::transitionLength(int32_t lower_bead_count) const {
    return parent->transitionLength(lower_bead_count);
}

std::string OuterWallInsetBeadingStrategy::describe() const {
    return "OuterWallOfsetBeadingStrategy+" + parent->describe();
}

} // namespace Plyvex::Arachne
