/*
 * Wraps a parent beading strategy: the two outermost beads of a wall are sized here, and the
 * parent is asked only about the thickness and bead count left between them. Queries on thickness
 * and count take two beads and two outer widths off before delegating and add them back to the
 * answer. Transition length and anchor go straight to the parent, with the bead count unchanged.
 */
#include "engine/walls/arachne/RedistributeBeadingStrategy.hpp"

#include <algorithm>
#include <numeric>

namespace Plyvex::Arachne {

// The base class is initialised before the members, so *parent_ is read before the pointer is
// moved from.
RedistributeBeadingStrategy::RedistributeBeadingStrategy(int32_t outer_width_,
                                                         double min_line_ratio_,
                                                         BeadingStrategyPtr parent_)
    : BeadingStrategy(*parent_, "RedistributeBeadingStrategy"), parent(std::move(parent_)),
      outer_width(outer_width_), min_line_ratio(min_line_ratio_) {}

BeadLayout RedistributeBeadingStrategy::distribute(int32_t thickness, int32_t bead_count) const {
    BeadLayout layout;
    layout.thickness = thickness;
    // No count (or a negative one) gives no beads rather than a division by it.
    if (bead_count <= 0 || double(outer_width) * min_line_ratio > double(thickness)) {
        layout.leftover = thickness;
        return layout;
    }
    // Zero or negative when the two outer beads use up the wall; the parent is then not asked.
    // With outer_width 400, thickness 700 and three beads, inner is -100, so two beads of min(400,
    // 350) = 350 result, at 175 and 525.
    const int32_t inner = thickness - 2 * outer_width;
    BeadLayout middle;
    if (bead_count >= 3 && inner > 0)
        middle = parent->distribute(inner, bead_count - 2);
    const int32_t width =
        bead_count >= 3 ? std::min(outer_width, thickness / 2) : thickness / bead_count;
    // The outer beads around the parent's, each list made once at its size:
    // every node of a skeleton asks for a layout.
    const size_t sides = bead_count > 1 ? 2 : 1;
    layout.widths.reserve(middle.widths.size() + sides);
    layout.widths.push_back(width);
    layout.widths.insert(layout.widths.end(), middle.widths.begin(), middle.widths.end());
    layout.locations.reserve(middle.locations.size() + sides);
    layout.locations.push_back(width / 2);
    for (const int32_t location : middle.locations)
        layout.locations.push_back(location + outer_width);
    if (bead_count > 1) {
        layout.widths.push_back(width);
        layout.locations.push_back(thickness - width / 2);
    }
    // Holds rounding as well as what the parent left: 701 split over two beads gives 350 each and
    // leaves 1.
    layout.leftover = int32_t(
        thickness - std::accumulate(layout.widths.begin(), layout.widths.end(), int64_t(0)));
    return layout;
}

int32_t RedistributeBeadingStrategy::idealThickness(int32_t bead_count) const {
    // One bead costs one outer width and nothing from the parent; five cost two outer widths plus
    // the parent's ideal for three.
    const int32_t inner = std::max(0, bead_count - 2);
    return parent->idealThickness(inner) + saturated_product(bead_count - inner, outer_width);
}

int32_t RedistributeBeadingStrategy::transitionThickness(int32_t lower_bead_count) const {
    switch (lower_bead_count) {
    case 0:
        return int32_t(double(outer_width) * min_line_ratio);
    case 1:
        return int32_t(double(outer_width) * (1.0 + parent->splitRatio()));
    default:
        return parent->transitionThickness(lower_bead_count - 2) + 2 * outer_width;
    }
}

int32_t RedistributeBeadingStrategy::idealBeadCount(int32_t thickness) const {
    if (double(outer_width) * min_line_ratio > double(thickness))
        return 0;
    // Widened to 64 bits so that doubling the width cannot overflow. A wall of exactly two outer
    // widths falls through to the last line.
    if (int64_t(thickness) > 2 * int64_t(outer_width))
        return parent->idealBeadCount(thickness - 2 * outer_width) + 2;
    // The same limit as transitionThickness(1): with width 400 and a split ratio of 0.5, thickness
    // 600 still gives one bead and 601 gives two.
    return double(thickness) > double(outer_width) * (1.0 + parent->splitRatio()) ? 2 : 1;
}

int32_t RedistributeBeadingStrategy::transitionLength(int32_t lower_bead_count) const {
    return parent->transitionLength(lower_bead_count);
}

float RedistributeBeadingStrategy::transitionAnchor(int32_t lower_bead_count) const {
    return parent->transitionAnchor(lower_bead_count);
}

std::string RedistributeBeadingStrategy::describe() const {
    return "RedistributeBeadingStrategy+" + parent->describe();
}

} // namespace Plyvex::Arachne
