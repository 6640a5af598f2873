/*
 * Decorates another strategy and takes over only for walls thinner than bead_width. Below
 * min_input_width the whole thickness is leftover, from there up to bead_width one centred bead is
 * laid, and thicker walls go to the parent. The bead count and its first transition use the same
 * min_input_width, so they agree with the layout.
 */
#include "engine/walls/arachne/WideningBeadingStrategy.hpp"

#include <algorithm>

namespace Plyvex::Arachne {

// The base is initialised before the members, so *parent_ is read before the pointer is moved
// from; parent_ must not be null.
WideningBeadingStrategy::WideningBeadingStrategy(BeadingStrategyPtr parent_,
                                                 int32_t min_input_width_,
                                                 int32_t min_output_width_)
    : BeadingStrategy(*parent_, {}), parent(std::move(parent_)), min_input_width(min_input_width_),
      min_output_width(min_output_width_) {}

BeadLayout WideningBeadingStrategy::distribute(int32_t thickness, int32_t bead_count) const {
    if (thickness >= bead_width)
        return parent->distribute(thickness, bead_count);
    BeadLayout layout;
    layout.thickness = thickness;
    if (thickness >= min_input_width) {
        // The bead may be wider than the wall: with a minimum of 340000, a thickness of 250000
        // gets width 340000 centred at 125000.
        layout.widths = {std::max(thickness, min_output_width)};
        layout.locations = {thickness / 2};
    } else {
        layout.leftover = thickness;
    }
    return layout;
}

int32_t WideningBeadingStrategy::idealThickness(int32_t bead_count) const {
    return parent->idealThickness(bead_count);
}

int32_t WideningBeadingStrategy::transitionThickness(int32_t lower_bead_count) const {
    return lower_bead_count == 0 ? min_input_width : parent->transitionThickness(lower_bead_count);
}

int32_t WideningBeadingStrategy::idealBeadCount(int32_t thickness) const {
    if (thickness < min_input_width)
        return 0;
    // The parent may still answer 0 for a thickness that distribute gives a bead, hence the floor
    // of 1.
    return std::max(1, parent->idealBeadCount(thickness));
}

int32_t WideningBeadingStrategy::transitionLength(int32_t lower_bead_count) const {
    return parent->transitionLength(lower_bead_count);
}

float WideningBeadingStrategy::transitionAnchor(int32_t lower_bead_count) const {
    return parent->transitionAnchor(lower_bead_count);
}

std::vector<int32_t>
WideningBeadingStrategy::extraTransitionThicknesses(int32_t lower_bead_count) const {
    // Bead width is constant below min_output_width and follows the thickness above it, so the
    // bend is reported as an extra thickness.
    std::vector<int32_t> out{min_output_width};
    const std::vector<int32_t> more = parent->extraTransitionThicknesses(lower_bead_count);
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

std::string WideningBeadingStrategy::describe() const {
    return "Widening+" + parent->describe();
}

} // namespace Plyvex::Arachne
